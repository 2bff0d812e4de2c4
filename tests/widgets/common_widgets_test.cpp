/*
 * Exercises the shared widgets in live windows: confirmDialog through its buttons, an outside tap,
 * Escape and key blocking; PrimaryButton's states; AppInput's validation, filters, phone rules and
 * theme colours; AppBar tones; EmptyState layouts; and ClampedLabel heights. The dialog's answer
 * arrives from a coroutine only after events are processed, so each dialog test records it through
 * recordAnswer and polls with waitUntil. Child widgets are found by object name, so those names
 * are part of what is tested.
 */
#include "widgets/style/theme.h"
#include "support/await.h"
#include "widgets/app_bar.h"
#include "widgets/clamped_label.h"
#include "widgets/style/palette.h"
#include "widgets/common_widgets.h"
#include "widgets/modal_overlay.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace qv::ui;

namespace {

// Awaits the dialog's task and writes its result through out. The outer optional stays empty until
// the task finishes, which lets callers tell "no answer yet" from an answer of nullopt. out must
// outlive the dialog.
QCoro::Task<> recordAnswer(QCoro::Task<std::optional<bool>> task, std::optional<std::optional<bool>> *out)
{
    *out = co_await task;
}

class DialogTest : public ::testing::Test {
protected:
    // The window holds a line edit beneath where the dialog will appear. It is shown and events
    // are processed so the window has its geometry before any overlay is placed over it.
    void SetUp() override
    {
        window.resize(800, 600);
        // The page is owned by the window once setCentralWidget takes it, and the layout and line
        // edit by the page.
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        below = new QLineEdit;
        layout->addWidget(below);
        window.setCentralWidget(page);
        window.show();
        QCoreApplication::processEvents();
    }

    std::optional<std::optional<bool>> ask()
    {
        std::optional<std::optional<bool>> answer;
        recordAnswer(confirmDialog(&window, "Restore from this file?", "This will overwrite ALL current data. Continue?"),
                     &answer);
        return answer;
    }

    // Looked up by object name under the window, so it returns null once the dialog has been
    // deleted.
    QWidget *dialog() { return window.findChild<QWidget *>("confirmDialog"); }

    QMainWindow window;
    QLineEdit *below = nullptr;
};

} // namespace

TEST_F(DialogTest, ConfirmGivesTrueCancelGivesFalse)
{
    // Both buttons are tried in one fixture, which also shows that a second dialog opens normally
    // after the first is gone.
    for (const auto &[button, expected] : {std::pair{"confirmButton", true}, std::pair{"cancelButton", false}}) {
        std::optional<std::optional<bool>> answer;
        recordAnswer(confirmDialog(&window, "Restore from this file?", "This will overwrite ALL current data. Continue?"),
                     &answer);
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->findChild<QLabel *>("dialogTitle")->text(), "Restore from this file?");
        EXPECT_EQ(dialog()->findChild<QLabel *>("dialogMessage")->text(),
                  "This will overwrite ALL current data. Continue?");
        QTest::mouseClick(dialog()->findChild<QPushButton *>(button), Qt::LeftButton);
        ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, std::optional<bool>(expected)) << button;
        // The dialog is expected to go through a deferred delete, so pending deletes are flushed
        // before checking that it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialog(), nullptr);
    }
}

