/*
 * Draws uniform integers either from an installed test function or from Qt's global generator, and
 * builds claim codes by drawing each character from a fixed 62-character alphabet.
 */
#include "core/utils/random_source.h"

#include <QRandomGenerator>

#include <stdexcept>

namespace qv {

namespace {
std::function<int(int)> &randomSource()
{
    // As a function-local static it exists before first use, and bounded and setSource share this
    // one instance.
    static std::function<int(int)> source;
    return source;
}
} // namespace

int RandomSource::bounded(int bound)
{
    if (bound <= 0)
        throw std::invalid_argument("RandomSource::bounded needs a bound above 0");
    auto &source = randomSource();
    if (source) {
        const int drawn = source(bound);
        // An installed function is checked too, so a test source cannot hand back an index outside
        // the caller's range.
        if (drawn < 0 || drawn >= bound)
            throw std::out_of_range("random source drew outside its bound");
        return drawn;
    }
    // The global generator is thread-safe and unbiased over the bound.
    return int(QRandomGenerator::global()->bounded(quint32(bound)));
}

void RandomSource::setSource(std::function<int(int)> source) { randomSource() = std::move(source); }

const QString &ClaimCodes::alphabet()
{
    static const QString letters = QStringLiteral("AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890");
    return letters;
}

QString ClaimCodes::draw()
{
    const QString &letters = alphabet();
    QString code;
    code.reserve(length);
    for (int i = 0; i < length; ++i)
        code.append(letters.at(RandomSource::bounded(int(letters.size()))));
    return code;
}

} // namespace qv
