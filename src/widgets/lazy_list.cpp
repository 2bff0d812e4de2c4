#include "widgets/lazy_list.h"

#include "widgets/grid_row.h"
#include "widgets/page_scroll.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

LazyList::LazyList(int count, Build build, const ListLook &look, QWidget *parent)
    : QScrollArea(parent)
    , _count(std::max(count, 0))
    , _build(std::move(build))
{
    setUpPageScroll(this);
    _column = new QWidget;
    _column->setObjectName(QStringLiteral("lazyListColumn"));
    auto *list = new QVBoxLayout(_column);
    list->setContentsMargins(look.margins);
    list->setSpacing(look.spacing);
    list->addStretch(1);
    setWidget(centredPage(_column, look.maxWidth, look.outer));
    // The scroll area gives the page no more than its minimum height: cards
    // keep their own height rather than being squeezed to fit. Wrapped cards
    // are measured at the column's width instead: their height asked for
    // without a width is that of a narrow column, far too high.
    _column->setSizePolicy(QSizePolicy::Expanding, look.wrappedCards ? QSizePolicy::Preferred : QSizePolicy::Minimum);
    _entries.reserve(std::size_t(_count));

    _column->installEventFilter(this);
    viewport()->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillLater(); });
}

QWidget *LazyList::entry(int index)
{
    if (index < 0 || index >= _count)
        return nullptr;
    buildTo(index);
    return _entries[std::size_t(index)];
}

void LazyList::grow(int count)
{
    if (count <= _count)
        return;
    _count = count;
    _entries.reserve(std::size_t(_count));
    fillLater();
}

// What the list shows when a layout has placed it already (shown with its
// page, the page's layout places it first): the rest follows a part of a
// frame's time at a time. Else enough for the window's height and half as
// much again.
int LazyList::initialHeight() const
{
    if (testAttribute(Qt::WA_Resized) && viewport()->height() > 0)
        return viewport()->height();
    int height = window()->height();
    if (height <= 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        height = screen ? screen->availableGeometry().height() : 1080;
    }
    return height * 3 / 2;
}

void LazyList::buildTo(int index)
{
    auto *list = static_cast<QVBoxLayout *>(_column->layout());
    while (_built <= index && _built < _count) {
        QWidget *card = _build(_built, _column);
        // Before the closing stretch.
        list->insertWidget(list->count() - 1, card);
        // Shown with the column, not a turn later: the next picture has it.
        if (_column->isVisible())
            card->show();
        _entries.push_back(card);
        ++_built;
    }
}

// A card not laid out yet may give no height hint (children placed by hand:
// -1) or a zero one; counted as such, a screenful would never end and every
// card of the list would be built at once. It counts its minimum when that
// is more, and a row's height when nothing tells: the layout that follows
// shows how far the cards really reach, and the fill builds on from there.
// A grid row whose height follows its width counts that height at the
// column's width, not its smallest.
int LazyList::expectedHeight(const QWidget *card) const
{
    constexpr int kUnknownRow = 48;
    const auto *row = dynamic_cast<const GridRow *>(card);
    if (row && (row->look().fixedHeight > 0 || row->look().ratio > 0)) {
        const QMargins margins = _column->layout()->contentsMargins();
        return std::max(row->heightAt(_column->width() - margins.left() - margins.right()), kUnknownRow);
    }
    const int known = std::max({card->sizeHint().height(), card->minimumSizeHint().height(), card->minimumHeight()});
    return known > 0 ? known : kUnknownRow;
}

void LazyList::buildHeight(int height, int budgetMs)
{
    const int spacing = _column->layout()->spacing();
    QElapsedTimer spent;
    spent.start();
    int added = 0;
    // Laid out once with the cards added: a card shown into a live column
    // has every card above it laid out again.
    QLayout *list = _column->layout();
    list->setEnabled(false);
    while (_built < _count && added < height && (budgetMs <= 0 || spent.elapsed() < budgetMs)) {
        buildTo(_built);
        added += expectedHeight(_entries.back()) + spacing;
    }
    list->setEnabled(true);
    list->activate();
}

void LazyList::fillLater()
{
    if (_fillQueued || _built >= _count)
        return;
    _fillQueued = true;
    QMetaObject::invokeMethod(this, &LazyList::fill, Qt::QueuedConnection);
}

void LazyList::fill()
{
    _fillQueued = false;
    if (_built >= _count || !isVisible())
        return;
    // Cards added since the last layout have no place yet; the column's
    // resize brings us back once they have
    // (The scroll area gives the page at least its minimum height.)
    if (_column->height() < _column->minimumSizeHint().height())
        return;
    const int shown = viewport()->height();
    const int builtBottom = _column->mapTo(viewport(), QPoint(0, _column->height())).y();
    // A part of a frame's time at most: the rest follows at the next turn.
    if (builtBottom - shown < shown)
        buildHeight(shown, 6);
}

bool LazyList::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == _column || watched == viewport()) && event->type() == QEvent::Resize)
        fillLater();
    return QScrollArea::eventFilter(watched, event);
}

// The first screenful is built when the list is first shown (a list on a
// tab not chosen costs nothing until it is).
void LazyList::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (_built == 0)
        buildHeight(initialHeight());
    fillLater();
}

} // namespace qv::ui
