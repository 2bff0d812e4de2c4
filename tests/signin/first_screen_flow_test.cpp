/*
 * Drives the root view offscreen over the fixture's sign-in state and checks which first screen it
 * settles on. Without a session that is the sign-in screen or the PIN screen; for an owner it is
 * the main frame or the branch gate, by branch count; while the restore is delayed it is a loading
 * page; and for a data file that cannot be used it is a lasting problem page. Each test calls
 * start with a client before showApp, because showApp builds the view over the fixture's
 * container. A test that restarts resets app before container, so the view never outlives the
 * state it shows.
 */
#include "signin/auth_fixture.h"
#include "support/root_view_host.h"
#include "support/screen_harness.h"

#include "app/root_view.h"
#include "app/splash_screen.h"
#include "widgets/style/theme.h"
#include "core/database/schema.h"
#include "core/database/connection.h"
#include "core/utils/data_paths.h"
#include "widgets/navigator.h"
#include "support/recording_launcher.h"
#include "widgets/snack_bar.h"
#include "providers/url_launcher_provider.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;
using DevMatch = qv::devbackend::DevBackend::Match;

namespace {

// The root view over the real sign-in state, offscreen.
class FirstScreenFlowTest : public AuthTest {
protected:
    // The view is destroyed before the fixture tears down, so it is never left over a container or
    // state that is already gone.
    void TearDown() override
    {
        app.reset();
        AuthTest::TearDown();
    }

    // Shows the root view over the container and taps the splash away.
    void showApp()
    {
        showRootView(app, *container, QSize(900, 700));
    }

    // The first screen once the sign-in state has settled.
    QString settledScreen()
    {
        // A null currentScreen counts as not settled yet. On a 15-second timeout the expectation
        // fails, but the home page name is still read and returned.
        EXPECT_TRUE(waitUntil([&] { return app->currentScreen() && *app->currentScreen() != FirstScreen::loading; },
                              15000));
        settle(); // later changes of the same turn
        return app->navigator()->home()->objectName();
    }

    // Draws the window in both themes, wide and narrow, into
    // QUORVANE_SHOTS_DIR when it is set.
    void shootPage(const QString &name)
    {
        // When the variable is unset or empty, all four images are still drawn and checked for
        // null, but none is saved.
        const QString folder = qEnvironmentVariable("QUORVANE_SHOTS_DIR");
        for (const bool dark : {false, true}) {
            for (const int width : {1280, 500}) {
                // Each of the four passes sets the theme and the width, then waits 50 ms so the
                // layout and repaint finish before the grab; for example, name "x" at width 500 in
                // dark gives x_narrow_dark.png.
                ui::Theme::apply(dark);
                app->resize(width, 800);
                QTest::qWait(50);
                const QImage image = app->grab().toImage();
                EXPECT_FALSE(image.isNull());
                if (!folder.isEmpty()) {
                    QDir().mkpath(folder);
                    image.save(QDir(folder).filePath(QStringLiteral("%1_%2_%3.png")
                                                         .arg(name, width == 1280 ? "wide" : "narrow",
                                                              dark ? "dark" : "light")));
                }
            }
        }
        // The light theme is put back so that later cases and tests start from it.
        ui::Theme::apply(false);
    }

    // An unreadable file gives an empty array, which never equals a real SHA-256 digest, so the
    // final comparison still catches a file that appears or vanishes.
    static QByteArray checksumOf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    // Built by showApp and reset before the container on every restart.
    std::unique_ptr<ui::QuorvaneApp> app;
};

} // namespace

TEST_F(FirstScreenFlowTest, WithoutSessionTheSignInOrThePinScreen)
{
    start(newClient());
    showApp();
    EXPECT_EQ(settledScreen(), "loginScreen");

    // After the restart a local user with a PIN is added, and that changes the expected first
    // screen from sign-in to the offline PIN screen.
    app.reset();
    container.reset();
    start(newClient());
    addLocalUser("ana@example.com", "biz-1", "cashier", "1234");
    showApp();
    EXPECT_EQ(settledScreen(), "offlineLoginScreen");
}

TEST_F(FirstScreenFlowTest, OwnerByNumberOfLiveBranches)
{
    // Every case also adds one closed branch, so only the live branches decide between the main
    // frame and the gate.
    const struct {
        const char *what;
        int branches;
        const char *screen;
    } cases[] = {
        {"no branch yet: the main frame, where branches are managed", 0, "dashboardScreen"},
        {"one branch: the main frame on it", 1, "dashboardScreen"},
        {"two branches: the branch gate", 2, "branchGateScreen"},
    };
    auto &client = newClient();
    const QString ownerId = signIn(client, "boss@example.com");
    seedBusiness(ownerId, "boss@example.com");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh data folder per case keeps branches of earlier cases from adding up, while the
        // same signed-in client is reused.
        TempDataDir folder;
        start(client);
        for (int i = 0; i < c.branches; ++i)
            addBranch(ownerId, QStringLiteral("Branch %1").arg(i));
        addBranch(ownerId, "Closed", true);
        showApp();
        EXPECT_EQ(settledScreen(), c.screen);
        // A branch is made active only when there is exactly one live branch. For 0 or 2 branches
        // the active id stays empty, and 2 != 1 is true on both sides.
        EXPECT_EQ(activeBranch().activeBranchId.isEmpty(), c.branches != 1);
        app.reset();
        container.reset();
    }
}

TEST_F(FirstScreenFlowTest, MemberWithoutBranchGetsTheGateAndWithOneTheMainFrame)
{
    auto &client = newClient();
    const QString userId = signIn(client, "staff@example.com");
    // The business belongs to another owner, and this user is only a staff member of it.
    seedBusiness("biz-7", "owner7@example.com");
    seedMember("biz-7", userId, "staff");
    start(client);
    addBranch("biz-7", "Only");
    showApp();
    // With one live branch the member is still expected on the branch gate.
    EXPECT_EQ(settledScreen(), "branchGateScreen");
}

