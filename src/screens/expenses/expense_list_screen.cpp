/*
 * Shows an organisation's expenses by period: a "Today", "Weekly" and "Monthly" tab strip over a
 * ListPage of ExpenseRow cards headed by the period's total, plus a round add button.
 * expensePeriodsProvider supplies every period's rows and total together; render() picks the entry
 * for the current tab and hands its rows to the page, and it reruns on each tab change and on each
 * auth or periods update. The user's role from authProvider decides whether the add buttons show
 * and whether rows react to taps, long presses and swipes. Tapping opens the void dialog, and the
 * other gestures open an options sheet that leads to the void or delete dialogs. Each coroutine
 * holds a QPointer to the screen and checks it after every await, because the screen can be
 * destroyed while a sheet or dialog is open.
 */
#include "screens/expenses/expense_list_screen.h"

#include "core/constants/enums.h"
#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/expense_provider.h"
#include "screens/expenses/expense_sheet.h"
#include "widgets/bottom_sheet.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/dialog_card.h"
#include "widgets/elided_label.h"
#include "widgets/floating_button.h"
#include "widgets/fonts.h"
#include "widgets/list_page.h"
#include "widgets/snack_bar.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"
#include "widgets/window_widths.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace qv::ui {

using expenses::ExpensePeriod;

namespace {

// Used both as the list's maximum width and by placeFab() to find the list's right edge, so the
// two stay aligned only while they share this value.
constexpr int kListMaxWidth = 800;

// A row of the options sheet.
QPushButton *sheetEntry(QWidget *sheet, const QString &name, const QString &icon, const QColor &iconColor,
                        const QString &title, const QString &subtitle, bool danger)
{
    // The labels below ignore the mouse, so a press anywhere on the row, including on its text,
    // reaches this button. "actionEntry" and "tone" are dynamic properties that the style sheet
    // can match on.
    auto *button = new QPushButton(sheet);
    button->setObjectName(name);
    button->setProperty("actionEntry", true);
    button->setProperty("tone", danger ? QStringLiteral("danger") : QStringLiteral("body"));
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(title);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(space::regular, space::compact, space::regular, space::compact);
    row->setSpacing(space::regular);
    auto *mark = iconLabel(icon, iconColor, iconSize::regular, button);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(mark);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *titleLabel = textLabel(title, TextRole::bodyStrong, danger ? TextTone::danger : TextTone::normal, button);
    titleLabel->setObjectName(QStringLiteral("expenseActionTitle"));
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    auto *sub = textLabel(subtitle, TextRole::small, TextTone::hint, button);
    sub->setWordWrap(true);
    sub->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    return button;
}

// Shared by the void dialog and the delete dialog, so both open at the same size and spacing.
const DialogLook expenseDialogLook{
    .radius = radius::large,
    .minimumWidth = 280,
    .maximumWidth = 420,
    .margins = {space::xlarge, space::large, space::xlarge, space::regular},
    .spacing = space::mediumLarge,
};

// Resolves to true only once addExpense has finished without throwing. On a failure the error
// shows over the form, if the form still exists, and the result is false. The business and user
// ids are read from the current auth state at save time.
QCoro::Task<bool> recordOf(state::ProviderContainer *container, ExpenseFields fields, QPointer<QWidget> form)
{
    try {
        const AuthState auth = container->read(authProvider);
        auto adding = container->notifier(expenseNotifierProvider)
                          ->addExpense(fields.amount, auth.businessId, fields.category, fields.description,
                                       expenseUserId(auth), fields.expenseDate, fields.paymentMethod);
        co_await std::move(adding);
        co_return true;
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (form)
            SnackBar::showError(form, QStringLiteral("Failed to record expense: ") + reason);
        co_return false;
    }
}

// Voids while the dialog stays open; a failure shows in red over it and
// leaves it open.
QCoro::Task<bool> voidFrom(state::ProviderContainer *container, QPointer<QWidget> screen, QString expenseId,
                           QString business, QString reason, QString user)
{
    // The result reports whether the void was stored, so the dialog's commit step can tell success
    // from failure.
    try {
        auto stored = container->notifier(expenseNotifierProvider)->voidExpense(expenseId, business, reason, user);
        co_await std::move(stored);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (screen)
            SnackBar::showError(screen, QStringLiteral("Failed to void expense: ") + text);
        co_return false;
    }
    co_return true;
}

// The commit lambda captures the ids by value and the screen through a QPointer, so it can run
// after the screen is gone without using a dangling widget. The reason typed into the dialog is
// passed on to voidFrom.
TextDialogOptions voidDialogOf(state::ProviderContainer *container, QPointer<QWidget> screen, QString expenseId,
                               QString business, QString user)
{
    return {.title = QStringLiteral("Void Expense?"),
            .message = QStringLiteral("This will keep the record for audit but mark it as voided."),
            .fieldLabel = QStringLiteral("Reason *"),
            .initialText = QStringLiteral("Wrong entry"),
            .confirmText = QStringLiteral("Void"),
            .destructive = true,
            .empty = EmptyText::taken,
            .titleTone = DialogAction::confirm,
            .objectName = QStringLiteral("expenseVoidDialog"),
            .look = expenseDialogLook,
            .fieldName = QStringLiteral("voidReasonField"),
            .cancelName = QStringLiteral("voidCancelButton"),
            .confirmName = QStringLiteral("voidConfirmButton"),
            .spacedActions = false,
            .commit = [container, screen, expenseId, business, user](QString reason) {
                return voidFrom(container, screen, expenseId, business, reason, user);
            }};
}

} // namespace

