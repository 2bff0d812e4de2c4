/*
 * Lists employees with a sort menu, role and branch filter chips, and one card each. A ListPage
 * shows the cards as one column or a two-column grid, depending on width. The page's filter
 * callback applies _filters and _sort through filteredEmployees whenever it runs. Every change to
 * those, and every auth or employee-list update, goes through render: it rebuilds the chips, shows
 * the add button to owners only and hands the provider's rows to the page. A branch-list update
 * rebuilds only the chips. Cards open a manage sheet when mayManage allows it, and owners and
 * managers also get a work-hours button that opens the hours sheet.
 */
#include "screens/employees/employee_list_screen.h"

#include "core/constants/enums.h"
#include "core/staff/employee_rules.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/employee_provider.h"
#include "screens/employees/employee_sheets.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/content_button.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/fonts.h"
#include "widgets/list_page.h"
#include "widgets/snack_bar.h"
#include "widgets/sort_menu.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme.h"
#include "widgets/text_roles.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

constexpr int kGridSpacing = 16;
constexpr int kListSpacing = 12;
constexpr int kCardMinHeight = 96;
// The grid's cells are 4.5 times as wide as high.
constexpr double kCellRatio = 4.5;
// Caps the content width. Both the column choice and the list look use it, so they agree on very
// wide windows.
constexpr int kMaxWidth = 1100;

struct SortEntry {
    EmployeeSort sort;
    const char *label;
    const char *key;
};
// Each key is matched against the sort menu's action object names in setSort to keep the check
// marks in step. The label is the text shown in the menu.
constexpr SortEntry sortEntries[] = {
    {EmployeeSort::nameAsc, "Name (A-Z)", "name_asc"},
    {EmployeeSort::nameDesc, "Name (Z-A)", "name_desc"},
    {EmployeeSort::roleAsc, "Role", "role_asc"},
};

QLabel *tag(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = textLabel(text, TextRole::small, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

EmployeeListScreen::EmployeeListScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("employeeListScreen"));
    useScreenStyle(this, ScreenStyle::employees);
    setAutoFillBackground(true);
    const auto [layout, bar] = barredPage(this, QStringLiteral("Employees"), asPage);

    // The action's own callback is empty; the chosen sort arrives through the sort menu's callback
    // instead.
    _sortButton = bar->addAction(QStringLiteral("sort"), QStringLiteral("Sort"), [] {});
    _sortButton->setObjectName(QStringLiteral("employeeSortButton"));
    attachSortMenu<EmployeeSort>(_sortButton, QStringLiteral("employeeSortMenu"), sortEntries, _sort,
                           [this](EmployeeSort sort) { setSort(sort); });

    _chipStrip = new QWidget(this);
    _chipStrip->setObjectName(QStringLiteral("employeeChipStrip"));
    // Without this attribute a plain QWidget ignores a style sheet background.
    _chipStrip->setAttribute(Qt::WA_StyledBackground);
    auto *strip = new QVBoxLayout(_chipStrip);
    strip->setContentsMargins(space::regular, space::medium, space::regular, space::small);
    strip->setSpacing(space::small);
    _roleChips = new QWidget(_chipStrip);
    _roleChips->setObjectName(QStringLiteral("roleChips"));
    // Each chip holder owns its FlowLayout from construction on. renderChips relies on this when
    // it static_casts layout() back to FlowLayout.
    new FlowLayout(_roleChips, space::small);
    _branchChips = new QWidget(_chipStrip);
    _branchChips->setObjectName(QStringLiteral("branchChips"));
    new FlowLayout(_branchChips, space::small);
    strip->addWidget(_roleChips);
    strip->addWidget(_branchChips);
    layout->addWidget(_chipStrip);

    _page = new ListPage<EmployeeDto>(this);
    _page->body()->setObjectName(QStringLiteral("employeeBody"));
    // Widths above kMaxWidth count as kMaxWidth. The grid gets two columns once that width, less
    // both side margins, reaches kGridFrom; otherwise it gets one.
    _page->setColumnsFor([](int width) { return std::min(width, kMaxWidth) - 2 * space::regular >= kGridFrom ? 2 : 1; });
    // The filter reads _filters and _sort when it runs, not when it is set, so changing either and
    // then rendering re-filters the rows.
    _page->setFilter([this](const std::vector<EmployeeDto> &rows) { return filteredEmployees(rows, _filters, _sort); });
    _page->setParts({
        .card = [this](const EmployeeDto &row, QWidget *parent) { return buildCard(row, parent); },
        .empty = [this] { return buildEmpty(); },
        .error = [](const QString &message) -> QWidget * {
            auto *error = textLabel(QStringLiteral("Error: ") + message, TextRole::body, TextTone::danger);
            error->setObjectName(QStringLiteral("employeeListError"));
            error->setWordWrap(true);
            error->setAlignment(Qt::AlignCenter);
            error->setContentsMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge);
            return error;
        },
        .look =
            [](int columns) {
                ListLook look;
                look.maxWidth = kMaxWidth;
                look.margins = QMargins(space::regular, space::small, space::regular, 0);
                // Grid cells sit 16 pixels apart and list rows 12.
                look.spacing = columns > 1 ? kGridSpacing : kListSpacing;
                return look;
            },
        .grid = gridFromTwoColumns({.spacing = kGridSpacing, .ratio = kCellRatio, .minHeight = kCardMinHeight}),
        .listName = QStringLiteral("employeeList"),
    });
    layout->addWidget(_page, 1);

    _fab = new QPushButton(materialIcon(QStringLiteral("person_add"), Qt::white, iconSize::compact),
                           QStringLiteral("Add Employee"), this);
    _fab->setObjectName(QStringLiteral("addEmployeeFab"));
    _fab->setIconSize(QSize(iconSize::compact, iconSize::compact));
    _fab->setFont(textFont(TextRole::bodyStrong));
    _fab->setCursor(Qt::PointingHandCursor);
    // The button stays hidden until render checks the role.
    _fab->hide();
    connect(_fab, &QPushButton::clicked, this, [this] { addEmployee(); });
    _page->setFloatingButton(_fab);

    // Auth changes go through the full render, so a switch between offline and cloud sessions also
    // hides or shows the branch chips.
    _subscriptions.push_back(_container.listen(authProvider, [this](const auto &) { render(); }));
    _subscriptions.push_back(_container.listen(branchListProvider, [this](const auto &) { renderChips(); }));
    _subscriptions.push_back(_container.listen(employeeListProvider, [this](const auto &) { render(); }, true));
}

