// My account: the profile, the checks in order, and the PIN and password changes.
#include "frame/frame_fixture.h"

#include "screens/frame/my_account_screen.h"
#include "widgets/common_widgets.h"

#include <QLineEdit>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class MyAccountScreenTest : public FrameTest {
protected:
    // Hosts the screen as the navigator's home, 1280 px wide unless a width is given.
    MyAccountScreen *showAccount(int width = 1280) { return host(new MyAccountScreen(*container, true), width); }
    MyAccountScreen *account() const { return qobject_cast<MyAccountScreen *>(navigator->home()); }
    QString text(const QString &name) const { return account()->findChild<QLabel *>(name)->text(); }

    // Sets the three form fields in one step, replacing their previous text.
    void fill(const QString &current, const QString &next, const QString &confirmation)
    {
        account()->currentField()->setText(current);
        account()->newField()->setText(next);
        account()->confirmField()->setText(confirmation);
    }
    // Clicks through the ScreenDriver and fails the test if the button could not be clicked.
    void press() { click(account()->submitButton()); }
    // Waits up to 15 s for the submission to finish, whatever its outcome.
    bool waitIdle() { return waitUntil([&] { return !account()->isSubmitting(); }, 15000); }

    // Reads the signed-in user's row again and checks `pin` against its stored hash; false when no
    // row is found.
    bool pinMatches(const QString &pin)
    {
        // Built in a lambda so the options can stay const.
        const db::SelectOptions byId = [&] {
            db::SelectOptions o;
            o.where = database().users().id.eq(userId);
            return o;
        }();
        const std::optional<db::User> user = await(database().selectFirst<db::User>(byId));
        return user && PinHash::verify(pin, user->pinCode.value_or(QString()));
    }
};

} // namespace

// The pure checks, with no screen: `offline` chooses the PIN rules, otherwise the password rules.
TEST(AccountChecksTest, InTheirOrderOnTheTextsAsTyped)
{
    struct Case {
        bool offline;
        QString current, next, confirmation;
        std::optional<QString> expected;
    };
    // The order matters: sameness first, then a mismatch, then format. "12"/"1234"/"1235" fails on
    // the mismatch, not on the short current PIN. Texts are compared untrimmed, so "12345 " has
    // six characters and passes, and " secret1 " differs from "secret1".
    const std::vector<Case> cases{
        // Empty fields: the new text equals the current one.
        {true, "", "", "", "New PIN cannot be the same as the old PIN"},
        {false, "", "", "", "New Password cannot be the same as the old Password"},
        // A mismatch is found before anything else.
        {true, "12", "1234", "1235", "New PINs do not match"},
        {false, "abc", "abc", "abcd", "New Passwords do not match"},
        {true, "1234", "123", "123", "All PINs must be exactly 4 digits"},
        {true, "123", "1234", "1234", "All PINs must be exactly 4 digits"},
        {true, "1234", "4321", "4321", std::nullopt},
        {false, "x", "12345", "12345", "Password must be at least 6 characters"},
        {false, "x", "12345 ", "12345 ", std::nullopt}, // checked untrimmed
        {false, "secret1", " secret1 ", " secret1 ", std::nullopt},
        {false, "", "abcdef", "abcdef", std::nullopt}, // the current password's length plays no part
    };
    for (const Case &c : cases) {
        EXPECT_EQ(accountChangeProblem(c.offline, c.current, c.next, c.confirmation), c.expected)
            << (c.offline ? "PIN " : "password ") << c.current.toStdString() << "/" << c.next.toStdString() << "/"
            << c.confirmation.toStdString();
    }
    // A leading type name and every "Exception: " are removed: "UnimplementedError: Exception: x
    // Exception: y" gives "x y".
    EXPECT_EQ(accountFailureText("Exception: Current PIN is incorrect."), "Current PIN is incorrect.");
    EXPECT_EQ(accountFailureText("UnimplementedError: Exception: x Exception: y"), "x y");
}

TEST_F(MyAccountScreenTest, NotLoggedInWithoutAUserOrOfflineSession)
{
    // A client that is started but never signed in.
    start(newClient());
    ASSERT_EQ(settled(), AuthState::loggedOut());
    showAccount();
    auto *label = account()->findChild<QLabel *>("notLoggedIn");
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), "Not logged in");
}

TEST_F(MyAccountScreenTest, ProfileCardByPersonAndRole)
{
    struct Case {
        QString role;
        QString name;
        QString avatar, handle, tag;
    };
    // The avatar is the name's first letter uppercased, and the handle is "@" plus the text before
    // the email's @, or the whole name. The unknown role "rider" is shown as Laundry Staff, and
    // every PIN session shows Change PIN.
    const std::vector<Case> cases{
        {"owner", "Ana Cruz", "A", "@Ana Cruz", "Owner / Admin"},
        {"manager", "ben@shop.example", "B", "@ben", "Manager"},
        {"cashier", "cy", "C", "@cy", "Cashier"},
        {"delivery", "Dan", "D", "@Dan", "Delivery Staff"},
        {"rider", "Eve", "E", "@Eve", "Laundry Staff"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role.toStdString());
        // A fresh business per case, signed in with that case's role and full name.
        signInLocal(c.role, 1, c.name);
        showAccount();
        EXPECT_EQ(text("profileName"), c.name);
        EXPECT_EQ(text("profileAvatar"), c.avatar);
        EXPECT_EQ(text("profileHandle"), c.handle);
        EXPECT_EQ(text("roleTag"), c.tag);
        EXPECT_EQ(text("changeTitle"), "Change PIN");
    }
}

