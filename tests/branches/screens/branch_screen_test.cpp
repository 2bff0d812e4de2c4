// The branch management screen: its header and card figures, the grid's
// columns, and creating, editing and deleting through its dialogs with their
// refusals and failures.
#include "branches/branches_fixture.h"

#include "screens/frame/nav_entries.h"
#include "support/test_clock.h"
#include "widgets/common_widgets.h"
#include "widgets/elided_label.h"

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

QDateTime at(int month, int day, int h = 0, int m = 0, int s = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(h, m, s));
}

// 10:00 on 4 March 2026. ScopedClock pins "now" to it, so today starts 4 March, the week 2 March
// and the month 1 March.
const QDateTime wednesday = at(3, 4, 10);

class BranchScreenTest : public BranchesTest {
protected:
    void SetUp() override
    {
        BranchesTest::SetUp();
        // Every test starts signed in as owner. The tests index branchIds[0] and branchIds[1].
        signInWith(QStringLiteral("owner"), 2);
    }

    QString headerText(const QString &name) const { return driver().textOf(name); }

    // Refuses every write of the branches table from now on.
    void refuseBranchWrites()
    {
        // The two triggers abort every insert and update on branches with "disk is full". A delete
        // also fails, because the queue below shows it as an isDeleted change, not as a removed
        // row.
        await(database().customSelect(QStringLiteral(
            "CREATE TRIGGER refuse_branch_updates BEFORE UPDATE ON branches BEGIN SELECT RAISE(ABORT, 'disk is full'); "
            "END")));
        await(database().customSelect(QStringLiteral(
            "CREATE TRIGGER refuse_branch_inserts BEFORE INSERT ON branches BEGIN SELECT RAISE(ABORT, 'disk is full'); "
            "END")));
    }

    QString nameOnCard(const QString &branchId) const
    {
        BranchCard *c = card(branchId);
        auto *name = c ? c->findChild<ElidedLabel *>(QStringLiteral("branchName")) : nullptr;
        // fullText is read instead of the shown text, so a long name compares whole even when the
        // card elides it.
        return name ? name->fullText() : QString();
    }
};

TEST_F(BranchScreenTest, TheHeaderShowsTheBusinessAndEachCardItsBranchOfToday)
{
    ScopedClock clock(wednesday);
    // Totals are in hundredths. 150000 at midnight today shows as ₱1,500.00. Adding 20000 at
    // 23:59:59 on 3 March and 5000 on Monday gives the week ₱1,750.00. The 125 on Sunday 1 March
    // falls before the week, so it counts only in the month, ₱1,751.25.
    addSale({.at = at(3, 4), .total = 150000, .branch = branchIds[0]});
    addSale({.at = at(3, 3, 23, 59, 59), .total = 20000, .branch = branchIds[0]});
    addSale({.at = at(3, 2, 8), .total = 5000, .branch = branchIds[1]});
    addSale({.at = at(3, 1, 8), .total = 125, .branch = branchIds[1]});
    showBranches();

    EXPECT_TRUE(waitUntil([&] { return headerText("dailySales") == "₱1,500.00"; })) << headerText("dailySales").toStdString();
    EXPECT_EQ(headerText("weeklySales"), "₱1,750.00");
    EXPECT_EQ(headerText("monthlySales"), "₱1,751.25");
    EXPECT_EQ(screen()->shownBranchIds(), (QStringList{branchIds[0], branchIds[1]})) << "by name";
    EXPECT_TRUE(waitUntil([&] { return cardText(branchIds[0], "branchTodaySales") == "₱1,500.00"; }))
        << "an order at midnight is today's; one a second before is not";
    EXPECT_EQ(cardText(branchIds[1], "branchTodaySales"), "₱0.00");
    EXPECT_EQ(cardText(branchIds[0], "branchAddress"), "No address provided");

    // A sale written while the screen is open reaches both that branch's card and the header
    // without reopening.
    addSale({.at = at(3, 4, 9), .total = 100, .branch = branchIds[1]});
    EXPECT_TRUE(waitUntil([&] { return cardText(branchIds[1], "branchTodaySales") == "₱1.00"; }))
        << "a sale made while the screen is open shows on its card";
    EXPECT_TRUE(waitUntil([&] { return headerText("dailySales") == "₱1,501.00"; }));
}

TEST_F(BranchScreenTest, TheMenusOpenThisScreenAsAPage)
{
    std::unique_ptr<QWidget> page(makeScreen(QStringLiteral("BranchManagementScreen"), *container, ScreenMode::page));
    EXPECT_TRUE(qobject_cast<BranchManagementScreen *>(page.get()));
    EXPECT_EQ(page->objectName(), "branchManagementScreen");
}

TEST_F(BranchScreenTest, TwoColumnsOnlyAbove700)
{
    const struct {
        int width;
        int columns;
    } cases[] = {{701, 2}, {700, 1}, {1280, 2}, {360, 1}};
    showBranches();
    for (const auto &c : cases) {
        resizeTo(c.width);
        EXPECT_EQ(screen()->columns(), c.columns) << c.width;
        EXPECT_TRUE(waitUntil([&] { return card(branchIds[1]) != nullptr; })) << c.width;
    }
}