// Clearing first drops every listener before any member is destroyed, so no provider callback can
// reach a screen that is being torn down.
EmployeeListScreen::~EmployeeListScreen()
{
    _subscriptions.clear();
}

EmployeeViewer EmployeeListScreen::viewer() const
{
    // The viewer is rebuilt from the current auth state on every call, so cards always reflect the
    // latest role.
    const AuthState auth = _container.read(authProvider);
    return EmployeeViewer{auth.localUserId, auth.role, auth.isOfflineSession};
}

QStringList EmployeeListScreen::shownEmployeeIds() const
{
    return _page->shownKeys(&EmployeeDto::userId);
}

// Chips in a hidden holder, such as the branch chips in an offline session, are skipped. Only
// direct children still named employeeChip are counted, which leaves out stale chips waiting for
// deletion.
QStringList EmployeeListScreen::chipLabels() const
{
    QStringList labels;
    for (QWidget *holder : {_roleChips, _branchChips}) {
        if (holder->isHidden())
            continue;
        for (auto *chip : holder->findChildren<QPushButton *>(QStringLiteral("employeeChip"), Qt::FindDirectChildrenOnly))
            labels << chip->text();
    }
    return labels;
}

void EmployeeListScreen::setSort(EmployeeSort sort)
{
    _sort = sort;
    // Only actions whose name matches an entry's key are touched; each is checked when its entry
    // is the new sort.
    for (QAction *action : sortMenuOf(_sortButton)->actions()) {
        for (const SortEntry &entry : sortEntries) {
            if (action->objectName() == QLatin1String(entry.key))
                action->setChecked(entry.sort == sort);
        }
    }
    render();
}

// Clicks the first chip whose text matches, searching roles before branches. This runs the same
// slot as a user's click; when nothing matches, nothing happens.
void EmployeeListScreen::tapChip(const QString &label)
{
    for (QWidget *holder : {_roleChips, _branchChips}) {
        if (holder->isHidden())
            continue;
        for (auto *chip : holder->findChildren<QPushButton *>(QStringLiteral("employeeChip"), Qt::FindDirectChildrenOnly)) {
            if (chip->text() == label) {
                chip->click();
                return;
            }
        }
    }
}

