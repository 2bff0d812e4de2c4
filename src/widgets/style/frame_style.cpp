/*
 * Builds the stylesheets of the main frame and the screens around it, and holds the table of named
 * accents those screens use. Both stylesheet functions run their template through fillColors with
 * the same extra colours from frameColors, so a token such as %brandWash% resolves identically in
 * the frame and in its screens. frameScreensStyleSheet also appends rules for each accent before
 * filling. Those rules tie the names screens put in tileIcon and statChip properties to the
 * entries of accents(). accent() resolves a name against that same table.
 */
#include "widgets/style/frame_style.h"

#include "widgets/style/theme.h"

#include <QList>
#include <QPair>

namespace qv::ui::frame {

// Returns 14 name and QRgb pairs in a fixed order. Both accent() and the per-accent rules in
// frameScreensStyleSheet read from this list.
const QList<QPair<QString, QRgb>> &accents()
{
    // A function-local static is built once, on the first call, and C++ makes that first
    // initialisation safe across threads. The returned reference stays valid for the rest of the
    // program.
    static const QList<QPair<QString, QRgb>> list{
        {QStringLiteral("brand"), colors::seed},         {QStringLiteral("deepOrange"), colors::deepOrange},
        {QStringLiteral("orange"), colors::orange},       {QStringLiteral("indigo"), colors::indigo},
        {QStringLiteral("teal"), colors::teal},           {QStringLiteral("lightBlue"), colors::lightBlue},
        {QStringLiteral("deepPurple"), colors::deepPurple}, {QStringLiteral("blue"), colors::blue},
        {QStringLiteral("purple"), colors::purple},       {QStringLiteral("blueGrey"), colors::blueGrey},
        {QStringLiteral("brown"), colors::brown},         {QStringLiteral("grey"), colors::grey},
        {QStringLiteral("green"), colors::green},         {QStringLiteral("redAccent"), colors::redAccent},
    };
    return list;
}

QColor accent(const QString &name)
{
    // Linear scan of at most 14 entries; the first matching key wins.
    for (const auto &[key, rgb] : accents()) {
        // The comparison is exact and case-sensitive, so "Teal" or an empty string matches no key.
        if (key == name)
            return QColor::fromRgba(rgb);
    }
    // An unknown name falls back to colors::seed. That is also the "brand" entry, so
    // accent("brand") and accent("unknown") return the same colour.
    return QColor::fromRgba(colors::seed);
}

// The colours these rules name beyond the theme's.
static QList<QPair<QString, QColor>> frameColors(bool dark)
{
    // The brand shades below derive from the theme's primary colour, while brandWash and
    // brandWash2 tint colors::seed directly. brandHover multiplies the HSV value by 1.08 (200
    // becomes 216), brandPressed divides it by 1.15 (230 becomes 200), and brandDeep divides it by
    // 1.4 (210 becomes 150). brandDeep is the end stop of the profile card's gradient.
    const QColor brand = themeColors(dark).primary;
    // A fresh list is built on each call. brandText is lightened by 30% in dark and darkened by
    // dividing by 1.2 in light, and it colours the checked segment's text over brandWash2.
    // whiteWash (alpha 56) and whiteSoft (alpha 210) are the same in both themes and serve labels
    // and fills drawn on the brand gradient.
    return {
        {QStringLiteral("brandWash2"), colors::withAlpha(colors::seed, dark ? 0.30 : 0.18)},
        {QStringLiteral("brandWash"), colors::withAlpha(colors::seed, 0.10)},
        {QStringLiteral("brandHover"), brand.lighter(108)},
        {QStringLiteral("brandPressed"), brand.darker(115)},
        {QStringLiteral("brandDeep"), brand.darker(140)},
        {QStringLiteral("brandText"), dark ? brand.lighter(130) : brand.darker(120)},
        {QStringLiteral("cardEdge"), dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 15)},
        {QStringLiteral("cardHover"), dark ? QColor(0xFF252A30) : QColor(0xFFF7FAFE)},
        {QStringLiteral("outline"), dark ? QColor(255, 255, 255, 61) : QColor(0, 0, 0, 40)},
        {QStringLiteral("hover"), dark ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 10)},
        {QStringLiteral("redWash"), colors::withAlpha(colors::redAccent, 0.10)},
        {QStringLiteral("greenWash"), colors::withAlpha(colors::green, dark ? 0.18 : 0.12)},
        {QStringLiteral("greenHover"), QColor::fromRgba(colors::green).lighter(108)},
        {QStringLiteral("whiteWash"), QColor(255, 255, 255, 56)},
        {QStringLiteral("whiteSoft"), QColor(255, 255, 255, 210)},
    };
}

