#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace qv::backend {

// Deeper nesting than any message of ours needs; copying, printing and
// destroying a value recurse once per level, so deeper input is refused.
inline constexpr int kMaxJsonDepth = 256;

// True when no array or object in `text` nests deeper than `maxDepth`
// (brackets inside strings do not count). Linear, without recursion.
bool jsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

// Parses JSON that came from outside; a discarded value (is_discarded())
// when it is malformed or nested too deeply. Never throws.
nlohmann::ordered_json parseOutsideJson(std::string_view text, int maxDepth = kMaxJsonDepth);
nlohmann::ordered_json parseOutsideJson(const QByteArray &bytes, int maxDepth = kMaxJsonDepth);

// The member `key` of `value` when `value` is an object and the member is an
// object too; otherwise an empty object.
nlohmann::ordered_json objectMember(const nlohmann::ordered_json &value, const char *key);

// A whole number within [low, high] from a JSON number, rounding towards zero;
// nothing for other types, NaN or values outside the range.
std::optional<qint64> boundedInteger(const nlohmann::ordered_json &value, qint64 low, qint64 high);

} // namespace qv::backend
