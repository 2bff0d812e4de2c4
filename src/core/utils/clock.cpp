/*
 * Every read of the time and every new UUID go through a replaceable function kept in a
 * function-local static. When none is set, the system clock or QUuid is used instead.
 */
#include "core/utils/clock.h"

#include <QUuid>

#include <utility>

namespace qv {

namespace {
std::function<QDateTime()> &clockSource()
{
    static std::function<QDateTime()> source;
    return source;
}
std::function<QString()> &idSource()
{
    static std::function<QString()> source;
    return source;
}
} // namespace

QDateTime Clock::now()
{
    auto &source = clockSource();
    return source ? source() : QDateTime::currentDateTime();
}

std::function<QDateTime()> Clock::setSource(std::function<QDateTime()> source)
{
    // Hands back the previous source so a test can put it back after pinning the time.
    return std::exchange(clockSource(), std::move(source));
}

QString Ids::uuidV4()
{
    auto &source = idSource();
    if (source)
        return source();
    // QUuid::createUuid draws a random (version 4) UUID.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

std::function<QString()> Ids::setSource(std::function<QString()> source)
{
    return std::exchange(idSource(), std::move(source));
}

} // namespace qv
