// The Employees screen of a cloud owner against the stand-in backend: the
// memberships with their profiles and branches, adding accounts, role
// changes and removals confirmed by the password, and branch assignment.
#include "employees_fixture.h"

using namespace qv;
using namespace qv::test;
using DevMatch = qv::devbackend::DevBackend::Match;

namespace {

// The owner signs in so that the business ID equals the owner's user ID, which
// expectOwnerStillSignedIn relies on. SetUp adds North locally and seeds a backend branch row with
// the same ID, so the chips and the fetched branch names agree.
class CloudEmployeesTest : public EmployeesTest {
protected:
    void SetUp() override
    {
        EmployeesTest::SetUp();
        ownerId = signInCloudOwner();
        // The same branch on this computer (for the chips) and on the backend.
        north = addBranch(ownerId, QStringLiteral("North"));
        server->seedRows(QStringLiteral("branches"),
                         json{{"id", north.toStdString()}, {"name", "North"}, {"business_id", ownerId.toStdString()}});
    }

    // Returns a pointer into rows, valid only while that vector lives. Returns nullptr when no row
    // has the ID.
    const EmployeeDto *rowOf(const std::vector<EmployeeDto> &rows, const QString &id)
    {
        for (const EmployeeDto &row : rows)
            if (row.userId == id)
                return &row;
        return nullptr;
    }

    // Opens the confirmation of `entry` for the member's card.
    void openConfirmation(const QString &memberId, const QString &entry)
    {
        // Waits for the card to render before clicking it. The manage dialog is then expected to
        // be open at once, while the confirmation dialog may appear only after a wait.
        ASSERT_TRUE(waitUntil([&] { return card(memberId) != nullptr; }));
        ASSERT_TRUE(driver().click(card(memberId)));
        ASSERT_TRUE(dialogOpen("manageEmployeeDialog"));
        ASSERT_TRUE(driver().click(entry));
        ASSERT_TRUE(waitUntil([&] { return dialogOpen("confirmEmployeeActionDialog"); }));
    }

    // Called after actions that sign in again or create another account, to show the session still
    // belongs to the owner with the owner role.
    void expectOwnerStillSignedIn()
    {
        const AuthState state = authState();
        EXPECT_FALSE(state.isLoading);
        ASSERT_TRUE(state.currentUser);
        EXPECT_EQ(state.currentUser->id, ownerId);
        EXPECT_EQ(state.businessId, ownerId);
        EXPECT_EQ(state.role, "owner");
    }

    QString ownerId;
    QString north;
};

} // namespace

TEST_F(CloudEmployeesTest, ListJoinsMembersWithProfilesAndBranchNames)
{
    // The business has four members: the owner, Mia, Stray and the null-role row. The member
    // seeded under another-business is not counted.
    const QString mia = cloudMember("mia@example.com", "Mia Manager", "manager", north);
    const QString stray = cloudMember("stray@example.com", "Stray", "staff", "branch-gone");
    // A member with a null role and no profile row.
    server->seedRows(QStringLiteral("business_members"),
                     json{{"id", "m-null"}, {"business_id", ownerId.toStdString()}, {"user_id", "null-role"},
                          {"role", nullptr}, {"branch_id", nullptr}});
    cloudMember("other@example.com", "Other Shop", "staff", {}, "another-business");

    const std::vector<EmployeeDto> rows = employees();
    ASSERT_EQ(rows.size(), 4u);
    const EmployeeDto *mine = rowOf(rows, mia);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->fullName, "Mia Manager");
    EXPECT_EQ(mine->email, "mia@example.com");
    EXPECT_EQ(mine->branchName, std::optional<QString>("North"));
    const EmployeeDto *nullRole = rowOf(rows, "null-role");
    ASSERT_TRUE(nullRole);
    // A null role reads as staff, and a missing profile gives placeholder name and email texts.
    EXPECT_EQ(nullRole->role, "staff");
    EXPECT_EQ(nullRole->fullName, "Unknown User");
    EXPECT_EQ(nullRole->email, "No email");
    const EmployeeDto *gone = rowOf(rows, stray);
    ASSERT_TRUE(gone);
    // The branch ID is kept even though no fetched branch matches it, so branchName stays empty.
    EXPECT_EQ(gone->branchId, std::optional<QString>("branch-gone"));
    EXPECT_FALSE(gone->branchName);

    auto *list = showList();
    EXPECT_EQ(list->chipLabels(),
              (QStringList{"All Roles", "Owners", "Managers", "Staff", "Delivery", "All Branches", "Unassigned", "North"}));
    // The card labels Stray as Unassigned, but the Unassigned chip filters on a missing branch ID.
    // So the chip hides Stray and keeps the null-role row.
    EXPECT_EQ(cardText(stray, "branchTag"), "Unassigned");
    list->tapChip("Unassigned");
    EXPECT_FALSE(list->shownEmployeeIds().contains(stray)) << "a branch ID without a name is not unassigned";
    EXPECT_TRUE(list->shownEmployeeIds().contains("null-role"));
    // Tapping the already selected Unassigned chip clears the filters before North is chosen.
    list->tapChip("Unassigned");
    list->tapChip("North");
    EXPECT_EQ(list->shownEmployeeIds(), QStringList{mia});
}

