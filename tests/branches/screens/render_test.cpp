// Draws the branch screen, its add, edit and delete dialogs and its empty
// page in both themes at 1280, 500 and 360 wide. The pictures go to
// QUORVANE_SHOTS_DIR when it is set.
#include "branches/branches_fixture.h"

#include "support/test_clock.h"
#include "widgets/style/theme.h"
#include "support/screen_looks.h"

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

// The fixed clock time that every shot runs at, so the sales dated from it fall into the same day,
// week and month periods on every run and the pictures do not change with the real time.
const QDateTime wednesday(QDate(2026, 3, 4), QTime(10, 0));

// Adds a seeded shop and a helper that renders one named picture per look, with the screen rebuilt
// at that look's width each time.
class BranchRenderTest : public BranchesTest {
protected:
    // Any theme a look switched to is undone with Theme::apply(false) before the base tear-down,
    // so it cannot carry into the next test.
    void TearDown() override
    {
        Theme::apply(false);
        BranchesTest::TearDown();
    }

    // Signs in as owner with two branches and gives the first one very long texts, so the narrow
    // looks show how a card wraps. A third branch is added, and large totals are seeded so the
    // figures are as wide as they get.
    void seedShop()
    {
        signInWith(QStringLiteral("owner"), 2);
        await(container->notifier(branchNotifierProvider)
                  ->updateBranch(branchIds[0], QStringLiteral("Main Branch on Rizal Avenue near the Public Market"),
                                 QStringLiteral("1234 Rizal Avenue corner Bonifacio Street, Barangay San Isidro, "
                                                "Quezon City, Metro Manila 1100")));
        await(container->notifier(branchNotifierProvider)
                  ->updateBranch(branchIds[1], QStringLiteral("Annex"), QStringLiteral("5 Mabini St.")));
        addBranch(business, QStringLiteral("Cubao"));
        // These three sales are an hour, a day and two days before the clock. On a Wednesday all
        // three fall in the same week and month, and only the first falls today.
        addSale({.at = wednesday.addSecs(-3600), .total = 123456789, .branch = branchIds[0]});
        addSale({.at = wednesday.addDays(-1), .total = 99999999, .branch = branchIds[1]});
        addSale({.at = wednesday.addDays(-2), .total = 1500000, .branch = branchIds[1]});
    }

    void shoot(const QString &name, const std::function<bool()> &open)
    {
        // Each look shows the screen at its width with a height of 800, then runs open to bring up
        // whatever the picture needs.
        renderScreenLooks(navigator, name, [&](const Look &look) { showBranches(look.width, 800); }, open);
    }

    // Waits until the daily figure, the second branch's card and no spinner are all shown, so no
    // picture catches a half-loaded page.
    bool figuresShown()
    {
        return waitUntil([&] {
            return driver().shows(QStringLiteral("dailySales")) && card(branchIds[1]) != nullptr
                && !showsSpinner(navigator.get());
        });
    }
};

TEST_F(BranchRenderTest, ScreenAndDialogs)
{
    ScopedClock clock(wednesday);
    seedShop();
    shoot(QStringLiteral("branches"), [&] { return figuresShown(); });
    // Each dialog shot waits for the loaded screen first, then checks that a field of that dialog
    // is present, so the picture holds the dialog over real data.
    shoot(QStringLiteral("branch_add"), [&] {
        return figuresShown() && driver().click(QStringLiteral("addBranchFab"))
            && driver().inDialog(QStringLiteral("branchNameField")) != nullptr;
    });
    shoot(QStringLiteral("branch_edit"), [&] {
        return figuresShown() && clickOnCard(branchIds[0], QStringLiteral("editBranchButton"))
            && driver().inDialog(QStringLiteral("branchAddressField")) != nullptr;
    });
    shoot(QStringLiteral("branch_delete"), [&] {
        return figuresShown() && clickOnCard(branchIds[0], QStringLiteral("deleteBranchButton"))
            && driver().inDialog(QStringLiteral("deleteBranchConfirmButton")) != nullptr;
    });
}

TEST_F(BranchRenderTest, NoBranches)
{
    ScopedClock clock(wednesday);
    // Signing in with zero branches is what brings up the empty page.
    signInWith(QStringLiteral("owner"), 0);
    shoot(QStringLiteral("branches_empty"), [&] { return waitUntil([&] { return driver().shows("noBranchesFound"); }); });
}

} // namespace
