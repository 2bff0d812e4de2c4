// The screen-test harness finds what a user sees, and its render check
// names exactly the texts that do not fit.
#include "support/screen_harness.h"

#include "widgets/elided_label.h"
#include "widgets/modal_overlay.h"
#include "widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace qv;
using namespace qv::test;

namespace {

class ScreenHarnessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        new QVBoxLayout(window.get());
        window->show();
    }

    template <typename W>
    W *add(W *widget, const QString &name, int width = -1)
    {
        widget->setObjectName(name);
        if (width > 0)
            widget->setFixedWidth(width);
        window->layout()->addWidget(widget);
        return widget;
    }

    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(ScreenHarnessTest, ClipCheckNamesOnlyOneLineTextsThatDoNotFit)
{
    const QString text = QStringLiteral("Balance due on pickup of the whole order");
    add(new QLabel(text), "cutLabel", 60);
    add(new QPushButton(text), "cutButton", 60);
    add(new QLabel(QStringLiteral("Paid")), "fitLabel", 200);
    auto *wrapped = add(new QLabel(text), "wrappedLabel", 60);
    wrapped->setWordWrap(true);
    add(new ui::ElidedLabel(text), "elidedLabel", 60);
    add(new QLabel(text), "allowedLabel", 60);
    add(new QLabel(text), "hiddenLabel", 60)->hide();
    settle();

    const QStringList cut = clippedTexts(window.get(), {QStringLiteral("allowedLabel")});
    ASSERT_EQ(cut.size(), 2) << cut.join('\n').toStdString();
    EXPECT_TRUE(cut[0].contains("cutLabel")) << cut[0].toStdString();
    EXPECT_TRUE(cut[1].contains("cutButton")) << cut[1].toStdString();
}

TEST_F(ScreenHarnessTest, DriverLooksInTheDialogFirstAndAtShownWidgetsOnly)
{
    auto *hidden = add(new QPushButton(QStringLiteral("Save")), "save");
    hidden->hide();
    auto *shown = add(new QPushButton(QStringLiteral("Save")), "save");
    auto *field = add(new QLineEdit(QStringLiteral("old")), "name");
    int clicks = 0;
    QObject::connect(shown, &QPushButton::clicked, [&] { ++clicks; });
    settle();

    const ScreenDriver driver(window.get());
    EXPECT_EQ(driver.find<QPushButton>("save"), shown);
    EXPECT_EQ(driver.findAny<QPushButton>("save"), hidden);
    EXPECT_EQ(driver.findByText<QPushButton>("Save"), shown);
    EXPECT_TRUE(driver.click("Save"));
    EXPECT_EQ(clicks, 1);
    shown->setEnabled(false);
    EXPECT_FALSE(driver.click("save")) << "a disabled button is not clicked by name";
    EXPECT_TRUE(driver.type("name", "Ana"));
    EXPECT_EQ(field->text(), "Ana");
    EXPECT_FALSE(driver.type("save", "x"));

    auto *overlay = new ui::ModalOverlay(window.get());
    auto *card = new QWidget;
    auto *inDialog = new QPushButton(QStringLiteral("Save"), card);
    inDialog->setObjectName("save");
    overlay->setContent(card);
    QCoro::Task<std::optional<QVariant>> open = overlay->exec();
    settle();
    EXPECT_EQ(driver.find<QPushButton>("save"), inDialog);
    overlay->dismiss();
    EXPECT_TRUE(waitUntil([&] { return driver.dialog() == nullptr; }));
}

TEST_F(ScreenHarnessTest, SnackKindFollowsTheColour)
{
    const ScreenDriver driver(window.get());
    EXPECT_EQ(driver.snackKind(), SnackKind::none);
    ui::SnackBar::showError(window.get(), QStringLiteral("Failed"));
    EXPECT_EQ(driver.snack(), "Failed");
    EXPECT_EQ(driver.snackKind(), SnackKind::error);
    ui::SnackBar::showSuccess(window.get(), QStringLiteral("Saved"));
    EXPECT_EQ(driver.snackKind(), SnackKind::success);
    ui::SnackBar::showWarning(window.get(), QStringLiteral("Missing"));
    EXPECT_EQ(driver.snackKind(), SnackKind::warning);
    ui::SnackBar::current(window.get())->dismiss();
}
