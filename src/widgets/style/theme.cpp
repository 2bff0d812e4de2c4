/*
 * Sets up the application's look: the Fusion style, the font, a palette, and one shared style
 * sheet. It also sets per-screen sheets, joined from the domain style files, on the root widgets
 * that ask for them. fillColors is the common filler used by every sheet, turning %name% size
 * tokens into pixels and colour tokens into CSS colours. A root marked with useScreenStyle before
 * the first Theme::apply keeps only its screenStyle property until apply sets its sheet. The
 * applied theme, whether any theme was applied, and the cached platform darkness live in
 * function-local statics shared by the helpers below.
 */
#include "widgets/style/theme.h"

#include "widgets/style/analytics_style.h"
#include "widgets/style/backup_style.h"
#include "widgets/style/branches_style.h"
#include "widgets/style/customers_style.h"
#include "widgets/style/dashboard_style.h"
#include "widgets/style/delivery_style.h"
#include "widgets/style/employees_style.h"
#include "widgets/style/expenses_style.h"
#include "widgets/style/frame_style.h"
#include "widgets/style/inventory_style.h"
#include "widgets/style/new_order_style.h"
#include "widgets/style/order_detail_style.h"
#include "widgets/style/orders_style.h"
#include "widgets/style/receipt_style.h"
#include "widgets/style/reports_style.h"
#include "widgets/style/services_style.h"
#include "widgets/style/shifts_style.h"
#include "widgets/style/shop_style.h"

#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

#include <map>
#include <optional>

// Resources of a static library must be pulled in by name (the check mark
// of ticked boxes is one).
static void initIconResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper sits above qv::ui.
    Q_INIT_RESOURCE(icons);
}

