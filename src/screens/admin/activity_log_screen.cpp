/*
 * Shows the business's activity log as a paged list of cards under a search field and a sort menu.
 * The list's filter does the work: it passes all rows to activityLogPage with the query, the sort
 * and the wanted page. It keeps the result in _shown and returns only that page's lines, and the
 * footer reads _shown for the total and the pager. Typing, sorting and paging each set their
 * value, reset or move the page, and call refilter(). New rows from the provider arrive through
 * render().
 */
#include "screens/admin/activity_log_screen.h"

#include "core/utils/date_utils.h"
#include "widgets/app_bar.h"
#include "widgets/common_widgets.h"
#include "widgets/list_page.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/page_scroll.h"
#include "widgets/style/scales.h"
#include "widgets/style/theme_follow.h"
#include "widgets/breakable_text.h"
#include "widgets/text_roles.h"
#include "widgets/washed.h"
#include "widgets/sort_menu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// Caps both the search field and the list column, so the two line up on wide windows.
constexpr int kColumnWidth = 800;

// One sort choice: the menu text, a key, and the sort it selects.
struct SortEntry {
    const char *label;
    const char *key;
    ActivityLogSort sort;
};

// setSort indexes this array with int(sort), so the entries must follow the order of
// ActivityLogSort's values.
constexpr SortEntry sortEntries[] = {
    {"Newest First", "date_desc", ActivityLogSort::dateDesc},
    {"Oldest First", "date_asc", ActivityLogSort::dateAsc},
    {"Action (A-Z)", "action_asc", ActivityLogSort::actionAsc},
    {"Action (Z-A)", "action_desc", ActivityLogSort::actionDesc},
};

// The reason of a line: italic error-coloured text on a light wash of the
// same colour.
class ReasonLabel : public Washed<QLabel> {
public:
    ReasonLabel(const QString &text, QWidget *parent)
        : Washed<QLabel>(radius::small, parent)
    {
        setObjectName(QStringLiteral("logReason"));
        // The reason is what a clerk typed: shown as typed, never as markup.
        setTextFormat(Qt::PlainText);
        setText(text);
        QFont italic = textFont(TextRole::small);
        italic.setItalic(true);
        setFont(italic);
        setWordWrap(true);
        setTextTone(this, TextTone::danger);
        setContentsMargins(space::small, space::tiny, space::small, space::tiny);
        // Runs again on every theme change, so the wash follows the current error colour.
        followTheme(this, [this](const ThemeColors &colors) {
            QColor wash = colors.error;
            // The wash is stronger on dark backgrounds: 16% opacity, against 8% on light ones.
            wash.setAlphaF(colors.dark ? 0.16 : 0.08);
            setWash(wash);
        });
    }
};

// A flat icon button for the pager. Its icon is rebuilt for each theme with its own disabled
// image, so an unusable arrow looks greyed.
QPushButton *pageButton(const QString &icon, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    followTheme(button, [button, icon](const ThemeColors &colors) {
        QIcon themed = materialIcon(icon, colors.onSurface, iconSize::regular);
        themed.addPixmap(materialIcon(icon, colors.disabled, iconSize::regular).pixmap(iconSize::regular),
                         QIcon::Disabled);
        button->setIcon(themed);
    });
    button->setIconSize(QSize(iconSize::regular, iconSize::regular));
    return button;
}

} // namespace

