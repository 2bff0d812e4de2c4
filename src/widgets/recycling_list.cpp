/*
 * Keeps a pool of row widgets on a canvas sized for every entry, and binds each one to an entry
 * near the viewport. Setters, scrolling and canvas resizes all call place. It reuses slots whose
 * entries left the view, makes new rows only when none are free, puts the rest aside with index
 * -1, then sets each bound row's geometry from its index times pitch. Binding a row measures it. A
 * taller row raises _rowHeight for every row, resizes the canvas and asks for another pass through
 * placeLater, which place runs in its own loop. Tab order is rebuilt only after some slot was
 * bound again.
 */
#include "widgets/recycling_list.h"

#include "widgets/common_widgets.h"
#include "widgets/page_scroll.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace qv::ui {

RecyclingList::RecyclingList(Make make, Bind bind, QWidget *parent)
    : QScrollArea(parent)
    , _make(std::move(make))
    , _bind(std::move(bind))
{
    setUpPageScroll(this);
    _canvas = new QWidget(this);
    _canvas->setObjectName(QStringLiteral("recyclingListCanvas"));
    setWidget(_canvas);
    // A resize changes the row width and a show is the first moment place can do anything, since
    // it returns early while the canvas is hidden.
    _canvas->installEventFilter(this);
    updateCanvasHeight();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
}

void RecyclingList::setEmptyView(QWidget *view)
{
    // The list owns the empty view, so a replaced one is deleted; a null clears it.
    delete _emptyView;
    _emptyView = view;
    if (_emptyView) {
        _emptyView->setParent(_canvas);
        _emptyView->hide();
    }
    updateCanvasHeight();
    place();
}

void RecyclingList::setSpacing(int spacing)
{
    _spacing = spacing;
    updateCanvasHeight();
    place();
}

void RecyclingList::setMargins(const QMargins &margins)
{
    _margins = margins;
    updateCanvasHeight();
    place();
}

void RecyclingList::setCount(int count)
{
    // A negative count is treated as zero entries.
    _count = std::max(count, 0);
    updateCanvasHeight();
    place();
}

void RecyclingList::rebind(int index)
{
    // By position: a row grown taller places the rows again, which may add some.
    for (size_t k = 0; k < _rows.size(); ++k) {
        // Put-aside slots carry index -1, so rebind(-1) and any entry out of view bind nothing.
        if (_rows[k].index == index && index >= 0)
            bindSlot(_rows[k], index);
    }
}

QWidget *RecyclingList::rowOf(int index) const
{
    for (const Slot &slot : _rows) {
        if (slot.index == index && index >= 0)
            return slot.row;
    }
    return nullptr;
}

bool RecyclingList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _canvas && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QScrollArea::eventFilter(watched, event);
}

void RecyclingList::updateCanvasHeight()
{
    // Spacing goes only between rows: 3 entries of height 40 with spacing 8 give pitch 48 and 3 *
    // 48 - 8 = 136.
    int rows = _count > 0 ? _count * pitch() - _spacing : 0;
    if (_count == 0 && _emptyView) {
        // With no entries the canvas takes the empty view's height, measured at the width it will
        // be given.
        const int width = std::max(_canvas->width() - _margins.left() - _margins.right(), 0);
        rows = _emptyView->hasHeightForWidth() ? _emptyView->heightForWidth(width) : _emptyView->sizeHint().height();
    }
    _canvas->setFixedHeight(_margins.top() + rows + _margins.bottom());
}

void RecyclingList::placeEmptyView()
{
    if (!_emptyView)
        return;
    if (_count > 0) {
        _emptyView->hide();
        return;
    }
    // Its height follows the width it is given.
    updateCanvasHeight();
    _emptyView->setGeometry(_margins.left(), _margins.top(), std::max(_canvas->width() - _margins.left() - _margins.right(), 0),
                            _canvas->height() - _margins.top() - _margins.bottom());
    _emptyView->show();
}

void RecyclingList::bindSlot(Slot &slot, int index)
{
    slot.index = index;
    _bind(slot.row, index);
    // Binding to -1 lets the row drop its entry; it is hidden by place, not here.
    if (index >= 0) {
        // A row's style (its border among it) counts in its size only once
        // it is shown.
        slot.row->show();
        measure(slot.row);
    }
}

void RecyclingList::measure(QWidget *row)
{
    const int height = row->sizeHint().height();
    // The height only grows: a row that shrinks leaves every row at the tallest height seen so
    // far.
    if (height > _rowHeight) {
        _rowHeight = height;
        updateCanvasHeight();
        // The rows stand at their new places when the placing under way
        // ends, or at once when none is.
        placeLater();
    }
}

