#include "providers/first_screen_provider.h"

namespace qv {

bool firstScreenNeedsBranch(const FirstScreenInput &input)
{
    return !input.isLoading && !input.requiresOfflineLogin && (input.hasCurrentUser || input.isOfflineSession);
}

FirstScreen chooseFirstScreen(const FirstScreenInput &input)
{
    if (input.isLoading)
        return FirstScreen::loading;
    if (input.requiresOfflineLogin)
        return FirstScreen::offlineLogin;
    if (!input.hasCurrentUser && !input.isOfflineSession)
        return FirstScreen::login;
    if (!input.hasActiveBranch && !(input.role == QLatin1String("owner") && !input.hasBranches))
        return FirstScreen::branchGate;
    return FirstScreen::mainFrame;
}

const state::Provider<FirstScreenInput> firstScreenInputProvider{
    "firstScreenInputProvider", [](state::Ref) { return FirstScreenInput{}; }, state::Lifetime::KeepAlive};

} // namespace qv