QPushButton *EmployeeListScreen::addChip(FlowLayout *layout, QWidget *parent, const QString &label,
                                         std::optional<QString> value, bool selected)
{
    auto *chip = new QPushButton(label, parent);
    chip->setObjectName(QStringLiteral("employeeChip"));
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(textFont(TextRole::body));
    // The lambda captures the chip's label, value and selection as they were when it was built.
    // This stays correct because every click re-renders, and that rebuilds all chips with fresh
    // values.
    connect(chip, &QPushButton::clicked, this, [this, label, value, selected] {
        _filters = qv::tapChip(_filters, selected, label, value);
        render();
    });
    layout->addWidget(chip);
    return chip;
}

void EmployeeListScreen::renderChips()
{
    // A chip's own click renders the chips again: the old ones go later.
    for (QWidget *holder : {_roleChips, _branchChips}) {
        for (auto *chip : holder->findChildren<QPushButton *>(QStringLiteral("employeeChip"), Qt::FindDirectChildrenOnly)) {
            holder->layout()->removeWidget(chip);
            chip->hide();
            // Renaming takes the chip out of every findChildren lookup by name until deleteLater
            // removes it.
            chip->setObjectName(QStringLiteral("staleChip"));
            chip->deleteLater();
        }
    }
    auto *roles = static_cast<FlowLayout *>(_roleChips->layout());
    const struct {
        const char *label;
        std::optional<UserRole> role;
    } roleChips[] = {{"All Roles", std::nullopt},
                     {"Owners", UserRole::owner},
                     {"Managers", UserRole::manager},
                     {"Staff", UserRole::staff},
                     {"Delivery", UserRole::delivery}};
    for (const auto &chip : roleChips) {
        // All Roles carries no value, so it shows as selected exactly when no role filter is set.
        // The others compare their enum name with _filters.role.
        const std::optional<QString> value =
            chip.role ? std::optional<QString>(enumName(*chip.role)) : std::nullopt;
        addChip(roles, _roleChips, QString::fromLatin1(chip.label), value, _filters.role == value);
    }

    // In an offline session no branch chips are built and the strip hides the empty holder.
    const bool cloud = !_container.read(authProvider).isOfflineSession;
    _branchChips->setVisible(cloud);
    if (cloud) {
        auto *branches = static_cast<FlowLayout *>(_branchChips->layout());
        addChip(branches, _branchChips, QStringLiteral("All Branches"), std::nullopt, !_filters.branch);
        addChip(branches, _branchChips, QStringLiteral("Unassigned"), unassignedBranch,
                _filters.branch == unassignedBranch);
        const auto list = _container.read(branchListProvider);
        // While the branch list is loading or has failed, only All Branches and Unassigned are
        // offered.
        if (list.hasValue() && !list.hasError()) {
            for (const db::Branch &branch : list.value())
                addChip(branches, _branchChips, branch.name, branch.id, _filters.branch == branch.id);
        }
    }
}

// A linear search over the rows the page currently holds. It returns nullopt when the employee has
// since left the list.
std::optional<EmployeeDto> EmployeeListScreen::rowOf(const QString &userId) const
{
    for (const EmployeeDto &row : _page->readRows()) {
        if (row.userId == userId)
            return row;
    }
    return std::nullopt;
}

void EmployeeListScreen::render()
{
    renderChips();
    const AuthState auth = _container.read(authProvider);
    // Only an owner sees the add button. The check runs on every render, so a role change shows or
    // hides it at once.
    _fab->setVisible(auth.role == enumName(UserRole::owner));

    const auto value = _container.read(employeeListProvider);
    // The provider's value is reduced to a holder state and shared with the page, which chooses
    // between the card, empty and error parts.
    const HoldersState state = HoldersState::of(value);
    _page->shareRows(state, value.sharedValue());
}

QWidget *EmployeeListScreen::buildEmpty()
{
    auto *empty = new EmptyState({.icon = QStringLiteral("people"),
                                  .title = QStringLiteral("No employees found"),
                                  .hint = QStringLiteral("Try adjusting your filters."),
                                  .titleRole = TextRole::subtitle,
                                  .iconColor = palette().color(QPalette::PlaceholderText),
                                  .titleWraps = false});
    empty->setObjectName(QStringLiteral("noEmployeesFound"));
    return empty;
}

