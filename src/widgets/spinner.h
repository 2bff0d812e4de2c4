#pragma once

#include "widgets/style/palette.h"

#include <QColor>
#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace qv::ui {

// An indeterminate circular progress indicator: a turning arc.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget *parent = nullptr, int diameter = 36, qreal strokeWidth = 4,
                     QColor color = QColor::fromRgba(colors::seed));

    void setColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int _diameter;
    qreal _strokeWidth;
    QColor _color;
    QVariantAnimation *_turn;
};

// Paints one frame of the arc into rect; `phase` runs 0..1 per turn.
void paintSpinnerArc(QPainter &painter, const QRectF &rect, qreal strokeWidth, const QColor &color, qreal phase);

} // namespace qv::ui
