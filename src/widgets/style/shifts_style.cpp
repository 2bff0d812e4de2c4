/*
 * Builds the shift screen's style sheet for one theme; the same sheet is also set on the summary
 * dialog's card. It fills the %name% tokens of a fixed rule text through fillColors. Only four
 * colours are supplied here; card, divider, hint, green and red come from the roles and swatches
 * that fillColors fills itself.
 */
#include "widgets/style/shifts_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::shifts_style {

QString shiftsStyleSheet(bool dark)
{
    QString sheet = QStringLiteral(R"(
/* worked time */
QFrame#workedBox { background: %primaryWash%; border: 1px solid %primaryEdge%; border-radius: %radius.button%; }
QFrame#workedBox QLabel { background: transparent; }

/* start and active cards */
QFrame#startShiftCard, QFrame#activeShiftCard { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; }
QFrame#startShiftCard QLabel, QFrame#activeShiftCard QLabel { background: transparent; }
QFrame#shiftActiveBadge { background: %greenWash%; border-radius: %radius.field%; }
QFrame#shiftActiveBadge QLabel#shiftActiveText { color: %greenText%; }
QFrame#shiftActiveDot { background: %green%; border-radius: 5px; }
QFrame#shiftDivider { background: %divider%; border: none; max-height: 1px; min-height: 1px; }

/* summary dialog */
QFrame#shiftSummaryDialog QLabel { background: transparent; }
/* the dialog's shared look colours every label alike; the figures keep their tones */
QFrame#shiftSummaryDialog QLabel[textTone="hint"] { color: %hint%; }
QFrame#shiftSummaryDialog QLabel[textTone="success"] { color: %green%; }
QFrame#shiftSummaryDialog QLabel[textTone="danger"] { color: %red%; }
)");
    // The two washes and the edge are the seed colour or green made translucent. They are stronger
    // on dark (0.18, 0.35, 0.22) than on light (0.08, 0.20, 0.12). greenText is a fixed pair, one
    // colour per theme.
    return fillColors(sheet, dark,
                      {
                          {QStringLiteral("primaryWash"), colors::withAlpha(colors::seed, dark ? 0.18 : 0.08)},
                          {QStringLiteral("primaryEdge"), colors::withAlpha(colors::seed, dark ? 0.35 : 0.20)},
                          {QStringLiteral("greenWash"), colors::withAlpha(colors::green, dark ? 0.22 : 0.12)},
                          {QStringLiteral("greenText"), dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32)},
                      });
}

} // namespace qv::ui::shifts_style
