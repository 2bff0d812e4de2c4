#pragma once

#include <QMargins>
#include <QScrollArea>

#include <functional>
#include <vector>

namespace qv::ui {

// A list of many entries of one height that keeps real row widgets only for
// the entries in view (and one either side): scrolling binds the rows that
// leave the view to the entries that come into it, so a list of thousands
// opens and scrolls as a list of ten. The scroll range covers every entry
// from the first picture.
//
// A row that holds the keyboard focus of its window keeps its entry while it
// does, even scrolled out of view and while another program is active, so
// what is being typed into is never bound away.
// Tab goes through the rows in the order of their entries; the scroll
// follows the focus, which brings the next rows in.
//
//   auto *list = new RecyclingList([](QWidget *parent) { return new Row(parent); },
//                                  [this](QWidget *row, int index) { static_cast<Row *>(row)->show(_items[index]); });
//   list->setCount(int(_items.size()));
//   list->rebind(changed);                 // one entry's data changed
class RecyclingList : public QScrollArea {
    Q_OBJECT
public:
    // Makes a row, a child of `parent`, bound to no entry yet.
    using Make = std::function<QWidget *(QWidget *parent)>;
    // Shows entry `index` in `row`; -1 when the row is put aside (hidden),
    // so it drops what would name it after its last entry.
    using Bind = std::function<void(QWidget *row, int index)>;

    RecyclingList(Make make, Bind bind, QWidget *parent = nullptr);

    // The widget the rows stand in (the scroll area's widget).
    QWidget *canvas() const { return _canvas; }

    // Shown at the top in place of the rows while there are no entries
    // (taken over).
    void setEmptyView(QWidget *view);
    void setSpacing(int spacing);
    void setMargins(const QMargins &margins);
    // The rows' height: the tallest a row has asked for.
    int rowHeight() const { return _rowHeight; }

    int count() const { return _count; }
    // Entries added or taken away at the end; the rows of the entries kept
    // stay as they are.
    void setCount(int count);
    // Entry `index`'s data changed: its row, if it has one, is bound again.
    void rebind(int index);

    // The row that shows entry `index`, or null when it is out of view.
    QWidget *rowOf(int index) const;
    // The row widgets made so far.
    int pooledRows() const { return int(_rows.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Slot {
        QWidget *row = nullptr;
        int index = -1;
    };

    void place();
    void placeLater();
    void bindSlot(Slot &slot, int index);
    void measure(QWidget *row);
    void updateCanvasHeight();
    void placeEmptyView();
    void orderTabs(std::vector<Slot *> &shown);
    int pitch() const { return _rowHeight + _spacing; }

    Make _make;
    Bind _bind;
    QWidget *_canvas = nullptr;
    QWidget *_emptyView = nullptr;
    std::vector<Slot> _rows;
    int _count = 0;
    int _spacing = 0;
    QMargins _margins;
    int _rowHeight = 0;
    bool _placing = false;
    bool _placeQueued = false;
};

} // namespace qv::ui