namespace qv::ui {

namespace {

// Shorthand that turns a palette entry, alpha included, into a QColor.
QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

// Cached result of the platform darkness check. It is empty until the first read and is emptied
// again whenever the palette source changes.
std::optional<bool> &platformDarkSeen()
{
    static std::optional<bool> dark;
    return dark;
}

// The theme last applied. It is false both for light and before any apply, so read it together
// with appliedOnce.
bool &applied()
{
    static bool dark = false;
    return dark;
}

// Set by the first Theme::apply and never cleared. Until then no screen sheet is set and the
// platform palette is read directly.
bool &appliedOnce()
{
    static bool once = false;
    return once;
}

// Tool tips: white on dark grey in both themes.
QColor tipFill(bool dark)
{
    // Dark grey fill, a little lighter on the dark theme. The same value feeds both the tip
    // palette and the QToolTip rule, so the two agree.
    return dark ? QColor(0xFF424242) : QColor(0xFF616161);
}

QColor tipText()
{
    return Qt::white;
}


// Dynamic property kept on each styled root. It holds the bit set of the root's ScreenStyle
// values, which Theme::apply reads to rebuild that root's sheet after a theme change.
const char *const screenStyleProperty = "screenStyle";

// Maps one style to its domain's rule text. activityLog and smsTemplates have no rules of their
// own, and a value outside the enum also gives an empty string.
QString domainSheet(ScreenStyle style, bool dark)
{
    switch (style) {
    case ScreenStyle::delivery:
        return delivery_style::deliveryStyleSheet(dark);
    case ScreenStyle::frame:
        return frame::frameStyleSheet(dark);
    case ScreenStyle::frameScreens:
        return frame::frameScreensStyleSheet(dark);
    case ScreenStyle::receipts:
        return receipt_style::receiptStyleSheet(dark);
    case ScreenStyle::orderDetail:
        return order_detail_style::orderDetailStyleSheet(dark);
    case ScreenStyle::newOrder:
        return new_order_style::newOrderStyleSheet(dark);
    case ScreenStyle::orders:
        return orders_style::ordersStyleSheet(dark);
    case ScreenStyle::services:
        return services_style::servicesStyleSheet(dark);
    case ScreenStyle::customers:
        return customers_style::customersStyleSheet(dark);
    case ScreenStyle::expenses:
        return expenses_style::expensesStyleSheet(dark);
    case ScreenStyle::inventory:
        return inventory_style::inventoryStyleSheet(dark);
    case ScreenStyle::shifts:
        return shifts_style::shiftsStyleSheet(dark);
    case ScreenStyle::employees:
        return employees_style::employeesStyleSheet(dark);
    case ScreenStyle::branches:
        return branches_style::branchesStyleSheet(dark);
    case ScreenStyle::shopProfile:
        return shop_style::shopStyleSheet(dark);
    case ScreenStyle::activityLog:
    case ScreenStyle::smsTemplates:
        return {};
    case ScreenStyle::backup:
        return backup_style::backupStyleSheet(dark);
    case ScreenStyle::reports:
        return reports_style::reportsStyleSheet(dark);
    case ScreenStyle::dashboard:
        return dashboard_style::dashboardStyleSheet(dark);
    case ScreenStyle::analytics:
        return analytics_style::analyticsStyleSheet(dark);
    }
    return {};
}

// A set of domains as bits, joined in the order of ScreenStyle (a tie
// between two domains' rules goes to the later one); made once per theme.
const QString &screenSheet(int styles, bool dark)
{
    // Keyed by bit set and theme. Nodes of a std::map do not move when others are inserted, so the
    // returned reference stays valid as entries are added. Entries are never removed.
    static std::map<std::pair<int, bool>, QString> made;
    auto found = made.find({styles, dark});
    if (found == made.end()) {
        QString sheet;
        // The loop stops once no set bit remains at or above the current one. For styles 10 (bits
        // 1 and 3) it visits bits 0 to 3 and appends the sheets of ScreenStyle(1) then
        // ScreenStyle(3). It ends at bit 4 because 10 >> 4 is 0. A styles of 0 gives an empty
        // sheet.
        for (int bit = 0; styles >> bit; ++bit) {
            if (styles & (1 << bit))
                sheet += domainSheet(ScreenStyle(bit), dark);
        }
        // The finished sheet is moved into the map, and found now points at the new entry.
        found = made.emplace(std::make_pair(styles, dark), std::move(sheet)).first;
    }
    return found->second;
}

void setScreenStyles(QWidget *root, int styles)
{
    // The property is stored even before any theme exists, so the first apply can find this root.
    root->setProperty(screenStyleProperty, styles);
    // Before the first apply the sheet is left unset; Theme::apply sets it along with the
    // application sheet.
    if (appliedOnce())
        root->setStyleSheet(screenSheet(styles, applied()));
}

} // namespace

void useScreenStyle(QWidget *root, ScreenStyle style)
{
    // Each ScreenStyle value is a bit position, so one style gives a set with only that bit.
    setScreenStyles(root, 1 << int(style));
}

void useScreenStyle(QWidget *root, std::initializer_list<ScreenStyle> styles)
{
    // Repeating a style changes nothing, since or-ing the same bit twice is idempotent. The list
    // order does not matter either, because screenSheet always joins in enum order. An empty list
    // gives 0 and so an empty sheet.
    int bits = 0;
    for (const ScreenStyle style : styles)
        bits |= 1 << int(style);
    setScreenStyles(root, bits);
}

QString cssColor(const QColor &color)
{
    // Opaque colours become #rrggbb. Others become rgba with the alpha as a fraction to two
    // decimals: QColor(0, 0, 0, 18) gives rgba(0,0,0,0.07), since 18 / 255 is about 0.0706.
    return color.alpha() == 255 ? color.name(QColor::HexRgb)
                                : QStringLiteral("rgba(%1,%2,%3,%4)")
                                      .arg(color.red())
                                      .arg(color.green())
                                      .arg(color.blue())
                                      .arg(color.alphaF(), 0, 'f', 2);
}

void setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    // Setting the same value again returns early, which avoids repolishing the whole subtree.
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // A widget not polished yet takes the rules when it is: polishing it now
    // would only be done again.
    const auto repolish = [](QWidget *w) {
        if (!w->testAttribute(Qt::WA_WState_Polished))
            return;
        // Unpolish then polish makes the style match property selectors again; Qt does not redo
        // that by itself when a dynamic property changes.
        w->style()->unpolish(w);
        w->style()->polish(w);
    };
    repolish(widget);
    // Children are repolished too, because rules can select a descendant by an ancestor's
    // property, as the snackBar lightFill, signInSurface and inputLook rules do.
    const auto children = widget->findChildren<QWidget *>();
    for (QWidget *child : children)
        repolish(child);
    // Schedules a repaint so that colours changed without any size change become visible.
    widget->update();
}

