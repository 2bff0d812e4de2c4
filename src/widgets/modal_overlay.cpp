#include "widgets/modal_overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace qv::ui {

namespace {
// Open overlays, oldest first; only the newest of a window handles input.
std::vector<ModalOverlay *> &openOverlays()
{
    static std::vector<ModalOverlay *> overlays;
    return overlays;
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}
} // namespace

ModalOverlay::ModalOverlay(QWidget *context, Placement placement)
    : QWidget(context->window())
    , _placement(placement)
{
    setObjectName(QStringLiteral("modalOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    hide();
    parentWidget()->installEventFilter(this);
    // Its content's callbacks may hold the screen that opened it; the window
    // outlives that screen (a page popped while a sheet was open).
    if (context != parentWidget())
        connect(context, &QObject::destroyed, this, &ModalOverlay::_ownerWent);
}

ModalOverlay::~ModalOverlay()
{
    auto &overlays = openOverlays();
    overlays.erase(std::remove(overlays.begin(), overlays.end(), this), overlays.end());
    if (qApp)
        qApp->removeEventFilter(this);
    // Anyone still waiting learns that it went away without an answer.
    _result.complete(std::nullopt);
}

void ModalOverlay::setContent(QWidget *content)
{
    if (_content)
        _content->deleteLater();
    _content = content;
    if (_content) {
        _content->setParent(this);
        _content->show();
    }
    _layoutContent();
}

QCoro::Task<std::optional<QVariant>> ModalOverlay::exec()
{
    auto result = _result; // shares state: the overlay deletes itself before we resume
    // What opened it went before it was shown.
    if (_closed || _ownerGone) {
        dismiss();
        co_return co_await result;
    }
    setGeometry(parentWidget()->rect());
    _layoutContent();
    show();
    raise();
    openOverlays().push_back(this);
    qApp->installEventFilter(this);
    if (_content)
        _content->setFocus(Qt::PopupFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
    co_return co_await result;
}

void ModalOverlay::finish(const QVariant &value)
{
    _close(value);
}

void ModalOverlay::dismiss()
{
    _close(std::nullopt);
}

void ModalOverlay::_ownerWent()
{
    if (_closed || _ownerGone)
        return;
    // The owner may be going down with the window or a part of it, whose
    // event filters must not be sent a hide over a tree half taken down: the
    // overlay takes nothing more at once and closes a turn later (or goes
    // with the window).
    _ownerGone = true;
    QMetaObject::invokeMethod(this, &ModalOverlay::dismiss, Qt::QueuedConnection);
}

void ModalOverlay::_close(std::optional<QVariant> value)
{
    if (_closed)
        return;
    _closed = true;
    auto &overlays = openOverlays();
    overlays.erase(std::remove(overlays.begin(), overlays.end(), this), overlays.end());
    qApp->removeEventFilter(this);
    hide();
    _result.complete(std::move(value));
    Q_EMIT closed();
    deleteLater();
}

ModalOverlay *ModalOverlay::current(const QWidget *context)
{
    if (!context)
        return nullptr;
    const QWidget *window = context->window();
    auto &overlays = openOverlays();
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
        if ((*it)->window() == window)
            return *it;
    }
    return nullptr;
}

bool ModalOverlay::_isTopMost() const
{
    return current(this) == this;
}

void ModalOverlay::_layoutContent()
{
    if (!_content)
        return;
    const QRect area = rect();
    QSize size = _content->sizeHint().expandedTo(_content->minimumSize());
    if (_placement == Placement::center) {
        // A card's least width yields to a window too narrow for it (and
        // comes back when the window widens), so the card is never cut.
        const QVariant least = _content->property("leastWidth");
        const int wanted = least.isValid() ? least.toInt() : _content->minimumWidth();
        _content->setProperty("leastWidth", wanted);
        _content->setMinimumWidth(std::min(wanted, std::max(area.width() - 48, 0)));
        size = _content->sizeHint().expandedTo(_content->minimumSize());
        const int width = std::min({std::max(size.width(), _content->minimumWidth()), _content->maximumWidth(),
                                    std::max(area.width() - 48, 0)});
        int height = _content->hasHeightForWidth() ? _content->heightForWidth(width) : -1;
        if (height < 0)
            height = size.height();
        height = std::min(std::max(height, _content->minimumHeight()), std::max(area.height() - 48, 0));
        _content->setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width, height);
    } else {
        // A sheet narrower than its width cap is centred on its own width.
        const int width = std::min({area.width(), std::max(size.width(), 640), _content->maximumWidth()});
        size.setWidth(width);
        if (_content->hasHeightForWidth())
            size.setHeight(_content->heightForWidth(width));
        size.setHeight(std::min(size.height(), area.height() * 9 / 10));
        _content->setGeometry((area.width() - width) / 2, area.height() - size.height(), width, size.height());
    }
}

void ModalOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 138)); // black at 54 %
}

void ModalOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (_dismissible && (!_content || !_content->geometry().contains(event->position().toPoint())))
        dismiss();
}

void ModalOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (_dismissible)
            dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModalOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (_ownerGone && !_closed) {
        // Until it closes, nothing reaches its content nor lays it out.
        if (watched == parentWidget())
            return false;
        auto *target = qobject_cast<QWidget *>(watched);
        return isUserInput(event->type()) && target && (target == this || isAncestorOf(target));
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        _layoutContent();
        return false;
    }
    if (_closed || !isVisible() || !_isTopMost())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut: {
        auto *target = qobject_cast<QWidget *>(watched);
        if (!target || target->window() != window())
            return false;
        if (target == this || isAncestorOf(target))
            return false;
        // Keys meant for the window below come here instead.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            if (_dismissible)
                dismiss();
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace qv::ui
