/*
 * Builds the program's light and dark themes from one seed colour and a fixed colour table: colors
 * fills the role colours, palette maps them onto palette roles, and styleSheet fills a template's
 * placeholders with them and appends the frame screens' rules. apply sets the Fusion style, the
 * application font, the palette and the sheet, and skips a repeat of the theme already applied.
 * Three function-local statics hold the darkness of the application palette as first read and the
 * theme last applied.
 */
#include "app/theme.h"

#include "app/frame_style.h"

#include "widgets/app_colors.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QStyleFactory>

#include <optional>

namespace qv::ui {

namespace {

QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

// A tone of the seed's hue at the given lightness (0..1), for the colours
// the theme table leaves to the seed.
QColor seedTone(qreal lightness, qreal saturationScale = 1.0)
{
    // Keeps the seed's hue, scales its saturation with a cap of 1 and sets the lightness; e.g. the
    // dark container uses lightness 0.25 and 0.8 of the saturation.
    const QColor base = rgba(Theme::seed).toHsl();
    return QColor::fromHslF(base.hslHueF(), std::min<float>(1.0f, base.hslSaturationF() * float(saturationScale)),
                            float(lightness));
}

std::optional<bool> &platformDark()
{
    // Empty until first read; afterwards it holds whether the application palette looked dark at
    // that moment.
    static std::optional<bool> dark;
    return dark;
}

bool &applied()
{
    // The theme last set by apply; meaningful only once appliedOnce is true.
    static bool dark = false;
    return dark;
}

bool &appliedOnce()
{
    // False until the first apply, so that call never returns early and sets the style.
    static bool once = false;
    return once;
}

QString css(const QColor &color)
{
    // Opaque colours become #rrggbb, others rgba with the alpha to two decimals; e.g. black at 138
    // gives rgba(0,0,0,0.54).
    return color.alpha() == 255 ? color.name(QColor::HexRgb)
                                : QStringLiteral("rgba(%1,%2,%3,%4)")
                                      .arg(color.red())
                                      .arg(color.green())
                                      .arg(color.blue())
                                      .arg(color.alphaF(), 0, 'f', 2);
}

} // namespace

ThemeColors Theme::colors(bool dark)
{
    ThemeColors c;
    // Primary, its text colour and the error colour are the same in both themes; only the rest
    // depends on dark.
    c.dark = dark;
    c.primary = rgba(seed);
    c.onPrimary = Qt::white;
    c.error = rgba(colors::red);
    if (!dark) {
        // Light containers: a pale seed tone at lightness 0.90 with its text at 0.15.
        c.primaryContainer = seedTone(0.90);
        c.onPrimaryContainer = seedTone(0.15);
        c.surface = rgba(colors::surfaceLight);
        c.onSurface = rgba(colors::onSurfaceLight);
        c.card = Qt::white;
        c.divider = rgba(colors::grey200);
        c.appBar = rgba(seed);
        c.onAppBar = Qt::white;
        c.inputFill = rgba(colors::grey50);
        c.inputOutline = rgba(colors::grey200);
        c.hint = QColor(0, 0, 0, 138); // black at 54 %
    } else {
        // Dark swaps them: a deep, slightly less saturated container at 0.25 with its text at
        // 0.90.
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
    }
    return c;
}

QPalette Theme::palette(bool dark)
{
    const ThemeColors c = colors(dark);
    QPalette p;
    p.setColor(QPalette::Window, c.surface);
    p.setColor(QPalette::WindowText, c.onSurface);
    p.setColor(QPalette::Base, c.card);
    // Roles absent from ThemeColors take fixed greys here.
    p.setColor(QPalette::AlternateBase, dark ? QColor(0xFF2A2A2A) : rgba(colors::grey100));
    p.setColor(QPalette::Text, c.onSurface);
    p.setColor(QPalette::PlaceholderText, c.hint);
    p.setColor(QPalette::Button, c.card);
    p.setColor(QPalette::ButtonText, c.onSurface);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::LinkVisited, c.primary.darker(120));
    p.setColor(QPalette::ToolTipBase, dark ? QColor(0xFF424242) : QColor(0xFF616161));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Light, dark ? QColor(0xFF3A3A3A) : Qt::white);
    p.setColor(QPalette::Midlight, dark ? QColor(0xFF303030) : rgba(colors::grey200));
    p.setColor(QPalette::Mid, dark ? QColor(0xFF505050) : rgba(colors::grey400));
    p.setColor(QPalette::Dark, dark ? QColor(0xFF101010) : rgba(colors::grey600));
    p.setColor(QPalette::Shadow, Qt::black);
    // 97 of 255 is about 38 %; only the disabled text roles get it.
    const QColor disabledText = dark ? QColor(255, 255, 255, 97) : QColor(0, 0, 0, 97);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return p;
}

