/*
 * Builds the style sheet for the customer list, the details and form sheets, and the customer QR
 * dialog. It returns the result of fillColors with fourteen extra colours for these screens.
 * Widgets are told apart by object name and by two properties: a tile's "owes" flag, and a payment
 * pill's "pill" value of paid, partial or unpaid, each of which selects its own fill.
 */
#include "widgets/style/customers_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::customers_style {

// The same rules serve light and dark; only the colours passed to fillColors change with `dark`.
QString customersStyleSheet(bool dark)
{
    // The owes rule only widens the tile's border to 2px in a faint red, so hover still changes
    // the background. The header, menu button and bar button sit on primary, so they use white
    // text and white tints rather than theme colours. The QR card is white with black text in both
    // themes, unlike the dialog around it. The print button switches to the disabled colours when
    // disabled. A pill value outside paid, partial and unpaid gets white bold text with no fill.
    QString sheet = QStringLiteral(R"(
/* customer list */
QWidget#customerSearchStrip { background: %surface%; }
QPushButton#customerTile { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; padding: 0; text-align: left; }
QPushButton#customerTile[owes="true"] { border: 2px solid %owesBorder%; }
QPushButton#customerTile:hover { background: %cardHover%; }
QPushButton#customerTile QLabel { background: transparent; border: none; }
QPushButton#customerTile QLabel#customerAvatar { background: %avatarFill%; color: %primary%; border-radius: 22px; }
QPushButton#customerTile QLabel#customerUnpaidPill { background: %redAccent%; color: white; border-radius: %radius.compact%; padding: %space.hairline% %space.compact%; }
QPushButton#addCustomerFab { background: %primary%; color: white; border: none; border-radius: %radius.card%; padding: %space.medium% %space.large%; font-weight: bold; }
QPushButton#addCustomerFab:hover { background: %primaryHover%; }
QPushButton#addCustomerBarButton { background: transparent; color: white; border: 1px solid %white70%; border-radius: %radius.compact%; padding: %space.xsmall% %space.medium%; font-weight: bold; }
QPushButton#addCustomerBarButton:hover { background: %white16%; }

/* sheets */
QFrame#customerDetailsSheet, QFrame#customerFormSheet { background: %card%; border-top-left-radius: %radius.large%; border-top-right-radius: %radius.large%; }
QFrame#customerDetailsSheet QLabel, QFrame#customerFormSheet QLabel { background: transparent; }
QFrame#sheetHandle { background: %handle%; border-radius: %radius.hairline%; }
QFrame#customerHeader { background: %primary%; border-radius: %radius.card%; }
QFrame#customerHeader QLabel { color: white; }
QFrame#customerHeader QLabel#detailsAvatar { background: %white35%; color: white; border-radius: 32px; }
QToolButton#customerMenuButton { border: none; border-radius: %radius.card%; padding: %space.tiny%; }
QToolButton#customerMenuButton:hover { background: %white16%; }
QToolButton#customerMenuButton::menu-indicator { image: none; }
QFrame#miniStat { background: %statFill%; border: 1px solid %divider%; border-radius: %radius.button%; }
QPushButton#showQrButton { background: transparent; color: %primary%; border: 1px solid %primary%; border-radius: %radius.button%; padding: %space.compact%; font-weight: bold; }
QPushButton#showQrButton:hover { background: %primaryWash%; }
QPushButton#orderHistoryCard { background: %card%; border: 1px solid %divider%; border-radius: %radius.button%; padding: 0; text-align: left; }
QPushButton#orderHistoryCard:hover { background: %cardHover%; }
QPushButton#orderHistoryCard QLabel { background: transparent; border: none; }
QLabel#paymentPill { border-radius: %radius.chip%; padding: 1px %space.small%; color: white; font-weight: bold; }
QLabel#paymentPill[pill="paid"] { background: %green%; }
QLabel#paymentPill[pill="partial"] { background: %orange%; }
QLabel#paymentPill[pill="unpaid"] { background: %redAccent%; }
QToolButton#repeatButton { background: %primaryWash%; border: none; border-radius: %radius.dialog%; padding: %space.xsmall%; }
QToolButton#repeatButton:hover { background: %repeatHover%; }

/* customer QR */
QFrame#customerQrDialog { background: %card%; border-radius: %radius.card%; }
QFrame#customerQrDialog QLabel { background: transparent; }
QFrame#qrDivider { background: %divider%; border: none; }
QFrame#customerQrCard { background: white; border-radius: 0; }
QFrame#customerQrCard QLabel#customerQrName { color: black; }
QFrame#customerQrCard QLabel#customerQrPhone { color: rgba(0,0,0,138); }
QToolButton#qrCloseIcon { border: none; border-radius: %radius.card%; padding: %space.tiny%; }
QToolButton#qrCloseIcon:hover { background: %greyWash%; }
QPushButton#qrPrint { background: %primary%; color: white; border: none; border-radius: %radius.compact%; padding: %space.compact% %space.small%; font-weight: bold; }
QPushButton#qrPrint:disabled { background: %disabledFill%; color: %disabledText%; }
QPushButton#qrShare { background: transparent; color: %primary%; border: 1px solid %primary%; border-radius: %radius.compact%; padding: 9px %space.small%; font-weight: bold; }
QPushButton#qrClose { background: transparent; color: %primary%; border: none; border-radius: %radius.compact%; padding: %space.compact% %space.small%; font-weight: bold; }
QPushButton#qrShare:hover, QPushButton#qrClose:hover { background: %primaryWash%; }
)");
    // cardHover and statFill resolve to the same colour per theme: the dark input fill or grey50.
    // owesBorder is redAccent at 30% in both themes, the same hue the unpaid pill and the unpaid
    // badge fill solid. The sheet handle is white at alpha 60 on dark and black at alpha 40 on
    // light. primaryWash here is the seed at 10% in both themes, and repeatHover doubles that to
    // 20%. white16, white35 and white70 do not depend on the theme. The disabled print button uses
    // alpha 31 of 255 for its fill and 97 for its text, white on dark and black on light.
    return fillColors(sheet, dark,
                      {
                          {QStringLiteral("owesBorder"), colors::withAlpha(colors::redAccent, 0.30)},
                          {QStringLiteral("cardHover"),
                           dark ? QColor::fromRgba(colors::inputFillDark) : QColor::fromRgba(colors::grey50)},
                          {QStringLiteral("avatarFill"), colors::withAlpha(colors::seed, dark ? 0.25 : 0.12)},
                          {QStringLiteral("statFill"),
                           dark ? QColor::fromRgba(colors::inputFillDark) : QColor::fromRgba(colors::grey50)},
                          {QStringLiteral("handle"), dark ? QColor(255, 255, 255, 60) : QColor(0, 0, 0, 40)},
                          {QStringLiteral("primaryWash"), colors::withAlpha(colors::seed, 0.10)},
                          {QStringLiteral("repeatHover"), colors::withAlpha(colors::seed, 0.20)},
                          {QStringLiteral("primaryHover"), QColor::fromRgba(colors::seed).lighter(108)},
                          {QStringLiteral("greyWash"), colors::withAlpha(colors::grey, 0.12)},
                          {QStringLiteral("white16"), colors::withAlpha(colors::white, 0.16)},
                          {QStringLiteral("white35"), colors::withAlpha(colors::white, 0.35)},
                          {QStringLiteral("white70"), colors::withAlpha(colors::white, 0.70)},
                          {QStringLiteral("disabledFill"), dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 31)},
                          {QStringLiteral("disabledText"), dark ? QColor(255, 255, 255, 97) : QColor(0, 0, 0, 97)},
                      });
}

} // namespace qv::ui::customers_style
