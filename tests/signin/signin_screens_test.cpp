#include "signin/auth_fixture.h"

#include "app/root_view.h"
#include "app/splash_screen.h"
#include "providers/theme_provider.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/offline_login_screen.h"
#include "screens/orders/qr_scanner_screen.h"
#include "screens/signin/setup_screen.h"
#include "widgets/common_widgets.h"
#include "widgets/modal_overlay.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "support/root_view_host.h"
#include "support/screen_harness.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace qv;
using namespace qv::test;
using namespace qv::ui;
using namespace std::chrono_literals;

namespace {

// The root view over the real sign-in state and the stand-in backend.
class SignInScreensTest : public AuthTest {
protected:
    // Scans get a platform with no video inputs and a file chooser that returns an empty path; the
    // platform that was set before is kept so TearDown can put it back.
    void SetUp() override
    {
        AuthTest::SetUp();
        QrScannerPlatform platform;
        platform.videoInputs = [] { return QList<QCameraDevice>{}; };
        platform.chooseImageFile = [](QWidget *) { return QString(); };
        previousPlatform = QrScannerScreen::setPlatform(platform);
    }

    // Pages are popped and events settled before the app is destroyed, and the scanner platform is
    // restored only after the app is gone, before the base fixture's teardown.
    void TearDown() override
    {
        if (app)
            app->navigator()->popToHome();
        settle();
        app.reset();
        QrScannerScreen::setPlatform(previousPlatform);
        AuthTest::TearDown();
    }

    // The height is always 800; only the width varies, with 900 as the default.
    void showApp(int width = 900)
    {
        showRootView(app, *container, QSize(width, 800));
    }

    // The name of the first screen once the sign-in state has settled.
    QString settledScreen()
    {
        // Waits up to 15 s until a first screen exists, is not the loading screen and the sign-in
        // state has stopped loading, then settles pending events. The home page's name is
        // returned, so pages pushed on top do not change the result.
        EXPECT_TRUE(waitUntil(
            [&] { return app->currentScreen() && *app->currentScreen() != FirstScreen::loading && !authState().isLoading; },
            15000));
        settle();
        return app->navigator()->home()->objectName();
    }

    // A new driver is made on each call over the current top page, so it follows every push and
    // pop.
    ScreenDriver driver() const { return ScreenDriver(app.get(), app->navigator()->top()); }
    // In the open dialog or on the page on top, shown or not; else anywhere in the window.
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        // The driver's lookup in the dialog or top page comes first; the window-wide findChild is
        // the fallback, for example for actions such as the password toggle.
        if (T *widget = driver().findAny<T>(name))
            return widget;
        return app->findChild<T *>(name);
    }
    AppInput *input(const QString &name) const { return find<AppInput>(name); }
    // A missing input or failed typing fails the test with the field's name.
    void type(const QString &name, const QString &text) { ASSERT_TRUE(ScreenDriver::typeInto(input(name), text)) << name.toStdString(); }
    // Both the lookup and the enabled state are asserted, so clicking a disabled button fails the
    // test instead of silently doing nothing.
    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        ScreenDriver::press(button);
    }
    QString snack() const { return driver().snack(); }
    bool waitForSnack(const QString &text) { return driver().waitForSnack(text, 15000); }
    // Each character becomes a key name, so "43" clicks pinKey4 and then pinKey3.
    void typePin(const QString &pin)
    {
        for (const QChar c : pin)
            click(QStringLiteral("pinKey") + c);
    }
    // Only visible dots under the home page whose "filled" property is true are counted, so the
    // count follows how many digits are typed.
    int filledDots() const
    {
        int filled = 0;
        for (QWidget *dot : app->navigator()->home()->findChildren<QWidget *>("pinDot"))
            if (dot->isVisible() && dot->property("filled").toBool())
                ++filled;
        return filled;
    }
    // Null whenever the home page is not the PIN screen, which is why the tests check it inside
    // their waits.
    OfflineLoginScreen *pinScreen() const { return qobject_cast<OfflineLoginScreen *>(app->navigator()->home()); }

    std::unique_ptr<QuorvaneApp> app;
    QrScannerPlatform previousPlatform;
};

} // namespace

// The switch happens between widths 700 and 701, and it follows a resize only after the resize is
// handled, hence the waits.
TEST_F(SignInScreensTest, SignInScreenSwitchesToTwoColumnsAbove700)
{
    start(newClient());
    showApp(700);
    ASSERT_EQ(settledScreen(), "loginScreen");
    auto *screen = qobject_cast<LoginScreen *>(app->navigator()->home());
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->isTwoColumn());
    app->resize(701, 800);
    waitUntil([&] { return screen->isTwoColumn(); });
    EXPECT_TRUE(screen->isTwoColumn());
    app->resize(700, 800);
    waitUntil([&] { return !screen->isTwoColumn(); });
    EXPECT_FALSE(screen->isTwoColumn());
}