namespace {

// The steps of scales.h as the rules name them: %space.small%,
// %radius.card%, %fontSize.body%.
void fillSizes(QString &sheet)
{
    // A sheet with no % holds no tokens, so all the replacement passes are skipped.
    if (!sheet.contains(QLatin1Char('%')))
        return;
    // Built once and shared by every later call, since the sizes of scales.h do not depend on the
    // theme.
    static const QList<QPair<QString, int>> sizes = {
        {QStringLiteral("space.hairline"), space::hairline},
        {QStringLiteral("space.tiny"), space::tiny},
        {QStringLiteral("space.xsmall"), space::xsmall},
        {QStringLiteral("space.small"), space::small},
        {QStringLiteral("space.compact"), space::compact},
        {QStringLiteral("space.medium"), space::medium},
        {QStringLiteral("space.mediumLarge"), space::mediumLarge},
        {QStringLiteral("space.regular"), space::regular},
        {QStringLiteral("space.large"), space::large},
        {QStringLiteral("space.largePlus"), space::largePlus},
        {QStringLiteral("space.xlarge"), space::xlarge},
        {QStringLiteral("space.xxlarge"), space::xxlarge},
        {QStringLiteral("space.huge"), space::huge},
        {QStringLiteral("space.section"), space::section},
        {QStringLiteral("radius.hairline"), radius::hairline},
        {QStringLiteral("radius.tiny"), radius::tiny},
        {QStringLiteral("radius.small"), radius::small},
        {QStringLiteral("radius.chip"), radius::chip},
        {QStringLiteral("radius.compact"), radius::compact},
        {QStringLiteral("radius.button"), radius::button},
        {QStringLiteral("radius.field"), radius::field},
        {QStringLiteral("radius.card"), radius::card},
        {QStringLiteral("radius.dialog"), radius::dialog},
        {QStringLiteral("radius.large"), radius::large},
        {QStringLiteral("radius.xlarge"), radius::xlarge},
        {QStringLiteral("radius.xxlarge"), radius::xxlarge},
        {QStringLiteral("fontSize.tiny"), fontSize::tiny},
        {QStringLiteral("fontSize.micro"), fontSize::micro},
        {QStringLiteral("fontSize.small"), fontSize::small},
        {QStringLiteral("fontSize.caption"), fontSize::caption},
        {QStringLiteral("fontSize.body"), fontSize::body},
        {QStringLiteral("fontSize.bodyLarge"), fontSize::bodyLarge},
        {QStringLiteral("fontSize.subtitle"), fontSize::subtitle},
        {QStringLiteral("fontSize.subtitleLarge"), fontSize::subtitleLarge},
        {QStringLiteral("fontSize.title"), fontSize::title},
        {QStringLiteral("fontSize.titleLarge"), fontSize::titleLarge},
        {QStringLiteral("fontSize.heading"), fontSize::heading},
        {QStringLiteral("fontSize.headingLarge"), fontSize::headingLarge},
        {QStringLiteral("fontSize.headline"), fontSize::headline},
        {QStringLiteral("fontSize.headlineLarge"), fontSize::headlineLarge},
        {QStringLiteral("fontSize.amount"), fontSize::amount},
        {QStringLiteral("fontSize.display"), fontSize::display},
        {QStringLiteral("fontSize.displayLarge"), fontSize::displayLarge},
        {QStringLiteral("fontSize.hero"), fontSize::hero},
    };
    // Each name is matched together with its closing %, so %space.medium% never touches
    // %space.mediumLarge%. %space.small% becomes 8px. Tokens with other names are left for the
    // colour passes.
    for (const auto &[name, px] : sizes)
        sheet.replace(QLatin1Char('%') + name + QLatin1Char('%'), QString::number(px) + QStringLiteral("px"));
}

} // namespace

