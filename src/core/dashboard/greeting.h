#pragma once

#include "core/auth/auth_types.h"

#include <QString>

#include <optional>

namespace qv {

// The name the home page greets with: the first word of the cloud user's
// full name, else the part of the e-mail before the at sign, else "User"
// (an offline sign-in has no cloud user).
QString greetingName(const std::optional<backend::User> &user, bool offline);

} // namespace qv