// Sign-in needs an email and a password that is not blank; a password of spaces still counts as
// blank.
TEST_F(SignInScreensTest, LogInFollowsTheTypingAndForgotPasswordDoesNothing)
{
    start(newClient());
    showApp();
    ASSERT_EQ(settledScreen(), "loginScreen");
    auto *logIn = find<QPushButton>("businessLoginButton");
    EXPECT_FALSE(logIn->isEnabled());
    type("businessEmailInput", "ana@example.com");
    type("businessPasswordInput", "   ");
    EXPECT_FALSE(logIn->isEnabled()) << "spaces only count as blank";
    type("businessPasswordInput", "x");
    EXPECT_TRUE(logIn->isEnabled());
    // Enter in a field starts nothing.
    QTest::keyClick(input("businessPasswordInput")->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(authState().isLoading);

    // The short wait lets any queued reaction run; afterwards no page is pushed and no snack
    // shows.
    click("forgotPasswordButton");
    QTest::qWait(20); // bounded on purpose: the button must start nothing
    EXPECT_EQ(app->navigator()->depth(), 0);
    EXPECT_TRUE(snack().isEmpty());

    // The employee button needs all three fields; the last one typed enables it.
    auto *employeeLogIn = find<QPushButton>("employeeLoginButton");
    type("employeeBusinessIdInput", "QV-1");
    type("employeeEmailInput", "ben@example.com");
    EXPECT_FALSE(employeeLogIn->isEnabled());
    type("employeePasswordInput", "pw");
    EXPECT_TRUE(employeeLogIn->isEnabled());

    // The eye toggles the hidden password.
    auto *toggle = find<QAction>("businessPasswordInputToggle");
    ASSERT_TRUE(toggle);
    EXPECT_EQ(input("businessPasswordInput")->lineEdit()->echoMode(), QLineEdit::Password);
    toggle->trigger();
    EXPECT_EQ(input("businessPasswordInput")->lineEdit()->echoMode(), QLineEdit::Normal);
}

// The scan action opens the scanner in its business-id mode; with the fixture's platform there is
// no camera, so the camera problem is shown.
TEST_F(SignInScreensTest, ScanWithoutCameraSaysSoAndAScannedIdLandsAsRead)
{
    start(newClient());
    showApp();
    ASSERT_EQ(settledScreen(), "loginScreen");
    type("employeeBusinessIdInput", "typed");
    auto *scan = find<QAction>("scanQrAction");
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->toolTip(), "Scan QR Code");

    scan->trigger();
    auto *scanner = qobject_cast<QrScannerScreen *>(app->navigator()->top());
    ASSERT_TRUE(scanner);
    EXPECT_TRUE(scanner->isBusinessIdScan());
    EXPECT_FALSE(scanner->hasCamera());
    EXPECT_TRUE(scanner->findChild<QWidget *>("cameraProblem")->isVisible());
    // Backing out of the scanner returns to a rebuilt sign-in screen, so the field is looked up
    // again inside the wait.
    app->navigator()->pop();
    waitUntil([&] { return input("employeeBusinessIdInput") && input("employeeBusinessIdInput")->text() == "typed"; });
    EXPECT_EQ(input("employeeBusinessIdInput")->text(), "typed") << "backing out leaves the field";

    scan->trigger();
    scanner = qobject_cast<QrScannerScreen *>(app->navigator()->top());
    ASSERT_TRUE(scanner);
    // A scanned id reaches the field exactly as read, spaces included.
    scanner->handleScan("  QV-77  ");
    ASSERT_TRUE(waitUntil([&] { return input("employeeBusinessIdInput")->text() == "  QV-77  "; }));
}

// The client is signed in as a user with no business before the program starts, so restoring that
// session fails; its error shows once as a floating snack and is then cleared from the state.
TEST_F(SignInScreensTest, AnErrorFromTheRestoreShowsOnceOnTheSignInScreen)
{
    auto &client = newClient();
    signIn(client, "nobody@example.com");
    start(client);
    showApp();
    ASSERT_EQ(settledScreen(), "loginScreen");
    EXPECT_TRUE(waitForSnack("No business profile found for this user."));
    EXPECT_TRUE(SnackBar::current(app.get())->isFloating());
    EXPECT_TRUE(waitUntil([&] { return authState().error.isEmpty(); })) << "cleared after it was shown";
}

