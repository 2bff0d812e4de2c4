#pragma once

#include <QObject>
#include <QTimer>

#include <utility>

namespace qv::ui {

// Runs `work` in a turn of its own, after the events queued so far (the
// pictures and input among them) are handled. QTimer::singleShot(0) is a
// queued call instead, run in the same turn as those events, so work split
// with it can still hold the window in one long turn.
template <typename Work>
void inTurnOfItsOwn(QObject *context, Work work)
{
    auto *timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [timer, work = std::move(work)]() mutable {
        timer->deleteLater();
        work();
    });
    timer->start(0);
}

} // namespace qv::ui
