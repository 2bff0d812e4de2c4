#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

namespace qv::ui {

// A widget of kind Base (a label, a frame) drawn over a rounded wash of one
// colour, under its own look. The owner sets the wash, and sets it again on
// a change of theme when it is a colour of the theme (followTheme).
template <typename Base>
class Washed : public Base {
public:
    Washed(int cornerRadius, QWidget *parent)
        : Base(parent)
        , _radius(cornerRadius)
    {
    }

    void setWash(const QColor &wash)
    {
        _wash = wash;
        this->update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_wash);
        painter.drawRoundedRect(this->rect(), _radius, _radius);
        painter.end();
        Base::paintEvent(event);
    }

private:
    QColor _wash;
    int _radius;
};

} // namespace qv::ui
