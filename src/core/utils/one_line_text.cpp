/*
 * Collapses each whitespace run that holds a line or page break into a single space, and builds
 * saved names on that by also trimming both ends.
 */
#include "core/utils/one_line_text.h"

namespace qv {

namespace {

bool breaksTheLine(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\t':
    case u'\v':
    case u'\f':
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

} // namespace

QString joinLines(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (!text.at(i).isSpace()) {
            out.append(text.at(i++));
            continue;
        }
        const qsizetype start = i;
        bool breaks = false;
        while (i < text.size() && text.at(i).isSpace())
            breaks = breaksTheLine(text.at(i++)) || breaks;
        if (breaks)
            out.append(QLatin1Char(' '));
        else
            out.append(QStringView(text).mid(start, i - start));
    }
    return out;
}

QString oneLineName(const QString &text)
{
    return joinLines(text).trimmed();
}

} // namespace qv