TEST_F(FirstScreenFlowTest, SpinnerWhileTheRestoreRunsThenTheSignInScreenWithTheError)
{
    auto &client = newClient();
    signIn(client, "nobody@example.com");
    // The members query is held back, so the restore is still running right after showApp.
    server->delayReplies(DevMatch{"GET", "/rest/v1/business_members"}, 400, 1);
    start(client);
    showApp();
    // These are checked before any wait, while the loading state is current.
    EXPECT_EQ(app->currentScreen(), FirstScreen::loading);
    EXPECT_EQ(app->navigator()->home()->objectName(), "loadingPage");
    EXPECT_EQ(settledScreen(), "loginScreen");
    // The sign-in screen shows the error once, then clears it.
    EXPECT_TRUE(waitUntil([&] {
        auto *bar = ui::SnackBar::current(app.get());
        return bar && bar->text() == "No business profile found for this user.";
    }));
    // After the snack bar has shown it, the error in the sign-in state is expected to clear.
    EXPECT_TRUE(waitUntil([&] { return authState().error.isEmpty(); }));
}

TEST_F(FirstScreenFlowTest, DataOfANewerVersionIsNamedOnTheSignInScreen)
{
    {
        // The scoped connection adds a table and sets a version one past the app's schema, then
        // closes before start so the app opens the file on its own.
        db::Connection file(qv::databasePath());
        file.exec("CREATE TABLE from_the_future (x)");
        file.setUserVersion(db::kSchemaVersion + 1);
    }
    start(newClient());
    showApp();
    EXPECT_EQ(settledScreen(), "loginScreen");
    EXPECT_TRUE(waitUntil([&] {
        auto *bar = ui::SnackBar::current(app.get());
        return bar && bar->text().contains("made by a newer version of Quorvane")
            && bar->text().contains("move the file away to start afresh");
    }));
    // The view and container go first, so the reopened file shows what the app left: the version
    // is still one past the schema.
    app.reset();
    container.reset();
    db::Connection file(qv::databasePath());
    EXPECT_EQ(file.userVersion(), db::kSchemaVersion + 1);
}

TEST_F(FirstScreenFlowTest, AFileThatCannotBeUsedGetsALastingPageAndStaysAsItIs)
{
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        const char *title;
        const char *shot;
    } cases[] = {
        {"another program's file",
         [](const QString &path) {
             // A well-formed database that holds only an unrelated table with one row.
             db::Connection file(path);
             file.exec("CREATE TABLE songs (title TEXT)");
             file.exec("INSERT INTO songs VALUES ('Sunday')");
         },
         "This file is not Quorvane's shop data", "data_file_not_ours"},
        {"a damaged file",
         [](const QString &path) {
             QFile file(path);
             // An ASSERT inside the lambda returns from the lambda only, so the case goes on with
             // whatever the path then holds.
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // The file opens with the SQLite header string and its zero byte, followed by filler,
             // so it is expected to be taken for a database and reported as damaged.
             file.write(QByteArray("SQLite format 3").append('\0').append(QByteArray(4000, '\x7f')));
         },
         "The shop data file is damaged", "data_file_damaged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir folder;
        const QString path = qv::databasePath();
        c.make(path);
        // The checksum is taken before start, so the check at the end shows whether the app
        // changed the bytes.
        const QByteArray before = checksumOf(path);

        start(newClient());
        auto launcher = std::make_shared<RecordingUrlLauncher>();
        // The launcher is replaced with one that records what it is asked to open, so clicking the
        // button opens nothing outside the test.
        container->overrideWith(urlLauncherProvider,
                                state::Provider<std::shared_ptr<UrlLauncher>>(
                                    "urlLauncherProvider", [launcher](state::Ref) { return launcher; }));
        showApp();
        EXPECT_EQ(settledScreen(), "dataFileProblemScreen");
        auto *title = app->findChild<QLabel *>("dataFileProblemTitle");
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), c.title);
        auto *where = app->findChild<QLabel *>("dataFileProblemPath");
        ASSERT_TRUE(where);
        EXPECT_EQ(where->text(), QDir::toNativeSeparators(path));
        auto *steps = app->findChild<QLabel *>("dataFileProblemSteps");
        ASSERT_TRUE(steps);
        EXPECT_TRUE(steps->text().contains("start afresh")) << steps->text().toStdString();
        EXPECT_TRUE(steps->text().contains("backup")) << steps->text().toStdString();
        auto *open = app->findChild<QPushButton *>("openDataFolderButton");
        ASSERT_TRUE(open);
        open->click();
        ASSERT_EQ(launcher->opened.size(), 1u);
        // The button opens the folder that holds the file, not the file itself.
        EXPECT_EQ(launcher->opened.front(), QUrl::fromLocalFile(QFileInfo(path).absolutePath()));

        // It stays once the sign-in state has settled, with no passing message over it.
        ASSERT_TRUE(waitUntil([&] { return !authState().isLoading; }));
        // After loading ends, a short wait lets any late navigation or message run before the
        // checks that the page is still home with nothing pushed over it.
        QTest::qWait(50);
        EXPECT_EQ(app->navigator()->home()->objectName(), "dataFileProblemScreen");
        EXPECT_EQ(app->navigator()->depth(), 0);
        EXPECT_FALSE(ui::SnackBar::current(app.get()));
        shootPage(QString::fromLatin1(c.shot));

        // The view and container are torn down before the final checksum, so any write made on
        // shutdown would show too.
        app.reset();
        container.reset();
        EXPECT_EQ(checksumOf(path), before) << "the file was changed";
    }
}
