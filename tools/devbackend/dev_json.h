#pragma once

#include "dev_error.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv::devbackend {

// The text of each number of a body's rows that parsed as a floating one
// (written with a fraction or an exponent, or a whole number too wide for
// 64 bits), by column, for each row (a body of one object is row 0): the
// parsed value cannot tell 1e19 from 10000000000000000000, nor
// -9223372036854775809 from -2^63, and PostgreSQL reads what was written.
using NumbersAsWritten = std::vector<std::map<std::string, std::string>>;

// Parses `text` as json::parse does (a discarded value when it is no JSON),
// noting into `written` the floating numbers of its rows. A number that no
// double holds (1e400), which json::parse refuses, is JSON all the same:
// it comes as a string of its text, as PostgreSQL reads either.
json parseNotingNumbers(std::string_view text, NumbersAsWritten &written);

} // namespace qv::devbackend