// ---- ExpenseRow ----

ExpenseRow::ExpenseRow(const db::Expense &expense, bool interactive, QWidget *parent)
    : SwipeCard(space::xlarge, parent)
    , _expenseId(expense.id)
{
    // The expense id and voided flag are also set as properties, so they can be found on the
    // widget by name.
    setObjectName(QStringLiteral("expenseRow"));
    setProperty("expenseId", expense.id);
    setProperty("voided", expense.isVoided);
    // A non-interactive row neither reacts to presses nor swipes, which is how rows stay read-only
    // for users who may not manage expenses.
    setPressable(interactive);
    setSwipeEnabled(interactive);
    if (interactive)
        setCursor(Qt::PointingHandCursor);
    body()->setObjectName(QStringLiteral("expenseRowBody"));
    // The body ignores the mouse so that presses and drags fall through to the SwipeCard, which
    // turns them into taps, long presses and swipes.
    body()->setAttribute(Qt::WA_TransparentForMouseEvents);
    swipeMark()->setObjectName(QStringLiteral("expenseSwipeMark"));
    swipeMark()->setPixmap(materialIconPixmap(QStringLiteral("more_horiz"), QColor::fromRgba(colors::redAccent),
                                              iconSize::regular, devicePixelRatioF()));

    auto *row = new QHBoxLayout(body());
    row->setContentsMargins(space::regular, space::medium, space::regular, space::medium);
    row->setSpacing(space::medium);
    auto *tile = iconLabel(QStringLiteral("receipt_long"),
                           expense.isVoided ? QColor::fromRgba(colors::grey) : QColor::fromRgba(colors::redAccent),
                           iconSize::compact, body());
    tile->setObjectName(QStringLiteral("expenseIconTile"));
    tile->setProperty("voided", expense.isVoided);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::hairline);
    auto *category = new ElidedLabel(expenses::categoryLabel(expense.category), body());
    category->setObjectName(QStringLiteral("expenseCategory"));
    QFont categoryFont = textFont(TextRole::subtitle);
    // A voided expense stays in the list, but its category and amount are struck through and
    // greyed, and its icon turns grey instead of red.
    categoryFont.setStrikeOut(expense.isVoided);
    category->setFont(categoryFont);
    if (expense.isVoided)
        setTextTone(category, TextTone::hint);
    texts->addWidget(category);
    auto *subtitle = new ElidedLabel(expenses::expenseSubtitle(expense), body());
    subtitle->setObjectName(QStringLiteral("expenseSubtitle"));
    subtitle->setFont(textFont(TextRole::small));
    setTextTone(subtitle, TextTone::hint);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    auto *amount = textLabel(MoneyUtils::format(expense.amount), TextRole::money,
                             expense.isVoided ? TextTone::hint : TextTone::danger, body());
    amount->setObjectName(QStringLiteral("expenseAmount"));
    QFont amountFont = amount->font();
    amountFont.setStrikeOut(expense.isVoided);
    amount->setFont(amountFont);
    row->addWidget(amount, 0, Qt::AlignVCenter);

    // Sets the card's minimum height from the body's own size hint, so the laid-out row does not
    // become shorter than its content.
    setMinimumHeight(body()->sizeHint().height());
}