// The setup page arrives with a business id already made for it.
TEST_F(SignInScreensTest, SetupChecksItsFieldsWhenSaving)
{
    start(newClient());
    showApp();
    ASSERT_EQ(settledScreen(), "loginScreen");
    click("offlineSetupButton");
    auto *setup = qobject_cast<SetupScreen *>(app->navigator()->top());
    ASSERT_TRUE(setup);
    EXPECT_FALSE(setup->businessId().isEmpty());

    const struct {
        const char *pin;
        const char *confirm;
        const char *pinError;
        const char *confirmError;
    } cases[] = {
        {"12a4", "12a4", "Pin must be 4 digits", ""},
        {"123", "123", "Pin must be 4 digits", ""},
        {"12345", "12345", "Pin must be 4 digits", ""},
        {"1234", "1235", "", "Pins do not match"},
    };
    // The shop name of spaces is typed once and kept for every case; it passes, while the other
    // untouched fields stay Required.
    type("shopNameInput", "   ");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pin);
        type("pinInput", c.pin);
        type("confirmPinInput", c.confirm);
        // Each save checks the PIN first and the match only for a PIN of four digits, so a
        // mismatch shows only once the PIN itself is valid.
        click("saveButton");
        EXPECT_EQ(input("pinInput")->errorText(), c.pinError);
        EXPECT_EQ(input("confirmPinInput")->errorText(), c.confirmError);
        EXPECT_EQ(input("shopNameInput")->errorText(), "") << "spaces pass the check";
        EXPECT_EQ(input("ownerNameInput")->errorText(), "Required");
        EXPECT_EQ(input("contactInput")->errorText(), "Required");
        EXPECT_EQ(input("addressInput")->errorText(), "Required");
    }
    EXPECT_EQ(app->navigator()->top(), setup) << "nothing saved";
}

// A first run with no shop: the saved setup closes every page and the sign-in state then opens the
// PIN screen for the one new owner.
TEST_F(SignInScreensTest, FirstRunSetupLeadsToThePinScreenWhereTheOwnerSignsIn)
{
    start(newClient());
    showApp();
    ASSERT_EQ(settledScreen(), "loginScreen");
    click("offlineSetupButton");
    type("shopNameInput", " Suds ");
    type("ownerNameInput", "maria Cruz");
    type("contactInput", "0917 555 0101");
    type("addressInput", "12 Rizal St");
    type("pinInput", "4321");
    type("confirmPinInput", "4321");
    click("saveButton");

    ASSERT_TRUE(waitUntil([&] { return app->navigator()->depth() == 0; }, 15000));
    ASSERT_EQ(settledScreen(), "offlineLoginScreen");
    ASSERT_TRUE(waitUntil([&] { return pinScreen() && pinScreen()->isLoaded(); }));
    ASSERT_EQ(pinScreen()->profiles().size(), 1u);
    ASSERT_TRUE(pinScreen()->selected()) << "the only profile is preselected";
    // The name shows as typed, while the avatar takes its first letter upper-cased: "maria Cruz"
    // gives "M".
    EXPECT_EQ(find<QLabel>("selectedName")->text(), "maria Cruz");
    EXPECT_EQ(pinScreen()->findChild<QLabel *>("profileAvatar")->text(), "M");

    // A wrong PIN: the message, an empty PIN, the same profile.
    typePin("1111");
    // The fourth digit starts the check at once; a wrong PIN rebuilds the screen with the same
    // profile selected and no digits.
    ASSERT_TRUE(waitForSnack("Invalid PIN. Please try again."));
    ASSERT_EQ(settledScreen(), "offlineLoginScreen");
    ASSERT_TRUE(waitUntil([&] { return pinScreen() && pinScreen()->isLoaded(); }));
    EXPECT_TRUE(pinScreen()->selected());
    EXPECT_EQ(pinScreen()->typedPin(), "");
    EXPECT_EQ(filledDots(), 0);

    // Delete on nothing does nothing; a fifth digit cannot happen as the
    // fourth starts the check.
    click("pinKeyDelete");
    typePin("43");
    EXPECT_EQ(filledDots(), 2);
    click("pinKeyDelete");
    EXPECT_EQ(pinScreen()->typedPin(), "4");
    typePin("321");
    EXPECT_EQ(settledScreen(), "dashboardScreen") << "an owner with one branch gets the main frame";
    // For this offline owner the state's local email holds the full name from the setup.
    EXPECT_EQ(authState().localUserEmail, "maria Cruz");
    EXPECT_EQ(authState().role, "owner");
}