TEST_F(CloudEmployeesTest, AFailingBranchesReadCostsOnlyTheNames)
{
    const QString mia = cloudMember("mia@example.com", "Mia Manager", "manager", north);
    // Only the next branches read fails with 500. Members and profiles still load, so both rows
    // arrive, and Mia keeps her branch ID without a name.
    server->failNext(DevMatch{"GET", "/rest/v1/branches"}, 1, 500, "branches are down");
    const std::vector<EmployeeDto> rows = employees();
    ASSERT_EQ(rows.size(), 2u);
    const EmployeeDto *mine = rowOf(rows, mia);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->fullName, "Mia Manager");
    EXPECT_EQ(mine->branchId, std::optional<QString>(north));
    EXPECT_FALSE(mine->branchName);
}

TEST_F(CloudEmployeesTest, AddingAnAccountWithARole)
{
    // storedRole is the role found on the new account's membership after the flow. sheetOpen says
    // whether the add sheet stays up, which only the failing write expects.
    struct Case {
        const char *what;
        const char *email;
        const char *role;
        bool strayProfile;     // another profile with the address is found first
        bool roleWriteFails;
        const char *snack;
        const char *storedRole; // "" for no membership to look at
        bool sheetOpen;
    };
    // Staff needs no role write. When the stray profile with the same address is found first, the
    // write changes nothing and the member stays staff with a warning. When the write fails, the
    // error shows and the sheet stays open, yet a staff membership already exists.
    const std::vector<Case> cases{
        {"manager", "mgr@example.com", "manager", false, false, "Employee created successfully!", "manager", false},
        {"staff needs no role write", "stf@example.com", "staff", false, false, "Employee created successfully!",
         "staff", false},
        {"role write changes nothing", "ghost@example.com", "cashier", true, false,
         "Employee created, but the role could not be set: they start as Laundry Staff.", "staff", false},
        {"role write fails", "fail@example.com", "delivery", false, true, "Failed: role write refused", "staff", true},
    };
    // The pointer is unused; opening the list screen is what matters.
    auto *list = showList();
    (void)list;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearSnack();
        if (c.strayProfile) {
            server->seedRows(QStringLiteral("profiles"),
                             json{{"id", "ghost-id"}, {"full_name", "Ghost"}, {"email", c.email}});
            // The owner sees it through another business both belong to.
            seedMember(QStringLiteral("other-business"), ownerId, QStringLiteral("staff"));
            seedMember(QStringLiteral("other-business"), QStringLiteral("ghost-id"), QStringLiteral("staff"));
        }
        // failNext affects only the next matching PATCH, so later cases write normally.
        if (c.roleWriteFails)
            server->failNext(DevMatch{"PATCH", "/rest/v1/business_members"}, 1, 500, "role write refused");
        ASSERT_TRUE(openAddSheet());
        ASSERT_TRUE(driver().type("employeeNameField", " New Person "));
        chooseRole(QString::fromLatin1(c.role));
        ASSERT_TRUE(driver().type("employeeEmailField", QString::fromLatin1(c.email)));
        ASSERT_TRUE(driver().type("temporaryPasswordField", "temp-pass1"));
        ASSERT_TRUE(driver().type("ownPasswordField", QString::fromLatin1(password)));
        ASSERT_TRUE(driver().click("createEmployeeButton"));
        ASSERT_TRUE(driver().waitForSnack(QString::fromLatin1(c.snack), 10000)) << snack().toStdString();
        EXPECT_EQ(driver().dialog() != nullptr, c.sheetOpen);
        expectOwnerStillSignedIn();
        std::optional<json> member;
        // Joins the owner's memberships to profiles by user ID and matches this case's email. The
        // ghost profile's membership is under other-business, so only the newly created account
        // can match.
        for (const json &row : membersOf(*server, ownerId)) {
            for (const json &profile : server->rows(QStringLiteral("profiles")))
                if (profile.value("email", "") == c.email && profile.value("id", "") == row.value("user_id", ""))
                    member = row;
        }
        ASSERT_TRUE(member);
        EXPECT_EQ((*member)["role"], c.storedRole);
        // Dismisses any modal still up, such as the sheet left open after a failure, so the next
        // case starts from the list.
        if (auto *overlay = ui::ModalOverlay::current(navigator.get()))
            overlay->dismiss();
        settle();
    }
}