QString Theme::styleSheet(bool dark)
{
    const ThemeColors c = colors(dark);
    QString sheet = QStringLiteral(R"(
QMainWindow, QDialog { background: %surface%; }
QToolTip { color: white; border: none; padding: 6px 8px; }

QPushButton {
    background: %primary%; color: white; border: none; border-radius: 12px;
    padding: 10px 20px; min-height: 20px;
}
QPushButton:hover { background: %primaryHover%; }
QPushButton:pressed { background: %primaryPressed%; }
QPushButton:disabled { background: %disabledFill%; color: %disabledText%; }
QPushButton:flat { background: transparent; color: %primary%; padding: 8px 12px; }
QPushButton:flat:hover { background: %primaryWash%; }
QPushButton:flat:disabled { background: transparent; color: %disabledText%; }
QToolButton { border: none; border-radius: 20px; padding: 6px; background: transparent; }
QToolButton:hover { background: %primaryWash%; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QComboBox {
    background: %inputFill%; color: %onSurface%;
    border: 1px solid %inputOutline%; border-radius: 14px;
    padding: 10px 14px; selection-background-color: %primary%; selection-color: white;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QDateEdit:focus, QTimeEdit:focus, QComboBox:focus {
    border: 2px solid %primary%; padding: 9px 13px;
}
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QSpinBox:disabled,
QDoubleSpinBox:disabled, QDateEdit:disabled, QTimeEdit:disabled, QComboBox:disabled {
    border: none; padding: 11px 15px; color: %disabledText%;
}
QComboBox::drop-down { border: none; width: 28px; }
QComboBox QAbstractItemView {
    background: %card%; color: %onSurface%; border: 1px solid %divider%;
    selection-background-color: %primaryContainer%; selection-color: %onPrimaryContainer%;
}

QFrame[card="true"] { background: %card%; border-radius: 12px; }
QFrame[divider="true"] { background: %divider%; border: none; max-height: 1px; min-height: 1px; }
QWidget[appBar="true"] { background: %appBar%; }
QWidget[appBar="true"] QLabel { color: %onAppBar%; background: transparent; }
QWidget[appBar="true"] QToolButton { color: %onAppBar%; }

QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: %primary%; }
QProgressBar { background: %primaryContainer%; border: none; border-radius: 2px; max-height: 4px; }
QProgressBar::chunk { background: %primary%; border-radius: 2px; }
QTabBar::tab { background: transparent; color: %hint%; padding: 10px 16px; border: none; }
QTabBar::tab:selected { color: %primary%; border-bottom: 2px solid %primary%; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: %scrollHandle%; border-radius: 4px; min-height: 32px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle:horizontal { background: %scrollHandle%; border-radius: 4px; min-width: 32px; margin: 2px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)");
    // Fill and text of disabled controls: 31 and 97 of 255, about 12 % and 38 %.
    const QColor disabledFill = dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 31);
    const QColor disabledText = dark ? QColor(255, 255, 255, 97) : QColor(0, 0, 0, 97);
    // Each name matches a %name% placeholder in the template; a placeholder with no entry here
    // stays in the sheet as written.
    const QList<QPair<QString, QColor>> values = {
        {QStringLiteral("primaryHover"), c.primary.lighter(108)},
        {QStringLiteral("primaryPressed"), c.primary.darker(115)},
        {QStringLiteral("primaryWash"), colors::withAlpha(seed, 0.10)},
        {QStringLiteral("primaryContainer"), c.primaryContainer},
        {QStringLiteral("onPrimaryContainer"), c.onPrimaryContainer},
        {QStringLiteral("primary"), c.primary},
        {QStringLiteral("surface"), c.surface},
        {QStringLiteral("onSurface"), c.onSurface},
        {QStringLiteral("card"), c.card},
        {QStringLiteral("divider"), c.divider},
        {QStringLiteral("appBar"), c.appBar},
        {QStringLiteral("onAppBar"), c.onAppBar},
        {QStringLiteral("inputFill"), c.inputFill},
        {QStringLiteral("inputOutline"), c.inputOutline},
        {QStringLiteral("hint"), c.hint},
        {QStringLiteral("disabledFill"), disabledFill},
        {QStringLiteral("disabledText"), disabledText},
        {QStringLiteral("scrollHandle"), dark ? QColor(255, 255, 255, 70) : QColor(0, 0, 0, 60)},
    };
    // The closing % keeps %primary% from matching inside %primaryContainer%, so the order of the
    // list does not matter.
    for (const auto &[name, color] : values)
        sheet.replace(QLatin1Char('%') + name + QLatin1Char('%'), css(color));
    // The frame screens' rules come after, so where both match with equal specificity theirs win.
    return sheet + frame::frameStyleSheet(dark);
}

bool Theme::isDark(ThemeMode mode)
{
    // Light and dark need no lookup; system uses the cached darkness of the application palette.
    switch (mode) {
    case ThemeMode::light:
        return false;
    case ThemeMode::dark:
        return true;
    case ThemeMode::system:
        break;
    }
    // The first read, here or in apply, takes the palette's window lightness, under 128 meaning
    // dark, and the answer is kept for the rest of the run.
    if (!platformDark())
        platformDark() = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return *platformDark();
}

void Theme::apply(bool dark)
{
    // Read before setPalette below replaces the application palette, so on the first call the
    // cache records the palette the program started with rather than its own theme.
    if (!platformDark())
        platformDark() = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    // Applying the theme already in place returns at once, so a repeat call changes nothing.
    if (appliedOnce() && applied() == dark)
        return;
    Fonts::ensureLoaded();
    if (!appliedOnce())
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    appliedOnce() = true;
    applied() = dark;
    QApplication::setFont(Fonts::sub(14));
    QApplication::setPalette(palette(dark));
    qApp->setStyleSheet(styleSheet(dark));
}

bool Theme::appliedDark()
{
    // Reports the last applied theme; false before the first apply.
    return applied();
}

} // namespace qv::ui
