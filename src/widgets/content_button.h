#pragma once

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace qv::ui {

// A button drawn by the widgets inside it (a tile, a menu row, a card that
// opens something): give it a layout, and its size follows that layout.
//
//   auto *tile = new ContentButton(parent);
//   auto *row = new QHBoxLayout(tile);
//   row->addWidget(iconLabel(QStringLiteral("people"), accent, iconSize::regular, tile));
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

// A label showing a Material icon in one colour; setIcon() changes it.
QLabel *iconLabel(const QString &iconName, const QColor &color, int size, QWidget *parent);
void setIcon(QLabel *label, const QString &iconName, const QColor &color, int size);

} // namespace qv::ui
