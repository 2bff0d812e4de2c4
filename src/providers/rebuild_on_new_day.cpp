#include "providers/rebuild_at_midnight.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace qv {

void rebuildAtMidnight(const state::Ref &ref, const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    const QDateTime midnight(local.date().addDays(1), QTime(0, 0), Qt::LocalTime);
    // A little past it, so that the clock read then is on the new day.
    const auto wait = std::chrono::milliseconds(std::max<qint64>(local.msecsTo(midnight), 0) + 200);
    ref.rebuildWhen([wait](std::function<void()> rebuild) -> std::function<void()> {
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, std::move(rebuild));
        timer->start(wait);
        return [timer] { timer->deleteLater(); };
    });
}

} // namespace qv