TEST_F(CloudEmployeesTest, AddSheetAsksForEveryField)
{
    showList();
    ASSERT_TRUE(openAddSheet());
    // Cloud accounts get no PIN field. The owner's own password is left empty, which triggers the
    // required-fields message.
    EXPECT_FALSE(driver().inDialog("employeePinField"));
    ASSERT_TRUE(driver().type("employeeNameField", "Someone"));
    ASSERT_TRUE(driver().type("employeeEmailField", "someone@example.com"));
    ASSERT_TRUE(driver().type("temporaryPasswordField", "temp-pass1"));
    ASSERT_TRUE(driver().click("createEmployeeButton"));
    EXPECT_EQ(snack(), "All fields are required");
    EXPECT_TRUE(driver().dialog());
    // Only the owner's own membership exists, so nothing was created.
    EXPECT_EQ(membersOf(*server, ownerId).size(), 1u);
}

TEST_F(CloudEmployeesTest, RoleChangeIsConfirmedByThePasswordAgain)
{
    const QString sam = cloudMember("sam@example.com", "Sam Staff", "staff");
    showList();
    openConfirmation(sam, "Promote to Manager");
    ASSERT_TRUE(driver().inDialog("confirmPasswordField"));

    // With the field empty, the message appears and the dialog stays open.
    ASSERT_TRUE(driver().click("confirmButton"));
    EXPECT_EQ(snack(), "Password is required");
    EXPECT_TRUE(dialogOpen("confirmEmployeeActionDialog"));

    // Spaces pass the emptiness check and are sent trimmed (empty); a wrong
    // password is refused the same way.
    for (const char *typed : {"   ", "wrong-pass"}) {
        SCOPED_TRACE(typed);
        clearSnack();
        // Request counts are reset on each attempt, so each refusal shows exactly one sign-in
        // POST. After it, the button is enabled again, the role is unchanged and the owner is
        // still signed in.
        server->resetRequestCounts();
        ASSERT_TRUE(driver().type("confirmPasswordField", QString::fromLatin1(typed)));
        ASSERT_TRUE(driver().click("confirmButton"));
        ASSERT_TRUE(driver().waitForSnack("Incorrect password. Action denied.", 10000)) << snack().toStdString();
        EXPECT_EQ(server->requestCount(DevMatch{"POST", "/auth/v1/token"}), 1);
        EXPECT_TRUE(dialogOpen("confirmEmployeeActionDialog"));
        EXPECT_TRUE(driver().inDialog<QPushButton>("confirmButton")->isEnabled());
        EXPECT_EQ((*memberRow(sam, ownerId))["role"], "staff");
        expectOwnerStillSignedIn();
    }

    // The password with spaces around it signs in once trimmed.
    ASSERT_TRUE(driver().type("confirmPasswordField", QStringLiteral("  %1  ").arg(password)));
    ASSERT_TRUE(driver().click("confirmButton"));
    ASSERT_TRUE(driver().waitForSnack("Role updated successfully", 10000)) << snack().toStdString();
    EXPECT_FALSE(driver().dialog());
    EXPECT_EQ((*memberRow(sam, ownerId))["role"], "manager");
    expectOwnerStillSignedIn();
    ASSERT_TRUE(waitUntil([&] { return cardText(sam, "roleTag") == "Manager"; }));
}

