#pragma once

#include "core/state/async_value.h"
#include "widgets/async_body.h"
#include "widgets/grid_row.h"
#include "widgets/lazy_list.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qv::ui {

// What the holders a page reads say together: the first failure among them,
// else loading until each has a value.
struct HoldersState {
    std::optional<QString> error;
    bool loading = false;

    template <typename... T>
    static HoldersState of(const state::AsyncValue<T> &...values)
    {
        HoldersState state;
        const auto note = [&state](const auto &value) {
            if (!state.error && value.hasError())
                state.error = value.errorMessage();
            if (!value.hasValue())
                state.loading = true;
        };
        (note(values), ...);
        if (state.error)
            state.loading = false;
        return state;
    }
    bool ready() const { return !error && !loading; }
};

// The failure view with a way out: an icon, `title`, the failure's text and
// a Retry button. Its parts are named after `name`: the view `name`, the
// text `name + "Text"`; the button is `retryName`.
struct RetryLook {
    QString name;
    QString title;
    QString retryName;
    std::function<void()> retry;
};
QWidget *retryView(const RetryLook &look, const QString &message, QWidget *parent = nullptr);

// Grid rows of `look` with as many cells as columns from two columns on, one
// card per entry in a single column.
inline std::function<std::optional<GridLook>(int columns)> gridFromTwoColumns(GridLook look)
{
    return [look](int columns) -> std::optional<GridLook> {
        if (columns < 2)
            return std::nullopt;
        GridLook row = look;
        row.columns = columns;
        return row;
    };
}

// The room a page keeps free under its list for its floating button.
inline constexpr int kRoomBelowFloatingButton = 88;

// The untyped part of `ListPage`: the status views, the content that holds
// the list, the column count chosen by the page's width, and what every
// list screen repeats: its floating button kept in its corner, the room
// kept for it below the list, and the rows built again on a change of
// palette (their icons are painted in its colours).
//
// The content is the page's own widget (a plain column by default, or the
// screen's through `setContent`, with a search field or figures above the
// list). It is built once and only the list inside it is made anew, so a
// search field in it keeps the focus and its text while the rows reload;
// once shown, it stays while a holder reads again, and a filter that leaves
// no row shows an empty list under the field (the empty view only when the
// holders read no row at all). Loading, a failure and an empty page are
// shown instead of the content.
class ListPageBase : public QWidget {
    Q_OBJECT
public:
    explicit ListPageBase(QWidget *parent = nullptr);

    // The content that holds the list, and the layout the list is put in
    // (its last entry).
    void setContent(QWidget *content, QVBoxLayout *listSlot);
    QWidget *content() const { return _content; }
    // Whether the content is the screen's own (`setContent`).
    bool ownContent() const { return _ownContent; }

    // The screen's floating button (a child of the screen): kept in the
    // screen's bottom-right corner (`placeFloatingButton`) whenever the
    // screen is resized or the button shown, with `roomBelow` px kept free
    // under the list so the last row can scroll out from under it.
    // `place` puts the button where the screen wants it (the corner by
    // default), on each resize of the screen and when the button shows.
    void setFloatingButton(QWidget *button, int roomBelow = kRoomBelowFloatingButton,
                           std::function<void()> place = {});
    int roomBelow() const { return _roomBelow; }
    void placeFloatingButton();
    // The loading, failure and empty views.
    AsyncBody *body() const { return _body; }
    // The list shown, if any.
    LazyList *list() const { return _list; }
    AsyncBody::Shown shown() const { return _shown; }

    // Shows `page` in place of the content (a state of the screen's own, as
    // a record that is not found).
    void showStatusPage(QWidget *page, AsyncBody::Shown kind);
    // Shows the holders' state when it is not ready: the spinner (unless the
    // content is shown already, as while a holder reads again), or the
    // failure view `error` makes. Says whether the content is to be shown.
    // A content without a list (a page of its own) then calls `showContent`.
    bool showState(const HoldersState &state, const std::function<QWidget *(const QString &)> &error);
    void showContent();

