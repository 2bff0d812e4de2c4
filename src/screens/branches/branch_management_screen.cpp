/*
 * Builds the branch management screen: a coloured header of business-wide daily, weekly and
 * monthly sales above a grid of branch cards, with a floating button to add branches. The screen
 * listens to the business stats provider and the branch list provider, and each notification
 * rebuilds only its own part: renderStats swaps the header's figures widget, and renderBranches
 * passes the state and rows to the ListPage, which builds cards through buildCard and the empty
 * view through buildEmpty. Each BranchCard listens to its own branch's sales provider. The dialogs
 * are coroutines that guard `this` with a QPointer across every co_await, because the screen may
 * be destroyed while a dialog or a save is pending.
 */
#include "screens/branches/branch_management_screen.h"

#include "core/branches/branch_rules.h"
#include "core/utils/error_text.h"
#include "core/utils/money_utils.h"
#include "providers/auth_provider.h"
#include "providers/branch_management_provider.h"
#include "providers/branch_provider.h"
#include "widgets/app_bar.h"
#include "widgets/clamped_label.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/dialog_card.h"
#include "widgets/elided_label.h"
#include "widgets/fitted_label.h"
#include "widgets/fonts.h"
#include "widgets/list_page.h"
#include "widgets/modal_overlay.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/style/theme_follow.h"
#include "widgets/text_roles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace qv::ui {