// Fills sizes first, then the caller's extra colours, then theme roles, then fixed swatches. A
// token is replaced by the first pass that names it, so an extra colour with the same name as a
// role or swatch takes that role's place. Tokens that no pass names are left in the text as
// written.
QString fillColors(QString sheet, bool dark, const QList<QPair<QString, QColor>> &extra)
{
    fillSizes(sheet);
    const ThemeColors c = themeColors(dark);
    const auto fill = [&sheet](const QString &name, const QColor &color) {
        // Replaces every occurrence of %name% with the colour's CSS form from cssColor.
        sheet.replace(QLatin1Char('%') + name + QLatin1Char('%'), cssColor(color));
    };
    for (const auto &[name, color] : extra)
        fill(name, color);
    // If no % is left after the extras, the sheet returns without building the role list.
    if (!sheet.contains(QLatin1Char('%')))
        return sheet;
    // This list is built per call because role colours depend on dark. The swatch list below is
    // the same for both themes, so it is static.
    const QList<QPair<QString, QColor>> roles = {
        {QStringLiteral("primary"), c.primary},
        {QStringLiteral("onPrimary"), c.onPrimary},
        {QStringLiteral("primaryContainer"), c.primaryContainer},
        {QStringLiteral("onPrimaryContainer"), c.onPrimaryContainer},
        {QStringLiteral("surface"), c.surface},
        {QStringLiteral("onSurface"), c.onSurface},
        {QStringLiteral("card"), c.card},
        {QStringLiteral("divider"), c.divider},
        {QStringLiteral("appBar"), c.appBar},
        {QStringLiteral("onAppBar"), c.onAppBar},
        {QStringLiteral("inputFill"), c.inputFill},
        {QStringLiteral("inputOutline"), c.inputOutline},
        {QStringLiteral("hint"), c.hint},
        {QStringLiteral("error"), c.error},
        {QStringLiteral("muted"), c.muted},
        {QStringLiteral("disabled"), c.disabled},
    };
    for (const auto &[name, color] : roles)
        fill(name, color);
    static const QList<QPair<QString, QRgb>> swatches = {
        {QStringLiteral("white"), colors::white},
        {QStringLiteral("grey50"), colors::grey50},
        {QStringLiteral("grey100"), colors::grey100},
        {QStringLiteral("grey200"), colors::grey200},
        {QStringLiteral("grey300"), colors::grey300},
        {QStringLiteral("grey400"), colors::grey400},
        {QStringLiteral("grey600"), colors::grey600},
        {QStringLiteral("grey700"), colors::grey700},
        {QStringLiteral("grey"), colors::grey},
        {QStringLiteral("red"), colors::red},
        {QStringLiteral("green"), colors::green},
        {QStringLiteral("blue"), colors::blue},
        {QStringLiteral("orange"), colors::orange},
        {QStringLiteral("onSurfaceLight"), colors::onSurfaceLight},
        {QStringLiteral("redAccent"), colors::redAccent},
        {QStringLiteral("redAccent100"), colors::redAccent100},
        {QStringLiteral("red50"), colors::red50},
        {QStringLiteral("red100"), colors::red100},
        {QStringLiteral("red800"), colors::red800},
        {QStringLiteral("blueAccent"), colors::blueAccent},
        {QStringLiteral("blue50"), colors::blue50},
        {QStringLiteral("blue200"), colors::blue200},
        {QStringLiteral("blue700"), colors::blue700},
        {QStringLiteral("reportsStart"), colors::reportsStart},
        {QStringLiteral("reportsEnd"), colors::reportsEnd},
    };
    // Swatches are fixed colours, identical in both themes.
    for (const auto &[name, rgb] : swatches)
        fill(name, QColor::fromRgba(rgb));
    return sheet;
}

ThemeColors Theme::colors(bool dark)
{
    return themeColors(dark);
}

// Gives widgets and parts not covered by style rules the theme's colours, from the same
// ThemeColors the sheets use.
QPalette Theme::palette(bool dark)
{
    const ThemeColors c = colors(dark);
    QPalette p;
    p.setColor(QPalette::Window, c.surface);
    p.setColor(QPalette::WindowText, c.onSurface);
    p.setColor(QPalette::Base, c.card);
    // AlternateBase and the bevel shades (Light, Midlight, Mid, Dark) use fixed greys rather than
    // theme roles.
    p.setColor(QPalette::AlternateBase, dark ? QColor(0xFF2A2A2A) : rgba(colors::grey100));
    p.setColor(QPalette::Text, c.onSurface);
    p.setColor(QPalette::PlaceholderText, c.hint);
    p.setColor(QPalette::Button, c.card);
    p.setColor(QPalette::ButtonText, c.onSurface);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::Link, c.primary);
    // Visited links are primary darkened by factor 120.
    p.setColor(QPalette::LinkVisited, c.primary.darker(120));
    p.setColor(QPalette::ToolTipBase, tipFill(dark));
    p.setColor(QPalette::ToolTipText, tipText());
    p.setColor(QPalette::Light, dark ? QColor(0xFF3A3A3A) : Qt::white);
    p.setColor(QPalette::Midlight, dark ? QColor(0xFF303030) : rgba(colors::grey200));
    p.setColor(QPalette::Mid, dark ? QColor(0xFF505050) : rgba(colors::grey400));
    p.setColor(QPalette::Dark, dark ? QColor(0xFF101010) : rgba(colors::grey600));
    p.setColor(QPalette::Shadow, Qt::black);
    // Alpha 97 of 255 is about 0.38. The same colour is used for all three disabled text roles.
    const QColor disabledText = dark ? QColor(255, 255, 255, 97) : QColor(0, 0, 0, 97);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return p;
}