QWidget *EmployeeListScreen::buildCard(const EmployeeDto &employee, QWidget *parent)
{
    // The viewer is read once per card, and mayManage decides whether this card reacts to clicks;
    // the cursor shows the result.
    const EmployeeViewer who = viewer();
    const bool manageable = mayManage(who, employee);
    auto *card = new ContentButton(parent);
    card->setObjectName(QStringLiteral("employeeCard"));
    card->setProperty("userId", employee.userId);
    card->setProperty("manageable", manageable);
    card->setCursor(manageable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    card->setMinimumHeight(kCardMinHeight);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(space::regular, space::medium, space::medium, space::medium);
    row->setSpacing(space::medium);

    auto *avatar = new QLabel(employeeInitial(employee.fullName), card);
    avatar->setObjectName(QStringLiteral("employeeAvatar"));
    avatar->setProperty("owner", employee.role == enumName(UserRole::owner));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFont(textFont(TextRole::subtitle));
    row->addWidget(avatar, 0, Qt::AlignVCenter);

    auto *text = new QVBoxLayout;
    text->setSpacing(space::tiny);
    text->addStretch(1);
    auto *name = new ElidedLabel(employee.fullName, card);
    name->setObjectName(QStringLiteral("employeeName"));
    name->setFont(textFont(TextRole::subtitle));
    text->addWidget(name);
    // The tags wrap under each other when the card is narrow.
    auto *tags = new QWidget(card);
    tags->setObjectName(QStringLiteral("employeeTags"));
    auto *tagFlow = new FlowLayout(tags, space::xsmall, space::tiny);
    tagFlow->setContentsMargins(0, 0, 0, 0);
    tagFlow->addWidget(tag(employeeRoleLabel(employee.role), QStringLiteral("roleTag"), tags));
    // A missing or empty branch name both count as unassigned. The property marks the tag for its
    // own styling.
    const bool named = employee.branchName && !employee.branchName->isEmpty();
    auto *branch = tag(named ? *employee.branchName : QStringLiteral("Unassigned"), QStringLiteral("branchTag"), tags);
    branch->setProperty("unassigned", !named);
    tagFlow->addWidget(branch);
    text->addWidget(tags);
    // Emails of offline accounts are left off the card.
    if (!isOfflineAccountEmail(employee.email)) {
        auto *email = new ElidedLabel(employee.email, card);
        email->setObjectName(QStringLiteral("employeeEmail"));
        email->setFont(textFont(TextRole::small));
        setTextTone(email, TextTone::hint);
        text->addWidget(email);
    }
    text->addStretch(1);
    row->addLayout(text, 1);

    // The badge above the clock button, at the card's end.
    auto *side = new QVBoxLayout;
    side->setSpacing(space::tiny);
    auto *active = textLabel(QStringLiteral("Active"), TextRole::small, card);
    active->setObjectName(QStringLiteral("activeBadge"));
    active->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    side->addStretch(1);
    side->addWidget(active, 0, Qt::AlignRight);
    // Whether the hours button appears depends on the viewer's role, not on the employee shown.
    const bool seesHours = who.role == enumName(UserRole::owner) || who.role == enumName(UserRole::manager);
    if (seesHours) {
        auto *hours = new QToolButton(card);
        hours->setObjectName(QStringLiteral("viewHoursButton"));
        hours->setToolTip(QStringLiteral("View Work Hours"));
        hours->setIcon(materialIcon(QStringLiteral("schedule"), palette().color(QPalette::Highlight), iconSize::regular));
        hours->setIconSize(QSize(iconSize::regular, iconSize::regular));
        hours->setCursor(Qt::PointingHandCursor);
        // The id is copied so the lambda does not keep a reference into the row that built the
        // card.
        const QString id = employee.userId;
        connect(hours, &QToolButton::clicked, this, [this, id] { openHours(id); });
        side->addWidget(hours, 0, Qt::AlignRight);
    }
    side->addStretch(1);
    row->addLayout(side);

    const QString id = employee.userId;
    // Clicks on a card the viewer may not manage are ignored.
    connect(card, &QPushButton::clicked, this, [this, id, manageable] {
        if (manageable)
            openManage(id);
    });
    return card;
}

QCoro::Task<> EmployeeListScreen::addEmployee()
{
    // The add sheet is awaited and its result is not used here.
    auto adding = EmployeeAddSheet::open(this, _container);
    co_await std::move(adding);
}

QCoro::Task<> EmployeeListScreen::openHours(QString userId)
{
    // The row is looked up again when the button is clicked, so an employee removed since the card
    // was built opens no sheet.
    const std::optional<EmployeeDto> row = rowOf(userId);
    if (!row)
        co_return;
    auto showing = EmployeeHoursSheet::open(this, _container, row->userId, row->fullName);
    co_await std::move(showing);
}

} // namespace qv::ui
