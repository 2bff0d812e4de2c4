#include "widgets/list_page.h"

#include "widgets/content_button.h"
#include "widgets/floating_button.h"
#include "widgets/page_scroll.h"
#include "widgets/style/palette.h"
#include "widgets/style/scales.h"
#include "widgets/text_roles.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace qv::ui {

QWidget *retryView(const RetryLook &look, const QString &message, QWidget *parent)
{
    auto *box = new QWidget;
    box->setObjectName(look.name);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(space::medium);
    column->addWidget(iconLabel(QStringLiteral("error_outline"), QColor::fromRgba(colors::red), iconSize::huge, box), 0,
                      Qt::AlignHCenter);
    column->addWidget(textLabel(look.title, TextRole::heading, box), 0, Qt::AlignHCenter);
    auto *text = textLabel(message, TextRole::body, TextTone::hint, box);
    text->setObjectName(look.name + QStringLiteral("Text"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto *retry = new QPushButton(QStringLiteral("Retry"), box);
    retry->setObjectName(look.retryName);
    retry->setCursor(Qt::PointingHandCursor);
    if (look.retry)
        QObject::connect(retry, &QPushButton::clicked, box, look.retry);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    return centredOnPage(box, parent);
}

namespace {

// Takes `list` out of `slot`; it is deleted at the next turn. A card that had
// the focus takes it along, as a page dropped from a stack does: hiding it
// would hand the focus on to the next field.
void dropList(QPointer<LazyList> &list, QVBoxLayout *slot)
{
    if (!list)
        return;
    // The window's own focus: the application has none while another
    // program is active.
    QWidget *focus = list->window()->focusWidget();
    if (focus && list->isAncestorOf(focus))
        focus->clearFocus();
    slot->removeWidget(list);
    list->hide();
    list->deleteLater();
    list = nullptr;
}

} // namespace

ListPageBase::ListPageBase(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("listPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _body = new AsyncBody(this);
    layout->addWidget(_body, 1);
    auto *content = new QWidget(this);
    auto *slot = new QVBoxLayout(content);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    setContent(content, slot);
    _ownContent = false;
    // The screen's palette change, as a theme's style rules make it, need
    // not reach the page: the page follows its screen's.
    if (parent)
        parent->installEventFilter(this);
}

void ListPageBase::setContent(QWidget *content, QVBoxLayout *listSlot)
{
    if (_content && _content != content) {
        layout()->removeWidget(_content);
        _content->deleteLater();
    }
    _content = content;
    _listSlot = listSlot;
    _ownContent = true;
    layout()->addWidget(_content);
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(_content, 1);
    _content->setVisible(_shown == AsyncBody::Shown::content);
    _body->setVisible(_shown != AsyncBody::Shown::content);
}

void ListPageBase::setColumnsFor(std::function<int(int width)> columnsFor)
{
    _columnsFor = std::move(columnsFor);
    _columns = columnsAt(width());
}

int ListPageBase::columnsAt(int width) const
{
    return _columnsFor ? std::max(_columnsFor(width), 1) : 1;
}

void ListPageBase::setFloatingButton(QWidget *button, int roomBelow, std::function<void()> place)
{
    if (_floatingButton)
        _floatingButton->removeEventFilter(this);
    _floatingButton = button;
    _placeFloatingButton = std::move(place);
    _roomBelow = button ? roomBelow : 0;
    if (!button)
        return;
    button->installEventFilter(this);
    if (QWidget *screen = button->parentWidget())
        screen->installEventFilter(this);
    placeFloatingButton();
}

void ListPageBase::placeFloatingButton()
{
    if (_floatingButton && _placeFloatingButton)
        _placeFloatingButton();
    else if (_floatingButton)
        qv::ui::placeFloatingButton(_floatingButton);
}

bool ListPageBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::PaletteChange)
        rebuild();
    if (_floatingButton) {
        const bool screenResized = watched == _floatingButton->parentWidget() && event->type() == QEvent::Resize;
        const bool buttonShown = watched == _floatingButton && event->type() == QEvent::Show;
        if (screenResized || buttonShown)
            placeFloatingButton();
    }
    return QWidget::eventFilter(watched, event);
}

void ListPageBase::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A page in a screen follows the screen's change (above), once.
    if (event->type() == QEvent::PaletteChange && !parentWidget())
        rebuild();
}

void ListPageBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsAt(width());
    if (columns == _columns)
        return;
    _columns = columns;
    Q_EMIT columnsChanged(columns);
    rowsChanged();
}

bool ListPageBase::showState(const HoldersState &state, const std::function<QWidget *(const QString &)> &error)
{
    if (state.error) {
        showStatusPage(error(*state.error), AsyncBody::Shown::error);
        return false;
    }
    if (state.loading) {
        // A holder reading again leaves the rows (and a search field's focus) as they are.
        if (_shown != AsyncBody::Shown::content)
            showStatusPage(_body->loadingView(), AsyncBody::Shown::loading);
        return false;
    }
    return true;
}

void ListPageBase::showStatusPage(QWidget *page, AsyncBody::Shown kind)
{
    _body->showPage(page, kind);
    _shown = kind;
    dropList(_list, _listSlot);
    _content->hide();
    _body->setVisible(true);
}

void ListPageBase::showList(LazyList *list)
{
    dropList(_list, _listSlot);
    _list = list;
    _listSlot->addWidget(list, 1);
    showContent();
    // Shown now, not at the next turn as a layout would: the first
    // screenful is built before the caller reads it.
    list->show();
}

void ListPageBase::showContent()
{
    _shown = AsyncBody::Shown::content;
    if (_body->count() > 0)
        clearStack(_body);
    _body->hide();
    _content->show();
}

} // namespace qv::ui
