/*
 * Installs two application-wide event filters and computes a window's first size. WheelGuard
 * swallows wheel events meant for combo boxes, and for spin boxes under a scroll area, and
 * re-sends a copy up the parent chain. PlainTextLabels switches auto-format labels to plain text
 * as they are polished. Each filter is a child of the given owner.
 */
#include "widgets/desktop_behaviour.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QWheelEvent>

namespace qv::ui {

namespace {

bool insideScrollingPage(const QWidget *widget)
{
    for (const QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        // Any scroll area counts, however far up the chain, so a spin box nested in several frames
        // of a scrolling page still qualifies.
        if (qobject_cast<const QAbstractScrollArea *>(ancestor))
            return true;
    }
    return false;
}

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const bool dropDown = qobject_cast<QComboBox *>(widget) != nullptr;
        if (!dropDown && !(qobject_cast<QAbstractSpinBox *>(widget) && insideScrollingPage(widget)))
            return false;
        // The control never sees it; the nearest ancestor that takes a wheel
        // (the page's scroll area) does. Qt does not pass a wheel event on by
        // itself once a filter has taken it, so the walk is done here.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        for (QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            // A wheel position is relative to its receiver, so it is remapped into each ancestor's
            // coordinates.
            const QPointF position = widget->mapTo(ancestor, wheel->position());
            QWheelEvent passed(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                               wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                               wheel->source(), wheel->pointingDevice());
            // Cleared so that acceptance reflects only this ancestor's handling. The walk stops at
            // the first ancestor that accepts, or at the window.
            passed.setAccepted(false);
            QCoreApplication::sendEvent(ancestor, &passed);
            if (passed.isAccepted() || ancestor->isWindow())
                break;
        }
        // The control's own event is always consumed, even when no ancestor accepted the copy.
        return true;
    }
};

class PlainTextLabels : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Polish)
            return false;
        // Only AutoText labels change, so a label given rich text on purpose keeps it. Returning
        // false lets polishing go on.
        if (auto *label = qobject_cast<QLabel *>(watched); label && label->textFormat() == Qt::AutoText)
            label->setTextFormat(Qt::PlainText);
        return false;
    }
};

} // namespace

void installWheelGuard(QObject *owner)
{
    auto *guard = new WheelGuard(owner);
    qApp->installEventFilter(guard);
}

void installPlainTextLabels(QObject *owner)
{
    qApp->installEventFilter(new PlainTextLabels(owner));
}

QSize fittedWindowSize(QSize wanted, QSize available, QSize minimum)
{
    if (available.isEmpty())
        return wanted;
    // For example, wanted 1400x900 with available 1280x800 and minimum 1024x700 gives 1280x800. An
    // empty available area returns wanted unchanged.
    return wanted.boundedTo(available).expandedTo(minimum);
}

} // namespace qv::ui