QString Theme::styleSheet(bool dark)
{
    const ThemeColors c = colors(dark);
    // Focused fields draw a 2px border instead of 1px and cut padding by 1px on each side, from
    // 10px 14px (compact, mediumLarge) to 9px 13px. Disabled fields draw no border and add the 1px
    // back, giving 11px 15px. This keeps the text in the same place in all three states.
    QString sheet = QStringLiteral(R"(
QMainWindow, QDialog { background: %surface%; }
/* The box's colour is the sheet's: a tip's own palette is the one it took
   when the first tip showed, before any theme. */
QToolTip { color: %tipText%; background: %tipFill%; border: none; padding: %space.xsmall% %space.small%; }

QPushButton {
    background: %primary%; color: white; border: none; border-radius: %radius.button%;
    padding: %space.compact% %space.large%; min-height: 20px;
}
QPushButton:hover { background: %primaryHover%; }
QPushButton:pressed { background: %primaryPressed%; }
QPushButton:disabled { background: %disabledFill%; color: %disabledText%; }
QPushButton:flat { background: transparent; color: %primary%; padding: %space.small% %space.medium%; }
QPushButton:flat:hover { background: %primaryWash%; }
QPushButton:flat:disabled { background: transparent; color: %disabledText%; }
QToolButton { border: none; border-radius: %radius.large%; padding: %space.xsmall%; background: transparent; }
QToolButton:hover { background: %primaryWash%; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit, QComboBox {
    background: %inputFill%; color: %onSurface%;
    border: 1px solid %inputOutline%; border-radius: %radius.field%;
    padding: %space.compact% %space.mediumLarge%; selection-background-color: %primary%; selection-color: white;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QDateEdit:focus, QTimeEdit:focus, QComboBox:focus {
    border: 2px solid %primary%; padding: 9px 13px;
}
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QSpinBox:disabled,
QDoubleSpinBox:disabled, QDateEdit:disabled, QTimeEdit:disabled, QComboBox:disabled {
    border: none; padding: 11px 15px; color: %disabledText%;
}
/* A drop-down list opens below its box, whole where it fits, never scrolled. */
QComboBox { combobox-popup: 0; }
QComboBox::drop-down { border: none; width: 28px; }
QComboBox::down-arrow { image: url(:/icons/arrow_drop_down_%arrowShade%.svg); width: 18px; height: 18px; }
QComboBox QAbstractItemView {
    background: %card%; color: %onSurface%; border: 1px solid %divider%;
    selection-background-color: %primaryContainer%; selection-color: %onPrimaryContainer%;
}

QFrame[card="true"] { background: %card%; border-radius: %radius.button%; }
QFrame[formCard="true"] { background: %card%; border: 1px solid %divider%; border-radius: %radius.card%; }
QFrame[formCard="true"] QLabel#cardTitle { color: %onSurface%; }
QFrame[divider="true"] { background: %divider%; border: none; max-height: 1px; min-height: 1px; }
QWidget[appBar="true"] { background: %appBar%; }
QWidget[appBar="true"] QToolButton { color: %onAppBar%; border: none; border-radius: %radius.large%; padding: %space.small%; }
QWidget[appBar="true"] QToolButton:hover { background: %white16%; }
/* The bar holds one label, its title: named, so no other label is matched against the bar. */
QLabel#appBarTitle { color: %onAppBar%; background: transparent; padding-left: %space.small%; }
QLabel#scannerHint { color: white; background: transparent; }
/* The splash's gradient shows through its scrolling column. */
QScrollArea#splashScroll, QScrollArea#splashScroll > QWidget > QWidget { background: transparent; }

QCheckBox::indicator {
    width: 16px; height: 16px; border: 2px solid %hint%; border-radius: %radius.tiny%; background: transparent;
}
QCheckBox::indicator:checked { background: %primary%; border-color: %primary%; image: url(:/icons/check.svg); }
QRadioButton::indicator { width: 14px; height: 14px; border: 2px solid %hint%; border-radius: 9px; }
QRadioButton::indicator:checked { border: 5px solid %primary%; width: 8px; height: 8px; background: white; }
QProgressBar { background: %primaryContainer%; border: none; border-radius: %radius.hairline%; max-height: 4px; }
QProgressBar::chunk { background: %primary%; border-radius: %radius.hairline%; }
QTabBar::tab { background: transparent; color: %hint%; padding: %space.compact% %space.regular%; border: none; }
QTabBar::tab:selected { color: %primary%; border-bottom: 2px solid %primary%; }

/* Text tones of the named text roles. */
QLabel[textTone] { background: transparent; }
QLabel[textTone="muted"] { color: %muted%; }
QLabel[textTone="hint"] { color: %hint%; }
QLabel[textTone="primary"] { color: %primary%; }
QLabel[textTone="success"] { color: %green%; }
QLabel[textTone="warning"] { color: %orange%; }
QLabel[textTone="danger"] { color: %red%; }
QLabel[textTone="onPrimary"] { color: white; }

/* Shared controls that are not painted. */
QLabel#appInputError { color: %error%; background: transparent; padding-left: %space.regular%; }
QWidget[inputLook="translucent"] QLabel#appInputError { color: %redAccent100%; }
QWidget[inputLook="glass"] QLabel#appInputError { color: %redAccent%; }
QLineEdit#appInputEditor, QPlainTextEdit#appInputEditor {
    background: transparent; border: none; padding: 0; color: %onSurface%;
    selection-background-color: %primary%; selection-color: white;
}
QWidget[signInSurface="light"] QLineEdit#appInputEditor,
QWidget[signInSurface="light"] QPlainTextEdit#appInputEditor { color: %onSurfaceLight%; }
QWidget[inputLook="translucent"] QLineEdit#appInputEditor,
QWidget[inputLook="translucent"] QPlainTextEdit#appInputEditor { color: white; }
QLabel#emptyStateMessage { color: %grey600%; background: transparent; }
QLabel#snackBarText, QPushButton#snackBarAction { color: white; background: transparent; border: none; }
QFrame#snackBar[lightFill="true"] QLabel#snackBarText, QFrame#snackBar[lightFill="true"] QPushButton#snackBarAction { color: %onSurfaceLight%; }
QPushButton#snackBarAction { padding: %space.tiny% %space.small%; }
/* Dialog cards in the shared look. */
QFrame[dialogStyle="standard"] QLabel { color: %onSurface%; background: transparent; }
QFrame[dialogStyle="standard"] QLabel#dialogTitle[tone="destructive"] { color: %redAccent%; }
QFrame[dialogStyle="standard"] QPushButton[dialogAction="cancel"] {
    color: %grey%; background: transparent; padding: %space.compact% %space.regular%; border-radius: %radius.compact%;
}
QFrame[dialogStyle="standard"] QPushButton[dialogAction="cancel"]:hover { background: %greyWash%; }
QFrame[dialogStyle="standard"] QPushButton[dialogAction="confirm"],
QFrame[dialogStyle="standard"] QPushButton[dialogAction="destructive"] { padding: %space.compact% %space.large%; border-radius: %radius.compact%; }
QFrame[dialogStyle="standard"] QPushButton[dialogAction="destructive"] { background: %redAccent%; color: white; }
QFrame[dialogStyle="standard"] QPushButton[dialogAction="destructive"]:hover { background: %redAccentHover%; }

/* Over the blue gradient of the sign-in and setup screens: white text in
   both themes. */
QWidget[signInSurface="glass"] QLabel { color: white; background: transparent; }
QWidget[signInSurface="glass"] QLabel[textTone="muted"] { color: %white85%; }
QLabel#brandBadge { background: %white18%; border: 1px solid %white35%; border-radius: 48px; }
QWidget[signInSurface="glass"] QPushButton[link="true"] {
    color: white; background: transparent; border: none; padding: %space.xsmall%;
}
QWidget[signInSurface="glass"] QPushButton[link="true"]:hover { background: %white12%; }
QWidget[signInSurface="glass"] QPushButton[link="true"]:disabled { color: %white40%; }
QWidget[signInSurface="glass"] QPushButton#offlineSetupButton { color: %blue200%; }
QWidget[signInSurface="glass"] QPushButton#offlineSetupButton:disabled { color: %white40%; }
QTabWidget#signInTabs::pane { border: none; background: transparent; }
QTabWidget#signInTabs QTabBar { background: transparent; }
QTabWidget#signInTabs QTabBar::tab {
    color: %white70%; background: transparent; padding: %space.compact%; margin: 0;
    border: none; border-bottom: 2px solid transparent;
}
QTabWidget#signInTabs QTabBar::tab:selected { color: white; border-bottom: 2px solid white; }

/* The PIN sign-in, the business account form and the switch dialog keep
   their light colours in both themes. */
QWidget[signInSurface="light"] QLabel { color: %onSurfaceLight%; background: transparent; }
QWidget[signInSurface="light"] QLabel[textTone="muted"] { color: %grey600%; }
QWidget[signInSurface="light"] QPushButton[link="true"] {
    color: %primary%; background: transparent; border: none; padding: %space.xsmall% %space.compact%;
}
QWidget[signInSurface="light"] QPushButton[link="true"]:hover { background: %primaryWash%; }
QWidget[signInSurface="light"] QPushButton[link="grey"] {
    color: %grey%; background: transparent; border: none; padding: %space.small% %space.medium%;
}
QWidget[signInSurface="light"] QPushButton[link="grey"]:hover { background: %greyWash%; }
QWidget[signInSurface="light"] QPushButton[link="blue"] {
    color: %blue%; background: transparent; border: none; padding: %space.small% %space.medium%;
}
QWidget[signInSurface="light"] QWidget[appBar="true"] { background: %primary%; }
QWidget#registerBusinessScreen { background: %grey100%; }
QLabel#profileAvatar { background: %blue50%; color: %blue700%; border-radius: 28px; }
QLabel#profileAvatar[large="true"] { background: %blueAccent%; color: white; border-radius: 42px; }
QLabel#profileRole {
    color: %grey700%; background: %grey200%; border-radius: %radius.small%; padding: %space.hairline% %space.small%;
}
QLabel#pinDot { background: transparent; border: 2px solid %grey400%; border-radius: 8px; }
QLabel#pinDot[filled="true"] { background: %blueAccent%; border: none; }
QWidget#switchWarningDialog QLabel#switchRiskText {
    background: %red50%; color: %red800%; border: 1px solid %red100%; border-radius: %radius.chip%; padding: %space.compact%;
}
QWidget#switchWarningDialog QCheckBox::indicator { border-color: %grey600%; background: white; }
QWidget#switchWarningDialog QCheckBox::indicator:checked {
    background: %primary%; border-color: %primary%; image: url(:/icons/check.svg);
}
QWidget#switchWarningDialog QLineEdit#ownerPinField {
    background: white; color: %onSurfaceLight%; border: 1px solid %grey300%; border-radius: %radius.compact%; padding: %space.small%;
}
QWidget#switchWarningDialog QLineEdit#ownerPinField:focus { border: 2px solid %primary%; padding: 7px; }
QWidget#switchWarningDialog QPushButton#cancelSwitchButton {
    color: %grey600%; background: transparent; border: none; padding: %space.small% %space.mediumLarge%; border-radius: %radius.compact%;
}
QWidget#switchWarningDialog QPushButton#cancelSwitchButton:hover { background: %greyWash%; }
QWidget#switchWarningDialog QPushButton#proceedToCloudButton {
    background: %redAccent%; color: white; border: none; border-radius: %radius.compact%; padding: %space.small% %space.mediumLarge%;
}
QWidget#switchWarningDialog QPushButton#proceedToCloudButton:disabled { background: %grey300%; color: %grey%; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: %scrollHandle%; border-radius: %radius.tiny%; min-height: 32px; margin: %space.hairline%; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle:horizontal { background: %scrollHandle%; border-radius: %radius.tiny%; min-width: 32px; margin: %space.hairline%; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