QString frameStyleSheet(bool dark)
{
    // The side and bottom nav items share the hover fill, and a nav button looks selected only
    // through its selected property. That property is matched at polish time, so the button must
    // be re-polished after selected changes. newOrderButton pins its width and height to 56px with
    // a 28px radius (half the side), which draws a circle, so changing its size also means
    // changing the radius. The generic "QPushButton[navItem] QLabel" rule mutes label text. The
    // selected navLabel rule is more specific, so it overrides that with primary and bold.
    QString sheet = QStringLiteral(R"(
/* main frame */
QFrame#frameSidebar { background: %card%; border: none; border-right: 1px solid %divider%; }
QLabel#sidebarProduct { color: %onSurface%; background: transparent; }
QFrame#frameBody { background: %surface%; border: none; }
QLabel#comingSoon { color: %hint%; background: transparent; }

QPushButton[navItem="side"] {
    background: transparent; border: none; border-radius: %radius.compact%; padding: 0; margin: 0; min-height: 40px; max-height: 40px;
}
QPushButton[navItem="side"]:hover { background: %hover%; }
QPushButton[navItem="side"][selected="true"] { background: %brandWash%; }
QPushButton[navItem] QLabel { background: transparent; color: %muted%; }
QPushButton[navItem][selected="true"] QLabel#navLabel { color: %primary%; font-weight: bold; }
QPushButton[navItem="bottom"] { background: transparent; border: none; border-radius: %radius.button%; padding: 0; min-height: 50px; }
QPushButton[navItem="bottom"]:hover { background: %hover%; }
QPushButton[navAction="settings"] QLabel { color: %primary%; }
QPushButton[navAction="logout"] QLabel { color: %redAccent%; }
QPushButton[navAction="logout"]:hover { background: %redWash%; }

QPushButton#newOrderButton {
    background: %primary%; border: none; border-radius: 28px; padding: 0;
    min-width: 56px; max-width: 56px; min-height: 56px; max-height: 56px;
}
QPushButton#newOrderButton:hover { background: %brandHover%; }
QPushButton#newOrderButton:pressed { background: %brandPressed%; }
)");
    return fillColors(sheet, dark, frameColors(dark));
}

QString frameScreensStyleSheet(bool dark)
{
    // Segment buttons come in two schemes: segment="true" with square corners, and first, middle
    // and last positions. First rounds only its left corners and last only its right ones. Middle
    // drops its side borders, so neighbouring buttons share one 1px outline. The [segment]:checked
    // rule adds a pseudo-class, so it outranks the position rules for the background and text
    // colour. profileAvatar's 40px radius gives a circle on an 80px square.
    QString sheet = QStringLiteral(R"(
/* shared pieces */
QLabel[caption="true"] { color: %hint%; background: transparent; font-weight: bold; }
QLabel[hintText="true"] { color: %hint%; background: transparent; }
QFrame[frameCard="true"] { background: %card%; border: 1px solid %cardEdge%; border-radius: %radius.card%; }
QFrame[frameCard="true"] QLabel { background: transparent; }

/* More menu */
QLabel#moreAvatar { background: %brandWash%; color: %primary%; border-radius: %radius.button%; }
QLabel[statValue="true"] { color: %onSurface%; }
QLabel[statLabel="true"] { color: %hint%; }
#reportsCard {
    border: none; border-radius: %radius.card%; padding: 0; min-height: 84px; max-height: 84px;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %reportsStart%, stop:1 %reportsEnd%);
}
#reportsCard:hover { border: 2px solid %whiteWash%; }
#reportsCard QLabel { color: white; background: transparent; }
QLabel[sectionHeading="true"] { color: %hint%; background: transparent; font-weight: bold; letter-spacing: 1px; }
QPushButton[menuTile="true"], QPushButton[settingsEntry="true"] {
    background: %card%; border: 1px solid %cardEdge%; border-radius: %radius.card%; padding: 0; text-align: left; min-height: 0;
}
QPushButton[settingsEntry="true"] { min-height: 72px; }
QPushButton[menuTile="true"]:hover, QPushButton[settingsEntry="true"]:hover { border: 1px solid %primary%; background: %cardHover%; }
QPushButton[menuTile="true"] QLabel, QPushButton[settingsEntry="true"] QLabel { background: transparent; color: %onSurface%; }
QPushButton[menuTile="true"] QLabel[hintText="true"] { color: %hint%; }
QLabel#tileBadge { background: %red%; color: white; border-radius: 9px; padding: 0 7px; font-weight: bold; }

