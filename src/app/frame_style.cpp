/*
 * Builds the colour set and the Qt style sheet for the main frame and its screens from the theme's
 * light or dark colours and a fixed accent palette. `frameColors` picks the base colours for one
 * mode, and `frameStyleSheet` fills a `%name%` placeholder template with them, adds per-accent
 * rules, and returns the finished sheet text. `accent` and `accents` expose the same palette by
 * name, so a name set in a `tileIcon` or `statChip` property matches a rule the sheet generated.
 * Each call works from its `dark` argument alone, with no state other than the palette list.
 */
#include "app/frame_style.h"

#include "app/theme.h"

#include <QList>
#include <QPair>

namespace qv::ui::frame {

namespace {

// Keeps the RGB of `rgb` and replaces its alpha outright rather than scaling it, so `tint(rgb,
// 0.15)` has alpha 0.15 whatever alpha `rgb` carried.
QColor tint(QRgb rgb, qreal alpha)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

// The palette as name and colour pairs, built once on the first call and returned by reference
// thereafter. Its order is the order in which the style sheet emits the accent rules.
const QList<QPair<QString, QRgb>> &accents()
{
    static const QList<QPair<QString, QRgb>> list{
        {QStringLiteral("brand"), brand},         {QStringLiteral("deepOrange"), deepOrange},
        {QStringLiteral("orange"), orange},       {QStringLiteral("indigo"), indigo},
        {QStringLiteral("teal"), teal},           {QStringLiteral("lightBlue"), lightBlue},
        {QStringLiteral("deepPurple"), deepPurple}, {QStringLiteral("blue"), blue},
        {QStringLiteral("purple"), purple},       {QStringLiteral("blueGrey"), blueGrey},
        {QStringLiteral("brown"), brown},         {QStringLiteral("grey"), grey},
        {QStringLiteral("green"), green},         {QStringLiteral("redAccent"), redAccent},
    };
    return list;
}

// Linear search of the fourteen accents by exact, case-sensitive name. An unknown or empty name
// falls back to the brand colour instead of an invalid colour.
QColor accent(const QString &name)
{
    for (const auto &[key, rgb] : accents()) {
        if (key == name)
            return QColor::fromRgba(rgb);
    }
    return QColor::fromRgba(brand);
}

// Takes card, surface, text, hint and divider from the theme for the given mode. Brand and white
// are the same in both modes, while muted and disabled are chosen here per mode.
FrameColors frameColors(bool dark)
{
    const ThemeColors theme = Theme::colors(dark);
    FrameColors c;
    c.brand = QColor::fromRgba(brand);
    c.card = theme.card;
    c.surface = theme.surface;
    c.text = theme.onSurface;
    c.hint = theme.hint;
    c.muted = dark ? QColor(0xFFB0B0B0) : QColor(0xFF757575);
    // Alpha 97 of 255, about 38 %, over white in dark mode and black in light mode, so disabled
    // content dims in both.
    c.disabled = dark ? QColor(255, 255, 255, 97) : QColor(0, 0, 0, 97);
    c.divider = theme.divider;
    c.white = Qt::white;
    return c;
}

// Every `%name%` token in the template below must have an entry in `values` further down. A token
// without one stays in the sheet as literal text, and Qt ignores or misreads the rule that holds
// it.
QString frameStyleSheet(bool dark)
{
    const FrameColors c = frameColors(dark);
    // Raw string, so the selectors and braces need no escaping. Its colours are written only as
    // `%name%` tokens and are filled in after the accent rules are appended.
    QString sheet = QStringLiteral(R"(
/* main frame */
QFrame#frameSidebar { background: %card%; border: none; border-right: 1px solid %divider%; }
QLabel#sidebarProduct { color: %text%; background: transparent; }
QFrame#frameBody { background: %surface%; border: none; }
QLabel#comingSoon { color: %hint%; background: transparent; }

QPushButton[navItem="side"] {
    background: transparent; border: none; border-radius: 10px; padding: 0; margin: 0; min-height: 40px; max-height: 40px;
}
QPushButton[navItem="side"]:hover { background: %hover%; }
QPushButton[navItem="side"][selected="true"] { background: %brandWash%; }
QPushButton[navItem] QLabel { background: transparent; color: %muted%; }
QPushButton[navItem][selected="true"] QLabel#navLabel { color: %brand%; font-weight: bold; }
QPushButton[navItem="bottom"] { background: transparent; border: none; border-radius: 12px; padding: 0; min-height: 50px; }
QPushButton[navItem="bottom"]:hover { background: %hover%; }
QPushButton[navAction="settings"] QLabel { color: %brand%; }
QPushButton[navAction="logout"] QLabel { color: %redAccent%; }
QPushButton[navAction="logout"]:hover { background: %redWash%; }

QPushButton#newOrderButton {
    background: %brand%; border: none; border-radius: 28px; padding: 0;
    min-width: 56px; max-width: 56px; min-height: 56px; max-height: 56px;
}
QPushButton#newOrderButton:hover { background: %brandHover%; }
QPushButton#newOrderButton:pressed { background: %brandPressed%; }

/* shared pieces */
QLabel[caption="true"] { color: %hint%; background: transparent; font-weight: bold; }
QLabel[hintText="true"] { color: %hint%; background: transparent; }
QFrame[frameCard="true"] { background: %card%; border: 1px solid %cardEdge%; border-radius: 16px; }
QFrame[frameCard="true"] QLabel { background: transparent; }

/* More menu */
QLabel#moreAvatar { background: %brandWash%; color: %brand%; border-radius: 12px; }
QLabel[statValue="true"] { color: %text%; }
QLabel[statLabel="true"] { color: %hint%; }
#reportsCard {
    border: none; border-radius: 16px; padding: 0; min-height: 84px; max-height: 84px;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %reportsStart%, stop:1 %reportsEnd%);
}
#reportsCard:hover { border: 2px solid %whiteWash%; }
#reportsCard QLabel { color: white; background: transparent; }
QLabel[sectionHeading="true"] { color: %hint%; background: transparent; font-weight: bold; letter-spacing: 1px; }
QPushButton[menuTile="true"], QPushButton[settingsEntry="true"] {
    background: %card%; border: 1px solid %cardEdge%; border-radius: 16px; padding: 0; text-align: left; min-height: 0;
}
QPushButton[settingsEntry="true"] { min-height: 72px; }
QPushButton[menuTile="true"]:hover, QPushButton[settingsEntry="true"]:hover { border: 1px solid %brand%; background: %cardHover%; }
QPushButton[menuTile="true"] QLabel, QPushButton[settingsEntry="true"] QLabel { background: transparent; color: %text%; }
QPushButton[menuTile="true"] QLabel[hintText="true"] { color: %hint%; }
QLabel#tileBadge { background: %red%; color: white; border-radius: 9px; padding: 0 7px; font-weight: bold; }

/* settings */
QFrame#restrictionCard { background: %card%; border: 1px solid %cardEdge%; border-radius: 16px; }
QFrame#restrictionCard QLabel { color: %hint%; background: transparent; }
QPushButton[segment="true"] {
    background: transparent; color: %text%; border: 1px solid %outline%; border-radius: 0; padding: 10px 16px;
}
QPushButton[segment="first"], QPushButton[segment="middle"], QPushButton[segment="last"] {
    background: transparent; color: %text%; border: 1px solid %outline%; padding: 10px 16px; min-height: 20px;
}
QPushButton[segment="first"] { border-top-left-radius: 20px; border-bottom-left-radius: 20px; border-top-right-radius: 0; border-bottom-right-radius: 0; }
QPushButton[segment="middle"] { border-radius: 0; border-left: none; border-right: none; }
QPushButton[segment="last"] { border-top-right-radius: 20px; border-bottom-right-radius: 20px; border-top-left-radius: 0; border-bottom-left-radius: 0; }
QPushButton[segment]:hover { background: %hover%; }
QPushButton[segment]:checked { background: %brandWash2%; color: %brandText%; font-weight: bold; }
QPushButton#downloadApkButton { background: %green%; color: white; }
QPushButton#downloadApkButton:hover { background: %greenHover%; }
QPushButton#websiteButton { background: transparent; color: %brand%; border: 1px solid %brand%; }
QPushButton#websiteButton:hover { background: %brandWash%; }
QLabel#websiteAddress { color: %grey%; text-decoration: underline; background: transparent; }

/* my account */
QFrame#profileCard {
    border: none; border-radius: 20px;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %brand%, stop:1 %brandDeep%);
}
QFrame#profileCard QLabel { color: white; background: transparent; }
QFrame#profileCard QLabel#profileAvatar { background: %whiteWash%; border-radius: 40px; }
QFrame#profileCard QLabel#profileHandle { color: %whiteSoft%; }
QFrame#profileCard QLabel#roleTag { background: %whiteWash%; border-radius: 12px; padding: 4px 14px; }
QLabel#notLoggedIn { color: %grey%; background: transparent; }

