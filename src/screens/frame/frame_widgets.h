#pragma once

// Small pieces shared by the main frame and the screens around it.

#include "widgets/elided_label.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace qv::ui {

// A button drawn by the widgets inside it: its size follows its layout.
class ContentButton : public QPushButton {
    Q_OBJECT
public:
    explicit ContentButton(QWidget *parent = nullptr)
        : QPushButton(parent)
    {
    }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// A label showing a Material icon in one colour.
QLabel *iconLabel(const QString &iconName, const QColor &color, int size, QWidget *parent);
void setIcon(QLabel *label, const QString &iconName, const QColor &color, int size);

// Sets a style property and re-applies the style sheet to the widget and
// everything inside it.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);

// Lays its children out in rows of equal cells. The number of columns and
// the cell height follow the available width.
class TileGrid : public QWidget {
    Q_OBJECT
public:
    using Columns = std::function<int(int width)>;
    using CellHeight = std::function<int(int cellWidth)>;
    TileGrid(Columns columns, CellHeight cellHeight, int spacing, QWidget *parent = nullptr);

    void addTile(QWidget *tile);
    const std::vector<QWidget *> &tiles() const { return _tiles; }
    int columnCount() const { return _columns(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    Columns _columns;
    CellHeight _cellHeight;
    int _spacing;
    std::vector<QWidget *> _tiles;
};

// The grid of the More menu: columns = width / 212 rounded down, at least 2
// and at most 4.
int moreColumns(int width);

} // namespace qv::ui
