// Draws the backup screen, plain and with a failure shown, in both themes
// at 1280, 500 and 360 wide. The pictures go to QUORVANE_SHOTS_DIR when it
// is set.
#include "backup/backup_fixture.h"

#include "support/screen_looks.h"
#include "widgets/style/theme.h"

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class BackupRenderTest : public BackupTest {
protected:
    void TearDown() override
    {
        Theme::apply(false);
        BackupTest::TearDown();
    }

    void shoot(const QString &name)
    {
        renderScreenLooks(
            navigator, name, [&](const Look &look) { host(new BackupScreen(*container), look.width, 800); },
            [&] { return waitUntil([&] { return driver().shows(QStringLiteral("exportCard")); }); });
    }
};

TEST_F(BackupRenderTest, ScreenAndFailure)
{
    shoot(QStringLiteral("backup"));
    EXPECT_THROW(await(notifier().importBackup(writeFile(QStringLiteral("notes.sqlite"), "Shopping list\n"))),
                 std::runtime_error);
    shoot(QStringLiteral("backup_error"));
}

} // namespace