namespace {

// The fixed card heights in the grid: 180 when two columns share a row, 160 when there is one.
constexpr int kTwoColumnHeight = 180;
constexpr int kOneColumnHeight = 160;
// The address is clamped to at most two lines, so every card fits its fixed height.
constexpr int kMaxAddressLines = 2;
// The smallest pixel size a header figure's font may shrink to when a large amount has to fit its
// cell.
constexpr int kSmallestFigure = 9;

// Makes an icon-only card button tinted in `color`; the tooltip text doubles as the accessible
// name, so the button still has a readable name without a text label.
QToolButton *cardAction(const QString &icon, const QString &tip, const QString &name, const QColor &color,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(materialIcon(icon, color, iconSize::regular));
    button->setIconSize(QSize(iconSize::regular, iconSize::regular));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The one look shared by the add/edit dialog and the delete confirmation, so both open at the same
// width range and radius.
const DialogLook branchDialogLook{
    .radius = radius::large,
    .minimumWidth = 280,
    .maximumWidth = 440,
    .margins = {space::xlarge, space::large, space::xlarge, space::regular},
    .spacing = space::mediumLarge,
};

} // namespace

// ---- BranchCard ----

BranchCard::BranchCard(state::ProviderContainer &container, const db::Branch &branch, QWidget *parent)
    : QFrame(parent)
    , _container(container)
    , _branch(branch)
{
    // The card keeps its branch id as a dynamic property, so any card can be matched to its branch
    // without a cast to BranchCard.
    setObjectName(QStringLiteral("branchCard"));
    setProperty("branchId", branch.id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(space::regular, space::medium, space::small, space::medium);
    column->setSpacing(space::xsmall);

    auto *top = new QHBoxLayout;
    top->setSpacing(space::medium);
    auto *icon = themedIconLabel(QStringLiteral("store"), &ThemeColors::primary, iconSize::regular, this);
    icon->setObjectName(QStringLiteral("branchIcon"));
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    top->addWidget(icon, 0, Qt::AlignVCenter);
    auto *name = new ElidedLabel(branch.name, this);
    name->setObjectName(QStringLiteral("branchName"));
    name->setFont(textFont(TextRole::subtitle));
    top->addWidget(name, 1, Qt::AlignVCenter);
    auto *edit = cardAction(QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("editBranchButton"),
                            QColor::fromRgba(colors::blue), this);
    auto *remove = cardAction(QStringLiteral("delete"), QStringLiteral("Delete"),
                              QStringLiteral("deleteBranchButton"), QColor::fromRgba(colors::redAccent), this);
    top->addWidget(edit, 0, Qt::AlignVCenter);
    top->addWidget(remove, 0, Qt::AlignVCenter);
    column->addLayout(top);
    // The buttons only re-emit card signals; buildCard connects them to the screen's dialogs,
    // passing the branch this card holds.
    connect(edit, &QToolButton::clicked, this, &BranchCard::editClicked);
    connect(remove, &QToolButton::clicked, this, &BranchCard::deleteClicked);

    // An address that is absent shows the placeholder, but an address that is present and empty
    // shows an empty label.
    const bool hasAddress = branch.address.has_value();
    auto *address = new ClampedLabel(hasAddress ? *branch.address : QStringLiteral("No address provided"),
                                     kMaxAddressLines, this);
    address->setObjectName(QStringLiteral("branchAddress"));
    address->setFont(textFont(TextRole::body));
    setTextTone(address, TextTone::hint);
    column->addWidget(address);
    // The stretch pushes the divider and the sales row to the bottom of the fixed-height card,
    // whatever the address's length.
    column->addStretch(1);

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("branchCardDivider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);

    // Kept as a member so that showSales can replace the widget after the stretch at the row's
    // right-hand end.
    _salesRow = new QHBoxLayout;
    _salesRow->setContentsMargins(0, space::tiny, space::small, 0);
    auto *caption = textLabel(QStringLiteral("Today's Sales"), TextRole::body, TextTone::hint, this);
    caption->setObjectName(QStringLiteral("todaySalesCaption"));
    _salesRow->addWidget(caption, 0, Qt::AlignVCenter);
    _salesRow->addStretch(1);
    column->addLayout(_salesRow);

    // The callback ignores the value passed to it; showSales reads the provider again itself.
    _subscription = _container.listen(branchSalesProvider(branch.id), [this](const auto &) { showSales(); }, true);
}

BranchCard::~BranchCard()
{
    // Ends the listener first, so no sales notification can reach showSales once teardown of the
    // card has begun.
    _subscription = {};
}

// Replaces the sales widget on each notification: a formatted amount once there is a value or an
// error, and a small spinner while loading.
void BranchCard::showSales()
{
    const state::AsyncValue<qint64> sales = _container.read(branchSalesProvider(_branch.id));
    if (_salesShown) {
        // The old widget is taken out of the row and hidden at once, but deleted only later
        // through the event loop.
        _salesRow->removeWidget(_salesShown);
        _salesShown->hide();
        _salesShown->deleteLater();
        _salesShown = nullptr;
    }
    // Error is checked alongside value, so a failed load shows a figure and not a spinner that
    // never ends.
    if (sales.hasError() || sales.hasValue()) {
        const bool failed = sales.hasError();
        // On failure the amount is 0, so value() is never read from an error state; the figure
        // shows a zero in the danger tone.
        auto *figure = textLabel(MoneyUtils::format(failed ? 0 : sales.value()), TextRole::money,
                                 failed ? TextTone::danger : TextTone::success, this);
        figure->setObjectName(QStringLiteral("branchTodaySales"));
        // The "failed" property tells a failed zero apart from a real day with no sales.
        figure->setProperty("failed", failed);
        _salesShown = figure;
    } else {
        auto *spinner = new Spinner(this, 16, 2);
        spinner->setObjectName(QStringLiteral("branchSalesSpinner"));
        _salesShown = spinner;
    }
    _salesRow->addWidget(_salesShown, 0, Qt::AlignVCenter);
}

// ---- BranchManagementScreen ----

BranchManagementScreen::BranchManagementScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("branchManagementScreen"));
    useScreenStyle(this, ScreenStyle::branches);
    setAutoFillBackground(true);
    // The bar that barredPage returns is not used here; only its layout is filled.
    const auto [layout, bar] = barredPage(this, QStringLiteral("Branch Management"), asPage);
    Q_UNUSED(bar);

    // The header frame sits in a box with a margin on three sides, so the coloured frame is inset
    // from the page; the bottom margin is 0 because the list's own top margin follows.
    auto *headerBox = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(headerBox);
    headerLayout->setContentsMargins(space::regular, space::regular, space::regular, 0);
    _header = new QFrame(headerBox);
    _header->setObjectName(QStringLiteral("branchSalesHeader"));
    auto *headerColumn = new QVBoxLayout(_header);
    headerColumn->setContentsMargins(space::regular, space::regular, space::regular, space::regular);
    headerColumn->setSpacing(space::medium);
    auto *title = textLabel(QStringLiteral("Total Business Sales"), TextRole::heading, TextTone::onPrimary, _header);
    title->setObjectName(QStringLiteral("salesHeaderTitle"));
    title->setWordWrap(true);
    headerColumn->addWidget(title);
    headerLayout->addWidget(_header);
    layout->addWidget(headerBox);

    _page = new ListPage<db::Branch>(this);
    _page->body()->setObjectName(QStringLiteral("branchBody"));
    // Two columns only when the width is strictly above 700: a width of 701 gives 2 and 700 gives
    // 1.
    _page->setColumnsFor([](int width) { return width > kTwoColumnsAbove ? 2 : 1; });
    _page->setParts({
        .card = [this](const db::Branch &branch, QWidget *parent) { return buildCard(branch, parent); },
        .empty = [this] { return buildEmpty(); },
        .error = [](const QString &message) -> QWidget * {
            auto *page = new QWidget;
            auto *text = textLabel(QStringLiteral("Error loading branches: ") + message, TextRole::body,
                                   TextTone::danger, page);
            text->setObjectName(QStringLiteral("branchListError"));
            text->setWordWrap(true);
            text->setAlignment(Qt::AlignCenter);
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge);
            column->addWidget(text, 0, Qt::AlignCenter);
            return page;
        },
        .look =
            [](int) {
                ListLook look;
                // No width cap, so the cards stretch over the whole page instead of staying in a
                // centred column.
                look.maxWidth = QWIDGETSIZE_MAX;
                look.spacing = space::medium;
                look.margins = QMargins(space::regular, space::regular, space::regular, 0);
                return look;
            },
        .grid = [](int columns) -> std::optional<GridLook> {
            // Each row of the grid has one fixed height, so cards in the same row line up whatever
            // the length of their addresses.
            return GridLook{.columns = columns,
                            .spacing = space::medium,
                            .fixedHeight = columns == 2 ? kTwoColumnHeight : kOneColumnHeight};
        },
        .listName = QStringLiteral("branchGrid"),
    });
    layout->addWidget(_page, 1);

