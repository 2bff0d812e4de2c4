/*
 * Makes a provider build again when the local date moves past the day it was built for.
 * rebuildOnNewDay hands rebuildWhen a setup function that creates a QObject holding two timers and
 * an application-state connection, all of which run the same date check. The setup returns a
 * teardown that schedules that object's deletion, ending the timers and connection with the build.
 * The check interval comes from a provider so a container can shorten it.
 */
#include "providers/rebuild_on_new_day.h"

#include "core/utils/clock.h"

#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

namespace qv {

const state::Provider<std::chrono::milliseconds> dayCheckIntervalProvider{
    "dayCheckIntervalProvider", [](state::Ref) { return kDayCheckInterval; }, state::Lifetime::KeepAlive};

void useDayCheckInterval(state::ProviderContainer &container, std::chrono::milliseconds interval)
{
    container.overrideWith(dayCheckIntervalProvider,
                           state::Provider<std::chrono::milliseconds>(
                               "dayCheckIntervalProvider", [interval](state::Ref) { return interval; },
                               state::Lifetime::KeepAlive));
}

void rebuildOnNewDay(const state::Ref &ref, const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    const QDate day = local.date();
    // The next local midnight, built from the date after `now`'s local date.
    const QDateTime midnight(day.addDays(1), QTime(0, 0), Qt::LocalTime);
    // A little past it, so that the clock read then is on the new day.
    const auto untilMidnight = std::chrono::milliseconds(std::max<qint64>(local.msecsTo(midnight), 0) + 200);
    // An override of zero or less becomes 1 ms.
    const std::chrono::milliseconds interval = std::max(ref.read(dayCheckIntervalProvider), std::chrono::milliseconds(1));
    ref.rebuildWhen([day, untilMidnight, interval](std::function<void()> rebuild) -> std::function<void()> {
        // Owns the timers and the connection; gone with the build.
        auto *watch = new QObject;
        // Compares against the captured day, so an early or repeated firing on the same date does
        // nothing, and any later date triggers the rebuild.
        const auto check = [day, rebuild = std::move(rebuild)] {
            if (Clock::now().toLocalTime().date() != day)
                rebuild();
        };
        // Parented to watch, so deleting watch stops and frees both timers.
        auto *atMidnight = new QTimer(watch);
        atMidnight->setSingleShot(true);
        atMidnight->setTimerType(Qt::PreciseTimer);
        // With watch as the context object, the connection is dropped when watch is deleted.
        QObject::connect(atMidnight, &QTimer::timeout, watch, check);
        atMidnight->start(untilMidnight);
        auto *every = new QTimer(watch);
        QObject::connect(every, &QTimer::timeout, watch, check);
        every->start(interval);
        // Only a GUI application emits applicationStateChanged; under a plain core application the
        // timers alone do the check.
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QObject::connect(app, &QGuiApplication::applicationStateChanged, watch, [check](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    check();
            });
        }
        return [watch] { watch->deleteLater(); };
    });
}

} // namespace qv
