#pragma once

#include "widgets/style/palette.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QPalette>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>

class QWidget;

namespace qv::ui {

// Light and dark themes applied to the whole application as one palette
// plus one style sheet; body text in "Sub", titles in "Head".
class Theme {
public:
    static constexpr QRgb seed = ::qv::ui::colors::seed;

    static ThemeColors colors(bool dark);
    static QPalette palette(bool dark);
    static QString styleSheet(bool dark);

    // Whether the platform's own palette is dark, whatever theme is applied:
    // read before the first theme and again after each change of the
    // desktop's theme (readPlatformDark).
    static bool platformDark();
    // Reads the platform's palette afresh and gives whether it is dark.
    static bool readPlatformDark();
    // Puts a stand-in for the platform's palette in place (tests); an empty
    // function puts the platform back.
    static void setPlatformPaletteSource(std::function<QPalette()> source);
    // Registers the fonts and applies the light or dark theme (Fusion style,
    // palette, style sheet, body font). Cheap when nothing changes.
    static void apply(bool dark);
    // The theme applied last (light before any).
    static bool appliedDark();
};

// Style rules that only one domain's screens use. They are set on each such
// screen's root (and on the dialogs and sheets it opens, which sit outside
// its tree) rather than in the application's sheet, so a widget is matched
// only against the shared rules and those of the screen it is in.
enum class ScreenStyle {
    delivery,     // the delivery board and the unpaid orders list
    frame,        // the main frame around the screens: sidebar, bottom bar
    frameScreens, // the More and settings menus, My account, the branch gate
    receipts,     // the receipt preview, the receipt and printer settings
    orderDetail,  // the order detail and its dialogs
    newOrder,     // the new-order screen, its sheets and dialogs
    orders,       // the order list, its cards, sheet and dialogs, the search
    services,     // the price list and its service sheet
    customers,    // the customer list, details sheet and QR dialog
    expenses,     // the expense book, its add sheet and dialogs
    inventory,    // the stock list, item details and their sheets and dialog
    shifts,       // the shift screen and its closing dialog
    employees,    // the employee list, its hours sheet, sheets and dialogs
    branches,     // the branch management screen and its dialogs
    shopProfile,  // the shop profile, its image menu and business QR dialog
    activityLog,  // the activity log
    smsTemplates, // the SMS templates
    backup,       // backup and restore
    reports,      // the reports, the detailed table, charts and cash drawer
    dashboard,    // the home dashboard and its notifications
    analytics,    // the analytics of the business and of a branch
};

// Gives `root` the rules of its domain (or of several, joined in the order
// of ScreenStyle) in the theme applied, and again at every change of theme
// (nothing before a theme is applied).
void useScreenStyle(QWidget *root, ScreenStyle style);
void useScreenStyle(QWidget *root, std::initializer_list<ScreenStyle> styles);

// Sets a style property and re-applies the style sheet to the widget and
// everything inside it.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);

// A colour as stylesheet text: #rrggbb, or rgba() when it is see-through.
QString cssColor(const QColor &color);

// Fills the %name% placeholders of style rules: the steps of scales.h in px
// (%space.small%, %radius.card%, %fontSize.body%), then the colours: first
// from `extra`, then from the palette of the theme (%primary%, %onSurface%,
// %card%, %hint%, ...) and the named swatches (%green%, %grey600%,
// %redAccent%, ...).
QString fillColors(QString sheet, bool dark, const QList<QPair<QString, QColor>> &extra = {});

} // namespace qv::ui