    _fab = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white, iconSize::compact),
                           QStringLiteral("Add Branch"), this);
    _fab->setObjectName(QStringLiteral("addBranchFab"));
    _fab->setIconSize(QSize(iconSize::compact, iconSize::compact));
    _fab->setFont(textFont(TextRole::bodyStrong));
    _fab->setCursor(Qt::PointingHandCursor);
    connect(_fab, &QPushButton::clicked, this, [this] { showAddEditBranchDialog(); });
    // The page positions the button; it is created with the screen as parent.
    _page->setFloatingButton(_fab);

    // Both subscriptions are kept until the destructor clears them; each callback reads its
    // provider again and re-renders only its own part.
    _subscriptions.push_back(
        _container.listen(businessSalesStatsProvider, [this](const auto &) { renderStats(); }, true));
    _subscriptions.push_back(_container.listen(branchListProvider, [this](const auto &) { renderBranches(); }, true));
}

BranchManagementScreen::~BranchManagementScreen()
{
    _subscriptions.clear();
}

QStringList BranchManagementScreen::shownBranchIds() const
{
    // The keys come from each shown row's id member, in the order the page shows them.
    return _page->shownKeys(&db::Branch::id);
}

// Rebuilds the figures widget from scratch on every stats notification rather than updating its
// labels, so switching between error, spinner and figures needs no bookkeeping.
void BranchManagementScreen::renderStats()
{
    const state::AsyncValue<BusinessSalesStats> stats = _container.read(businessSalesStatsProvider);
    if (_figures) {
        _header->layout()->removeWidget(_figures);
        _figures->hide();
        // _figures is not set to null here because it is replaced on the very next line.
        _figures->deleteLater();
    }
    _figures = new QWidget(_header);
    auto *row = new QHBoxLayout(_figures);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(space::small);
    // Error wins over loading, and the figures are built only once a value exists.
    if (stats.hasError()) {
        auto *error = textLabel(QStringLiteral("Error loading stats"), TextRole::body, _figures);
        error->setObjectName(QStringLiteral("salesError"));
        row->addWidget(error);
    } else if (!stats.hasValue()) {
        auto *spinner = new Spinner(_figures, 28, 3, Qt::white);
        spinner->setObjectName(QStringLiteral("salesSpinner"));
        row->addWidget(spinner, 0, Qt::AlignCenter);
    } else {
        const BusinessSalesStats value = stats.value();
        // A small table of label, object name and amount, so one loop builds the three identical
        // cells.
        const struct {
            const char *label;
            const char *name;
            qint64 amount;
        } figures[] = {
            {"Daily", "dailySales", value.todaySales},
            {"Weekly", "weeklySales", value.weekSales},
            {"Monthly", "monthlySales", value.monthSales},
        };
        // Dividers go between cells only: three cells give two dividers.
        bool first = true;
        for (const auto &figure : figures) {
            if (!first) {
                auto *divider = new QFrame(_figures);
                divider->setObjectName(QStringLiteral("salesFigureDivider"));
                divider->setFixedWidth(1);
                row->addWidget(divider);
            }
            first = false;
            auto *cell = new QVBoxLayout;
            cell->setSpacing(space::hairline);
            auto *label = textLabel(QString::fromLatin1(figure.label), TextRole::small, _figures);
            label->setObjectName(QStringLiteral("salesFigureLabel"));
            label->setAlignment(Qt::AlignCenter);
            cell->addWidget(label);
            // FittedLabel shrinks the money font, down to 9 pixels at most, so a long amount still
            // fits its third of the header.
            auto *amount = new FittedLabel(MoneyUtils::format(figure.amount), textFont(TextRole::money), _figures);
            amount->setSmallestPixelSize(kSmallestFigure);
            amount->setObjectName(QString::fromLatin1(figure.name));
            amount->setAlignment(Qt::AlignCenter);
            cell->addWidget(amount);
            // Equal stretch gives each figure a third of the row.
            row->addLayout(cell, 1);
        }
    }
    // The new figures go after the title, below it in the header's column.
    _header->layout()->addWidget(_figures);
}

