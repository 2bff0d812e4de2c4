#include "widgets/page_scroll.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

// The scroll area sizes its page from the layout requests it gets while its
// viewport is shown: a page laid out anew while hidden (cards added under
// another page) kept its old height, and its cards were pressed into it
// until the window was resized. Each showing asks once more; for a page
// that did not change the answer is its height as it stands.
class LayoutWhenShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(watched, &request);
        }
        return false;
    }
};

} // namespace

void setUpPageScroll(QScrollArea *scroll)
{
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->installEventFilter(new LayoutWhenShown(scroll));
}

QScrollArea *pageScroll(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    setUpPageScroll(scroll);
    if (content)
        scroll->setWidget(content);
    return scroll;
}

QScrollArea *centredPageScroll(QWidget *column, int maxWidth, int margin, QWidget *parent)
{
    return centredPageScroll(column, maxWidth, QMargins(margin, margin, margin, margin), parent);
}

QScrollArea *centredPageScroll(QWidget *column, int maxWidth, QMargins margins, QWidget *parent)
{
    auto *scroll = pageScroll(nullptr, parent);
    scroll->setWidget(centredPage(column, maxWidth, margins, scroll->viewport()));
    return scroll;
}

QWidget *centredPage(QWidget *column, int maxWidth, QMargins margins, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("pageScrollPage"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(margins);
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (maxWidth >= QWIDGETSIZE_MAX) {
        // No maximum: the column fills the row, with no pixel left to the sides.
        pageLayout->addWidget(column);
        pageLayout->addStretch(1);
        return page;
    }
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 1000);
    row->addStretch(1);
    pageLayout->addLayout(row);
    pageLayout->addStretch(1);
    return page;
}

QWidget *centredOnPage(QWidget *content, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

void clearStack(QStackedWidget *stack)
{
    while (stack->count() > 0) {
        QWidget *old = stack->widget(0);
        stack->removeWidget(old);
        old->deleteLater();
    }
}

} // namespace qv::ui
