/*
 * Sizes a button from the layout inside it when it has one, falling back to the plain button's
 * sizes otherwise, and makes icon labels that remember which icon they show.
 */
#include "widgets/content_button.h"

#include "widgets/fonts.h"

#include <QLayout>

namespace qv::ui {

QSize ContentButton::sizeHint() const
{
    // expandedTo keeps the hint at least the minimum size: a 80x30 layout hint with a 100x20
    // minimum gives 100x30.
    return layout() ? layout()->sizeHint().expandedTo(minimumSize()) : QPushButton::sizeHint();
}

QSize ContentButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
}

QLabel *iconLabel(const QString &iconName, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    setIcon(label, iconName, color, size);
    return label;
}

void setIcon(QLabel *label, const QString &iconName, const QColor &color, int size)
{
    label->setPixmap(materialIconPixmap(iconName, color, size, label->devicePixelRatioF()));
    label->setProperty("iconName", iconName);
}

} // namespace qv::ui