TEST_F(DialogTest, TappingOutsideOrEscapeGivesNothing)
{
    std::optional<std::optional<bool>> answer;
    recordAnswer(confirmDialog(&window, "Delete?", "Sure?"), &answer);
    // ModalOverlay::current finds the overlay covering the window. Clicking at (5, 5), near its
    // corner, is a tap outside the dialog.
    auto *overlay = ModalOverlay::current(&window);
    ASSERT_NE(overlay, nullptr);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
    // Dismissal resolves the task with nullopt, which is distinct from the false a Cancel press
    // gives.
    EXPECT_EQ(*answer, std::nullopt);

    answer.reset();
    recordAnswer(confirmDialog(&window, "Delete?", "Sure?"), &answer);
    // Escape is sent to the overlay itself, not to the dialog.
    QTest::keyClick(ModalOverlay::current(&window), Qt::Key_Escape);
    ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(DialogTest, KeysDoNotReachTheWindowBelow)
{
    // The field below has focus before the dialog opens. Typing into it while the overlay is up
    // must change nothing, and after dismissal the same keys must land.
    below->setFocus();
    std::optional<std::optional<bool>> answer;
    recordAnswer(confirmDialog(&window, "Delete?", "Sure?"), &answer);
    QTest::keyClicks(below, "abc");
    EXPECT_EQ(below->text(), "");
    ModalOverlay::current(&window)->dismiss();
    // dismiss() ends the dialog and resolves its task; waiting for that keeps the second round of
    // typing from starting while the overlay is still up.
    ASSERT_TRUE(qv::test::waitUntil([&] { return answer.has_value(); }));
    QTest::keyClicks(below, "abc");
    EXPECT_EQ(below->text(), "abc");
}

TEST(PrimaryButton, ActionLoadingAndDisabledStates)
{
    int presses = 0;
    PrimaryButton button("Save Order");
    button.resize(300, 52);
    button.show();
    // Without an action to run, the button starts disabled.
    EXPECT_FALSE(button.isEnabled()) << "no action: disabled";

    button.setOnPressed([&] { ++presses; });
    EXPECT_TRUE(button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    button.setLoading(true);
    EXPECT_FALSE(button.isEnabled());
    // Neither a mouse click nor click() reaches the action while the button is loading.
    QTest::mouseClick(&button, Qt::LeftButton);
    button.click();
    EXPECT_EQ(presses, 1) << "a loading button ignores presses";

    button.setLoading(false);
    button.click();
    EXPECT_EQ(presses, 2);
}

TEST(SecondaryButton, RunsItsAction)
{
    int presses = 0;
    // The action is given at construction, along with the icon name.
    SecondaryButton button("Print Test Receipt", "print", [&] { ++presses; });
    button.click();
    EXPECT_EQ(presses, 1);
}

TEST(AppInput, ValidatorErrorShowsUnderTheFieldAfterValidation)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *name = new AppInput("Customer name");
    // Returns the error text, or nullopt when the text is valid; whitespace-only text counts as
    // empty.
    name->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("Please enter a name");
        return std::nullopt;
    });
    auto *notes = new AppInput("Notes");
    notes->setMaxLines(4);
    layout->addWidget(name);
    layout->addWidget(notes);
    form.show();

    auto *error = name->findChild<QLabel *>("appInputError");
    // The error label stays hidden until validateForm runs, so a fresh form shows no errors.
    EXPECT_FALSE(error->isVisible()) << "no error before the form is validated";
    // validateForm returns false while the name validator reports an error, and shows the message
    // under that field.
    EXPECT_FALSE(validateForm(&form));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "Please enter a name");
    EXPECT_EQ(name->errorText(), "Please enter a name");

    QTest::keyClicks(name->lineEdit(), "Ana");
    EXPECT_EQ(name->text(), "Ana");
    // Once the text is valid, validating again hides the error.
    EXPECT_TRUE(validateForm(&form));
    EXPECT_FALSE(error->isVisible());

    // With setMaxLines(4) the notes field keeps its line breaks.
    notes->setText("line one\nline two");
    EXPECT_EQ(notes->text(), "line one\nline two");
}