TEST_F(CloudEmployeesTest, RemovalLeavesTheAccountsOtherMemberships)
{
    const QString sam = cloudMember("sam@example.com", "Sam Staff", "staff");
    // Sam also belongs to another-business as cashier. Removal must delete only the membership in
    // the owner's business.
    seedMember("another-business", sam, "cashier");
    auto *list = showList();
    openConfirmation(sam, "Remove from Business");
    ASSERT_TRUE(driver().type("confirmPasswordField", QString::fromLatin1(password)));
    // The confirmation's button for removal is clicked by its text, Remove.
    ASSERT_TRUE(driver().click("Remove"));
    ASSERT_TRUE(driver().waitForSnack("Employee removed", 10000)) << snack().toStdString();
    EXPECT_FALSE(memberRow(sam, ownerId));
    EXPECT_TRUE(memberRow(sam, "another-business"));
    ASSERT_TRUE(waitUntil([&] { return !list->shownEmployeeIds().contains(sam); }));
    expectOwnerStillSignedIn();
}

TEST_F(CloudEmployeesTest, BranchAssignmentFromTheManageDialog)
{
    const QString sam = cloudMember("sam@example.com", "Sam Staff", "staff");
    showList();
    // The steps run in order on the same member: North stores its branch ID, then Unassigned
    // stores JSON null in branch_id.
    const struct {
        const char *choice;
        json stored;
        const char *snack;
    } steps[] = {
        {"North", north.toStdString(), "Employee assigned to branch successfully."},
        {"Unassigned", nullptr, "Employee unassigned from branch."},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.choice);
        clearSnack();
        ASSERT_TRUE(waitUntil([&] { return card(sam) != nullptr; }));
        ASSERT_TRUE(driver().click(card(sam)));
        // For a staff row viewed by the owner, the manage dialog's first entry is expected to be
        // the branch change.
        ASSERT_EQ(manageEntries().value(0), "Change Assigned Branch");
        ASSERT_TRUE(driver().click("Change Assigned Branch"));
        ASSERT_TRUE(waitUntil([&] { return dialogOpen("assignBranchDialog"); }));
        // The dialog title carries the member's full name.
        EXPECT_EQ(driver().textOf("dialogTitle"), "Assign Branch for Sam Staff");
        ASSERT_TRUE(driver().click(QString::fromLatin1(step.choice)));
        ASSERT_TRUE(driver().waitForSnack(QString::fromLatin1(step.snack), 10000)) << snack().toStdString();
        EXPECT_EQ((*memberRow(sam, ownerId))["branch_id"], step.stored);
        // The list reads the members again; its answer shows the new branch.
        EXPECT_TRUE(waitUntil([&] { return cardText(sam, "branchTag") == QLatin1String(step.choice); }));
    }
}

TEST_F(CloudEmployeesTest, AChangeFromAStaleCardThatReachesNoMembershipFails)
{
    // stale copies Sam's row before the membership is deleted directly through the cloud client.
    // The notifier then acts on a row that matches no membership.
    const QString sam = cloudMember("sam@example.com", "Sam Staff", "staff");
    const std::vector<EmployeeDto> rows = employees();
    ASSERT_TRUE(rowOf(rows, sam));
    const EmployeeDto stale = *rowOf(rows, sam);
    // Another computer removes Sam after this list was read.
    backend::TableQuery removing = cloudClient->from(QStringLiteral("business_members"));
    removing.remove().eq(QStringLiteral("business_id"), ownerId).eq(QStringLiteral("user_id"), sam);
    await(removing.execute());
    ASSERT_FALSE(memberRow(sam, ownerId));

    EmployeeNotifier *notifier = container->notifier(employeeNotifierProvider);
    // Each operation is wrapped in a lambda so it starts only when called inside the loop. All
    // four must fail with the same message, leave the membership absent and keep the owner signed
    // in.
    const std::pair<const char *, std::function<QCoro::Task<>()>> cases[] = {
        {"promote", [&] { return notifier->applyAction(stale, EmployeeAction::promote, password); }},
        {"remove", [&] { return notifier->applyAction(stale, EmployeeAction::remove, password); }},
        {"assign a branch", [&] { return notifier->assignBranch(stale, north); }},
        {"unassign", [&] { return notifier->assignBranch(stale, std::nullopt); }},
    };
    for (const auto &[name, operation] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureText(operation()), "No membership was changed. Refresh the list and try again.");
        EXPECT_FALSE(memberRow(sam, ownerId));
        expectOwnerStillSignedIn();
    }
}
