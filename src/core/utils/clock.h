#pragma once

#include <QDateTime>
#include <functional>

namespace qv {

// The one place code reads the time, so tests can pin it.
class Clock {
public:
    static QDateTime now();
    // Replaces the time source; an empty function restores the system clock.
    static void setSource(std::function<QDateTime()> source);
};

// Random version 4 UUIDs in lower-case 36-character form; replaceable for tests.
class Ids {
public:
    static QString uuidV4();
    static void setSource(std::function<QString()> source);
};

} // namespace qv
