#pragma once

#include "core/utils/clock.h"
#include "core/utils/random_source.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <utility>

namespace qv::test {

// Pins what Clock::now() gives for the life of the object, then puts back
// whatever was there before, also when the test fails or throws.
class ScopedClock {
public:
    explicit ScopedClock(std::function<QDateTime()> source)
        : _previous(Clock::setSource(std::move(source)))
    {
    }
    // A clock standing still at `at`; set() moves it.
    explicit ScopedClock(const QDateTime &at)
        : ScopedClock(std::function<QDateTime()>())
    {
        set(at);
    }
    ~ScopedClock() { Clock::setSource(std::move(_previous)); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;

    // Pins the clock at `at` from now on.
    void set(const QDateTime &at)
    {
        Clock::setSource([at] { return at; });
    }

private:
    std::function<QDateTime()> _previous;
};

// Draws IDs from `source` for the life of the object, then puts back the
// previous source.
class ScopedIds {
public:
    explicit ScopedIds(std::function<QString()> source)
        : _previous(Ids::setSource(std::move(source)))
    {
    }
    ~ScopedIds() { Ids::setSource(std::move(_previous)); }
    ScopedIds(const ScopedIds &) = delete;
    ScopedIds &operator=(const ScopedIds &) = delete;

private:
    std::function<QString()> _previous;
};

} // namespace qv::test

namespace qv::test {

// Claim codes (and anything else drawn from RandomSource) come from `source`
// for the life of the object - by default a walk through the alphabet, so
// no code is met by chance - then from the default generator again.
class ScopedDraws {
public:
    ScopedDraws()
        : ScopedDraws(walk())
    {
    }
    explicit ScopedDraws(std::function<int(int)> source) { RandomSource::setSource(std::move(source)); }
    ~ScopedDraws() { RandomSource::setSource({}); }
    ScopedDraws(const ScopedDraws &) = delete;
    ScopedDraws &operator=(const ScopedDraws &) = delete;

    // 0, 1, 2, ... modulo each draw's bound.
    static std::function<int(int)> walk()
    {
        auto next = std::make_shared<quint64>(0);
        return [next](int bound) { return int((*next)++ % quint64(bound)); };
    }
};

} // namespace qv::test