TEST_F(BranchScreenTest, CreatingThroughTheDialogTrimsAndQueuesTheBranch)
{
    ScopedClock clock(wednesday);
    showBranches(500);
    ASSERT_TRUE(driver().click(QStringLiteral("addBranchFab")));
    ASSERT_TRUE(driver().inDialog(QStringLiteral("branchNameField")));
    EXPECT_EQ(driver().textOf(QStringLiteral("dialogTitle")), "Add New Branch");
    EXPECT_TRUE(driver().textOf(QStringLiteral("branchNameField")).isEmpty());

    // A name of only spaces fails before any write: an error snack shows and the dialog stays
    // open.
    ASSERT_TRUE(driver().type(QStringLiteral("branchNameField"), QStringLiteral("   ")));
    ASSERT_TRUE(driver().click(QStringLiteral("Create")));
    EXPECT_EQ(snack(), "Branch name cannot be empty.");
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    EXPECT_TRUE(driver().inDialog(QStringLiteral("branchNameField"))) << "the dialog stays open";

    // Both fields are trimmed before saving. The new branch sorts last by name and queues exactly
    // one CREATE for its id.
    ASSERT_TRUE(driver().type(QStringLiteral("branchNameField"), QStringLiteral("  Riverside  ")));
    ASSERT_TRUE(driver().type(QStringLiteral("branchAddressField"), QStringLiteral(" 5 Bonifacio Ave. ")));
    ASSERT_TRUE(driver().click(QStringLiteral("Create")));
    EXPECT_FALSE(driver().dialog());
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Branch created successfully!")));
    EXPECT_EQ(driver().snackKind(), SnackKind::success);

    ASSERT_TRUE(waitUntil([&] { return screen()->shownBranchIds().size() == 3; }));
    const std::vector<db::Branch> rows = storedBranches();
    const auto made = std::find_if(rows.begin(), rows.end(), [](const db::Branch &b) { return b.name == "Riverside"; });
    ASSERT_NE(made, rows.end());
    EXPECT_EQ(made->address, std::optional<QString>(QStringLiteral("5 Bonifacio Ave.")));
    EXPECT_EQ(screen()->shownBranchIds().back(), made->id) << "by name: Branch A, Branch B, Riverside";
    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "CREATE");
    EXPECT_EQ(items[0].recordId, made->id);
}

TEST_F(BranchScreenTest, EditingThroughTheDialogStartsFromTheBranchAndQueuesTheUpdate)
{
    ScopedClock clock(wednesday);
    // This earlier update sets "Old Road" and queues its own item, so later counts are taken
    // relative to queuedBefore.
    await(container->notifier(branchNotifierProvider)->updateBranch(branchIds[1], "Branch B", "Old Road"));
    const std::size_t queuedBefore = queue().size();
    showBranches();
    ASSERT_TRUE(waitUntil([&] { return card(branchIds[1]) != nullptr; }));
    EXPECT_EQ(cardText(branchIds[1], "branchAddress"), "Old Road");

    ASSERT_TRUE(clickOnCard(branchIds[1], QStringLiteral("editBranchButton")));
    EXPECT_EQ(driver().textOf(QStringLiteral("dialogTitle")), "Edit Branch");
    EXPECT_EQ(driver().textOf(QStringLiteral("branchNameField")), "Branch B");
    EXPECT_EQ(driver().textOf(QStringLiteral("branchAddressField")), "Old Road");
    ASSERT_TRUE(driver().type(QStringLiteral("branchNameField"), QStringLiteral(" Annex ")));
    // Clearing the address stores an empty string, not NULL, and the card shows it empty. Branch
    // A's NULL address still opens as an empty field.
    ASSERT_TRUE(driver().type(QStringLiteral("branchAddressField"), QString()));
    ASSERT_TRUE(driver().click(QStringLiteral("Update")));
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Branch updated successfully!")));
    EXPECT_EQ(driver().snackKind(), SnackKind::info);

    EXPECT_TRUE(waitUntil([&] { return nameOnCard(branchIds[1]) == "Annex"; }));
    EXPECT_EQ(cardText(branchIds[1], "branchAddress"), "") << "an empty address shows empty, not the placeholder";
    const auto stored = storedBranch(branchIds[1]);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Annex");
    EXPECT_EQ(stored->address, std::optional<QString>(QString()));
    const auto items = queue();
    ASSERT_EQ(items.size(), queuedBefore + 1);
    EXPECT_EQ(items.back().operation, "UPDATE");
    EXPECT_EQ(items.back().recordId, branchIds[1]);

    ASSERT_TRUE(clickOnCard(branchIds[0], QStringLiteral("editBranchButton")));
    EXPECT_EQ(driver().textOf(QStringLiteral("branchAddressField")), "") << "a NULL address edits as empty";
    ASSERT_TRUE(driver().click(QStringLiteral("Cancel")));
    EXPECT_FALSE(driver().dialog());
    // Cancelling the edit leaves the queue one item above its start.
    EXPECT_EQ(queue().size(), queuedBefore + 1) << "cancelling writes nothing";
}

