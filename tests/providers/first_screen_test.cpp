/*
 * Checks chooseFirstScreen, which turns a FirstScreenInput of sign-in, session and branch flags
 * into the first screen to show, plus firstScreenNeedsBranch. A table of named cases starts from
 * default inputs and changes a few fields each; each row fails under its own name. The rows fix
 * the order of the rules: loading first, then the due PIN sign-in, then login with no one signed
 * in, then the branch gate or the main frame by role and branch state.
 */
#include "providers/first_screen_provider.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qv;

namespace {
// Starts from a default input and applies only the fields the case names, so the other fields keep
// their defaults.
FirstScreenInput with(const std::function<void(FirstScreenInput &)> &change)
{
    FirstScreenInput input;
    change(input);
    return input;
}
} // namespace

TEST(FirstScreenChoice, FirstRuleThatHoldsDecides)
{
    const struct {
        const char *what;
        FirstScreenInput input;
        FirstScreen expected;
    } cases[] = {
        {"loading wins over everything",
         with([](auto &i) { i.isLoading = i.requiresOfflineLogin = i.hasCurrentUser = true; }), FirstScreen::loading},
        {"PIN sign-in due", with([](auto &i) { i.requiresOfflineLogin = i.isOfflineSession = true; }),
         FirstScreen::offlineLogin},
        {"nobody signed in", FirstScreenInput{}, FirstScreen::login},
        {"member without an assigned branch",
         with([](auto &i) {
             i.hasCurrentUser = true;
             i.role = "cashier";
         }),
         FirstScreen::branchGate},
        {"owner with several branches, none active",
         with([](auto &i) {
             i.hasCurrentUser = true;
             i.role = "owner";
         }),
         FirstScreen::branchGate},
        {"owner of a business with no branch yet",
         with([](auto &i) {
             i.hasCurrentUser = true;
             i.role = "owner";
             i.hasBranches = false;
         }),
         FirstScreen::mainFrame},
        {"a manager without branches still gets the gate",
         with([](auto &i) {
             i.hasCurrentUser = true;
             i.role = "manager";
             i.hasBranches = false;
         }),
         FirstScreen::branchGate},
        {"owner whose branches are still on their way, none stored",
         with([](auto &i) {
             i.hasCurrentUser = true;
             i.role = "owner";
             i.hasBranches = false;
             i.awaitingBranches = true;
         }),
         FirstScreen::loading},
        {"owner whose wait ended, the branches still followed and now stored",
         with([](auto &i) {
             i.hasCurrentUser = true;
             i.role = "owner";
             i.followingBranches = true;
             i.hasBranches = true;
         }),
         FirstScreen::mainFrame},
        {"owner with the one branch active",
         with([](auto &i) {
             i.hasCurrentUser = true;
             i.role = "owner";
             i.hasActiveBranch = true;
         }),
         FirstScreen::mainFrame},
        {"offline session with a branch",
         with([](auto &i) {
             i.isOfflineSession = true;
             i.role = "staff";
             i.hasActiveBranch = true;
         }),
         FirstScreen::mainFrame},
        {"delivery role gets the main frame",
         with([](auto &i) {
             i.hasCurrentUser = true;
             i.role = "delivery";
             i.hasActiveBranch = true;
         }),
         FirstScreen::mainFrame},
    };
    // The message names the failing row, so one failure does not hide the others.
    for (const auto &c : cases)
        EXPECT_EQ(chooseFirstScreen(c.input), c.expected) << c.what;
}

TEST(FirstScreenChoice, BranchFieldsMatterOnlyForASignedInUser)
{
    // Loading, a due PIN sign-in and no one signed in all decide without branch data; a current
    // user or an offline session needs it.
    EXPECT_FALSE(firstScreenNeedsBranch(with([](auto &i) { i.isLoading = i.hasCurrentUser = true; })));
    EXPECT_FALSE(firstScreenNeedsBranch(with([](auto &i) { i.requiresOfflineLogin = i.isOfflineSession = true; })));
    EXPECT_FALSE(firstScreenNeedsBranch(FirstScreenInput{}));
    EXPECT_TRUE(firstScreenNeedsBranch(with([](auto &i) { i.hasCurrentUser = true; })));
    EXPECT_TRUE(firstScreenNeedsBranch(with([](auto &i) { i.isOfflineSession = true; })));
}
