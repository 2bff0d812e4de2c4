/*
 * Builds the style sheet of the receipt preview and the receipt and printer settings for one
 * theme. receiptStyleSheet fills a raw rule string's %name% placeholders through fillColors, using
 * the paper colours from the header and two washes. Labels pick their colour by their receiptText
 * value, such as "ink" or "orange", and a receiptText label with any value gets a transparent
 * background.
 */
#include "widgets/style/receipt_style.h"

#include "widgets/style/theme.h"
#include "widgets/style/palette.h"

#include <QList>
#include <QPair>

namespace qv::ui::receipt_style {

QString receiptStyleSheet(bool dark)
{
    const ThemeColors theme = Theme::colors(dark);
    // The receipt card's background is %white% and its text colours are fixed paper constants, so
    // the receipt keeps its printed look in dark. Only the switch, status and info cards of the
    // settings screens use theme roles such as card, divider and onSurface.
    QString sheet = QStringLiteral(R"(
/* receipt preview */
QLabel[receiptText] { background: transparent; }
QLabel[receiptText="ink"] { color: %ink%; }
QLabel[receiptText="inkSoft"] { color: %inkSoft%; }
QLabel[receiptText="grey"] { color: %grey600%; }
QLabel[receiptText="green"] { color: %paperGreen%; }
QLabel[receiptText="orange"] { color: %paperOrange%; }
QLabel[receiptText="primary"] { color: %primary%; }
QFrame[receiptDivider="true"] { background: transparent; }
QFrame[receiptRule="true"] { background: %grey300%; }
QFrame#receiptPaneDivider { background: %divider%; }
QLabel#receiptSuccessBadge { background: %greenWash%; border-radius: 44px; }
QFrame#receiptCard { background: %white%; border: 1px solid %grey300%; border-radius: %radius.card%; }
QFrame#receiptAddOns { background: %grey100%; border-radius: %radius.chip%; }

/* receipt settings */
QFrame#receiptSwitchCard { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; }
QFrame#receiptSwitchCard QLabel { background: transparent; }
QFrame#receiptSwitchCard QLabel#switchLabel { color: %onSurface%; }

/* printer settings */
QFrame#printerStatusCard QLabel, QFrame#printerInfoCard QLabel { background: transparent; border: none; }
QFrame#printerStatusCard { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; }
QFrame#printerStatusCard QLabel#printerStatusBadge { background: %greenWash%; border-radius: 26px; border: none; }
QFrame#printerInfoCard { background: %primaryWash%; border-radius: %radius.button%; }
QFrame#printerInfoCard QLabel#printerInfoIcon { background: transparent; }
)");
    // Of these entries, only primaryWash follows the theme, at 10 % of its primary. greenWash is
    // green at 15 %, shared by the success badge and the printer-status badge.
    sheet = fillColors(sheet, dark,
                       {
                           {QStringLiteral("inkSoft"), QColor::fromRgba(paperInkSoft)},
                           {QStringLiteral("ink"), QColor::fromRgba(paperInk)},
                           {QStringLiteral("paperGreen"), QColor::fromRgba(paperGreen)},
                           {QStringLiteral("paperOrange"), QColor::fromRgba(paperOrange)},
                           {QStringLiteral("greenWash"), colors::withAlpha(colors::green, 0.15)},
                           {QStringLiteral("primaryWash"), colors::withAlpha(theme.primary.rgba(), 0.1)},
                       });
    return sheet;
}

} // namespace qv::ui::receipt_style