// ---- ExpenseListScreen ----

ExpenseListScreen::ExpenseListScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("expenseListScreen"));
    useScreenStyle(this, ScreenStyle::expenses);
    setAutoFillBackground(true);
    const auto [layout, bar] = barredPage(this, QStringLiteral("Expenses"), asPage);
    Q_UNUSED(bar);

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("expenseTabStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    _tabs = new QTabBar(strip);
    _tabs->setObjectName(QStringLiteral("expenseTabs"));
    _tabs->setExpanding(true);
    _tabs->setDrawBase(false);
    _tabs->setUsesScrollButtons(false);
    _tabs->addTab(QStringLiteral("Today"));
    _tabs->addTab(QStringLiteral("Weekly"));
    _tabs->addTab(QStringLiteral("Monthly"));
    stripLayout->addWidget(_tabs);
    layout->addWidget(strip);
    // Any tab change re-renders from the data already held by the provider; period() reads the new
    // index inside render().
    connect(_tabs, &QTabBar::currentChanged, this, [this] { render(); });

    // The page builds a card for each row, an empty state when there are none, and the total
    // header above the list. The header reads _shownTotal, so render() must set it before it
    // shares the rows.
    _page = new ListPage<db::Expense>(this);
    _page->body()->setObjectName(QStringLiteral("expenseBody"));
    _page->setParts({
        .card = [this](const db::Expense &expense, QWidget *parent) { return buildRow(expense, parent); },
        .empty = [this] { return buildEmpty(); },
        .top = [this](QWidget *parent) { return buildTotal(_shownTotal, parent); },
        .errorName = QStringLiteral("expenseListError"),
        .look =
            [](int) {
                ListLook look;
                look.maxWidth = kListMaxWidth;
                look.spacing = 0;
                look.margins = QMargins(0, 0, 0, 0);
                return look;
            },
        .listName = QStringLiteral("expenseList"),
    });
    layout->addWidget(_page, 1);

    _fab = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white, iconSize::large), QString(), this);
    _fab->setObjectName(QStringLiteral("addExpenseFab"));
    _fab->setAccessibleName(QStringLiteral("Add Expense"));
    _fab->setToolTip(QStringLiteral("Add Expense"));
    _fab->setIconSize(QSize(iconSize::large, iconSize::large));
    _fab->setFixedSize(56, 56);
    _fab->setCursor(Qt::PointingHandCursor);
    connect(_fab, &QPushButton::clicked, this, [this] { addExpense(); });
    _page->setFloatingButton(_fab, kRoomBelowFloatingButton, [this] { placeFab(); });

    // Both subscriptions only trigger render(). Role changes re-render too, because the role
    // controls the add button and row interactivity.
    _subscriptions.push_back(_container.listen(authProvider, [this](const auto &) { render(); }));
    _subscriptions.push_back(_container.listen(expensePeriodsProvider, [this](const auto &) { render(); }, true));
}