TEST(AppInput, FiltersAndObscuring)
{
    AppInput pin("PIN");
    pin.setObscureText(true);
    // Each typed key passes through both filters, so "1a2-3456" keeps only its digits and stops at
    // four: "1234".
    pin.setInputFilters({InputFilters::digitsOnly(), InputFilters::maxLength(4)});
    pin.show();
    QTest::keyClicks(pin.lineEdit(), "1a2-3456");
    EXPECT_EQ(pin.text(), "1234");
    EXPECT_EQ(pin.lineEdit()->echoMode(), QLineEdit::Password);

    AppInput amount("Amount");
    amount.setInputFilters({InputFilters::decimal()});
    std::vector<QString> changes;
    QObject::connect(&amount, &AppInput::textChanged, [&](const QString &t) { changes.push_back(t); });
    // setText goes through the filters too. decimal keeps only the first point, so "1.2.5x"
    // becomes "1.25", and textChanged fires once with the filtered text.
    amount.setText("1.2.5x");
    EXPECT_EQ(amount.text(), "1.25");
    EXPECT_EQ(changes, std::vector<QString>{"1.25"});
}

// A phone field takes only what a phone number holds as it is typed or
// pasted; a stored number with letters opens as it is and can still be edited.
TEST(AppInput, PhoneFieldsTakeWhatAPhoneNumberHolds)
{
    struct Case {
        const char *stored;
        const char *typed;
        const char *shown;
    };
    // Each case sets the stored text, then types at its end. Letters, '.', '_' and '#' are
    // dropped, while '+', spaces, parentheses and '-' are kept. A stored number with letters opens
    // unchanged and still takes more typing.
    for (const Case c : {Case{"", "0917abc8889999", "09178889999"}, Case{"", "+63 (917) 888-9999", "+63 (917) 888-9999"},
                         Case{"", "0917.888_9999#", "09178889999"}, Case{"0917abc888", "1", "0917abc8881"},
                         Case{"CALL ME", "", "CALL ME"}}) {
        SCOPED_TRACE(c.stored + std::string(" + ") + c.typed);
        AppInput phone("Phone");
        phone.setKeyboardType(InputKind::phone);
        phone.show();
        phone.setText(QString::fromUtf8(c.stored));
        phone.lineEdit()->setFocus();
        // The cursor moves to the end so the typed text is appended.
        phone.lineEdit()->end(false);
        QTest::keyClicks(phone.lineEdit(), QString::fromUtf8(c.typed));
        EXPECT_EQ(phone.text(), QString::fromUtf8(c.shown));
    }
    // Pasting brings the same rule: a paste with letters into a clean field is refused.
    AppInput phone("Phone");
    phone.setKeyboardType(InputKind::phone);
    phone.show();
    phone.setText(QStringLiteral("0917"));
    phone.lineEdit()->end(false);
    // insert stands in for a paste: "abc" holds nothing a phone number takes, so it is refused
    // whole.
    phone.lineEdit()->insert(QStringLiteral("abc"));
    EXPECT_EQ(phone.text(), QStringLiteral("0917"));
    // A field that is not a phone field takes letters.
    AppInput name("Name");
    // Switching the kind back to text removes the phone rule.
    name.setKeyboardType(InputKind::phone);
    name.setKeyboardType(InputKind::text);
    name.show();
    QTest::keyClicks(name.lineEdit(), QStringLiteral("Ana 2"));
    EXPECT_EQ(name.text(), QStringLiteral("Ana 2"));
}