void BranchManagementScreen::renderBranches()
{
    // The page receives the loading, error or value state together with the rows, and builds its
    // parts through the callbacks set in the constructor.
    state::AsyncValue<std::vector<db::Branch>> list = _container.read(branchListProvider);
    const HoldersState state = HoldersState::of(list);
    _page->shareRows(state, list.sharedValue());
}

int BranchManagementScreen::columns() const
{
    return _page->columns();
}

QWidget *BranchManagementScreen::buildCard(const db::Branch &branch, QWidget *parent)
{
    auto *card = new BranchCard(_container, branch, parent);
    // The branch is read from the card at click time; `this` as context drops the connections if
    // the screen goes first.
    connect(card, &BranchCard::editClicked, this, [this, card] { showAddEditBranchDialog(card->branch()); });
    connect(card, &BranchCard::deleteClicked, this, [this, card] { deleteBranch(card->branch()); });
    return card;
}

QWidget *BranchManagementScreen::buildEmpty()
{
    // Stretches rather than a centred layout, so the texts wrap at the page's
    // width and not at their own.
    auto *empty = new EmptyState({.icon = QStringLiteral("store"),
                                  .title = QStringLiteral("No Branches Found"),
                                  .hint = QStringLiteral("Create your first branch to get started."),
                                  .margins = QMargins(space::xlarge, space::xlarge, space::xlarge,
                                                      _page->roomBelow()),
                                  .spacing = space::medium});
    empty->setObjectName(QStringLiteral("noBranchesFound"));
    return empty;
}

// `existingBranch` is taken by value, so it lives in the coroutine frame across the awaited
// dialog; `self` tells whether the screen still exists after it.
QCoro::Task<> BranchManagementScreen::showAddEditBranchDialog(std::optional<db::Branch> existingBranch)
{
    QPointer<BranchManagementScreen> self(this);
    const bool editing = existingBranch.has_value();
    auto *card = new DialogCard(QStringLiteral("branchDialog"), branchDialogLook);
    useScreenStyle(card, ScreenStyle::branches);
    card->addTitle(editing ? QStringLiteral("Edit Branch") : QStringLiteral("Add New Branch"));
    AppInput *name = card->addTextField(QStringLiteral("Branch Name"), QStringLiteral("branchNameField"));
    AppInput *address = card->addTextField(QStringLiteral("Address (Optional)"), QStringLiteral("branchAddressField"));
    // The address field grows to at most two lines, as on the card.
    address->setMaxLines(2);
    if (editing) {
        name->setText(existingBranch->name);
        address->setText(existingBranch->address.value_or(QString()));
    }
    // Cancel dismisses the dialog, which yields no answer.
    card->dismissOn(card->addAction(QStringLiteral("Cancel"), QStringLiteral("branchCancelButton"),
                                    DialogAction::cancel));
    QPushButton *save = card->addAction(editing ? QStringLiteral("Update") : QStringLiteral("Create"),
                                        QStringLiteral("branchSaveButton"));
    ModalOverlay *overlay = card->open(this);
    QPointer<ModalOverlay> guard(overlay);
    // Save is checked inside the dialog: a name that is refused shows an error over the open
    // dialog and keeps it open; a valid one closes it with the list [trimmed name, trimmed
    // address].
    connect(save, &QPushButton::clicked, overlay, [guard, name, address] {
        // The overlay may already be gone when the click arrives.
        if (!guard)
            return;
        const QString trimmed = name->text().trimmed();
        if (const auto refusal = branches::nameRefusal(trimmed)) {
            SnackBar::showError(guard, *refusal);
            return;
        }
        guard->finish(QStringList{trimmed, address->text().trimmed()});
    });
    auto shown = card->exec();
    const std::optional<QVariant> answer = co_await std::move(shown);
    // Nothing is saved when the screen was destroyed meanwhile or the dialog was dismissed.
    if (!self || !answer)
        co_return;
    const QStringList fields = answer->toStringList();
    // Only the Save path finishes with two strings; any other answer is ignored.
    if (fields.size() != 2)
        co_return;
    // saveBranch is started without being awaited; it guards itself with its own QPointer.
    self->saveBranch(fields.at(0), fields.at(1), existingBranch);
}

