// The screen-test harness finds what a user sees, and its render check
// names exactly the texts that do not fit.
#include "support/screen_harness.h"

#include "widgets/elided_label.h"
#include "widgets/fitted_label.h"
#include "widgets/modal_overlay.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace qv;
using namespace qv::test;

namespace {

// A 600x400 shown window with a column layout; add() names a widget, fixes its width when one
// above zero is given, and appends it to the column.
class ScreenHarnessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Held by unique_ptr so each test's window, with every widget added, is deleted at the
        // end.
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

// Seven labels and buttons, all but one 60 px wide, with only the cut label and the cut button to
// be named. The long label that fits, wraps, elides, is excused by name or is hidden passes, and
// the test expects the names in the order the widgets were added.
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

    // The second argument lists object names the check skips.
    const QStringList cut = clippedTexts(window.get(), {QStringLiteral("allowedLabel")});
    ASSERT_EQ(cut.size(), 2) << cut.join('\n').toStdString();
    EXPECT_TRUE(cut[0].contains("cutLabel")) << cut[0].toStdString();
    EXPECT_TRUE(cut[1].contains("cutButton")) << cut[1].toStdString();
}

// An elided or fitted label is judged on what it paints: the whole text, or
// a start ending in "…" with the whole text as its tooltip, inside its own
// room and what its parents show of it, in height as in width.
TEST_F(ScreenHarnessTest, ClipCheckJudgesElidedAndFittedLabelsOnWhatTheyPaint)
{
    // A wide price drawn at 24 px, too wide for the narrow boxes below.
    const QString text = QStringLiteral("₱999,999.99");
    QFont font;
    font.setPixelSize(24);
    // Into the box's column.
    const auto put = [](QWidget *box, ui::ElidedLabel *label) {
        box->layout()->addWidget(label);
        return label;
    };
    // Each case builds into a fresh zero-margin box; fault is a piece of the one expected message,
    // or null when nothing may be reported.
    const struct Case {
        const char *what;
        std::function<void(QWidget *box)> build;
        const char *fault; // a part of the message, or none when it passes
    } cases[] = {
        {"fits whole", [&](QWidget *box) { put(box, new ui::FittedLabel(text, font, box)); }, nullptr},
        {"a smaller font fits it",
         [&](QWidget *box) {
             put(box, new ui::FittedLabel(text, font, box));
             // At 70 px the fitted label shrinks its font until the text fits, so nothing is
             // reported.
             box->setFixedWidth(70);
         },
         nullptr},
        {"ends in an ellipsis past the floor, tooltip whole",
         [&](QWidget *box) {
             auto *label = put(box, new ui::FittedLabel(text, font, box));
             // A 20 px floor stops the shrinking; at 60 px the text is then cut with an ellipsis
             // and a whole-text tooltip, which passes.
             static_cast<ui::FittedLabel *>(label)->setSmallestPixelSize(20);
             box->setFixedWidth(60);
         },
         nullptr},
        {"too narrow even for the kept end",
         [&](QWidget *box) {
             auto *label = put(box, new ui::ElidedLabel({}, box));
             // The kept end alone is wider than 30 px, so even the cut text does not fit.
             label->setFullText(QStringLiteral("Stock: 105.0 piece • ") + text, QStringLiteral(" • ") + text);
             box->setFixedWidth(30);
         },
         "has"},
        {"the tooltip lost",
         [&](QWidget *box) {
             auto *label = put(box, new ui::ElidedLabel(text, box));
             box->setFixedWidth(30);
             settle();
             // The tooltip is cleared after the cut, leaving cut text with no whole text behind
             // it.
             label->setToolTip(QString());
         },
         "without the whole text as its tooltip"},
        {"wider than the parent that holds it",
         [&](QWidget *box) {
             // Placed by hand, past the box's right edge.
             auto *label = new ui::FittedLabel(text, font, box);
             // Outside the layout, 300 px wide inside a 60 px box, so the parent shows only part
             // of the label.
             label->setGeometry(0, 0, 300, 40);
             box->setFixedWidth(60);
         },
         "its parents show"},
        {"lower than its font",
         [&](QWidget *box) {
             put(box, new ui::FittedLabel(text, font, box));
             // 12 px is lower than a 24 px font needs.
             box->setFixedHeight(12);
         },
         "has"},
        {"wrapped at the floor, a word still too long",
         [&](QWidget *box) {
             auto *label = new ui::FittedLabel(text, font, box);
             label->setSmallestPixelSize(20);
             // Wrapping at the 20 px floor still leaves the price, a single word, wider than 60
             // px.
             label->setWordWrap(true);
             put(box, label);
             box->setFixedWidth(60);
         },
         "has"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *box = new QFrame;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        add(box, QStringLiteral("box"));
        c.build(box);
        settle();
        const QStringList cut = clippedTexts(window.get());
        if (c.fault) {
            ASSERT_EQ(cut.size(), 1) << cut.join('\n').toStdString();
            EXPECT_TRUE(cut[0].contains(QString::fromUtf8(c.fault))) << cut[0].toStdString();
        } else {
            EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
        }
        // Deleting the box takes it out of the window's layout, so the next case checks only its
        // own box.
        delete box;
    }
}

// A label with a kept end (a price) cuts the start before it, never the end,
// and the render check takes that as a fair cut.
TEST_F(ScreenHarnessTest, AKeptEndStaysWholeWhileTheStartGivesWay)
{
    // The kept end, a bullet and a price, which the label never cuts.
    const QString end = QStringLiteral(" • ₱1,250.00");
    const QString whole = QStringLiteral("Stock: 105.0 piece") + end;
    auto *label = add(new ui::ElidedLabel, QStringLiteral("keptEndLabel"));
    label->setFullText(whole, end);
    const QFontMetrics metrics(label->font());
    // Widths: the whole text plus 4 px; the advance of "Stock: 10" plus the end, which keeps a
    // start beginning with "Stock"; and the ellipsis plus the end plus 2 px, which leaves only the
    // ellipsis before the end.
    const struct {
        const char *what;
        int width;
        const char *shownStart; // what shows before the end; empty: only the ellipsis
    } cases[] = {
        {"room for all", metrics.horizontalAdvance(whole) + 4, "Stock: 105.0 piece"},
        {"the stock cut", metrics.horizontalAdvance(QStringLiteral("Stock: 10") + end), "Stock"},
        {"only the ellipsis left of the stock", metrics.horizontalAdvance(QChar(0x2026) + end) + 2, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        label->setFixedWidth(c.width);
        settle();
        const QString shown = label->shownText();
        EXPECT_TRUE(shown.endsWith(end)) << shown.toStdString();
        if (*c.shownStart)
            EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.shownStart))) << shown.toStdString();
        else
            EXPECT_EQ(shown, QChar(0x2026) + end);
        // A tooltip is present exactly when the shown text is cut.
        EXPECT_EQ(shown == whole, label->toolTip().isEmpty()) << "the whole text as the tooltip once cut";
        if (shown != whole) {
            // Once cut, the start ends in the ellipsis right before the kept end, and the tooltip
            // is plainToolTip of the whole text.
            EXPECT_TRUE(shown.chopped(end.size()).endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_EQ(label->toolTip(), ui::plainToolTip(whole));
        }
        // A cut that keeps the end counts as fair, so the render check reports nothing at any of
        // the widths.
        EXPECT_TRUE(clippedTexts(window.get()).isEmpty()) << clippedTexts(window.get()).join('\n').toStdString();
    }
}

