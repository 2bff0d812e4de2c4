#pragma once

#include "core/state/container.h"
#include "services/url_launcher.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace qv {

// The launcher every link of the program goes through; tests put a stand-in
// in its place.
extern const state::Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider;

// Opens `url`. On failure returns false and, when `whyNot` is given, fills it
// with a sentence for the user ("This computer has no app for sms: links."
// when nothing handles the scheme).
bool launchUrl(state::ProviderContainer &container, const QUrl &url, QString *whyNot = nullptr);

} // namespace qv
