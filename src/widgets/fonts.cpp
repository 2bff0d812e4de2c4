#include "widgets/fonts.h"

#include <QDebug>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>

// Resources of a static library must be pulled in by name.
static void initFontResources()
{
    Q_INIT_RESOURCE(fonts);
}

namespace qv::ui {

void Fonts::ensureLoaded()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    initFontResources();

    auto add = [](const char *file) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(file));
        if (id < 0)
            qWarning() << "fonts: could not load" << file;
    };
    for (const char *file : {"Quicksand-Regular.ttf", "Quicksand-Medium.ttf", "Quicksand-Bold.ttf",
                             "OpenSans-Regular.ttf", "OpenSans-Italic.ttf", "OpenSans-Semibold.ttf",
                             "OpenSans-Bold.ttf", "MaterialIcons-Regular.ttf"}) {
        add(file);
    }
    // Code asks for the families "Head" and "Sub"; the files carry their own names.
    QFont::insertSubstitution(headFamily, QStringLiteral("Quicksand"));
    QFont::insertSubstitution(subFamily, QStringLiteral("Open Sans"));
}

QFont Fonts::head(qreal pixelSize, QFont::Weight weight)
{
    ensureLoaded();
    QFont font(headFamily);
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    return font;
}

QFont Fonts::sub(qreal pixelSize, QFont::Weight weight)
{
    ensureLoaded();
    QFont font(subFamily);
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    return font;
}

QFont Fonts::icons(qreal pixelSize)
{
    ensureLoaded();
    QFont font(iconFamily);
    font.setPixelSize(qRound(pixelSize));
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QPixmap materialIconPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    // Drawn once per look: shaping the ligature is costly, and a list draws
    // the same few icons on every card.
    const QString key = QStringLiteral("qv-icon:%1:%2:%3:%4").arg(name).arg(color.rgba()).arg(size).arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(Fonts::icons(size));
        painter.setPen(color);
        // The font turns the name into its glyph through a ligature.
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, name);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon materialIcon(const QString &name, const QColor &color, int size)
{
    QIcon icon;
    icon.addPixmap(materialIconPixmap(name, color, size, 1.0));
    icon.addPixmap(materialIconPixmap(name, color, size, 2.0));
    return icon;
}

} // namespace qv::ui