// A paste keeps what a phone number holds of it, a line break or tab
// becoming a space, where it lands; a paste with nothing the field takes is
// refused, and a stored number with letters still takes a paste as it is.
TEST(AppInput, PhonePasteKeepsWhatTheFieldTakes)
{
    struct Case {
        const char16_t *stored;
        int selectFrom; // the pasted text replaces the stored text from here to `selectTo`
        int selectTo;
        const char16_t *pasted;
        const char16_t *shown;
    };
    // For example, "Tel: +63 (918) 555-1234\n" loses the letters and colon but keeps the space
    // before "+63". Its trailing line break becomes a space, giving " +63 (918) 555-1234 ".
    const Case cases[] = {
        {u"", 0, 0, u"0918 555\n1234", u"0918 555 1234"},
        {u"", 0, 0, u"0918\r\n555\t1234", u"0918 555 1234"},
        {u"", 0, 0, u"Tel: +63 (918) 555-1234\n", u" +63 (918) 555-1234 "},
        {u"0918", 4, 4, u" 555\n1234", u"0918 555 1234"},
        {u"0918 1234", 5, 5, u"555\n", u"0918 555 1234"}, // in the middle
        {u"0918 0000", 5, 9, u"555\n1234", u"0918 555 1234"}, // over a selection
        {u"0918", 4, 4, u"abc", u"0918"},                    // nothing it takes: refused
        {u"0918", 0, 4, u"n/a", u"0918"},                    // not even the selection goes
        {u"CALL ME", 7, 7, u" 0918\n555", u"CALL ME 0918\n555"}, // a stored text takes an edit as it is
    };
    for (const Case &c : cases) {
        const QString pasted = QString::fromUtf16(c.pasted);
        SCOPED_TRACE(QString::fromUtf16(c.stored).toStdString() + " <- " + pasted.toStdString());
        AppInput phone("Phone");
        phone.setKeyboardType(InputKind::phone);
        phone.show();
        phone.setText(QString::fromUtf16(c.stored));
        phone.lineEdit()->setFocus();
        // setSelection takes a start and a length, so the length is selectTo - selectFrom; a
        // length of zero only places the cursor.
        phone.lineEdit()->setSelection(c.selectFrom, c.selectTo - c.selectFrom);
        // The text goes through the system clipboard so the field's own paste path is exercised;
        // this replaces whatever the clipboard held.
        QGuiApplication::clipboard()->setText(pasted);
        phone.lineEdit()->paste();
        EXPECT_EQ(phone.text(), QString::fromUtf16(c.shown));
    }
}

// A field is drawn dark in a dark theme, but stays light on the sign-in
// pages that keep their light colours.
TEST(AppInput, FollowsTheThemeExceptOnLightPages)
{
    struct Case {
        bool dark;
        bool lightPage;
        bool darkField;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
        Theme::apply(c.dark);
        QWidget page;
        // Setting "signInSurface" to "light" on the page is what keeps the field light under a
        // dark theme.
        if (c.lightPage)
            page.setProperty("signInSurface", QStringLiteral("light"));
        auto *layout = new QVBoxLayout(&page);
        auto *field = new AppInput("Customer name");
        field->setText("Ana");
        layout->addWidget(field);
        page.resize(400, 120);
        page.show();
        QCoreApplication::processEvents();
        // The line edit's parent is the box that paints the fill. The sample is 30 px in from its
        // right edge at mid-height, clear of the text "Ana", and a lightness under 128 counts as
        // dark.
        QWidget *box = field->lineEdit()->parentWidget();
        const QImage image = box->grab().toImage();
        const QColor fill = image.pixelColor(image.width() - 30, image.height() / 2);
        const QColor text = field->lineEdit()->palette().color(QPalette::Text);
        SCOPED_TRACE(testing::Message() << "dark theme " << c.dark << ", light page " << c.lightPage);
        EXPECT_EQ(fill.lightness() < 128, c.darkField) << fill.name().toStdString();
        // The text colour must be light exactly when the fill is dark.
        EXPECT_EQ(text.lightness() >= 128, c.darkField) << text.name().toStdString();
    }
    // The light theme is restored so later tests do not inherit a dark one.
    Theme::apply(false);
}

