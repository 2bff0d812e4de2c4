// The backup screen as the owner uses it: export and share, pick a file,
// confirm, and what is shown when a backup or a restore fails.
#include "backup/backup_fixture.h"

#include "screens/frame/nav_entries.h"

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class BackupScreenTest : public BackupTest {
protected:
    // Hosts a new BackupScreen over the shared container at the given width and 800 high, then
    // waits for the export card. The check only records a failure and the screen is still
    // returned, so the test goes on. Most tests use the wide 1280 layout; one reopens at 500.
    BackupScreen *showBackup(int width = 1280)
    {
        auto *screen = host(new BackupScreen(*container), width, 800);
        EXPECT_TRUE(waitUntil([&] { return driver().shows(QStringLiteral("exportCard")); }));
        return screen;
    }

    // The snack and this error box carry the same reason with different prefixes: the snack says
    // "Export failed: X" or "Import failed: X", while the box says "Error: X".
    bool showsError() const { return driver().shows(QStringLiteral("backupErrorBox")); }
    QString errorShown() const { return driver().textOf(QStringLiteral("backupErrorText")); }

    // A backup of the shop as it is now, copied beside the share folder.
    QString backupFile()
    {
        // The export's bytes are written again under a fixed name, so the file given to the picker
        // is separate from the exported one. It holds the shop as of this call, which lets a test
        // add a customer afterwards and then see what a restore brings back.
        const QString made = exportBackup();
        const QString kept = writeFile(QStringLiteral("kept_backup.sqlite"), bytesOf(made));
        return kept;
    }
};

TEST_F(BackupScreenTest, TheFrameOpensTheBackupScreen)
{
    // makeScreen looks the screen up by its registered name, as the frame's navigation does. The
    // unique_ptr deletes the widget when the test ends.
    std::unique_ptr<QWidget> screen(makeScreen(QStringLiteral("BackupScreen"), *container, ScreenMode::page));
    EXPECT_NE(qobject_cast<BackupScreen *>(screen.get()), nullptr);
}

TEST_F(BackupScreenTest, ExportShowsTheSpinnerThenSharesTheBackup)
{
    addCustomer(QStringLiteral("Ana"));
    showBackup();
    EXPECT_FALSE(showsError());

    // These checks run straight after the press, with no wait, so the spinner must replace the
    // export card as soon as the button is pressed, before the export's work is done.
    ASSERT_TRUE(ScreenDriver::press(driver().find(QStringLiteral("exportBackupButton"))));
    EXPECT_TRUE(driver().shows(QStringLiteral("backupLoading")));
    EXPECT_FALSE(driver().shows(QStringLiteral("exportCard")));

    // The share dialog carries the fixed share text. Exactly one file matching
    // quorvane_backup_*.sqlite must land in the share folder, and reading it back gives the one
    // customer added above, "Ana".
    ASSERT_TRUE(waitUntil([&] { return driver().inDialog(QStringLiteral("shareText")) != nullptr; }));
    EXPECT_EQ(driver().textOf(QStringLiteral("shareText")), QStringLiteral("Quorvane Database Backup"));
    const QStringList files = QDir(shareDir.path()).entryList({QStringLiteral("quorvane_backup_*.sqlite")});
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(customerNames(QDir(shareDir.path()).filePath(files.front())), QStringLiteral("Ana"));
}

TEST_F(BackupScreenTest, AnExportErrorStaysShownUntilTheNextExport)
{
    const QString moved = databasePath() + QStringLiteral(".moved");
    // With the database file renamed away, the export fails with "Database file not found." The
    // moved file is kept so it can be put back later.
    ASSERT_TRUE(QFile::rename(databasePath(), moved));
    showBackup();
    ASSERT_TRUE(driver().click(QStringLiteral("exportBackupButton")));
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Export failed: Database file not found.")));
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    EXPECT_EQ(errorShown(), QStringLiteral("Error: Database file not found."));

    // Left and opened again, the screen still shows the failure.
    navigator->popToHome();
    // Destroying the navigator removes the old screen, and settle lets pending events run before a
    // new screen is built. The error that shows again at 500 wide is therefore held outside the
    // screen widget.
    navigator.reset();
    settle();
    showBackup(500);
    EXPECT_TRUE(showsError());
    EXPECT_EQ(errorShown(), QStringLiteral("Error: Database file not found."));

    // Once the file is back, the next export reaches the share dialog and the earlier error is
    // gone.
    ASSERT_TRUE(QFile::rename(moved, databasePath()));
    ASSERT_TRUE(driver().click(QStringLiteral("exportBackupButton")));
    ASSERT_TRUE(waitUntil([&] { return driver().inDialog(QStringLiteral("shareText")) != nullptr; }));
    EXPECT_FALSE(showsError());
}