ExpenseListScreen::~ExpenseListScreen()
{
    // Ends the listeners as the first step of destruction, so no callback can reach render() while
    // the screen is being torn down.
    _subscriptions.clear();
}

ExpensePeriod ExpenseListScreen::period() const
{
    // The tab index is used as the period value directly, so the tabs must stay in the enum's
    // order. The max() turns a -1 index (no current tab) into the first period.
    return static_cast<ExpensePeriod>(std::max(0, _tabs->currentIndex()));
}

void ExpenseListScreen::setPeriod(ExpensePeriod period)
{
    _tabs->setCurrentIndex(int(period));
}

bool ExpenseListScreen::mayManage() const
{
    return isAdministrator(_container.read(authProvider).role);
}

QString ExpenseListScreen::userId() const
{
    return expenseUserId(_container.read(authProvider));
}

QString ExpenseListScreen::businessId() const
{
    return _container.read(authProvider).businessId;
}

void ExpenseListScreen::placeFab()
{
    // This plus looks like the frame's round "New Order" plus: rather than
    // stand on it in the corner, it keeps to the list's right edge and, on a
    // wide window, left of the round button's corner.
    int right = std::max(space::regular, (width() - kListMaxWidth) / 2 + space::regular);
    // Unless the round-button case below applies, floor stays -1 and only the right offset is set.
    int floor = -1;
    if (window()->width() > windowWidth::wideAbove
        && window()->findChild<QWidget *>(QString::fromLatin1(roundButton::objectName))) {
        // Worked example: with the screen 1000 wide, right is (1000 - 800) / 2 + space::regular,
        // which is 100 + space::regular and sits at the list's edge. At a width of 600 the formula
        // goes negative, so the max() falls back to space::regular.
        right = std::max(right, roundButton::cornerReach + space::xlarge);
        floor = height() - roundButton::margin + space::regular; // on the round button's line
    }
    placeFloatingButton(_fab, floor, right);
}

const db::Expense *ExpenseListScreen::shownExpense(const QString &id) const
{
    // Looks only among the rows the page is currently showing. The pointer returned refers into
    // the page's own vector.
    const std::vector<db::Expense> &shown = _page->shownRows();
    const auto found = std::find_if(shown.begin(), shown.end(), [&](const db::Expense &e) { return e.id == id; });
    return found == shown.end() ? nullptr : &*found;
}

void ExpenseListScreen::render()
{
    const bool manage = mayManage();
    // Only users who may manage expenses see the add button. Because render() runs on every auth
    // change, the button follows role changes.
    _fab->setVisible(manage);
    // Each period's rows and total come read and summed; a tab shows its own
    // and the page shares them.
    const auto periods = _container.read(expensePeriodsProvider);
    const HoldersState state = HoldersState::of(periods);
    std::shared_ptr<const std::vector<db::Expense>> rows;
    const std::size_t index = std::size_t(period());
    // If the periods are not loaded yet or have no entry for this tab, rows stays null and
    // _shownTotal keeps its previous value. The page then shows whatever the holder state says,
    // such as loading or error.
    if (const auto all = periods.sharedValue(); all && index < all->size()) {
        const db::ExpensePeriodRows &shown = (*all)[index];
        _shownTotal = shown.total;
        // An aliasing shared_ptr: it points at one period's rows but owns the whole periods
        // vector, so those rows stay alive for as long as the page holds them.
        rows = std::shared_ptr<const std::vector<db::Expense>>(all, &shown.rows);
    }
    _page->shareRows(state, std::move(rows));
}

QStringList ExpenseListScreen::shownExpenseIds() const
{
    return _page->shownKeys(&db::Expense::id);
}

QString ExpenseListScreen::totalText() const
{
    const std::vector<db::Expense> &shown = _page->shownRows();
    // Empty while the tab has no rows, even if a total was stored earlier, so a stale total is
    // never reported for an empty list.
    return shown.empty() ? QString() : MoneyUtils::format(_shownTotal);
}

