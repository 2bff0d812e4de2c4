#pragma once

#include <QDateTime>
#include <functional>

namespace qv {

// The one place code reads the time, so tests can pin it.
class Clock {
public:
    static QDateTime now();
    // Replaces the time source and gives the one it replaced; an empty
    // function restores the system clock.
    static std::function<QDateTime()> setSource(std::function<QDateTime()> source);
};

// Random version 4 UUIDs in lower-case 36-character form; replaceable for tests.
class Ids {
public:
    static QString uuidV4();
    // Replaces the ID source and gives the one it replaced.
    static std::function<QString()> setSource(std::function<QString()> source);
};

} // namespace qv