ActivityLogScreen::ActivityLogScreen(state::ProviderContainer &container, bool asPage, QWidget *parent)
    : QWidget(parent)
    , _container(container)
{
    setObjectName(QStringLiteral("activityLogScreen"));
    setAutoFillBackground(true);
    const auto [layout, bar] = barredPage(this, QStringLiteral("Activity Logs"), asPage);

    // The action's own callback is empty; the menu attached below handles the choosing.
    _sortButton = bar->addAction(QStringLiteral("sort"), QStringLiteral("Sort"), [] {});
    _sortButton->setObjectName(QStringLiteral("activityLogSortButton"));
    // The menu gets the entries and the current sort, and sends a choice on to setSort.
    attachSortMenu<ActivityLogSort>(_sortButton, QStringLiteral("activityLogSortMenu"), sortEntries, _sort,
                           [this](ActivityLogSort sort) { setSort(sort); });

    auto *strip = new QWidget(this);
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(space::regular, space::medium, space::regular, space::small);
    _search = new QLineEdit(strip);
    _search->setObjectName(QStringLiteral("activityLogSearch"));
    _search->setPlaceholderText(QStringLiteral("Search action or employee..."));
    // Qt shows the clear button only while there is text.
    _search->setClearButtonEnabled(true);
    // The leading icon takes the palette's placeholder colour once, at construction.
    _search->addAction(
        materialIcon(QStringLiteral("search"), palette().color(QPalette::PlaceholderText), iconSize::compact),
        QLineEdit::LeadingPosition);
    _search->setMinimumHeight(44);
    _search->setMaximumWidth(kColumnWidth);
    stripLayout->addWidget(_search);
    layout->addWidget(strip);
    // The query is stored lower-cased. The page goes back to 1, because the old page number may
    // not exist among fewer matches.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _searchQuery = text.toLower();
        _currentPage = 1;
        _page->refilter();
    });

    // The search and sort stand above the page, so they stay usable over a
    // failure too.
    _page = new ListPage<ActivityLogWithUser>(this);
    _page->body()->setObjectName(QStringLiteral("activityLogBody"));
    // Runs on every refilter. _currentPage takes the page that the result reports, so later paging
    // steps from the page actually shown.
    _page->setFilter([this](const std::vector<ActivityLogWithUser> &lines) {
        _shown = activityLogPage(lines, _searchQuery, _sort, _currentPage);
        _currentPage = _shown.page;
        return _shown.lines;
    });
    // The look ignores its int argument and always gives the same column of at most kColumnWidth
    // with small gaps.
    _page->setParts({
        .card = [this](const ActivityLogWithUser &line, QWidget *parent) { return buildCard(line, parent); },
        .empty = [this] { return buildEmpty(); },
        .bottom = [this](QWidget *parent) { return buildFooter(parent); },
        .buildAll = true,
        .look = [](int) {
            return ListLook{.maxWidth = kColumnWidth,
                            .margins = QMargins(0, 0, 0, 0),
                            .spacing = space::small,
                            .outer = QMargins(space::regular, space::small, space::regular, space::regular),
                            .wrappedCards = true};
        },
        .listName = QStringLiteral("activityLogList"),
    });
    layout->addWidget(_page, 1);

    // Every change of the log rows calls render(). The subscription is kept so it ends with the
    // screen.
    _subscriptions.push_back(_container.listen(activityLogProvider, [this](const auto &) { render(); }, true));
}

ActivityLogScreen::~ActivityLogScreen()
{
    // Ending the subscriptions first keeps a late change from calling render() on a screen that is
    // being torn down.
    _subscriptions.clear();
}

void ActivityLogScreen::setSort(ActivityLogSort sort)
{
    // A new sort always starts again from page 1.
    _sort = sort;
    _currentPage = 1;
    // The checkmarks are set by comparing each action's text with the entry's label, so the labels
    // must stay unique.
    if (QMenu *menu = _sortButton ? sortMenuOf(_sortButton) : nullptr) {
        for (QAction *action : menu->actions())
            action->setChecked(action->text() == QString::fromLatin1(sortEntries[int(sort)].label));
    }
    _page->refilter();
}

void ActivityLogScreen::goToPage(int page)
{
    // Only the wanted page is stored here; the filter then settles the page that is actually
    // shown.
    _currentPage = page;
    _page->refilter();
}

void ActivityLogScreen::render()
{
    state::AsyncValue<std::vector<ActivityLogWithUser>> value = _container.read(activityLogProvider);
    const HoldersState state = HoldersState::of(value);
    // While the rows are loading or have failed, _shown is emptied, so the footer shows no counts
    // from earlier data.
    if (!state.ready())
        _shown = {};
    _page->shareRows(state, value.sharedValue());
}