// Of four local users, the one without a PIN and the one of biz-2 are not listed, leaving the
// owner and the cashier.
TEST_F(SignInScreensTest, PinScreenListsOnlyUsersWithAPinAndChangeUserReturnsToTheChooser)
{
    start(newClient());
    addLocalUser("owner@x", "biz-1", "owner", "1234", "Olive");
    addLocalUser("cash@x", "biz-1", "cashier", "5678", "");
    addLocalUser("nopin@x", "biz-1", "staff", std::nullopt, "Nopin");
    addLocalUser("other@x", "biz-2", "staff", "0000", "Other");
    showApp();
    ASSERT_EQ(settledScreen(), "offlineLoginScreen");
    ASSERT_TRUE(waitUntil([&] { return pinScreen() && pinScreen()->isLoaded(); }));
    EXPECT_EQ(pinScreen()->profiles().size(), 2u);
    // With two profiles nothing is preselected, unlike the screen with a single profile.
    EXPECT_FALSE(pinScreen()->selected());
    QStringList names;
    for (auto *label : pinScreen()->findChildren<QLabel *>("profileRole"))
        names << label->text();
    names.sort();
    EXPECT_EQ(names, QStringList({"CASHIER", "OWNER"}));
    QStringList initials;
    for (auto *label : pinScreen()->findChildren<QLabel *>("profileAvatar"))
        initials << label->text();
    initials.sort();
    // The cashier has an empty name, so its avatar shows "?".
    EXPECT_EQ(initials, QStringList({"?", "O"}));

    // The cashier's card is found by its role label, not by its order in the list.
    QAbstractButton *cashier = nullptr;
    for (auto *card : pinScreen()->findChildren<QAbstractButton *>("profileCard"))
        if (card->findChild<QLabel *>("profileRole")->text() == "CASHIER")
            cashier = card;
    ASSERT_TRUE(cashier);
    QTest::mouseClick(cashier, Qt::LeftButton);
    ASSERT_TRUE(pinScreen()->selected());
    typePin("12");
    // Change user drops both the selection and the half-typed PIN.
    click("changeUserButton");
    EXPECT_FALSE(pinScreen()->selected());
    EXPECT_EQ(pinScreen()->typedPin(), "");
}

TEST_F(SignInScreensTest, SwitchToCloudAsksForTheOwnerPin)
{
    start(newClient());
    addLocalUser("owner@x", "biz-1", "owner", "1234", "Olive");
    showApp();
    ASSERT_EQ(settledScreen(), "offlineLoginScreen");
    ASSERT_TRUE(waitUntil([&] { return pinScreen() && pinScreen()->isLoaded(); }));
    click("changeUserButton");

    // Waits for any earlier dialog to close before clicking, so the wait that follows sees the new
    // dialog and not the old one.
    const auto openDialog = [&] {
        if (!waitUntil([&] { return ModalOverlay::current(app.get()) == nullptr; }))
            return false;
        click("switchToCloudButton");
        return waitUntil([&] { return ModalOverlay::current(app.get()) != nullptr; });
    };
    ASSERT_TRUE(openDialog());
    auto *proceed = find<QPushButton>("proceedToCloudButton");
    ASSERT_TRUE(proceed);
    // Proceed stays disabled until the risk box is ticked.
    EXPECT_FALSE(proceed->isEnabled());
    EXPECT_EQ(find<QLabel>("ownerPinLabel")->text(), "Enter Owner PIN to confirm (Olive)");
    find<QCheckBox>("switchRiskCheck")->click();
    EXPECT_TRUE(proceed->isEnabled());
    // The typed PIN keeps its trailing space and is refused; Enter in the field leaves the dialog
    // open, so only the button confirms.
    QTest::keyClicks(find<QLineEdit>("ownerPinField"), "1234 ");
    QTest::keyClick(find<QLineEdit>("ownerPinField"), Qt::Key_Return);
    EXPECT_TRUE(ModalOverlay::current(app.get())) << "Enter does not confirm";
    proceed->click();
    ASSERT_TRUE(waitForSnack("Invalid Owner PIN. Switch denied."));
    // Unlike the restore error, this snack is not floating, and the PIN screen stays.
    EXPECT_FALSE(SnackBar::current(app.get())->isFloating());
    EXPECT_EQ(app->navigator()->home()->objectName(), "offlineLoginScreen");

    // Ticked with an empty PIN: closes, nothing changes.
    ASSERT_TRUE(openDialog());
    find<QCheckBox>("switchRiskCheck")->click();
    find<QPushButton>("proceedToCloudButton")->click();
    ASSERT_TRUE(waitUntil([&] { return ModalOverlay::current(app.get()) == nullptr; }));
    QTest::qWait(20); // bounded on purpose: the sign-in must not switch
    EXPECT_EQ(app->navigator()->home()->objectName(), "offlineLoginScreen");

    ASSERT_TRUE(openDialog());
    find<QCheckBox>("switchRiskCheck")->click();
    QTest::keyClicks(find<QLineEdit>("ownerPinField"), "1234");
    find<QPushButton>("proceedToCloudButton")->click();
    // The switch starts after the click returns: wait for the screen, not for the state.
    EXPECT_TRUE(waitUntil([&] { return app->navigator()->home()->objectName() == "loginScreen"; }, 15000));
    EXPECT_EQ(settledScreen(), "loginScreen");
    // The only local user is still stored after switching to cloud sign-in.
    const std::vector<db::User> users = await(database().select<db::User>(db::SelectOptions{}));
    EXPECT_EQ(users.size(), 1u) << "the switch deletes nothing";
}