QCoro::Task<> BranchManagementScreen::saveBranch(QString name, QString address,
                                                 std::optional<db::Branch> existingBranch)
{
    QPointer<BranchManagementScreen> self(this);
    // Without a business id from the auth provider nothing is saved and nothing is shown.
    if (_container.read(authProvider).businessId.isEmpty())
        co_return;
    BranchNotifier *notifier = _container.notifier(branchNotifierProvider);
    try {
        if (existingBranch) {
            // The name and address as the dialog opened with them are passed to updateBranch
            // alongside the new values.
            const branches::BranchTexts opened{existingBranch->name, existingBranch->address.value_or(QString())};
            auto updating = notifier->updateBranch(existingBranch->id, name, address, opened);
            co_await std::move(updating);
            // Only the snack bar needs the screen; the update has already been awaited.
            if (self)
                SnackBar::showInfo(self, QStringLiteral("Branch updated successfully!"), true);
        } else {
            auto creating = notifier->createBranch(name, address);
            co_await std::move(creating);
            if (self)
                SnackBar::showSuccess(self, QStringLiteral("Branch created successfully!"), true);
        }
    } catch (...) {
        // The text is taken from the exception in flight, whatever its type; the catch-all keeps
        // any failure from leaving the coroutine.
        const QString reason = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Failed to save branch: ") + reason, true);
    }
}

// The branch is copied into the frame, so the dialog still shows the name the card had when Delete
// was pressed.
QCoro::Task<> BranchManagementScreen::deleteBranch(db::Branch branch)
{
    QPointer<BranchManagementScreen> self(this);
    auto *card = new DialogCard(QStringLiteral("deleteBranchDialog"), branchDialogLook);
    useScreenStyle(card, ScreenStyle::branches);
    card->addTitle(QStringLiteral("Delete Branch?"));
    card->addMessage(QStringLiteral("Are you sure you want to delete \"%1\"? Existing orders will retain their "
                                    "history but will no longer be assignable to this branch.")
                         .arg(branch.name));
    // Cancel finishes with false and Delete with true; a dismissal gives no answer, and only an
    // explicit true goes on to delete.
    card->finishOn(card->addAction(QStringLiteral("Cancel"), QStringLiteral("deleteBranchCancelButton"),
                                   DialogAction::cancel),
                   false);
    card->finishOn(card->addAction(QStringLiteral("Delete"), QStringLiteral("deleteBranchConfirmButton"),
                                   DialogAction::destructive),
                   true);
    card->open(this);
    auto shown = card->exec();
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!self || !answer || !answer->toBool())
        co_return;
    try {
        // Reached only after `self` was checked, so the container is read through a live screen.
        auto deleting = self->_container.notifier(branchNotifierProvider)->deleteBranch(branch);
        co_await std::move(deleting);
        if (self)
            SnackBar::showNeutral(self, branch.name + QStringLiteral(" deleted."), true);
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (self)
            SnackBar::showError(self, QStringLiteral("Failed to delete: ") + reason, true);
    }
}

} // namespace qv::ui