/* settings */
QFrame#restrictionCard { background: %card%; border: 1px solid %cardEdge%; border-radius: %radius.card%; }
QFrame#restrictionCard QLabel { color: %hint%; background: transparent; }
QPushButton[segment="true"] {
    background: transparent; color: %onSurface%; border: 1px solid %outline%; border-radius: 0; padding: %space.compact% %space.regular%;
}
QPushButton[segment="first"], QPushButton[segment="middle"], QPushButton[segment="last"] {
    background: transparent; color: %onSurface%; border: 1px solid %outline%; padding: %space.compact% %space.regular%; min-height: 20px;
}
QPushButton[segment="first"] { border-top-left-radius: %radius.large%; border-bottom-left-radius: %radius.large%; border-top-right-radius: 0; border-bottom-right-radius: 0; }
QPushButton[segment="middle"] { border-radius: 0; border-left: none; border-right: none; }
QPushButton[segment="last"] { border-top-right-radius: %radius.large%; border-bottom-right-radius: %radius.large%; border-top-left-radius: 0; border-bottom-left-radius: 0; }
QPushButton[segment]:hover { background: %hover%; }
QPushButton[segment]:checked { background: %brandWash2%; color: %brandText%; font-weight: bold; }
QPushButton#downloadApkButton { background: %green%; color: white; }
QPushButton#downloadApkButton:hover { background: %greenHover%; }
QPushButton#websiteButton { background: transparent; color: %primary%; border: 1px solid %primary%; }
QPushButton#websiteButton:hover { background: %brandWash%; }
QLabel#websiteAddress { color: %grey%; text-decoration: underline; background: transparent; }

/* my account */
QFrame#profileCard {
    border: none; border-radius: %radius.large%;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %primary%, stop:1 %brandDeep%);
}
QFrame#profileCard QLabel { color: white; background: transparent; }
QFrame#profileCard QLabel#profileAvatar { background: %whiteWash%; border-radius: 40px; }
QFrame#profileCard QLabel#profileHandle { color: %whiteSoft%; }
QFrame#profileCard QLabel#roleTag { background: %whiteWash%; border-radius: %radius.button%; padding: %space.tiny% %space.mediumLarge%; }
QLabel#notLoggedIn { color: %grey%; background: transparent; }

/* branch gate */
QPushButton[branchCard="true"] {
    background: %card%; border: 1px solid %cardEdge%; border-radius: %radius.card%; padding: 0; text-align: left; min-height: 0;
}
QPushButton[branchCard="true"]:hover { border: 1px solid %primary%; background: %cardHover%; }
QPushButton[branchCard="true"] QLabel { background: transparent; color: %onSurface%; }
QPushButton[branchCard="true"] QLabel[hintText="true"] { color: %hint%; }
QFrame#salesBox { background: %greenWash%; border-radius: %radius.compact%; }
QFrame#salesBox QLabel { color: %green%; }
QLabel#noBranchesTitle { color: %onSurface%; background: transparent; }
QLabel#gateError { color: %red%; background: transparent; }
)");
    // One tinted icon box and one figure chip per accent.
    for (const auto &[name, rgb] : accents()) {
        // QString::arg replaces only the numbered markers %1 and %2. %radius.compact% stays in
        // place for the final fillColors call. For the "teal" entry, this appends a rule for
        // QLabel[tileIcon="teal"] with teal at alpha 0.15 in both themes.
        sheet += QStringLiteral("QLabel[tileIcon=\"%1\"], QPushButton QLabel[tileIcon=\"%1\"] { background: %2; border-radius: %radius.compact%; }\n")
                     .arg(name, cssColor(colors::withAlpha(rgb, 0.15)));
        // The chip fill uses 0.18 in dark and 0.10 in light, and labels inside a chip take the
        // opaque accent. With 14 accents, the loop appends 42 rules: one icon-box rule and two
        // chip rules for each accent.
        sheet += QStringLiteral("QFrame[statChip=\"%1\"] { background: %2; border-radius: %radius.compact%; }\n"
                                "QFrame[statChip=\"%1\"] QLabel { color: %3; background: transparent; }\n")
                     .arg(name, cssColor(colors::withAlpha(rgb, dark ? 0.18 : 0.10)), cssColor(QColor::fromRgba(rgb)));
    }

    // Filling after the loop also resolves the %radius.compact% tokens in the appended rules;
    // filling before the loop would leave them raw.
    return fillColors(sheet, dark, frameColors(dark));
}

} // namespace qv::ui::frame
