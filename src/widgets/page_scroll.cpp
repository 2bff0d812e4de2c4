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

// A page laid out anew while hidden (cards added under another page) tells
// the scroll area nothing, and would stay pressed into its old height: each
// showing after the first asks for its height once more. The first needs
// none: the scroll area sizes its page as it is first shown.
class LayoutWhenShownAgain : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (_shown) {
                QEvent request(QEvent::LayoutRequest);
                QCoreApplication::sendEvent(watched, &request);
            }
            _shown = true;
        }
        return false;
    }

private:
    bool _shown = false;
};

} // namespace

void setUpPageScroll(QScrollArea *scroll)
{
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->installEventFilter(new LayoutWhenShownAgain(scroll));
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