// An owner with no PIN has nothing to confirm, so switching goes straight to the cloud sign-in
// screen.
TEST_F(SignInScreensTest, OwnerWithoutPinSwitchesWithoutDialog)
{
    start(newClient());
    addLocalUser("owner@x", "biz-1", "owner", std::nullopt, "Olive");
    addLocalUser("cash@x", "biz-1", "cashier", "5678", "Cass");
    showApp();
    ASSERT_EQ(settledScreen(), "offlineLoginScreen");
    ASSERT_TRUE(waitUntil([&] { return pinScreen() && pinScreen()->isLoaded(); }));
    click("changeUserButton");
    click("switchToCloudButton");
    EXPECT_EQ(settledScreen(), "loginScreen");
}

// Wrong password: the tab's own message shows, the screen is rebuilt keeping the address as typed,
// spaces and all, and clearing the password.
TEST_F(SignInScreensTest, WrongCredentialsShowTheTabsOwnText)
{
    auto &client = newClient();
    server->createUser("boss@example.com", "secret123");
    start(client);
    showApp();
    ASSERT_EQ(settledScreen(), "loginScreen");
    type("businessEmailInput", "  boss@example.com ");
    type("businessPasswordInput", "wrong-one");
    click("businessLoginButton");
    ASSERT_TRUE(waitForSnack("Incorrect email or password. Please try again."));
    ASSERT_EQ(settledScreen(), "loginScreen");
    EXPECT_TRUE(waitUntil([&] { return authState().error.isEmpty(); }));

    // The rebuilt screen keeps the address, not the password.
    EXPECT_EQ(input("businessEmailInput")->text(), "  boss@example.com ");
    EXPECT_EQ(input("businessPasswordInput")->text(), "");

    // The same failure again shows again.
    SnackBar::current(app.get())->dismiss();
    type("businessPasswordInput", "wrong-one");
    click("businessLoginButton");
    ASSERT_TRUE(waitForSnack("Incorrect email or password. Please try again."));
}

// Spaces around the address and after the password are trimmed before sign-in, so the owner's real
// password matches.
TEST_F(SignInScreensTest, OwnerSignsInWithTrimmedTexts)
{
    auto &client = newClient();
    const Owner owner = newOwner("boss@example.com");
    Q_UNUSED(owner);
    start(client);
    showApp();
    ASSERT_EQ(settledScreen(), "loginScreen");
    type("businessEmailInput", "  boss@example.com  ");
    type("businessPasswordInput", "secret123 ");
    click("businessLoginButton");
    EXPECT_EQ(settledScreen(), "dashboardScreen");
    EXPECT_EQ(authState().role, "owner");
}

// A first submit marks every failing field at once; the mobile number may stay empty and the
// password needs at least six characters.
TEST_F(SignInScreensTest, BusinessFormChecksAndKnownEmail)
{
    auto &client = newClient();
    server->createUser("taken@example.com", "secret123");
    start(client);
    showApp();
    ASSERT_EQ(settledScreen(), "loginScreen");
    click("createAccountButton");
    ASSERT_TRUE(qobject_cast<RegisterBusinessScreen *>(app->navigator()->top()));

    type("emailInput", "no-at-sign");
    type("passwordInput", "12345");
    click("createAccountSubmit");
    EXPECT_EQ(snack(), "Please fix the errors in the form before continuing.");
    EXPECT_EQ(input("businessNameInput")->errorText(), "Required");
    EXPECT_EQ(input("ownerNameInput")->errorText(), "Required");
    EXPECT_EQ(input("emailInput")->errorText(), "Enter a valid email");
    EXPECT_EQ(input("mobileInput")->errorText(), "");
    EXPECT_EQ(input("passwordInput")->errorText(), "Min 6 characters");
    EXPECT_EQ(input("confirmPasswordInput")->errorText(), "Required");

    type("businessNameInput", "Suds");
    type("ownerNameInput", "Ana");
    type("emailInput", "taken@example.com");
    type("passwordInput", "123456");
    // Mismatched passwords are reported only by a snack, after the fields themselves pass.
    type("confirmPasswordInput", "1234567");
    click("createAccountSubmit");
    EXPECT_EQ(snack(), "Passwords do not match.");

    type("confirmPasswordInput", "123456");
    click("createAccountSubmit");
    // A registered address leaves the form open with its texts, once busy ends, and no business
    // row in the backend.
    ASSERT_TRUE(waitForSnack("This email is already registered. Please log in or use a different email."));
    auto *screen = qobject_cast<RegisterBusinessScreen *>(app->navigator()->top());
    ASSERT_TRUE(screen) << "the form stays open";
    EXPECT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    EXPECT_EQ(input("businessNameInput")->text(), "Suds");
    EXPECT_TRUE(server->rows("businesses").empty());
}