    // How many columns the rows have at the page's width; one when not given.
    void setColumnsFor(std::function<int(int width)> columnsFor);
    int columns() const { return _columns; }

Q_SIGNALS:
    void columnsChanged(int columns);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void showList(LazyList *list);
    // The column count changed.
    virtual void rowsChanged() {}
    // The palette changed: everything shown is built again.
    virtual void rebuild() {}

private:
    int columnsAt(int width) const;

    AsyncBody *_body = nullptr;
    QWidget *_content = nullptr;
    QVBoxLayout *_listSlot = nullptr;
    bool _ownContent = false;
    QPointer<QWidget> _floatingButton;
    std::function<void()> _placeFloatingButton;
    int _roomBelow = 0;
    QPointer<LazyList> _list;
    std::function<int(int)> _columnsFor;
    int _columns = 1;
    AsyncBody::Shown _shown = AsyncBody::Shown::nothing;
};

// A page of rows read from one or more holders: the screen hands in the
// holders' state and their rows, the page keeps the rows, runs them through
// the filter (which may sort too) and shows the ones left as a `LazyList` of
// cards, one per entry or `columns()` side by side in grid rows.
//
//   _page = new ListPage<db::Customer>(this);
//   _page->setColumnsFor([](int width) { return width > 600 ? 2 : 1; });
//   _page->setFilter([this](const std::vector<db::Customer> &rows) { return matching(rows, _search->text()); });
//   _page->setParts({.card = ..., .empty = ..., .look = ..., .grid = ...});
//   _page->setFloatingButton(_fab);
//   ...  // on each value of the holders:
//   const HoldersState state = HoldersState::of(customers, unpaid);
//   _page->shareRows(state, customers.sharedValue());
//   ...  // when the search text changes:
//   _page->refilter();
//
// The filter may also cut the rows to a page of them (the activity log's 15
// a page), with the pager as the `bottom` entry.
template <typename Row>
class ListPage : public ListPageBase {
public:
    using Rows = std::vector<Row>;

    struct Parts {
        // The card of one row, a child of `parent`.
        std::function<QWidget *(const Row &row, QWidget *parent)> card;
        // The view when no row is left (an entry under `top` when
        // `emptyUnderTop`; with the screen's own content, only when the
        // holders read no row at all); an empty list when not given.
        std::function<QWidget *()> empty = {};
        // An entry over the rows that scrolls with them (a total, a header).
        std::function<QWidget *(QWidget *parent)> top = {};
        bool emptyUnderTop = false;
        // An entry under the rows that scrolls with them (a pager), shown
        // with the rows only.
        std::function<QWidget *(QWidget *parent)> bottom = {};
        // Every entry built at once, not as the scroll reaches it: a page of
        // a few rows whose pager is there to be scrolled to.
        bool buildAll = false;
        // The failure view for a failure's text; the body's red "Error: …"
        // named `errorName` when not given.
        std::function<QWidget *(const QString &message)> error = {};
        QString errorName = {};
        // The list's look for a column count, and its grid rows (none: one
        // card per entry).
        std::function<ListLook(int columns)> look = {};
        std::function<std::optional<GridLook>(int columns)> grid = {};
        QString listName = {};
    };

    explicit ListPage(QWidget *parent = nullptr)
        : ListPageBase(parent)
    {
    }

    void setParts(Parts parts) { _parts = std::move(parts); }
    // A filter that only picks rows takes them by reference; one that sorts them takes its own copy.
    void setFilter(std::function<Rows(const Rows &rows)> filter) { _filter = std::move(filter); }

