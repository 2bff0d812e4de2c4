/*
 * Builds the home dashboard's style sheet: the header with its branch chip and badges, the
 * gradient finance card, summary tiles and quick actions, the low-stock banner and notification
 * cards. Tiles and quick actions pick their colours by a "tone" property, and notification icons
 * by "accent". Both map to per-theme colours made by the two helpers here, which are passed to
 * fillColors with the sheet.
 */
#include "widgets/style/dashboard_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::dashboard_style {

namespace {

// A soft fill of a palette colour: 20% alpha on dark and 10% on light. primaryWash equals this for
// the seed colour. redWash2 is written out separately at 28% and 16%, a stronger shade for the
// banner's hover.
QColor wash(QRgb rgb, bool dark)
{
    return colors::withAlpha(rgb, dark ? 0.20 : 0.10);
}

// A tone's text: a little darker on light cards, lighter on dark ones.
QColor toneText(QRgb rgb, bool dark)
{
    const QColor c = QColor::fromRgba(rgb);
    // darker(115) divides the brightness by 1.15 and lighter(125) multiplies it by 1.25, so a
    // tone's text moves further on dark cards than on light ones.
    return dark ? c.lighter(125) : c.darker(115);
}

} // namespace

// The selectors are the same for both themes; only the colour table below depends on `dark`.
QString dashboardStyleSheet(bool dark)
{
    // Tone rules sit on QPushButton[tone=...], so a tone set on a tile or quick action reaches its
    // value label, bar and icon through descendant selectors. Only blue, orange, teal and red have
    // rules; any other value gets none of them. The finance card's gradient runs from top-left
    // (financeStart) to bottom-right (financeEnd). Its labels are white, with captions and lines
    // at 80%. Notification icons have rules for six accents: red, orange, deepOrange, blue, teal
    // and redAccent.
    QString sheet = QStringLiteral(R"(
/* home header */
QPushButton#branchChip { background: %primaryWash%; border: 1px solid %primaryLine%; border-radius: %radius.field%; padding: 0; text-align: left; }
QPushButton#branchChip:hover { background: %primaryWash2%; }
QPushButton#branchChip QLabel { background: transparent; color: %primaryText%; }
QLabel#bellBadge, QLabel#quickBadge { background: %red%; color: white; border-radius: 9px; padding: 0 5px; }
QToolButton#bellButton, QToolButton#homeSettings, QToolButton#homeLogout { border-radius: 22px; padding: %space.small%; }
QToolButton#homeLogout:hover { background: %redWash%; }

/* today's finance */
QFrame#financeCard { border: none; border-radius: %radius.large%;
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %financeStart%, stop:1 %financeEnd%); }
QFrame#financeCard QLabel { background: transparent; color: white; }
QFrame#financeCard QLabel#financeCaption, QFrame#financeCard QLabel#financeLine { color: %white80%; }
QFrame#financeRule { background: %white30%; border: none; }

/* stage tiles and quick actions */
QPushButton#summaryTile, QPushButton#quickAction { background: %card%; border: 1px solid %cardEdge%; border-radius: %radius.card%; padding: 0; text-align: left; }
QPushButton#summaryTile:hover, QPushButton#quickAction:hover { background: %cardHover%; }
QPushButton#summaryTile QLabel, QPushButton#quickAction QLabel#quickCaption { background: transparent; }
QPushButton#summaryTile QLabel#tileCaption { color: %hint%; }
QFrame#tileBar { border: none; border-radius: %radius.hairline%; }
QPushButton[tone="blue"] QLabel#tileValue { color: %blueText%; }
QPushButton[tone="blue"] QFrame#tileBar { background: %blueBar%; }
QPushButton[tone="orange"] QLabel#tileValue { color: %orangeText%; }
QPushButton[tone="orange"] QFrame#tileBar { background: %orangeBar%; }
QPushButton[tone="teal"] QLabel#tileValue { color: %tealText%; }
QPushButton[tone="teal"] QFrame#tileBar { background: %tealBar%; }
QPushButton[tone="red"] QLabel#tileValue { color: %redText%; }
QPushButton[tone="red"] QFrame#tileBar { background: %redBar%; }
QPushButton#quickAction QLabel#quickIcon { border-radius: %radius.xlarge%; }
QPushButton[tone="blue"] QLabel#quickIcon { background: %blueWash%; }
QPushButton[tone="orange"] QLabel#quickIcon { background: %orangeWash%; }
QPushButton[tone="teal"] QLabel#quickIcon { background: %tealWash%; }
QPushButton[tone="red"] QLabel#quickIcon { background: %redWash%; }