/* branch gate */
QPushButton[branchCard="true"] {
    background: %card%; border: 1px solid %cardEdge%; border-radius: 16px; padding: 0; text-align: left; min-height: 0;
}
QPushButton[branchCard="true"]:hover { border: 1px solid %brand%; background: %cardHover%; }
QPushButton[branchCard="true"] QLabel { background: transparent; color: %text%; }
QPushButton[branchCard="true"] QLabel[hintText="true"] { color: %hint%; }
QFrame#salesBox { background: %greenWash%; border-radius: 10px; }
QFrame#salesBox QLabel { color: %green%; }
QLabel#noBranchesTitle { color: %text%; background: transparent; }
QLabel#gateError { color: %red%; background: transparent; }
)");
    // One tinted icon box and one figure chip per accent.
    for (const auto &[name, rgb] : accents()) {
        // The icon box behind a tile takes its accent at 15 % alpha in both modes. The second
        // selector also reaches labels nested inside a push button.
        sheet += QStringLiteral("QLabel[tileIcon=\"%1\"], QPushButton QLabel[tileIcon=\"%1\"] { background: %2; border-radius: 10px; }\n")
                     .arg(name, cssColor(tint(rgb, 0.15)));
        // A figure chip takes a stronger wash in dark mode than in light, 0.18 against 0.10, while
        // its label text keeps the full accent colour. The two-argument and three-argument `arg`
        // calls fill every placeholder in one pass.
        sheet += QStringLiteral("QFrame[statChip=\"%1\"] { background: %2; border-radius: 10px; }\n"
                                "QFrame[statChip=\"%1\"] QLabel { color: %3; background: transparent; }\n")
                     .arg(name, cssColor(tint(rgb, dark ? 0.18 : 0.10)), cssColor(QColor::fromRgba(rgb)));
    }

    // Derived colours for the current mode. For example, `brandText` is the brand lightened to 130
    // % in dark mode and darkened to 120 % in light mode, so that checked segment text stays
    // readable on `brandWash2`. `brandWash2` is itself stronger in dark mode, 0.30 against 0.18.
    const QList<QPair<QString, QColor>> values = {
        {QStringLiteral("brandWash2"), tint(brand, dark ? 0.30 : 0.18)},
        {QStringLiteral("brandWash"), tint(brand, 0.10)},
        {QStringLiteral("brandHover"), c.brand.lighter(108)},
        {QStringLiteral("brandPressed"), c.brand.darker(115)},
        {QStringLiteral("brandDeep"), c.brand.darker(140)},
        {QStringLiteral("brandText"), dark ? c.brand.lighter(130) : c.brand.darker(120)},
        {QStringLiteral("brand"), c.brand},
        {QStringLiteral("card"), c.card},
        {QStringLiteral("cardEdge"), dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 15)},
        {QStringLiteral("cardHover"), dark ? QColor(0xFF252A30) : QColor(0xFFF7FAFE)},
        {QStringLiteral("surface"), c.surface},
        {QStringLiteral("text"), c.text},
        {QStringLiteral("hint"), c.hint},
        {QStringLiteral("muted"), c.muted},
        {QStringLiteral("divider"), c.divider},
        {QStringLiteral("outline"), dark ? QColor(255, 255, 255, 61) : QColor(0, 0, 0, 40)},
        {QStringLiteral("hover"), dark ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 10)},
        {QStringLiteral("redAccent"), QColor::fromRgba(redAccent)},
        {QStringLiteral("redWash"), tint(redAccent, 0.10)},
        {QStringLiteral("red"), QColor::fromRgba(red)},
        {QStringLiteral("greenWash"), tint(green, dark ? 0.18 : 0.12)},
        {QStringLiteral("greenHover"), QColor::fromRgba(green).lighter(108)},
        {QStringLiteral("green"), QColor::fromRgba(green)},
        {QStringLiteral("grey"), QColor::fromRgba(grey)},
        {QStringLiteral("whiteWash"), QColor(255, 255, 255, 56)},
        {QStringLiteral("whiteSoft"), QColor(255, 255, 255, 210)},
        {QStringLiteral("reportsStart"), QColor::fromRgba(reportsStart)},
        {QStringLiteral("reportsEnd"), QColor::fromRgba(reportsEnd)},
    };
    // Each token carries a closing `%`, so `%brandWash%` never matches inside `%brandWash2%`, and
    // the order of `values` does not change the result. The template tokens hold no `%1`-style
    // text, so the earlier `arg` calls left them intact.
    for (const auto &[name, color] : values)
        sheet.replace(QLatin1Char('%') + name + QLatin1Char('%'), cssColor(color));
    return sheet;
}

} // namespace qv::ui::frame
