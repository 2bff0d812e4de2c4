/*
 * Reads JSON arriving from the network so that it can neither throw nor recurse too deep. A linear
 * bracket count refuses over-nested text before the non-throwing parse runs. Helpers then pull
 * object members and range-checked integers out of the result, falling back to an empty object or
 * to nothing.
 */
#include "core/backend/json_reader.h"

#include <cmath>

namespace qv::backend {

bool jsonDepthWithin(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        // Outside strings only brackets matter. A closer with no open bracket is ignored rather
        // than driving the depth negative, so nesting is bounded but balance is not checked.
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

nlohmann::ordered_json parseOutsideJson(std::string_view text, int maxDepth)
{
    if (!jsonDepthWithin(text, maxDepth))
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    // With exceptions disabled, malformed input yields a discarded value instead of throwing.
    return nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
}

nlohmann::ordered_json parseOutsideJson(const QByteArray &bytes, int maxDepth)
{
    return parseOutsideJson(std::string_view(bytes.constData(), size_t(bytes.size())), maxDepth);
}

nlohmann::ordered_json objectMember(const nlohmann::ordered_json &value, const char *key)
{
    if (!value.is_object())
        return nlohmann::ordered_json::object();
    const auto it = value.find(key);
    if (it == value.end() || !it->is_object())
        return nlohmann::ordered_json::object();
    return *it;
}

std::optional<qint64> boundedInteger(const nlohmann::ordered_json &value, qint64 low, qint64 high)
{
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const qint64 number = value.get<qint64>();
        if (number < low || number > high)
            return std::nullopt;
        return number;
    }
    if (value.is_number_unsigned()) {
        const quint64 number = value.get<quint64>();
        // An unsigned value passes only when high is non-negative and the value fits in the range;
        // for example, 5 in [10, 20] fails the low check.
        if (high < 0 || number > quint64(high) || (low > 0 && number < quint64(low)))
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_float()) {
        // Fractions are cut toward zero before the range test, so -2.7 becomes -2.
        const double number = std::trunc(value.get<double>());
        // Compared as doubles first: converting an out-of-range double is undefined.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18 || number < double(low) || number > double(high))
            return std::nullopt;
        return qint64(number);
    }
    return std::nullopt;
}

} // namespace qv::backend