/* The date and time pickers' cards (on their own overlay, over any screen);
   the order detail's dialogs share the card's name and these rules. */
QFrame#detailDialog QLabel { background: transparent; }
QFrame#detailDialog QLabel#dialogTitle { color: %onSurface%; }
QFrame#detailDialog QScrollArea, QFrame#detailDialog QScrollArea > QWidget > QWidget { background: transparent; }
QPushButton#pickerOk { background: %primary%; color: white; border: none; border-radius: %radius.button%; padding: %space.compact% 18px; }
)");
    // Colours only this sheet uses. Here primaryHover is primary lightened by factor 108, whereas
    // the price list darkens its own. disabledFill and scrollHandle flip between translucent white
    // and black by theme.
    sheet = fillColors(sheet, dark,
                       {
                           {QStringLiteral("tipFill"), tipFill(dark)},
                           {QStringLiteral("tipText"), tipText()},
                           {QStringLiteral("primaryHover"), c.primary.lighter(108)},
                           {QStringLiteral("primaryPressed"), c.primary.darker(115)},
                           {QStringLiteral("primaryWash"), colors::withAlpha(seed, 0.10)},
                           {QStringLiteral("disabledFill"), dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 31)},
                           {QStringLiteral("disabledText"), c.disabled},
                           {QStringLiteral("scrollHandle"), dark ? QColor(255, 255, 255, 70) : QColor(0, 0, 0, 60)},
                           {QStringLiteral("greyWash"), colors::withAlpha(colors::grey, 0.12)},
                           {QStringLiteral("redAccentHover"), QColor::fromRgba(colors::redAccent).lighter(108)},
                           {QStringLiteral("white85"), colors::withAlpha(colors::white, 0.85)},
                           {QStringLiteral("white70"), colors::withAlpha(colors::white, 0.70)},
                           {QStringLiteral("white40"), colors::withAlpha(colors::white, 0.40)},
                           {QStringLiteral("white35"), colors::withAlpha(colors::white, 0.35)},
                           {QStringLiteral("white18"), colors::withAlpha(colors::white, 0.18)},
                           {QStringLiteral("white12"), colors::withAlpha(colors::white, 0.12)},
                           {QStringLiteral("white16"), colors::withAlpha(colors::white, 0.16)},
                       });
    // arrowShade is in no fill list, so it survives fillColors and is replaced here. It picks the
    // light or dark file of the drop-down arrow icon.
    sheet.replace(QStringLiteral("%arrowShade%"), dark ? QStringLiteral("dark") : QStringLiteral("light"));
    return sheet;
}

