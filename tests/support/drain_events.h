#pragma once

#include <QCoreApplication>
#include <QEvent>

namespace qv::test {

// Runs what is still queued when the tests are over: coroutines woken by a
// completed page or future resume from the event loop, and deferred
// deletions wait for it too. Without this they would be dropped at exit and
// show up as leaks.
inline void drainPostedEvents()
{
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace qv::test
