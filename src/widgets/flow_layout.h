#pragma once

#include <QLayout>
#include <QList>

namespace qv::ui {

// Lays its items out left to right and wraps them into rows as the width
// runs out; the height follows the width (heightForWidth). Items keep their
// size hints, or all take one width (setItemWidth) and the height of their
// row, as in a grid of cards whose count per row follows the width.
//
//   auto *chips = new QWidget;
//   auto *flow = new FlowLayout(chips, space::small);
//   flow->addWidget(new QPushButton(QStringLiteral("₱100")));
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = -1);
    ~FlowLayout() override;

    int horizontalSpacing() const { return _horizontal; }
    int verticalSpacing() const { return _vertical < 0 ? _horizontal : _vertical; }
    // Qt::AlignLeft (the default) or Qt::AlignHCenter: where each row sits.
    void setRowAlignment(Qt::Alignment alignment);
    // Every item this wide and as high as its row; 0 (the default) keeps
    // each item at its size hint.
    void setItemWidth(int width);
    // The width the layout asks for (its size hint); the widest item when
    // not set.
    void setPreferredWidth(int width);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (only measures unless `apply`) and returns
    // the height used.
    int place(const QRect &rect, bool apply) const;
    QSize itemSize(QLayoutItem *item) const;

    QList<QLayoutItem *> _items;
    int _horizontal;
    int _vertical;
    Qt::Alignment _rowAlignment = Qt::AlignLeft;
    int _itemWidth = 0;
    int _preferredWidth = 0;
};

} // namespace qv::ui