namespace {

// When set, this function replaces the whole platform lookup in platformPalette.
std::function<QPalette()> &platformPaletteSource()
{
    static std::function<QPalette()> source;
    return source;
}

// The application's palette hides the platform's once a theme is applied.
// A palette that sets no colour is filled from the platform's, so setting
// one for a moment shows it; the theme's own palette goes straight back.
QPalette platformPalette()
{
    if (platformPaletteSource())
        return platformPaletteSource()();
    // Before any theme the application palette is still the platform's, so it is read as is.
    if (!appliedOnce())
        return QGuiApplication::palette();
    // Saves the applied palette and shows an empty one so the application falls back to platform
    // colours. It then reads that palette and puts the saved one back.
    const QPalette applied = QGuiApplication::palette();
    QPalette empty;
    // A resolve mask of 0 marks every colour as unset.
    empty.setResolveMask(0);
    QGuiApplication::setPalette(empty);
    const QPalette platform = QGuiApplication::palette();
    QApplication::setPalette(applied);
    return platform;
}

bool isDark(const QPalette &palette)
{
    // Judged by the window colour alone: lightness below 128 counts as dark, so 127 is dark and
    // 128 is light.
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

// Reads once, then answers from the cache until setPlatformPaletteSource clears it.
bool Theme::platformDark()
{
    if (!platformDarkSeen())
        platformDarkSeen() = isDark(platformPalette());
    return *platformDarkSeen();
}

// Always reads again and refreshes the cache, for use when the platform's colours may have
// changed.
bool Theme::readPlatformDark()
{
    platformDarkSeen() = isDark(platformPalette());
    return *platformDarkSeen();
}

void Theme::setPlatformPaletteSource(std::function<QPalette()> source)
{
    platformPaletteSource() = std::move(source);
    // Clearing the cache makes the next platformDark call read from the new source.
    platformDarkSeen().reset();
}

void Theme::apply(bool dark)
{
    // Reads and caches the platform darkness before this call replaces the application palette. On
    // the first apply that read needs no palette swap.
    platformDark();
    // Applying the theme that is already on does nothing, so repeated calls cost little.
    if (appliedOnce() && applied() == dark)
        return;
    // Runs on every theme change, before the application font is taken from Fonts.
    Fonts::ensureLoaded();
    // Icon resources and the Fusion style are set only on the first apply.
    if (!appliedOnce())
        initIconResources();
    if (!appliedOnce())
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Once these are set, setScreenStyles calls made afterwards set their sheets at once instead
    // of waiting for an apply.
    appliedOnce() = true;
    applied() = dark;
    // Size 14 matches fontSize::body in scales.h.
    QApplication::setFont(Fonts::sub(14));
    QApplication::setPalette(palette(dark));
    // Tips keep a palette of their own, taken once; a tip shown before the
    // theme would keep the platform's.
    QToolTip::setPalette(palette(dark));
    // The application sheet is set before the per-screen sheets; those go on their roots and so
    // add to it within those roots.
    qApp->setStyleSheet(styleSheet(dark));
    const auto widgets = QApplication::allWidgets();
    // Each widget carrying the screenStyle property gets the cached sheet of its bit set for the
    // new theme. Widgets without the property keep whatever sheet they have.
    for (QWidget *widget : widgets) {
        const QVariant style = widget->property(screenStyleProperty);
        if (style.isValid())
            widget->setStyleSheet(screenSheet(style.toInt(), dark));
    }
}

bool Theme::appliedDark()
{
    // False until the first apply, and after a light theme.
    return applied();
}

} // namespace qv::ui