QWidget *ActivityLogScreen::buildCard(const ActivityLogWithUser &line, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("activityLogCard"));
    card->setProperty("formCard", true);
    card->setProperty("logId", line.log.id);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(space::regular, space::medium, space::regular, space::medium);
    row->setSpacing(space::medium);
    auto *icon = themedIconLabel(QStringLiteral("history"), &ThemeColors::primary, iconSize::regular, card);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(space::tiny);
    // Actions and reasons can hold long IDs: they wrap anywhere in a run too
    // long for the card.
    auto *action = textLabel(breakableText(line.log.action), TextRole::bodyStrong, card);
    action->setObjectName(QStringLiteral("logAction"));
    action->setWordWrap(true);
    texts->addWidget(action);
    auto *by = textLabel(breakableText(QStringLiteral("By ") + line.employeeName + QStringLiteral(" • ")
                                       + DateUtils::formatDateTime(line.log.date)),
                         TextRole::small, TextTone::hint, card);
    by->setObjectName(QStringLiteral("logByLine"));
    by->setWordWrap(true);
    texts->addWidget(by);
    // A missing or empty reason adds no label, which leaves the card at two lines.
    if (line.log.reason && !line.log.reason->isEmpty())
        texts->addWidget(new ReasonLabel(breakableText(QStringLiteral("Reason: ") + *line.log.reason), card));
    row->addLayout(texts, 1);
    return card;
}

// Depends on _shown from the latest filter run for its total, page number and arrow states.
QWidget *ActivityLogScreen::buildFooter(QWidget *parent)
{
    auto *footer = new QWidget(parent);
    footer->setObjectName(QStringLiteral("activityLogFooter"));
    auto *row = new QHBoxLayout(footer);
    // A gap above it twice the cards' own.
    row->setContentsMargins(space::tiny, space::small, space::tiny, 0);
    row->setSpacing(space::small);
    auto *total = textLabel(QStringLiteral("Total: %1 logs").arg(_shown.matching), TextRole::body, TextTone::hint,
                            footer);
    total->setObjectName(QStringLiteral("activityLogTotal"));
    row->addWidget(total);
    row->addStretch(1);
    auto *previous = pageButton(QStringLiteral("chevron_left"), QStringLiteral("Previous page"),
                                QStringLiteral("previousPageButton"), footer);
    // Previous is off on page 1 and next is off on the last page; for example, on page 2 of 2 only
    // previous is usable.
    previous->setEnabled(_shown.page > 1);
    // Captured by value, so each arrow moves one step from the page this footer showed.
    const int page = _shown.page;
    connect(previous, &QPushButton::clicked, this, [this, page] { goToPage(page - 1); });
    row->addWidget(previous);
    auto *pages = textLabel(QStringLiteral("%1 / %2").arg(_shown.page).arg(_shown.pages), TextRole::bodyStrong, footer);
    pages->setObjectName(QStringLiteral("activityLogPages"));
    row->addWidget(pages);
    auto *next = pageButton(QStringLiteral("chevron_right"), QStringLiteral("Next page"),
                            QStringLiteral("nextPageButton"), footer);
    next->setEnabled(_shown.page < _shown.pages);
    connect(next, &QPushButton::clicked, this, [this, page] { goToPage(page + 1); });
    row->addWidget(next);
    return footer;
}

QWidget *ActivityLogScreen::buildEmpty()
{
    // Shown both when the business has no logs and when the search matches none, which is why the
    // hint covers both.
    auto *empty = new EmptyState({.icon = QStringLiteral("history"),
                                  .title = QStringLiteral("No logs found"),
                                  .hint = QStringLiteral("Try adjusting your search or check back later."),
                                  .margins = QMargins(space::xlarge, space::xlarge, space::xlarge, space::xlarge),
                                  .spacing = space::medium});
    empty->setObjectName(QStringLiteral("noLogsFound"));
    return empty;
}

} // namespace qv::ui