TEST(AppBar, TonesHoldInBothThemes)
{
    struct Case {
        bool dark;
        AppBar::Tone tone;
        QColor expected;
    };
    const QColor primary = QColor::fromRgba(colors::primary);
    // A themed bar is primary in the light theme and cardDark in the dark theme; a primary bar
    // stays primary in both.
    for (const Case c : {Case{false, AppBar::Tone::themed, primary},
                         Case{true, AppBar::Tone::themed, QColor::fromRgba(colors::cardDark)},
                         Case{true, AppBar::Tone::primary, primary}}) {
        Theme::apply(c.dark);
        AppBar bar("Orders");
        bar.setTone(c.tone);
        bar.resize(300, 56);
        const QImage image = bar.grab().toImage();
        // The pixel at (290, 2), near the top-right corner, reads the bar's fill away from the
        // title.
        EXPECT_EQ(image.pixelColor(290, 2), c.expected) << "dark " << c.dark << ", tone " << int(c.tone);
    }
    for (const bool dark : {false, true}) {
        Theme::apply(dark);
        AppBar bar("New Order");
        bar.setTone(AppBar::Tone::black);
        bar.resize(300, 56);
        // The black tone must read dark, with a lightness under 40, whatever the theme.
        EXPECT_LT(bar.grab().toImage().pixelColor(290, 2).lightness(), 40) << "dark " << dark;
    }
    Theme::apply(false);
}

TEST(EmptyState, ShowsMessage)
{
    // The short form takes just a message and an icon name.
    EmptyState empty("Order not found", "inbox");
    EXPECT_EQ(empty.findChild<QLabel *>("emptyStateMessage")->text(), "Order not found");
}

TEST(EmptyState, ALookGivesATitleAHintAndAnActionUnderThem)
{
    auto *add = new QPushButton("Add New Expense");
    EmptyState empty({.icon = "receipt_long",
                      .title = "No expenses recorded yet",
                      .hint = "Track your shop's spending here.",
                      .iconName = "expenseBadge",
                      .iconBox = QSize(120, 120),
                      .hintMaxWidth = 420,
                      .action = add});
    EXPECT_EQ(empty.message(), "No expenses recorded yet");
    EXPECT_EQ(empty.findChild<QLabel *>("emptyStateTitle")->text(), "No expenses recorded yet");
    // The long form uses title and hint labels and has no emptyStateMessage label, yet message()
    // still returns the title.
    EXPECT_EQ(empty.findChild<QLabel *>("emptyStateMessage"), nullptr) << "the grey message look is the short form's";
    auto *hint = empty.findChild<QLabel *>("emptyStateHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->wordWrap());
    EXPECT_EQ(hint->maximumWidth(), 420);
    EXPECT_EQ(empty.findChild<QLabel *>("expenseBadge")->size(), QSize(120, 120));
    // The action is reparented into the empty state, so it is deleted along with it rather than
    // leaking.
    EXPECT_EQ(add->parent(), &empty);
    empty.resize(360, 640);
    empty.show();
    // Positions are compared only after showing and processing events, when the layout has placed
    // its children.
    QCoreApplication::processEvents();
    EXPECT_GT(add->y(), hint->geometry().bottom()) << "the action stands under the texts";
    EXPECT_GT(hint->y(), empty.findChild<QLabel *>("emptyStateTitle")->geometry().bottom());
}

TEST(ClampedLabel, TakesTheLinesItShowsUpToItsCap)
{
    struct Case {
        const char *name;
        QString text;
        int maxLines;
        int lines; // lines shown at 200 px
    };
    const QString longText = QStringLiteral("Lot 5 Block 12, Bonifacio Avenue corner Mabini Street, Barangay San "
                                            "Roque, Marikina City, Metro Manila");
    const std::vector<Case> cases{
        {"short text keeps one line", QStringLiteral("5 Bonifacio Ave."), 2, 1},
        {"long text stops at the cap", longText, 2, 2},
        {"a cap of three", longText, 3, 3},
        {"empty text keeps one line of room", QString(), 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClampedLabel label(c.text, c.maxLines);
        // Each expected height is lines × lineSpacing at a width of 200. Empty text still reserves
        // one line, and text() returns the full text however many lines are shown.
        EXPECT_EQ(label.heightForWidth(200), c.lines * label.fontMetrics().lineSpacing());
        EXPECT_EQ(label.text(), c.text) << "text() keeps the whole text";
    }
}