TEST_F(BranchScreenTest, DeletingAsksFirstAndTheLastOneLeavesTheEmptyPageUnderTheHeader)
{
    ScopedClock clock(wednesday);
    // 4200 at 09:00 today, on Branch A, is ₱42.00.
    addSale({.at = at(3, 4, 9), .total = 4200, .branch = branchIds[0]});
    showBranches();
    ASSERT_TRUE(waitUntil([&] { return card(branchIds[0]) != nullptr; }));

    ASSERT_TRUE(clickOnCard(branchIds[0], QStringLiteral("deleteBranchButton")));
    EXPECT_EQ(driver().textOf(QStringLiteral("dialogTitle")), "Delete Branch?");
    EXPECT_EQ(driver().textOf(QStringLiteral("dialogMessage")),
              "Are you sure you want to delete \"Branch A\"? Existing orders will retain their history but will no "
              "longer be assignable to this branch.");
    // Cancelling leaves the branch undeleted and queues nothing.
    ASSERT_TRUE(driver().click(QStringLiteral("Cancel")));
    EXPECT_FALSE(storedBranch(branchIds[0])->isDeleted);
    EXPECT_TRUE(queue().empty());

    for (const QString &id : {branchIds[0], branchIds[1]}) {
        ASSERT_TRUE(waitUntil([&] { return card(id) != nullptr; }));
        const QString name = nameOnCard(id);
        ASSERT_TRUE(clickOnCard(id, QStringLiteral("deleteBranchButton")));
        ASSERT_TRUE(driver().click(QStringLiteral("deleteBranchConfirmButton")));
        ASSERT_TRUE(driver().waitForSnack(name + QStringLiteral(" deleted.")));
        EXPECT_EQ(driver().snackKind(), SnackKind::neutral);
        EXPECT_TRUE(storedBranch(id)->isDeleted);
    }
    // With both branches deleted the empty page shows, yet the header still counts Branch A's
    // sale. Each delete queues a DELETE whose payload marks isDeleted.
    EXPECT_TRUE(waitUntil([&] { return driver().shows(QStringLiteral("noBranchesFound")); }));
    EXPECT_TRUE(driver().findByText(QStringLiteral("No Branches Found")));
    EXPECT_TRUE(driver().findByText(QStringLiteral("Create your first branch to get started.")));
    EXPECT_EQ(headerText("dailySales"), "₱42.00") << "the header keeps the business's sales";
    const auto items = queue();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].operation, "DELETE");
    EXPECT_EQ(items[0].payload["isDeleted"], true);
}

TEST_F(BranchScreenTest, FailedWritesShowTheirReasonAndLeaveTheScreenUsable)
{
    ScopedClock clock(wednesday);
    showBranches();
    ASSERT_TRUE(waitUntil([&] { return card(branchIds[0]) != nullptr; }));
    // The triggers go in only after the first card shows, so loading works and just the writes
    // fail.
    refuseBranchWrites();

    ASSERT_TRUE(driver().click(QStringLiteral("addBranchFab")));
    ASSERT_TRUE(driver().type(QStringLiteral("branchNameField"), QStringLiteral("Riverside")));
    ASSERT_TRUE(driver().click(QStringLiteral("Create")));
    EXPECT_TRUE(driver().waitForSnackStarting(QStringLiteral("Failed to save branch: "))) << snack().toStdString();
    EXPECT_TRUE(snack().contains(QStringLiteral("disk is full")));

    ASSERT_TRUE(clickOnCard(branchIds[0], QStringLiteral("deleteBranchButton")));
    ASSERT_TRUE(driver().click(QStringLiteral("deleteBranchConfirmButton")));
    EXPECT_TRUE(driver().waitForSnackStarting(QStringLiteral("Failed to delete: "))) << snack().toStdString();
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    // Neither failed write queues anything, and both branches stay shown in name order.
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(screen()->shownBranchIds(), (QStringList{branchIds[0], branchIds[1]}));
}

TEST_F(BranchScreenTest, ANonOwnerWhoReachesTheScreenIsRefusedByTheWrite)
{
    // A manager can still open the screen and its dialog. The refusal comes from the write, so the
    // name stays "Branch A" and nothing is queued.
    signInWith(QStringLiteral("manager"), 1);
    showBranches();
    ASSERT_TRUE(waitUntil([&] { return card(branchIds.back()) != nullptr; }));
    ASSERT_TRUE(clickOnCard(branchIds.back(), QStringLiteral("editBranchButton")));
    ASSERT_TRUE(driver().type(QStringLiteral("branchNameField"), QStringLiteral("Mine")));
    ASSERT_TRUE(driver().click(QStringLiteral("Update")));
    EXPECT_TRUE(driver().waitForSnack(QStringLiteral("Failed to save branch: Only the owner can manage branches.")));
    EXPECT_EQ(storedBranch(branchIds.back())->name, "Branch A");
    EXPECT_TRUE(queue().empty());
}

} // namespace