    // The holders' state and, when it is ready, their rows; shows the page
    // for them.
    void setRows(const HoldersState &state, Rows rows = {})
    {
        shareRows(state, std::make_shared<const Rows>(std::move(rows)));
    }
    // The same for rows held by a holder: the page shares them rather than
    // copy them (AsyncValue::sharedValue).
    void shareRows(const HoldersState &state, std::shared_ptr<const Rows> rows)
    {
        _state = state;
        _read = state.ready() && rows ? std::move(rows) : std::make_shared<const Rows>();
        refilter();
    }
    // Runs the rows read through the filter again and shows what is left.
    void refilter()
    {
        if (!showState(_state, errorView())) {
            if (!_state.loading)
                _shown = std::make_shared<const Rows>();
            return;
        }
        // Unfiltered, the page shows the rows read themselves, not a copy.
        _shown = _filter ? std::make_shared<const Rows>(_filter(*_read)) : _read;
        show();
    }

    // The rows read from the holders, and those the filter left, in order.
    const Rows &readRows() const { return *_read; }
    const Rows &shownRows() const { return *_shown; }
    // One field of each row shown (its id), in order.
    template <typename Key>
    QStringList shownKeys(Key key) const
    {
        QStringList keys;
        for (const Row &row : *_shown)
            keys << std::invoke(key, row);
        return keys;
    }

protected:
    void rowsChanged() override
    {
        if (_state.ready())
            show();
    }
    void rebuild() override { refilter(); }

private:
    std::function<QWidget *(const QString &)> errorView()
    {
        if (_parts.error)
            return _parts.error;
        return [this](const QString &message) {
            QWidget *view = body()->errorView(message);
            if (!_parts.errorName.isEmpty())
                view->setObjectName(_parts.errorName);
            return view;
        };
    }

    void show()
    {
        // A search field in the screen's own content stays shown (and keeps
        // the focus) over a search that matches nothing.
        const bool none = ownContent() ? _read->empty() : _shown->empty();
        if (none && _parts.empty && !(_parts.top && _parts.emptyUnderTop)) {
            showStatusPage(_parts.empty(), AsyncBody::Shown::empty);
            return;
        }
        const int columns = this->columns();
        ListLook look = _parts.look ? _parts.look(columns) : ListLook{};
        look.margins.setBottom(look.margins.bottom() + roomBelow());
        const std::optional<GridLook> grid = _parts.grid ? _parts.grid(columns) : std::nullopt;
        const int perEntry = grid ? std::max(grid->columns, 1) : 1;
        const int rows = int(_shown->size());
        const int top = _parts.top ? 1 : 0;
        const bool emptyEntry = none && _parts.top && _parts.emptyUnderTop && _parts.empty;
        const int middle = emptyEntry ? 1 : (rows + perEntry - 1) / perEntry;
        const int bottom = _parts.bottom && !emptyEntry ? 1 : 0;
        const int count = top + middle + bottom;
        auto shown = _shown;
        const Parts parts = _parts;
        auto *list = new LazyList(
            count,
            [shown, parts, grid, perEntry, top, middle, emptyEntry](int index, QWidget *parent) -> QWidget * {
                if (index < top)
                    return parts.top(parent);
                if (index >= top + middle)
                    return parts.bottom(parent);
                if (emptyEntry) {
                    QWidget *empty = parts.empty();
                    empty->setParent(parent);
                    return empty;
                }
                const int first = (index - top) * perEntry;
                if (!grid)
                    return parts.card((*shown)[std::size_t(first)], parent);
                auto *row = new GridRow(*grid, parent);
                for (int i = first; i < first + perEntry; ++i)
                    row->addCell(i < int(shown->size()) ? parts.card((*shown)[std::size_t(i)], row) : nullptr);
                return row;
            },
            look, this);
        if (!_parts.listName.isEmpty())
            list->setObjectName(_parts.listName);
        showList(list);
        if (_parts.buildAll && count > 0)
            list->entry(count - 1);
    }

    Parts _parts;
    std::function<Rows(const Rows &)> _filter;
    HoldersState _state{.error = std::nullopt, .loading = true};
    std::shared_ptr<const Rows> _read = std::make_shared<const Rows>();
    std::shared_ptr<const Rows> _shown = std::make_shared<const Rows>();
};

} // namespace qv::ui
