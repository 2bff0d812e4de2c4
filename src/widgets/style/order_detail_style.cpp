/*
 * Builds the style sheet of the order detail page and its dialogs, such as record-payment and
 * cancel, for one theme. orderDetailStyleSheet writes the rules as a raw string with %name%
 * placeholders and passes it to fillColors with a list of page-specific colours, returning the
 * result. The wallet QR tiles and the outstanding-balance text take fixed QRgb constants from the
 * header, so they look the same in light and dark. The washes and outlines are derived either from
 * the theme's primary and divider or from the fixed palette swatches.
 */
#include "widgets/style/order_detail_style.h"

#include "widgets/style/theme.h"
#include "widgets/style/palette.h"

#include <QList>
#include <QPair>

namespace qv::ui::order_detail_style {

// dark selects the ThemeColors fetched below and is passed on to fillColors along with the list.
QString orderDetailStyleSheet(bool dark)
{
    // Only theme.primary and theme.divider are read, to derive the translucent divider40,
    // primary20, primary30 and primaryWash entries.
    const ThemeColors theme = Theme::colors(dark);
    // The payment-method buttons form one bar. Every button with methodPart="true" is square, and
    // only those whose methodEdge is "left" or "right" get their outer corners rounded. :checked
    // swaps in the primary container pair for the chosen method. The record-payment button keeps
    // its green when disabled but at half strength (disabledGreen). The quick-amount chips match
    // on quickAmount="true" exactly.
    QString sheet = QStringLiteral(R"(
/* order detail */
QWidget#orderDetailBody { background: transparent; }
QFrame#detailCard { background: %card%; border: 1px solid %divider40%; border-radius: %radius.card%; }
QFrame#detailHeaderCard, QFrame#detailTimeline { background: %card%; border: 1px solid %divider40%; border-radius: %radius.large%; }
QFrame#detailCustomerCard { background: %primary20%; border-radius: %radius.card%; }
QFrame#detailCard QLabel, QFrame#detailHeaderCard QLabel, QFrame#detailTimeline QLabel,
QFrame#detailCustomerCard QLabel { background: transparent; border: none; }
QLabel[detailTone="green"] { color: %green%; }
QLabel[detailTone="red"] { color: %red%; }
QLabel#detailSectionTitle { color: %hint%; background: transparent; }
QFrame#detailRule { background: %divider%; border: none; max-height: 1px; min-height: 1px; }
QPushButton#completeOrderButton { background: %green%; color: white; border: none; border-radius: %radius.button%; padding: %space.mediumLarge%; }
QPushButton#completeOrderButton:hover { background: %greenHover%; }
QPushButton#cancelOrderButton { background: transparent; color: %redAccent%; border: none; padding: %space.small% %space.regular%; }
QPushButton#cancelOrderButton:hover { background: %redWash%; }
QFrame[detailRowTappable="true"]:hover { background: %primaryWash%; border-radius: %radius.chip%; }
QFrame#otherOrderEntry:hover { background: %primaryWash%; border-radius: %radius.chip%; }

/* dialogs of the order detail */
QPushButton#confirmCancelButton { background: %redAccent%; color: white; border: none; border-radius: %radius.button%; padding: %space.compact% 18px; }
QPushButton#closeDialogButton { background: transparent; color: %primary%; border: none; padding: %space.compact% %space.mediumLarge%; }
QToolButton#dialogCloseIcon { border-radius: %radius.card%; padding: %space.tiny%; }
QFrame#balanceBox { background: %red10%; border: 1px solid %red30%; border-radius: %radius.button%; }
QFrame#balanceBox QLabel { color: %balanceRed%; }
QFrame#changeBox { background: %inputFill%; border-radius: %radius.button%; }
QLineEdit#paymentAmountField {
    background: %card%; color: %onSurface%; border: 1px solid %inputOutline%; border-radius: %radius.button%; padding: %space.compact% %space.mediumLarge%;
}
QLineEdit#paymentAmountField:focus { border: 2px solid %primary%; padding: 9px 13px; }
QPushButton[quickAmount="true"] {
    background: %primaryWash%; color: %primary%; border: 1px solid %primary30%; border-radius: %radius.compact%; padding: %space.small% %space.medium%;
}
QPushButton[quickAmount="true"]:hover { background: %primary20%; }
QPushButton[methodPart="true"] {
    background: %card%; color: %onSurface%; border: 1px solid %inputOutline%; border-radius: 0px; padding: %space.compact% %space.medium%;
}
QPushButton[methodPart="true"][methodEdge="left"] { border-top-left-radius: %radius.button%; border-bottom-left-radius: %radius.button%; }
QPushButton[methodPart="true"][methodEdge="right"] { border-top-right-radius: %radius.button%; border-bottom-right-radius: %radius.button%; }
QPushButton[methodPart="true"]:checked { background: %primaryContainer%; color: %onPrimaryContainer%; border-color: %primary%; }
QPushButton#paymentDateRow {
    background: transparent; color: %onSurface%; border: 1px solid %inputOutline%; border-radius: %radius.button%;
    padding: %space.medium% %space.mediumLarge%; text-align: left;
}
QPushButton#gcashQrTile { background: %gcashTile%; border: 1px solid %gcashTileBorder%; border-radius: %radius.button%; color: %gcashInk%; padding: %space.medium% %space.xlarge%; min-height: 84px; min-width: 180px; }
QPushButton#mayaQrTile { background: %mayaTile%; border: 1px solid %mayaTileBorder%; border-radius: %radius.button%; color: %mayaInk%; padding: %space.medium% %space.xlarge%; min-height: 84px; min-width: 180px; }
QPushButton#gcashQrTile QLabel { background: transparent; color: %gcashInk%; }
QPushButton#mayaQrTile QLabel { background: transparent; color: %mayaInk%; }
QPushButton#recordPaymentButton { background: %green%; color: white; border: none; border-radius: %radius.button%; padding: %space.mediumLarge%; }
QPushButton#recordPaymentButton:hover { background: %greenHover%; }
QPushButton#recordPaymentButton:disabled { background: %disabledGreen%; }
QLabel#qrImageMissing { color: %hint%; }
)");
    // Alphas written as n / 255.0 set an alpha of n out of 255: primary20 is the primary at alpha
    // 20 (about 8 %), and red10 and red30 are red at alpha 10 and 30. The others are plain
    // fractions, so primary30 is 30 % and divider40 is 40 %. greenHover darkens green's HSV value
    // from 175 to about 159. The tile, ink and balance entries convert the header's constants
    // unchanged, so they do not follow dark.
    sheet = fillColors(sheet, dark,
                       {
                           {QStringLiteral("divider40"), colors::withAlpha(theme.divider.rgba(), 0.4)},
                           {QStringLiteral("primary20"), colors::withAlpha(theme.primary.rgba(), 20.0 / 255.0)},
                           {QStringLiteral("primary30"), colors::withAlpha(theme.primary.rgba(), 0.3)},
                           {QStringLiteral("primaryWash"), colors::withAlpha(theme.primary.rgba(), 0.1)},
                           {QStringLiteral("greenHover"), QColor::fromRgba(colors::green).darker(110)},
                           {QStringLiteral("disabledGreen"), colors::withAlpha(colors::green, 0.5)},
                           {QStringLiteral("redWash"), colors::withAlpha(colors::redAccent, 0.1)},
                           {QStringLiteral("red10"), colors::withAlpha(colors::red, 10.0 / 255.0)},
                           {QStringLiteral("red30"), colors::withAlpha(colors::red, 30.0 / 255.0)},
                           {QStringLiteral("balanceRed"), QColor::fromRgba(balanceRed)},
                           {QStringLiteral("gcashTileBorder"), QColor::fromRgba(gcashTileBorder)},
                           {QStringLiteral("gcashTile"), QColor::fromRgba(gcashTile)},
                           {QStringLiteral("gcashInk"), QColor::fromRgba(gcashInk)},
                           {QStringLiteral("mayaTileBorder"), QColor::fromRgba(mayaTileBorder)},
                           {QStringLiteral("mayaTile"), QColor::fromRgba(mayaTile)},
                           {QStringLiteral("mayaInk"), QColor::fromRgba(mayaInk)},
                       });
    return sheet;
}

} // namespace qv::ui::order_detail_style
