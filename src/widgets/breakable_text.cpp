#include "widgets/breakable_text.h"

namespace qv::ui {

QString breakableText(const QString &text)
{
    // A run up to `longRun` long wraps as a word; a longer one gets a break
    // chance every `piece` characters.
    constexpr int longRun = 24;
    constexpr int piece = 12;
    constexpr QChar breakChance(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / piece);
    int runStart = 0;
    const auto flush = [&](int end) {
        const int length = end - runStart;
        if (length <= longRun) {
            out += QStringView(text).mid(runStart, length);
            return;
        }
        int count = 0;
        for (int at = runStart; at < end; ++at) {
            // Never between the halves of a surrogate pair.
            if (count >= piece && !text.at(at).isLowSurrogate()) {
                out += breakChance;
                count = 0;
            }
            out += text.at(at);
            ++count;
        }
    };
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace() || text.at(i) == breakChance) {
            flush(i);
            out += text.at(i);
            runStart = i + 1;
        }
    }
    flush(int(text.size()));
    return out;
}

QString breakableFigure(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char(','), QStringLiteral(",\u200B"));
    return out;
}

} // namespace qv::ui
