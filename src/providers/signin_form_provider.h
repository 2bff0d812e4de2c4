#pragma once

#include "core/state/container.h"

#include <QString>

#include <exception>
#include <optional>

namespace qv {

// What was typed on the sign-in screen when the last attempt started.
// Passwords are not kept.
struct SignInDraft {
    int tab = 0; // 0 business, 1 employee
    QString businessEmail;
    QString businessId;
    QString employeeEmail;

    bool operator==(const SignInDraft &) const = default;
};

// The draft of the attempt that is running or has just ended. The sign-in
// screen built after the attempt takes it (and clears it), so the texts
// survive the rebuild around an attempt but never reach a later opening.
extern const state::StateProvider<std::optional<SignInDraft>> signInDraftProvider;

// Whether this computer has a backend to sign in to (a project URL and key).
extern const state::Provider<bool> cloudSignInConfiguredProvider;

// What a user is told when a backend call fails: without a configured
// backend "Cloud sign-in is not set up on this computer."; without an
// answer "Cannot reach the server. Check the internet connection." and the
// reason; anything else its own text without "Exception: ".
QString cloudFailureText(const std::exception_ptr &failure);

// The message for a computer without backend settings (the settings
// themselves are described in the README, not shown to shop staff).
QString cloudNotSetUpText();

} // namespace qv