// A new account signs straight in as owner, with the new user's id used as the business id.
TEST_F(SignInScreensTest, NewBusinessAccountEndsInTheOwnersMainFrame)
{
    auto &client = newClient();
    start(client);
    showApp();
    ASSERT_EQ(settledScreen(), "loginScreen");
    click("createAccountButton");
    type("businessNameInput", " Suds ");
    type("ownerNameInput", "Ana");
    type("emailInput", "new@example.com");
    type("passwordInput", "secret1 ");
    type("confirmPasswordInput", "secret1 ");
    click("createAccountSubmit");
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->depth() == 0; }, 15000));
    EXPECT_EQ(settledScreen(), "dashboardScreen");
    const AuthState state = authState();
    ASSERT_TRUE(state.currentUser);
    EXPECT_EQ(state.role, "owner");
    EXPECT_EQ(state.businessId, state.currentUser->id);
    const json rows = server->rows("businesses");
    ASSERT_EQ(rows.size(), 1u);
    // The stored business name is trimmed from " Suds ".
    EXPECT_EQ(rows[0]["name"], "Suds");
    EXPECT_EQ(rows[0]["email"], "new@example.com");
    // The password was used without its trailing space.
    auto &other = newClient();
    EXPECT_NO_THROW(await(other.auth().signInWithPassword("new@example.com", "secret1")));
}

// An unknown business id fails the employee sign-in and keeps the employee tab; the owner's short
// id padded with spaces then signs the staff member in.
TEST_F(SignInScreensTest, EmployeeTabReportsAnUnknownBusinessIdAndSignsInAMember)
{
    auto &client = newClient();
    const Owner owner = newOwner("boss@example.com");
    const QString staffId = server->createUser("staff@example.com", "secret123");
    seedMember(owner.businessId, staffId, "staff");
    start(client);
    addBranch(owner.businessId, "Only");
    showApp();
    ASSERT_EQ(settledScreen(), "loginScreen");
    find<QTabWidget>("signInTabs")->setCurrentIndex(1);
    type("employeeBusinessIdInput", "NO-SUCH");
    type("employeeEmailInput", "staff@example.com");
    type("employeePasswordInput", "secret123");
    click("employeeLoginButton");
    ASSERT_TRUE(waitForSnack("Business ID not found."));
    ASSERT_EQ(settledScreen(), "loginScreen");
    EXPECT_EQ(find<QTabWidget>("signInTabs")->currentIndex(), 1) << "the rebuilt screen keeps the tab";

    type("employeeBusinessIdInput", QStringLiteral(" %1 ").arg(owner.shortId));
    type("employeePasswordInput", "secret123");
    click("employeeLoginButton");
    // This member has no assigned branch, so the branch gate opens instead of the dashboard.
    EXPECT_EQ(settledScreen(), "branchGateScreen") << "a member without an assigned branch";
    EXPECT_EQ(authState().role, "staff");
    EXPECT_EQ(authState().businessId, owner.businessId);
}

// The contact number 0917 is already a local user's email, so saving the setup fails; the page
// closes to the sign-in screen, the error reaches a snack and is then cleared.
TEST_F(SignInScreensTest, AFailedSetupClosesToTheSignInScreenWithTheError)
{
    start(newClient());
    // A contact number that a local user already has as its e-mail address.
    addLocalUser("0917", "biz-x", "staff");
    showApp();
    ASSERT_EQ(settledScreen(), "loginScreen");
    click("offlineSetupButton");
    type("shopNameInput", "Suds");
    type("ownerNameInput", "Maria");
    type("contactInput", "0917");
    type("addressInput", "Here");
    type("pinInput", "4321");
    type("confirmPinInput", "4321");
    click("saveButton");
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->depth() == 0; }, 15000));
    EXPECT_EQ(settledScreen(), "loginScreen");
    EXPECT_TRUE(waitUntil([&] { return !snack().isEmpty(); })) << "the failure reaches the user";
    EXPECT_TRUE(waitUntil([&] { return authState().error.isEmpty(); }));
}

