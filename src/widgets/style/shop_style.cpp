/*
 * Builds one style sheet shared by the shop profile screen, its picture menu and its QR dialog,
 * for one theme. It fills the %name% tokens of a single fixed rule text through fillColors. Three
 * colours are supplied here; the rest are theme roles that fillColors fills.
 */
#include "widgets/style/shop_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/theme.h"

namespace qv::ui::shop_style {

QString shopStyleSheet(bool dark)
{
    // The three picture tiles set min-height and max-height both to 148px, which fixes their
    // height whatever picture they hold. The QR box is white in both themes.
    const QString sheet = QStringLiteral(R"(
/* picture tiles */
QPushButton#logoImageTile, QPushButton#gcashImageTile, QPushButton#mayaImageTile {
    background: %inputFill%; border: 1px solid %inputOutline%; border-radius: %radius.button%; padding: 0;
    min-height: 148px; max-height: 148px; }
QPushButton#logoImageTile:hover, QPushButton#gcashImageTile:hover, QPushButton#mayaImageTile:hover { border-color: %primary%; }
QPushButton#logoImageTile QLabel, QPushButton#gcashImageTile QLabel, QPushButton#mayaImageTile QLabel { background: transparent; }

/* business ID card */
QFrame#businessIdCard { background: %primaryWash%; border: 1px solid %primaryLine%; border-radius: %radius.card%; }
QFrame#businessIdCard QLabel { background: transparent; }
QFrame#businessIdCard QLabel#businessIdText { color: %primary%; }
QFrame#businessIdCard QToolButton { background: transparent; border: none; border-radius: %radius.dialog%; padding: %space.xsmall%; }
QFrame#businessIdCard QToolButton:hover { background: %hover%; }
QPushButton#showQrButton { background: transparent; border: none; color: %primary%; padding: %space.tiny% 0; text-align: left; }

/* picture menu */
QFrame#shopImageMenu { background: %card%; border-top-left-radius: %radius.large%; border-top-right-radius: %radius.large%; }
QFrame#shopImageMenu QLabel { background: transparent; }
QPushButton[menuEntry="true"] { background: transparent; border: none; border-radius: %radius.compact%; text-align: left; }
QPushButton[menuEntry="true"]:hover { background: %hover%; }

/* QR dialog */
QFrame#businessQrBox { background: white; border-radius: %radius.chip%; }
)");
    // hover is a plain overlay: white at alpha 18 on dark and black at alpha 12 on light. cssColor
    // writes these as rgba(255,255,255,0.07) and rgba(0,0,0,0.05).
    return fillColors(sheet, dark,
                      {
                          {QStringLiteral("primaryWash"), colors::withAlpha(colors::seed, dark ? 0.18 : 0.08)},
                          {QStringLiteral("primaryLine"), colors::withAlpha(colors::seed, dark ? 0.45 : 0.3)},
                          {QStringLiteral("hover"), dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 12)},
                      });
}

} // namespace qv::ui::shop_style