void RecyclingList::placeLater()
{
    // While place is running, a second call would return at once, so the request is kept and place
    // loops once more with the new pitch.
    if (_placing)
        _placeQueued = true;
    else
        place();
}

void RecyclingList::place()
{
    // Rows are made and styled once the list is in its window, not before.
    if (_placing || !_canvas->isVisible())
        return;
    _placing = true;
    bool rebound = false;
    do {
        _placeQueued = false;
        // Before any row is measured the pitch is zero, so one row is made and bound to entry 0
        // just to learn the height.
        if (_count > 0 && _rowHeight == 0 && _rows.empty()) {
            _rows.push_back({_make(_canvas), -1});
            bindSlot(_rows.back(), 0);
            rebound = true;
        }
        // The floor of 1 keeps the divisions below from dividing by zero when the height and
        // spacing are both zero.
        const int step = std::max(pitch(), 1);
        const int top = verticalScrollBar()->value() - _margins.top();
        // One extra row on each side: scroll 500, top margin 10 and step 48 give top 490 and first
        // 490 / 48 - 1 = 9; with a 300 viewport, last is 790 / 48 + 1 = 17, clamped to count - 1.
        const int first = _count > 0 ? std::clamp(top / step - 1, 0, _count - 1) : 0;
        const int last = _count > 0 ? std::clamp((top + viewport()->height()) / step + 1, 0, _count - 1) : -1;
        // The window's own focus: the application has none while another
        // program is active, and a wheel still scrolls this list meanwhile.
        const QWidget *focus = window()->focusWidget();
        const auto wanted = [&](const Slot &slot) {
            if (slot.index < 0 || slot.index >= _count)
                return false;
            // A row that holds the window's focus stays bound even outside first..last, so text
            // being typed is never bound to another entry.
            const bool typedInto = focus && slot.row->isAncestorOf(focus);
            return (slot.index >= first && slot.index <= last) || typedInto;
        };
        // Slots that are unbound, past the count after setCount shrank it, or out of range without
        // focus may be reused.
        std::vector<size_t> free;
        for (size_t k = 0; k < _rows.size(); ++k) {
            if (!wanted(_rows[k]))
                free.push_back(k);
        }
        size_t nextFree = 0;
        // Only entries in range without a row take a slot: first the free ones, then newly made
        // rows.
        for (int i = first; i <= last; ++i) {
            if (rowOf(i))
                continue;
            size_t k = 0;
            if (nextFree < free.size()) {
                k = free[nextFree++];
            } else {
                _rows.push_back({_make(_canvas), -1});
                k = _rows.size() - 1;
            }
            bindSlot(_rows[k], i);
            rebound = true;
        }
        // Free slots left over are put aside; those already at -1 are not bound again, which would
        // call Bind needlessly.
        for (size_t k = nextFree; k < free.size(); ++k) {
            Slot &slot = _rows[free[k]];
            if (slot.index != -1) {
                bindSlot(slot, -1);
                rebound = true;
            }
            slot.row->hide();
        }
    } while (_placeQueued);

    const int width = std::max(_canvas->width() - _margins.left() - _margins.right(), 0);
    std::vector<Slot *> shown;
    for (Slot &slot : _rows) {
        if (slot.index < 0)
            continue;
        // Every row gets the same height, _rowHeight, whatever its own size hint.
        slot.row->setGeometry(_margins.left(), _margins.top() + slot.index * pitch(), width, _rowHeight);
        slot.row->show();
        shown.push_back(&slot);
    }
    placeEmptyView();
    // Tab order changes only when rows changed entries, so a plain move within the same entries
    // leaves it alone.
    if (rebound)
        orderTabs(shown);
    _placing = false;
}

void RecyclingList::orderTabs(std::vector<Slot *> &shown)
{
    // Slots sit in the pool in reuse order, which is not entry order; sorting puts the rows'
    // focusable widgets in entry order.
    std::sort(shown.begin(), shown.end(), [](const Slot *a, const Slot *b) { return a->index < b->index; });
    // What each row lets Tab reach, in its own order, the rows in the order
    // of their entries.
    std::vector<QList<QWidget *>> reachable(shown.size());
    // The focus chain gives each row's widgets in their own tab order; widgets that cannot take
    // focus are left out.
    for (QWidget *w = _canvas->nextInFocusChain(); w && w != _canvas; w = w->nextInFocusChain()) {
        if (w->focusPolicy() == Qt::NoFocus || !_canvas->isAncestorOf(w))
            continue;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i]->row == w || shown[i]->row->isAncestorOf(w))
                reachable[i].push_back(w);
        }
    }
    QList<QWidget *> inOrder;
    for (const auto &row : reachable)
        inOrder += row;
    keepInTabOrder(_canvas, inOrder);
}

} // namespace qv::ui