// After an offline shop exists, the setup button opens its PIN sign-in with a snack, and any setup
// page that is already open refuses to save a second shop.
TEST_F(SignInScreensTest, SetupIsNotOfferedAgainOnAComputerWithAnOfflineShop)
{
    start(newClient());
    showApp();
    ASSERT_EQ(settledScreen(), "loginScreen");
    click("offlineSetupButton");
    type("shopNameInput", "Suds");
    type("ownerNameInput", "Maria");
    type("contactInput", "0917 555 0101");
    type("addressInput", "12 Rizal St");
    type("pinInput", "4321");
    type("confirmPinInput", "4321");
    click("saveButton");
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->depth() == 0; }, 15000));
    ASSERT_EQ(settledScreen(), "offlineLoginScreen");

    // The owner leaves for the cloud sign-in ...
    ASSERT_TRUE(waitUntil([&] { return pinScreen() && pinScreen()->isLoaded(); }));
    click("changeUserButton");
    click("switchToCloudButton");
    ASSERT_TRUE(waitUntil([&] { return ModalOverlay::current(app.get()) != nullptr; }));
    find<QCheckBox>("switchRiskCheck")->click();
    QTest::keyClicks(find<QLineEdit>("ownerPinField"), "4321");
    find<QPushButton>("proceedToCloudButton")->click();
    // The stored PIN is hashed, so its check takes a moment.
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->home()->objectName() == "loginScreen"; }, 15000));
    ASSERT_EQ(settledScreen(), "loginScreen");

    // ... and asks for an offline shop again: the PIN sign-in of the one
    // this computer holds opens instead of an empty setup.
    click("offlineSetupButton");
    EXPECT_EQ(app->navigator()->depth(), 0) << "no setup page";
    EXPECT_TRUE(waitForSnack("This computer already has an offline shop. Sign in with your PIN."));
    ASSERT_EQ(settledScreen(), "offlineLoginScreen");
    ASSERT_TRUE(waitUntil([&] { return pinScreen() && pinScreen()->isLoaded(); }));
    ASSERT_EQ(pinScreen()->profiles().size(), 1u);
    EXPECT_EQ(pinScreen()->profiles().front().fullName, "Maria");

    // A setup page that was already open refuses to write a second shop.
    app->navigator()->push(new SetupScreen(*container, Ids::uuidV4()));
    type("shopNameInput", "Second");
    type("ownerNameInput", "Other");
    type("contactInput", "0918");
    type("addressInput", "Elsewhere");
    type("pinInput", "1111");
    type("confirmPinInput", "1111");
    click("saveButton");
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->depth() == 0; }, 15000));
    EXPECT_TRUE(waitForSnack("This computer already has an offline shop. Sign in with your PIN."));
    ASSERT_EQ(settledScreen(), "offlineLoginScreen");
    EXPECT_EQ(await(database().select<db::User>(db::SelectOptions{})).size(), 1u);
    EXPECT_EQ(await(database().select<db::Branch>(db::SelectOptions{})).size(), 1u);
    EXPECT_EQ(await(database().select<db::ShopSetting>(db::SelectOptions{})).size(), 1u);

    // After a restart the same owner is listed and signs in.
    app.reset();
    container.reset();
    start(newClient());
    showApp();
    ASSERT_EQ(settledScreen(), "offlineLoginScreen");
    ASSERT_TRUE(waitUntil([&] { return pinScreen() && pinScreen()->isLoaded(); }));
    ASSERT_EQ(pinScreen()->profiles().size(), 1u);
    EXPECT_EQ(find<QLabel>("selectedName")->text(), "Maria");
    typePin("4321");
    EXPECT_EQ(settledScreen(), "dashboardScreen");
}

// A failed employee attempt keeps its texts, but signing out rebuilds the sign-in screen on the
// business tab with every field empty.
TEST_F(SignInScreensTest, SignInScreenOpensEmptyOnTheBusinessTabAfterSignOut)
{
    auto &client = newClient();
    const Owner owner = newOwner("boss@example.com");
    start(client);
    addBranch(owner.businessId, "Only");
    showApp();
    ASSERT_EQ(settledScreen(), "loginScreen");

    // A failed employee attempt keeps its texts for the screen built after it.
    find<QTabWidget>("signInTabs")->setCurrentIndex(1);
    type("employeeBusinessIdInput", "NO-SUCH");
    type("employeeEmailInput", "boss@example.com");
    type("employeePasswordInput", "secret123");
    click("employeeLoginButton");
    ASSERT_TRUE(waitForSnack("Business ID not found."));
    ASSERT_EQ(settledScreen(), "loginScreen");
    EXPECT_EQ(input("employeeBusinessIdInput")->text(), "NO-SUCH");

    find<QTabWidget>("signInTabs")->setCurrentIndex(0);
    type("businessEmailInput", "boss@example.com");
    type("businessPasswordInput", "secret123");
    click("businessLoginButton");
    ASSERT_EQ(settledScreen(), "dashboardScreen");

    await(auth().logout());
    ASSERT_EQ(settledScreen(), "loginScreen");
    EXPECT_EQ(find<QTabWidget>("signInTabs")->currentIndex(), 0);
    for (const char *name : {"businessEmailInput", "businessPasswordInput", "employeeBusinessIdInput",
                             "employeeEmailInput", "employeePasswordInput"})
        EXPECT_EQ(input(name)->text(), "") << name;
}

