// Draws the SMS templates screen in both themes at 1280, 500 and 360 wide.
// The pictures go to QUORVANE_SHOTS_DIR when it is set.
#include "frame/frame_fixture.h"

#include "screens/admin/notification_template_screen.h"
#include "support/screen_looks.h"
#include "widgets/style/theme.h"

using namespace qv;
using namespace qv::test;
using namespace qv::ui;

namespace {

class TemplatesRenderTest : public FrameTest {
protected:
    void TearDown() override
    {
        Theme::apply(false);
        FrameTest::TearDown();
    }
};

TEST_F(TemplatesRenderTest, Editors)
{
    signInLocal(QStringLiteral("owner"));
    renderScreenLooks(
        navigator, QStringLiteral("sms_templates"),
        [&](const Look &look) { host(new NotificationTemplateScreen(*container), look.width, 1000); },
        [&] {
            return waitUntil([&] {
                auto *screen = qobject_cast<NotificationTemplateScreen *>(navigator->home());
                return screen && screen->editor(TemplateKind::payment) != nullptr;
            });
        });
}

} // namespace