TEST_F(BackupScreenTest, CancellingThePickerOrTheQuestionChangesNothing)
{
    // The backup is taken before Ben is added, so it differs from the current database; unchanged
    // bytes afterwards show that nothing was restored.
    const QString backup = backupFile();
    addCustomer(QStringLiteral("Ben"));
    const QByteArray before = bytesOf(databasePath());
    showBackup();

    // With no file chosen, the import asks the picker exactly once and opens no confirmation
    // dialog.
    picker->chosen.reset();
    ASSERT_TRUE(driver().click(QStringLiteral("importBackupButton")));
    EXPECT_EQ(picker->asked, 1);
    EXPECT_EQ(driver().dialog(), nullptr);

    picker->chosen = backup;
    ASSERT_TRUE(driver().click(QStringLiteral("importBackupButton")));
    ASSERT_TRUE(waitUntil([&] { return driver().dialog() != nullptr; }));
    EXPECT_NE(driver().findByText<QLabel>(QStringLiteral("Restore from this file?")), nullptr);
    EXPECT_NE(driver().findByText<QLabel>(QStringLiteral("This will overwrite ALL current data. Continue?")), nullptr);
    // Cancelling the confirmation leaves no dialog and no snack. The database still answers, its
    // file is byte for byte the same, and the import card stays shown.
    ASSERT_TRUE(driver().click(QStringLiteral("Cancel")));

    EXPECT_EQ(driver().dialog(), nullptr);
    EXPECT_EQ(driver().snack(), QString());
    EXPECT_TRUE(databaseAnswers());
    EXPECT_EQ(bytesOf(databasePath()), before);
    EXPECT_TRUE(driver().shows(QStringLiteral("importCard")));
}

TEST_F(BackupScreenTest, AConfirmedRestoreEndsWithTheProgramClosed)
{
    // In the success case the file ends with only "Ana", the customer in the backup. When the
    // replace step throws, the file keeps "Ana,Ben". Both cases close the database and later close
    // the program.
    const struct {
        const char *what;
        bool failReplace;
        QString snack;
        SnackKind kind;
    } cases[] = {
        {"a restore that succeeds", false, QStringLiteral("Restore complete! The app will now close. Please reopen it."),
         SnackKind::success},
        {"a restore whose rename fails", true,
         QStringLiteral("Import failed: disk unplugged. The app will now close. Please reopen it."), SnackKind::error},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from nothing: screen and container dropped, database file removed, shop
        // signed in again, restore helpers installed and the close count zeroed. The second case
        // therefore sees neither the first case's restored file nor its close.
        if (navigator) {
            navigator->popToHome();
            navigator.reset();
        }
        container.reset();
        QFile::remove(databasePath());
        signInShop();
        useRestoreStandIns();
        closes = 0;
        addCustomer(QStringLiteral("Ana"));
        picker->chosen = backupFile();
        addCustomer(QStringLiteral("Ben"));
        if (c.failReplace)
            service().setRestoreFault([](db::RestoreStep step) {
                if (step == db::RestoreStep::replace)
                    throw std::runtime_error("disk unplugged");
            });
        showBackup();

        ASSERT_TRUE(driver().click(QStringLiteral("importBackupButton")));
        ASSERT_TRUE(waitUntil([&] { return driver().dialog() != nullptr; }));
        ASSERT_TRUE(driver().click(QStringLiteral("Confirm")));

        ASSERT_TRUE(driver().waitForSnack(c.snack));
        EXPECT_EQ(driver().snackKind(), c.kind);
        EXPECT_EQ(closes, 0) << "the program closes only after the delay";
        EXPECT_TRUE(database().isClosed());
        EXPECT_EQ(customerNames(databasePath()),
                  c.failReplace ? QStringLiteral("Ana,Ben") : QStringLiteral("Ana"));
        // The wait allows kCloseDelay's count plus 4000 of slack, and the close count must reach
        // exactly one.
        EXPECT_TRUE(waitUntil([&] { return closes == 1; }, int(kCloseDelay.count()) + 4000));
    }
}

