#pragma once

#include <QString>

#include <functional>

namespace qv {

// Uniform draws for the codes handed to customers; replaceable for tests.
// Safe to use from the database thread.
class RandomSource {
public:
    // An integer drawn uniformly from [0, bound); bound must be above 0.
    static int bounded(int bound);
    // Replaces the source; an empty function restores the default generator.
    static void setSource(std::function<int(int bound)> source);
};

// The code printed on the claim stub: 8 characters from 62 letters and
// digits, letter case significant.
class ClaimCodes {
public:
    static constexpr int length = 8;
    static const QString &alphabet();
    // A fresh code; says nothing about whether an order holds it already.
    static QString draw();
};

} // namespace qv