// Two setups for the backend: settings left empty, and a local address on port 1 where the
// connection is refused. Each must end in plain words, not setting names, with the reason after
// the unreachable text.
TEST_F(SignInScreensTest, BackendProblemsAreToldInShopWords)
{
    backend::BackendConfig refused = config();
    refused.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:1"));
    const QString notSetUp = QStringLiteral("Cloud sign-in is not set up on this computer.");
    const QString unreachable = QStringLiteral("Cannot reach the server. Check the internet connection.");
    const struct {
        const char *name;
        backend::BackendConfig config;
        QString expected;
    } cases[] = {
        {"no backend settings", backend::BackendConfig{}, notSetUp},
        {"server down", refused, unreachable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start(newClient(c.config));
        showApp();
        ASSERT_EQ(settledScreen(), "loginScreen");
        click("createAccountButton");
        type("businessNameInput", "Suds");
        type("ownerNameInput", "Ana");
        type("emailInput", "new@example.com");
        type("passwordInput", "secret1");
        type("confirmPasswordInput", "secret1");
        click("createAccountSubmit");
        ASSERT_TRUE(waitUntil([&] { return snack().startsWith(c.expected); }, 15000)) << snack().toStdString();
        EXPECT_FALSE(snack().contains("QUORVANE")) << "no setting names";
        if (c.expected == unreachable) {
            EXPECT_GT(snack().size(), unreachable.size()) << "the reason follows";
        }
        auto *screen = qobject_cast<RegisterBusinessScreen *>(app->navigator()->top());
        ASSERT_TRUE(screen) << "the form stays open";
        EXPECT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
        // The form is closed and the snack dismissed so the sign-in check below starts from a
        // clean screen.
        app->navigator()->popToHome();
        SnackBar::current(app.get())->dismiss();

        // Without backend settings the sign-in shows the same text straight away and never starts
        // loading.
        if (c.expected == notSetUp) {
            type("businessEmailInput", "boss@example.com");
            type("businessPasswordInput", "secret123");
            click("businessLoginButton");
            EXPECT_EQ(snack(), notSetUp);
            EXPECT_FALSE(authState().isLoading) << "no attempt without a backend";
        }
        // Each case builds a new program on its own backend setup.
        app.reset();
        container.reset();
    }
}

// Dark theme on a narrow window, with two profiles so the chooser and its switch button show
// without changing user.
TEST_F(SignInScreensTest, LightSurfacesStayReadableInTheDarkTheme)
{
    start(newClient());
    addLocalUser("owner@x", "biz-1", "owner", "1234", "Olive");
    addLocalUser("cash@x", "biz-1", "cashier", "5678", "Cass");
    container->notifier(themeModeProvider)->setThemeMode(ThemeMode::dark);
    showApp(500);
    ASSERT_EQ(settledScreen(), "offlineLoginScreen");
    ASSERT_TRUE(waitUntil([&] { return pinScreen() && pinScreen()->isLoaded(); }));
    click("switchToCloudButton");
    ASSERT_TRUE(waitUntil([&] { return ModalOverlay::current(app.get()) != nullptr; }));
    settleAnimations(app.get());

    // Dark text on the white card, the chooser and the form, whatever the theme.
    const auto darkText = [](QWidget *surface) {
        QStringList unreadable;
        for (QLabel *label : surface->findChildren<QLabel *>()) {
            if (label->text().isEmpty() || label->objectName() == "profileAvatar" || !label->isVisible())
                continue;
            if (label->palette().color(label->foregroundRole()).lightness() > 160)
                unreadable << label->text();
        }
        return unreadable;
    };
    QWidget *dialog = find<QWidget>("switchWarningDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(darkText(dialog), QStringList());
    EXPECT_EQ(darkText(pinScreen()), QStringList());
    ModalOverlay::current(app.get())->dismiss();
    ASSERT_TRUE(waitUntil([&] { return ModalOverlay::current(app.get()) == nullptr; }));

    // The registration form is pushed directly to check its white card under the dark theme.
    auto *form = new RegisterBusinessScreen(*container);
    app->navigator()->push(form);
    settleAnimations(app.get());
    EXPECT_EQ(darkText(form->findChild<QWidget *>("registerCard")), QStringList());
    // The theme is set back to light at the end.
    container->notifier(themeModeProvider)->setThemeMode(ThemeMode::light);
}