TEST_F(BackupScreenTest, LeavingTheScreenDuringARestoreStillClosesTheProgram)
{
    addCustomer(QStringLiteral("Ana"));
    picker->chosen = backupFile();
    addCustomer(QStringLiteral("Ben"));
    showBackup();
    ASSERT_TRUE(driver().click(QStringLiteral("importBackupButton")));
    ASSERT_TRUE(waitUntil([&] { return driver().dialog() != nullptr; }));
    ASSERT_TRUE(driver().click(QStringLiteral("Confirm")));
    // The restore's work runs beside the UI; the screen goes meanwhile.
    navigator->popToHome();
    navigator.reset();

    EXPECT_TRUE(waitUntil([&] { return closes == 1; }, int(kCloseDelay.count()) + 10000));
    EXPECT_TRUE(database().isClosed());
    EXPECT_EQ(customerNames(databasePath()), QStringLiteral("Ana"));
    // After events settle the count is still one, so the close fires a single time even though the
    // screen that started it is gone.
    settle();
    EXPECT_EQ(closes, 1);
}

TEST_F(BackupScreenTest, AFileThatBringsCodeOfItsOwnIsShownAsRefused)
{
    addCustomer(QStringLiteral("Ana"));
    // changedCopy adds SQL to a copy of a fresh export: here a trigger that would delete payments
    // whenever a customer is inserted. The restore names that trigger as its reason to refuse the
    // file.
    picker->chosen = changedCopy(QStringLiteral("own_trigger.sqlite"), bytesOf(exportBackup()),
                                 "CREATE TRIGGER own AFTER INSERT ON customers BEGIN DELETE FROM payments; END;");
    const QByteArray before = bytesOf(databasePath());
    showBackup();
    ASSERT_TRUE(driver().click(QStringLiteral("importBackupButton")));
    ASSERT_TRUE(waitUntil([&] { return driver().dialog() != nullptr; }));
    ASSERT_TRUE(driver().click(QStringLiteral("Confirm")));

    const QString reason = QStringLiteral("This file is not a Quorvane backup: it holds a trigger this program does not make.");
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Import failed: ") + reason));
    EXPECT_EQ(errorShown(), QStringLiteral("Error: ") + reason);
    // The database bytes are unchanged, it still answers, and the notifier does not report it
    // closed, so this refusal comes before anything that would close the database.
    EXPECT_EQ(bytesOf(databasePath()), before);
    EXPECT_TRUE(databaseAnswers());
    EXPECT_FALSE(notifier().databaseClosed()) << "the program goes on";
}

TEST_F(BackupScreenTest, ARefusedFileIsShownAndTheShopGoesOn)
{
    // Plain text under a .sqlite name is refused as "not a database file". The import card stays,
    // and the shop keeps working.
    picker->chosen = writeFile(QStringLiteral("notes.sqlite"), "Shopping list\nsoap\n");
    showBackup();
    ASSERT_TRUE(driver().click(QStringLiteral("importBackupButton")));
    ASSERT_TRUE(waitUntil([&] { return driver().dialog() != nullptr; }));
    ASSERT_TRUE(driver().click(QStringLiteral("Confirm")));

    const QString reason = QStringLiteral("This file is not a Quorvane backup: it is not a database file.");
    ASSERT_TRUE(driver().waitForSnack(QStringLiteral("Import failed: ") + reason));
    EXPECT_EQ(driver().snackKind(), SnackKind::error);
    EXPECT_EQ(errorShown(), QStringLiteral("Error: ") + reason);
    EXPECT_TRUE(driver().shows(QStringLiteral("importCard")));
    EXPECT_TRUE(databaseAnswers());
    EXPECT_FALSE(notifier().databaseClosed());
}

} // namespace