QWidget *ExpenseListScreen::buildTotal(qint64 total, QWidget *parent)
{
    auto *header = new QFrame(parent);
    header->setObjectName(QStringLiteral("expenseTotalHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(space::regular, space::large, space::regular, space::large);
    column->setSpacing(space::tiny);
    auto *caption = textLabel(QStringLiteral("Total Expenses"), TextRole::body, TextTone::hint, header);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    auto *amount = textLabel(MoneyUtils::format(total), TextRole::moneyLarge, TextTone::danger, header);
    amount->setObjectName(QStringLiteral("expenseTotal"));
    amount->setAlignment(Qt::AlignCenter);
    column->addWidget(amount);
    return header;
}

QWidget *ExpenseListScreen::buildRow(const db::Expense &expense, QWidget *parent)
{
    // Rights are checked again for each card, so cards built after a role change reflect the new
    // role.
    const bool manage = mayManage();
    auto *row = new ExpenseRow(expense, manage, parent);
    if (!manage)
        return row;
    const QString id = expense.id;
    const bool voided = expense.isVoided;
    // A tap on an already-voided row does nothing. Long press and swipe open the options sheet,
    // which offers only deletion for voided rows.
    connect(row, &ExpenseRow::tapped, this, [this, id, voided] {
        if (!voided)
            confirmVoid(id);
    });
    connect(row, &ExpenseRow::longPressed, this, [this, id] { openActions(id); });
    connect(row, &ExpenseRow::swiped, this, [this, id] { openActions(id); });
    return row;
}

QWidget *ExpenseListScreen::buildEmpty()
{
    QPushButton *add = nullptr;
    // Without manage rights, add stays null and the empty state shows no action button.
    if (mayManage()) {
        add = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white, iconSize::compact),
                              QStringLiteral("Add New Expense"));
        add->setObjectName(QStringLiteral("addNewExpenseButton"));
        add->setIconSize(QSize(iconSize::compact, iconSize::compact));
        add->setFont(textFont(TextRole::bodyStrong));
        add->setCursor(Qt::PointingHandCursor);
        connect(add, &QPushButton::clicked, this, [this] { addExpense(); });
    }
    auto *empty = new EmptyState({
        .icon = QStringLiteral("receipt_long"),
        .title = QStringLiteral("No expenses recorded yet"),
        .hint = QStringLiteral("Track your shop's spending here to keep your finances accurate."),
        .iconColor = palette().color(QPalette::PlaceholderText),
        .hintMaxWidth = 420,
        .margins = QMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge),
        .spacing = space::medium,
        .above = 0,
        .below = 0,
        .centred = true,
        .action = add,
    });
    empty->setObjectName(QStringLiteral("noExpenses"));
    return empty;
}

QCoro::Task<> ExpenseListScreen::addExpense()
{
    // The save callback captures the container instead of this, so it never touches the screen.
    // The success snack bar needs self, because the screen may close while the sheet is open.
    QPointer<ExpenseListScreen> self(this);
    state::ProviderContainer *container = &_container;
    ExpenseSave save = [container](ExpenseFields fields, QPointer<QWidget> form) {
        return recordOf(container, std::move(fields), std::move(form));
    };
    auto adding = ExpenseSheet::open(this, std::move(save));
    const bool saved = co_await std::move(adding);
    if (saved && self)
        SnackBar::showSuccess(self, QStringLiteral("Expense recorded"), true);
}