TEST_F(MyAccountScreenTest, TwoColumnsFrom900)
{
    signInLocal("cashier");
    // At 899 px the cards are stacked.
    showAccount(899);
    EXPECT_FALSE(account()->isTwoColumns());
    resizeTo(900);
    EXPECT_TRUE(account()->isTwoColumns());
    auto *profile = account()->findChild<QWidget *>("profileCard");
    auto *change = account()->findChild<QWidget *>("changeCard");
    EXPECT_EQ(profile->y(), change->y()) << "side by side, aligned at the top";
    EXPECT_LT(profile->x() + profile->width(), change->x());
    resizeTo(899);
    // Back at 899 the change card moves below the profile card.
    EXPECT_GT(change->y(), profile->y());
}

TEST_F(MyAccountScreenTest, PinFormTakesFourDigitsAndChangesThePin)
{
    signInLocal("staff");
    showAccount();
    QLineEdit *current = account()->currentField()->lineEdit();
    // Letters are dropped and input stops at four digits: of "12a3b45" only 1234 is kept.
    QTest::keyClicks(current, "12a3b45");
    EXPECT_EQ(account()->currentField()->text(), "1234") << "digits only, at most four";
    EXPECT_EQ(current->echoMode(), QLineEdit::Password);

    // Empty fields fail the first check, sameness, before any format rule.
    fill("", "", "");
    press();
    EXPECT_EQ(snack(), "New PIN cannot be the same as the old PIN");

    // Enter in a field submits nothing.
    fill("4321", "1111", "1111");
    QTest::keyClick(account()->confirmField()->lineEdit(), Qt::Key_Return);
    QTest::qWait(50); // bounded on purpose: nothing may be submitted
    // The PIN is still the one signInLocal set.
    EXPECT_TRUE(pinMatches("4321"));

    // A wrong current PIN is refused, and the message arrives after the submission ends.
    fill("9999", "1111", "1111");
    press();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(waitUntil([&] { return snack() == "Current PIN is incorrect."; })) << snack().toStdString();
    EXPECT_EQ(account()->newField()->text(), "1111") << "a failure keeps the fields";
    EXPECT_TRUE(pinMatches("4321"));

    fill("4321", "1111", "1111");
    press();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(waitUntil([&] { return snack() == "PIN changed successfully"; })) << snack().toStdString();
    // A success clears the fields, unlike the failure above.
    EXPECT_EQ(account()->currentField()->text(), "");
    EXPECT_EQ(account()->confirmField()->text(), "");
    EXPECT_TRUE(pinMatches("1111"));
}

TEST_F(MyAccountScreenTest, PasswordFormSendsTrimmedTexts)
{
    // A cloud account: a user on the backend and a businesses row whose id is that user's id, then
    // a business account sign-in.
    auto &client = newClient();
    start(client);
    ASSERT_EQ(settled(), AuthState::loggedOut());
    const QString email = QStringLiteral("owner@example.com");
    const QString id = server->createUser(email, QString::fromLatin1(password));
    server->seedRows(QStringLiteral("businesses"), json{{"id", id.toStdString()},
                                                        {"business_id", "SHOP01"},
                                                        {"name", "Shop"},
                                                        {"email", email.toStdString()}});
    await(auth().loginBusinessAccount(email, QString::fromLatin1(password)));
    ASSERT_TRUE(authState().currentUser);

    showAccount();
    // A session with a current user and no offline PIN gets the password form, and the handle
    // comes from the email's local part.
    EXPECT_EQ(text("changeTitle"), "Change Password");
    EXPECT_EQ(text("profileName"), email);
    EXPECT_EQ(text("profileHandle"), "@owner");
    EXPECT_EQ(account()->currentField()->label(), "Current Password");

    // Five characters, one short of the minimum.
    fill(password, "abcde", "abcde");
    press();
    EXPECT_EQ(snack(), "Password must be at least 6 characters");

    // The current password is padded with spaces and the new one has a trailing space.
    fill(QStringLiteral(" %1 ").arg(password), "newpass ", "newpass ");
    press();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(waitUntil([&] { return snack() == "Password changed successfully"; }, 15000)) << snack().toStdString();
    auto &other = newClient();
    // A second client signs in with the new password without its space, which shows the trimmed
    // text was sent.
    EXPECT_NO_THROW(await(other.auth().signInWithPassword(email, "newpass"))) << "set without the space";
}
