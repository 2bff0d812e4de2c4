/*
 * Builds the backup screen's style sheet: an error box plus export and import cards. Two error
 * colours are chosen per theme and passed to fillColors with the sheet.
 */
#include "widgets/style/backup_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::backup_style {

QString backupStyleSheet(bool dark)
{
    const QString sheet = QStringLiteral(R"(
QFrame#backupErrorBox { background: %errorWash%; border: 1px solid %error%; border-radius: %radius.button%; }
QFrame#backupErrorBox QLabel { background: transparent; color: %errorText%; }
QFrame#exportCard, QFrame#importCard { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; }
QFrame#exportCard QLabel, QFrame#importCard QLabel { background: transparent; border: none; }
)");
    // The dark theme gets a translucent wash with red100 text; the light theme gets the palette's
    // red50 fill with red800 text.
    return fillColors(sheet, dark,
                      {
                          {QStringLiteral("errorWash"), QColor::fromRgba(dark ? 0x33F44336 : colors::red50)},
                          {QStringLiteral("errorText"), QColor::fromRgba(dark ? colors::red100 : colors::red800)},
                      });
}

} // namespace qv::ui::backup_style