QCoro::Task<> ExpenseListScreen::openActions(QString expenseId)
{
    const db::Expense *found = shownExpense(expenseId);
    // Gives up if the row is no longer shown, or if the user lost manage rights since the row was
    // built.
    if (!found || !mayManage())
        co_return;
    const bool voided = found->isVoided;
    QPointer<ExpenseListScreen> self(this);
    auto *sheet = new QFrame;
    sheet->setObjectName(QStringLiteral("expenseActionSheet"));
    useScreenStyle(sheet, ScreenStyle::expenses);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, space::regular, 0, space::regular);
    column->setSpacing(0);
    auto *title = textLabel(QStringLiteral("Expense Options"), TextRole::cardTitle, sheet);
    title->setObjectName(QStringLiteral("expenseActionSheetTitle"));
    title->setContentsMargins(space::regular, 0, space::regular, space::small);
    column->addWidget(title);
    const auto add = [&](QPushButton *entry, const QString &action) {
        finishSheetOn(entry, action);
        column->addWidget(entry);
    };
    if (!voided)
        add(sheetEntry(sheet, QStringLiteral("voidExpenseEntry"), QStringLiteral("block"), QColor::fromRgba(colors::orange), QStringLiteral("Void Expense"),
                       QStringLiteral("Keeps record for audit but removes from reports"), false),
            QStringLiteral("void"));
    add(sheetEntry(sheet, QStringLiteral("deleteExpenseEntry"), QStringLiteral("delete_forever"), QColor::fromRgba(colors::redAccent),
                   QStringLiteral("Delete Permanently"), QStringLiteral("Removes record completely"), true),
        QStringLiteral("delete"));
    auto shown = showSheet(this, sheet);
    const std::optional<QVariant> chosen = co_await std::move(shown);
    // chosen is empty when the sheet is dismissed without a pick. After the await, everything goes
    // through self, which has just been checked.
    if (!self || !chosen)
        co_return;
    // Only two actions exist, so anything other than "void" means "delete".
    if (chosen->toString() == QLatin1String("void"))
        self->confirmVoid(expenseId);
    else
        self->confirmDelete(expenseId);
}

QCoro::Task<> ExpenseListScreen::confirmVoid(QString expenseId)
{
    QPointer<ExpenseListScreen> self(this);
    // The ids are read when the dialog opens, and the actual void happens inside the dialog's
    // commit step (see voidDialogOf).
    auto asking = textDialog(this, voidDialogOf(&_container, this, expenseId, businessId(), userId()));
    const std::optional<QString> voided = co_await std::move(asking);
    // Shows the confirmation only if the screen still exists and the dialog returned a reason; an
    // empty result means the dialog ended without one.
    if (self && voided)
        SnackBar::showError(self, QStringLiteral("Expense voided"), true);
}

QCoro::Task<> ExpenseListScreen::confirmDelete(QString expenseId)
{
    QPointer<ExpenseListScreen> self(this);
    auto *card = new DialogCard(QStringLiteral("expenseDeleteDialog"), expenseDialogLook);
    card->addTitle(QStringLiteral("Delete Expense?"), DialogAction::destructive);
    card->addMessage(QStringLiteral("Are you sure you want to permanently delete this expense? This cannot be undone."));
    // The No button finishes the dialog with false and Delete Forever with true. Dismissing the
    // dialog gives an empty answer, which counts as No as well.
    card->finishOn(card->addAction(QStringLiteral("No"), QStringLiteral("deleteNoButton"), DialogAction::cancel), false);
    card->finishOn(card->addAction(QStringLiteral("Delete Forever"), QStringLiteral("deleteForeverButton"),
                                   DialogAction::destructive),
                   true);
    card->open(this);
    auto shown = card->exec();
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!self || !answer || !answer->toBool())
        co_return;
    // The ids are read through self after the dialog closes, so they come from the auth state at
    // the moment of deletion.
    const QString business = self->businessId();
    const QString user = self->userId();
    try {
        auto deleting = self->_container.notifier(expenseNotifierProvider)->deleteExpense(expenseId, business, user);
        co_await std::move(deleting);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        // The deletion may still be running when the screen closes, so self is checked again
        // before the error is shown.
        if (self)
            SnackBar::showError(self, QStringLiteral("Failed to delete expense: ") + text);
    }
}

} // namespace qv::ui
