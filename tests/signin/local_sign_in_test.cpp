// PIN sign-in, PIN change and the first-run setup of a shop on this computer.
#include "signin/auth_fixture.h"

#include "core/utils/pin_hash.h"

using namespace qv;
using namespace qv::test;

namespace {

// Adds reads straight from the local database, to check what sign-in and setup stored.
class LocalSignInTest : public AuthTest {
protected:
    // For an unknown e-mail the expectation fails but a default user is still returned, so the
    // case goes on with an empty id.
    db::User localUser(const QString &email)
    {
        const std::optional<db::User> user = await(database().getUserByEmail(email));
        EXPECT_TRUE(user) << email.toStdString();
        return user.value_or(db::User{});
    }

    // Reads every row of one table type with default select options.
    template <typename Row>
    std::vector<Row> all()
    {
        return await(database().select<Row>(db::SelectOptions{}));
    }

};

} // namespace

// ---- PIN sign-in ----

TEST_F(LocalSignInTest, PinSignInByRoleAndBranches)
{
    struct Case {
        const char *name;
        QString role;
        int branches;
        // The branch made active is always the first live one added.
        bool expectActive;  // whether a branch is active afterwards
    };
    const std::vector<Case> cases{
        {"owner of one branch gets it", "owner", 1, true},
        {"owner of two branches chooses", "owner", 2, false},
        {"cashier of two is locked to the first", "cashier", 2, true},
        {"owner without branches", "owner", 0, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case its own shop in the same data folder.
        start(newClient());
        const QString business = QStringLiteral("biz-%1").arg(++n);
        const QString email = QStringLiteral("user%1@example.com").arg(n);
        // The closed branch is added before the live ones and is never the one made active.
        addBranch(business, "Closed", true);
        // The last argument is the full name, which the state later reports as localUserEmail.
        addLocalUser(email, business, c.role, PinHash::hash("4321"), "Ana Cruz");
        std::vector<QString> branchIds;
        for (int i = 0; i < c.branches; ++i)
            branchIds.push_back(addBranch(business, QStringLiteral("Branch %1").arg(i)));
        const db::User user = localUser(email);
        // A local user with a PIN makes the settled state ask for the PIN screen before any
        // sign-in.
        ASSERT_TRUE(settled().requiresOfflineLogin);

        EXPECT_TRUE(await(auth().loginOffline(user.id, "4321")));
        const AuthState state = authState();
        EXPECT_FALSE(state.isLoading);
        EXPECT_FALSE(state.requiresOfflineLogin);
        EXPECT_TRUE(state.isOfflineSession);
        // A PIN session has no online user, only the local user id.
        EXPECT_FALSE(state.currentUser);
        EXPECT_EQ(state.businessId, business);
        EXPECT_EQ(state.role, c.role);
        EXPECT_EQ(state.localUserId, user.id);
        EXPECT_EQ(state.localUserEmail, "Ana Cruz");
        EXPECT_EQ(state.error, "");
        EXPECT_EQ(activeBranch().activeBranchId, c.expectActive ? branchIds.front() : QString());
        EXPECT_EQ(syncEngine().startCount(), 0) << "a PIN sign-in starts no sync";

        await(auth().logout());
        // Log-out keeps the business and the PIN requirement, so the expected state is logged out
        // with those three fields set again.
        AuthState pinScreen = AuthState::loggedOut();
        pinScreen.businessId = business;
        pinScreen.isOfflineSession = true;
        pinScreen.requiresOfflineLogin = true;
        EXPECT_EQ(authState(), pinScreen) << "log-out returns to the PIN screen of the shop";
        EXPECT_EQ(activeBranch(), ActiveBranchState{});

        // Only the container is reset and the data folder stays, which is why every case needs its
        // own business.
        container.reset();
    }
}

TEST_F(LocalSignInTest, WrongPinOrUnknownUserIsAnInvalidPin)
{
    start(newClient());
    addLocalUser("ana@example.com", "biz-1", "owner", PinHash::hash("1234"), "Ana");
    const db::User user = localUser("ana@example.com");
    // The settled state with the PIN due; every failed attempt must leave it unchanged except for
    // the error.
    const AuthState pinDue = settled();

    struct Case {
        const char *name;
        QString userId;
        QString pin;
    };
    // The stored hash typed in as the PIN must not match, and neither must the empty PIN.
    const std::vector<Case> cases{
        {"wrong PIN", user.id, "1235"},
        {"empty PIN", user.id, ""},
        {"the stored form itself", user.id, *user.pinCode},
        {"unknown user", "no-such-user", "1234"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(await(auth().loginOffline(c.userId, c.pin)));
        AuthState expected = pinDue;
        expected.error = "Invalid PIN";
        EXPECT_EQ(authState(), expected) << "still on the PIN screen";
    }
    // None of the failed attempts rewrote the stored PIN.
    EXPECT_EQ(localUser("ana@example.com").pinCode, user.pinCode);
}

TEST_F(LocalSignInTest, BarePinStillMatchesAndIsStoredHashedAfterwards)
{
    start(newClient());
    // The PIN is stored bare, not hashed.
    addLocalUser("ana@example.com", "biz-1", "owner", QStringLiteral("2468"), "Ana");
    const QString id = localUser("ana@example.com").id;
    settled();

    EXPECT_FALSE(await(auth().loginOffline(id, "2469")));
    EXPECT_EQ(localUser("ana@example.com").pinCode, "2468") << "no rehash after a wrong PIN";

    // A right bare PIN signs in, and the stored value is then replaced by a non-legacy hash of the
    // same PIN.
    EXPECT_TRUE(await(auth().loginOffline(id, "2468")));
    const QString stored = localUser("ana@example.com").pinCode.value_or("");
    EXPECT_NE(stored, "2468");
    EXPECT_FALSE(PinHash::isLegacy(stored));
    EXPECT_TRUE(PinHash::verify("2468", stored));

    await(auth().logout());
    EXPECT_TRUE(await(auth().loginOffline(id, "2468"))) << "the hashed form signs in too";
}

TEST_F(LocalSignInTest, UserWithoutBusinessCannotSignIn)
{
    start(newClient());
    // The user is inserted directly with no business, so it reaches the case where a business is
    // missing.
    auto user = db::UsersCompanion::insert("Loner", "loner@example.com", "owner");
    user.pinCode = PinHash::hash("1111");
    await(database().insert(user));
    const QString id = localUser("loner@example.com").id;
    settled();

    EXPECT_FALSE(await(auth().loginOffline(id, "1111")));
    EXPECT_FALSE(authState().error.isEmpty());
    // The error is expected to be its own message, distinct from the wrong-PIN text.
    EXPECT_NE(authState().error, "Invalid PIN");
    EXPECT_FALSE(authState().isLoading);
}

// ---- Owner PIN ----

// The owner's PIN unlocks what the counter may not do alone; the check
// leaves the session as it is.
TEST_F(LocalSignInTest, OwnerPinIsCheckedAgainstThisBusinessOwnerOnly)
{
    // There are three users over two businesses. The cashier signs in, and the state at that
    // moment is what every check must leave unchanged.
    start(newClient());
    addLocalUser("olive@example.com", "biz-1", "owner", PinHash::hash("1357"), "Olive");
    addLocalUser("carl@example.com", "biz-1", "cashier", PinHash::hash("2468"), "Carl");
    addLocalUser("otto@example.com", "biz-2", "owner", PinHash::hash("9999"), "Otto");
    settled();
    ASSERT_TRUE(await(auth().loginOffline(localUser("carl@example.com").id, "2468")));
    const AuthState signedIn = authState();

    const struct {
        const char *typed;
        bool matches;
    } cases[] = {
        {"1357", true},
        {"2468", false}, // the cashier's own PIN
        {"9999", false}, // another business's owner
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Only the PIN of the owner of the signed-in cashier's business matches.
        EXPECT_EQ(await(auth().verifyOwnerPin(QString::fromLatin1(c.typed))), c.matches);
        EXPECT_EQ(authState(), signedIn);
    }
}

TEST_F(LocalSignInTest, OwnerWithoutPinMatchesNothing)
{
    start(newClient());
    // The owner has no stored PIN, so nothing typed matches, not even the cashier's PIN or the
    // empty string.
    addLocalUser("olive@example.com", "biz-1", "owner", std::nullopt, "Olive");
    addLocalUser("carl@example.com", "biz-1", "cashier", PinHash::hash("2468"), "Carl");
    settled();
    ASSERT_TRUE(await(auth().loginOffline(localUser("carl@example.com").id, "2468")));
    EXPECT_FALSE(await(auth().verifyOwnerPin("2468")));
    EXPECT_FALSE(await(auth().verifyOwnerPin("")));
}

// ---- PIN change ----

TEST_F(LocalSignInTest, ChangePin)
{
    start(newClient());
    addLocalUser("ana@example.com", "biz-1", "owner", QStringLiteral("1234"), "Ana");
    const QString id = localUser("ana@example.com").id;
    settled();
    ASSERT_TRUE(await(auth().loginOffline(id, "1234")));
    // This is read after sign-in, by which time the bare PIN has been rehashed, so before holds a
    // hash.
    const QString before = localUser("ana@example.com").pinCode.value_or("");

    // The failure message of the returned result is also the text left in the state's error.
    EXPECT_EQ(failureText(auth().changePin("9999", "5678")), "Current PIN is incorrect.");
    EXPECT_EQ(authState().error, "Current PIN is incorrect.");
    EXPECT_FALSE(authState().isLoading);
    EXPECT_EQ(localUser("ana@example.com").pinCode, before) << "a wrong current PIN changes nothing";

    await(auth().changePin("1234", "5678"));
    EXPECT_EQ(authState().error, "");
    EXPECT_FALSE(authState().isLoading);
    EXPECT_TRUE(authState().isOfflineSession);
    const QString after = localUser("ana@example.com").pinCode.value_or("");
    // The new PIN is not kept in plain text, and only the new PIN verifies.
    EXPECT_FALSE(after.contains("5678"));
    EXPECT_TRUE(PinHash::verify("5678", after));
    EXPECT_FALSE(PinHash::verify("1234", after));

    await(auth().logout());
    EXPECT_FALSE(await(auth().loginOffline(id, "1234")));
    EXPECT_TRUE(await(auth().loginOffline(id, "5678")));
}

TEST_F(LocalSignInTest, ChangePinWithoutLocalUser)
{
    start(newClient());
    settled();
    // Only start and settle have run, so there is no local user whose PIN could change.
    EXPECT_EQ(failureText(auth().changePin("1234", "5678")), "No offline user found.");
    EXPECT_EQ(authState().error, "No offline user found.");
    EXPECT_FALSE(authState().isLoading);
}

// ---- First-run setup ----

TEST_F(LocalSignInTest, FirstRunSetupMakesOneShopOneOwnerAndTheMainBranch)
{
    start(newClient());
    settled();
    // A shop name pasted over two lines is saved on one.
    await(auth().startOfflineSession("Bubbles\r\nLaundry", "Ana Cruz", "09171234567", "12 Rizal St", "1357", "biz-new"));

    // Setup leaves the app on the new shop's PIN screen instead of signing in, with the owner's
    // details already in the state.
    const AuthState state = authState();
    EXPECT_EQ(state.error, "");
    EXPECT_FALSE(state.isLoading);
    EXPECT_TRUE(state.requiresOfflineLogin);
    EXPECT_TRUE(state.isOfflineSession);
    EXPECT_EQ(state.businessId, "biz-new");
    EXPECT_EQ(state.localUserEmail, "Ana Cruz");
    EXPECT_EQ(state.role, "owner");
    EXPECT_FALSE(state.currentUser);

    const auto settings = all<db::ShopSetting>();
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].businessId, "biz-new");
    EXPECT_EQ(settings[0].shopName, "Bubbles Laundry");
    EXPECT_EQ(settings[0].address, "12 Rizal St");
    EXPECT_EQ(settings[0].phone, "09171234567");

    const auto users = all<db::User>();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].id, state.localUserId);
    EXPECT_EQ(users[0].businessId, "biz-new");
    EXPECT_EQ(users[0].fullName, "Ana Cruz");
    EXPECT_EQ(users[0].email, "09171234567") << "the contact number stands in the e-mail column";
    EXPECT_EQ(users[0].role, "owner");
    ASSERT_TRUE(users[0].pinCode);
    EXPECT_FALSE(users[0].pinCode->contains("1357"));
    // Only a hash of the setup PIN is stored.
    EXPECT_TRUE(PinHash::verify("1357", *users[0].pinCode));

    const auto branches = all<db::Branch>();
    ASSERT_EQ(branches.size(), 1u);
    EXPECT_EQ(branches[0].businessId, "biz-new");
    EXPECT_EQ(branches[0].name, "Main Branch");

    EXPECT_TRUE(await(auth().loginOffline(state.localUserId, "1357")));
    // Signing in with the setup PIN makes the one branch setup created the active branch.
    EXPECT_EQ(activeBranch().activeBranchId, branches[0].id);
}