TEST_F(ScreenHarnessTest, DriverLooksInTheDialogFirstAndAtShownWidgetsOnly)
{
    // Two buttons share the name save, and the hidden one is added first.
    auto *hidden = add(new QPushButton(QStringLiteral("Save")), "save");
    hidden->hide();
    auto *shown = add(new QPushButton(QStringLiteral("Save")), "save");
    auto *field = add(new QLineEdit(QStringLiteral("old")), "name");
    int clicks = 0;
    QObject::connect(shown, &QPushButton::clicked, [&] { ++clicks; });
    settle();

    const ScreenDriver driver(window.get());
    // find sees shown widgets only; findAny also sees hidden ones and here gives the first one
    // added.
    EXPECT_EQ(driver.find<QPushButton>("save"), shown);
    EXPECT_EQ(driver.findAny<QPushButton>("save"), hidden);
    EXPECT_EQ(driver.findByText<QPushButton>("Save"), shown);
    // click matches a button by its text as well as by its name.
    EXPECT_TRUE(driver.click("Save"));
    EXPECT_EQ(clicks, 1);
    shown->setEnabled(false);
    EXPECT_FALSE(driver.click("save")) << "a disabled button is not clicked by name";
    EXPECT_TRUE(driver.type("name", "Ana"));
    EXPECT_EQ(field->text(), "Ana");
    // A name that belongs to a button, not a text field, makes type fail.
    EXPECT_FALSE(driver.type("save", "x"));

    // While a modal overlay is open, the driver looks in the dialog first, so the dialog's save
    // wins over the window's.
    auto *overlay = new ui::ModalOverlay(window.get());
    auto *card = new QWidget;
    auto *inDialog = new QPushButton(QStringLiteral("Save"), card);
    inDialog->setObjectName("save");
    overlay->setContent(card);
    // The exec task is held while the dialog stays open, until dismiss below.
    QCoro::Task<std::optional<QVariant>> open = overlay->exec();
    settle();
    EXPECT_EQ(driver.find<QPushButton>("save"), inDialog);
    overlay->dismiss();
    // The overlay leaves through events, so the test waits for dialog() to become null.
    EXPECT_TRUE(waitUntil([&] { return driver.dialog() == nullptr; }));
}

TEST_F(ScreenHarnessTest, SnackKindFollowsTheColour)
{
    const ScreenDriver driver(window.get());
    // No snack bar has been shown yet, so the kind is none.
    EXPECT_EQ(driver.snackKind(), SnackKind::none);
    ui::SnackBar::showError(window.get(), QStringLiteral("Failed"));
    EXPECT_EQ(driver.snack(), "Failed");
    EXPECT_EQ(driver.snackKind(), SnackKind::error);
    ui::SnackBar::showSuccess(window.get(), QStringLiteral("Saved"));
    EXPECT_EQ(driver.snackKind(), SnackKind::success);
    ui::SnackBar::showWarning(window.get(), QStringLiteral("Missing"));
    EXPECT_EQ(driver.snackKind(), SnackKind::warning);
    // Dismisses the last snack bar shown so that none is left open when the test ends.
    ui::SnackBar::current(window.get())->dismiss();
}