/* low stock */
QPushButton#lowStockBanner { background: %redWash%; border: 1px solid %redLine%; border-radius: %radius.field%; padding: 0; text-align: left; }
QPushButton#lowStockBanner:hover { background: %redWash2%; }
QPushButton#lowStockBanner QLabel { background: transparent; }
QPushButton#lowStockBanner QLabel#lowStockTitle { color: %redText%; }
QPushButton#lowStockBanner QLabel#lowStockText { color: %redText%; }

/* notifications */
QPushButton#notificationCard { background: %card%; border: 1px solid %cardEdge%; border-radius: %radius.card%; padding: 0; text-align: left; }
QPushButton#notificationCard:hover { background: %cardHover%; }
QPushButton#notificationCard QLabel#notificationTitle, QPushButton#notificationCard QLabel#notificationMessage { background: transparent; }
QLabel#notificationIcon { border-radius: %radius.button%; }
QLabel#notificationIcon[accent="red"] { background: %redWash%; }
QLabel#notificationIcon[accent="orange"] { background: %orangeWash%; }
QLabel#notificationIcon[accent="deepOrange"] { background: %deepOrangeWash%; }
QLabel#notificationIcon[accent="blue"] { background: %blueWash%; }
QLabel#notificationIcon[accent="teal"] { background: %tealWash%; }
QLabel#notificationIcon[accent="redAccent"] { background: %redAccentWash%; }
QFrame#notificationMessageCard { background: %card%; border: 1px solid %cardEdge%; border-radius: %radius.card%; }
QFrame#notificationMessageCard QLabel { background: transparent; }
)");
    // The theme's primary is used only for the chip's text, lighter(130) on dark and darker(120)
    // on light. The washes and lines use the seed colour directly.
    const QColor primary = themeColors(dark).primary;
    // The finance gradient is deeper in the dark theme. The seed is darkened by 150 there against
    // 110 in light. blue700 is darkened by 150 in dark, while darker(100) leaves it unchanged in
    // light. primaryLine and redLine keep 35% alpha in both themes, and the tile bars use the
    // solid tone colour in both. cardEdge is a faint white or black edge, and cardHover is a fixed
    // fill chosen per theme. The text colours go through toneText and the icon fills through wash.
    return fillColors(sheet, dark,
                      {
                          {QStringLiteral("primaryWash"), colors::withAlpha(colors::seed, dark ? 0.20 : 0.10)},
                          {QStringLiteral("primaryWash2"), colors::withAlpha(colors::seed, dark ? 0.30 : 0.18)},
                          {QStringLiteral("primaryLine"), colors::withAlpha(colors::seed, 0.35)},
                          {QStringLiteral("primaryText"), dark ? primary.lighter(130) : primary.darker(120)},
                          {QStringLiteral("financeStart"), QColor::fromRgba(colors::seed).darker(dark ? 150 : 110)},
                          {QStringLiteral("financeEnd"), QColor::fromRgba(colors::blue700).darker(dark ? 150 : 100)},
                          {QStringLiteral("white80"), colors::withAlpha(colors::white, 0.80)},
                          {QStringLiteral("white30"), colors::withAlpha(colors::white, 0.30)},
                          {QStringLiteral("cardEdge"), dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 18)},
                          {QStringLiteral("cardHover"), dark ? QColor(0xFF252A30) : QColor(0xFFF7FAFE)},
                          {QStringLiteral("blueWash"), wash(colors::blue, dark)},
                          {QStringLiteral("orangeWash"), wash(colors::orange, dark)},
                          {QStringLiteral("deepOrangeWash"), wash(colors::deepOrange, dark)},
                          {QStringLiteral("tealWash"), wash(colors::teal, dark)},
                          {QStringLiteral("redWash"), wash(colors::red, dark)},
                          {QStringLiteral("redWash2"), colors::withAlpha(colors::red, dark ? 0.28 : 0.16)},
                          {QStringLiteral("redAccentWash"), wash(colors::redAccent, dark)},
                          {QStringLiteral("redLine"), colors::withAlpha(colors::red, 0.35)},
                          {QStringLiteral("blueBar"), QColor::fromRgba(colors::blue)},
                          {QStringLiteral("orangeBar"), QColor::fromRgba(colors::orange)},
                          {QStringLiteral("tealBar"), QColor::fromRgba(colors::teal)},
                          {QStringLiteral("redBar"), QColor::fromRgba(colors::red)},
                          {QStringLiteral("blueText"), toneText(colors::blue, dark)},
                          {QStringLiteral("orangeText"), toneText(colors::orange, dark)},
                          {QStringLiteral("tealText"), toneText(colors::teal, dark)},
                          {QStringLiteral("redText"), toneText(colors::red, dark)},
                      });
}

} // namespace qv::ui::dashboard_style