TEST_F(LocalSignInTest, FirstRunSetupKeepsAnExistingSettingsRow)
{
    start(newClient());
    settled();
    // A settings row made beforehand; setup must fill this row instead of adding a second one.
    await(database().ensureShopSettings("biz-new"));
    const auto before = all<db::ShopSetting>();
    ASSERT_EQ(before.size(), 1u);

    await(auth().startOfflineSession("Shop", "Ana", "0917", "Street", "1357", "biz-new"));
    const auto after = all<db::ShopSetting>();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].id, before[0].id);
    EXPECT_EQ(after[0].shopName, "Shop");
    // Setup changed the name but kept the row's updatedAt and syncStatus as they were.
    EXPECT_EQ(after[0].updatedAt, before[0].updatedAt);
    EXPECT_EQ(after[0].syncStatus, before[0].syncStatus);
}

TEST_F(LocalSignInTest, FailedFirstRunSetupLeavesNothingBehind)
{
    start(newClient());
    // Another shop's user already has this contact number in the e-mail column.
    addLocalUser("09171234567", "biz-old", "owner", std::nullopt, "Old Owner");
    settled();

    // Setup fails because the contact number is already taken. The checks below expect that none
    // of the rows setup would add remain.
    await(auth().startOfflineSession("Bubbles", "Ana", "09171234567", "Street", "1357", "biz-new"));
    const AuthState state = authState();
    EXPECT_FALSE(state.isLoading);
    EXPECT_FALSE(state.error.isEmpty());
    EXPECT_FALSE(state.requiresOfflineLogin) << "the setup form stays";
    EXPECT_EQ(state.businessId, "");

    EXPECT_TRUE(all<db::ShopSetting>().empty()) << "no half-made shop";
    EXPECT_TRUE(all<db::Branch>().empty());
    const auto users = all<db::User>();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].fullName, "Old Owner");
}

TEST_F(LocalSignInTest, AUserWithABlankRoleSignsInAsStaffNotAsTheSessionBefore)
{
    start(newClient());
    const QString business = QStringLiteral("biz-blank");
    addBranch(business, "Main");
    addLocalUser("owner@example.com", business, "owner", PinHash::hash("4321"), "Olga Reyes");
    addLocalUser("blank@example.com", business, "", PinHash::hash("1234"), "Ben Cruz");
    ASSERT_TRUE(settled().requiresOfflineLogin);

    ASSERT_TRUE(await(auth().loginOffline(localUser("owner@example.com").id, "4321")));
    ASSERT_EQ(authState().role, "owner");
    // The switch happens straight from the owner session, so a blank role must become staff
    // instead of keeping owner.
    ASSERT_TRUE(await(auth().loginOffline(localUser("blank@example.com").id, "1234")));
    EXPECT_EQ(authState().localUserEmail, "Ben Cruz");
    EXPECT_EQ(authState().role, "staff");
}
