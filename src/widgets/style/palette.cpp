/*
 * Derives the role colours of the light and dark themes from the seed colour and the fixed
 * swatches. themeColors fills a ThemeColors field by field: primary, onPrimary and error are
 * shared, and every other role is set for each theme. seedTone supplies the primary-container pair
 * from the seed's hue.
 */
#include "widgets/style/palette.h"

#include <algorithm>

namespace qv::ui {

namespace {

QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

// A tone of the seed's hue at the given lightness (0..1), for the colours
// the table leaves to the seed.
QColor seedTone(qreal lightness, qreal saturationScale = 1.0)
{
    // Keeps the seed's hue, scales its HSL saturation and caps it at 1, and sets the lightness
    // outright. For example, seedTone(0.25, 0.8) in dark gives a deep tone at 80 % of the seed's
    // saturation.
    const QColor base = rgba(colors::seed).toHsl();
    return QColor::fromHslF(base.hslHueF(), std::min<float>(1.0f, base.hslSaturationF() * float(saturationScale)),
                            float(lightness));
}

} // namespace

ThemeColors themeColors(bool dark)
{
    ThemeColors c;
    c.dark = dark;
    c.primary = rgba(colors::seed);
    c.onPrimary = Qt::white;
    c.error = rgba(colors::red);
    if (!dark) {
        c.primaryContainer = seedTone(0.90);
        c.onPrimaryContainer = seedTone(0.15);
        c.surface = rgba(colors::surfaceLight);
        c.onSurface = rgba(colors::onSurfaceLight);
        c.card = Qt::white;
        c.divider = rgba(colors::grey200);
        c.appBar = rgba(colors::seed);
        c.onAppBar = Qt::white;
        c.inputFill = rgba(colors::grey50);
        c.inputOutline = rgba(colors::grey200);
        c.hint = QColor(0, 0, 0, 138); // black at 54 %
        c.muted = rgba(colors::grey600);
        // disabled is black with alpha 97 of 255, about 38 %; the dark branch uses white at the
        // same alpha.
        c.disabled = QColor(0, 0, 0, 97);
    } else {
        c.primaryContainer = seedTone(0.25, 0.8);
        c.onPrimaryContainer = seedTone(0.90);
        c.surface = rgba(colors::surfaceDark);
        c.onSurface = Qt::white;
        c.card = rgba(colors::cardDark);
        c.divider = QColor(255, 255, 255, 61); // white at 24 %
        c.appBar = rgba(colors::cardDark);
        c.onAppBar = Qt::white;
        c.inputFill = rgba(colors::inputFillDark);
        c.inputOutline = QColor(255, 255, 255, 61);
        c.hint = QColor(255, 255, 255, 153); // white at 60 %
        c.muted = QColor(0xFFB0B0B0);
        c.disabled = QColor(255, 255, 255, 97);
    }
    return c;
}

} // namespace qv::ui
