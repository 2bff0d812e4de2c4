/*
 * Tests the desktop input helpers. A wheel guard makes a wheel notch over a closed combo box or
 * spin box scroll the page instead of changing the value. fittedWindowSize picks an opening window
 * size. keepNumberText and keepWholeNumber filter what a QLineEdit takes, and are fed key events
 * one character at a time the way a keyboard types them.
 */
#include "widgets/desktop_behaviour.h"
#include "widgets/number_text.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace qv::ui;

namespace {

// One notch of the wheel, down, over the middle of `widget`.
void wheelDown(QWidget *widget)
{
    // An angleDelta of (0, -120) is one standard notch downward. The event is sent straight to the
    // widget, with no real cursor involved.
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

} // namespace

TEST(WheelGuard, AClosedDropDownOrSpinBoxLetsThePageScroll)
{
    QObject owner;
    // installWheelGuard is given owner, which lives for the whole test.
    installWheelGuard(&owner);

    QScrollArea page;
    page.resize(300, 200);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    auto *category = new QComboBox;
    category->addItems({QStringLiteral("Regular Clothes"), QStringLiteral("Blankets")});
    auto *quantity = new QSpinBox;
    quantity->setValue(3);
    layout->addWidget(category);
    layout->addWidget(quantity);
    // The 1000 px spacing makes the column taller than the 200 px viewport, leaving a range to
    // scroll; the assertion below confirms it.
    layout->addSpacing(1000);
    page.setWidgetResizable(true);
    page.setWidget(column);
    page.show();
    QCoreApplication::processEvents();
    ASSERT_GT(page.verticalScrollBar()->maximum(), 0);

    wheelDown(category);
    // The closed drop-down keeps its first item, and the notch goes to the page instead.
    EXPECT_EQ(category->currentIndex(), 0);
    const int afterCombo = page.verticalScrollBar()->value();
    EXPECT_GT(afterCombo, 0) << "the page scrolled";
    wheelDown(quantity);
    EXPECT_EQ(quantity->value(), 3);
    // The spin box keeps 3, and the page scrolls further on.
    EXPECT_GT(page.verticalScrollBar()->value(), afterCombo);
}

TEST(WindowSize, OpensAtItsSizeWhereItFitsElseFitted)
{
    const struct {
        QSize available;
        QSize expected;
    } cases[] = {
        {QSize(1920, 1040), QSize(1200, 800)}, // room to spare
        {QSize(1200, 800), QSize(1200, 800)},  // exactly
        {QSize(500, 760), QSize(500, 760)},    // a narrow screen
        {QSize(1366, 700), QSize(1200, 700)},  // a low one
        {QSize(320, 400), QSize(360, 480)},    // never below the minimum
        {QSize(), QSize(1200, 800)},           // no screen known
    };
    for (const auto &c : cases)
        EXPECT_EQ(fittedWindowSize(QSize(1200, 800), c.available, QSize(360, 480)), c.expected) << c.available.width();
}

TEST(NumberText, LettersAreNeverTypedSignsAndSeparatorsAre)
{
    const struct {
        const char *typed;
        // Digits, separators, signs and the peso sign are kept, and letters are dropped. So "1OO"
        // keeps only "1", while a negative amount or "1.2.3" stays as typed so later validation
        // can show its own message.
        const char *kept;
    } cases[] = {
        {"1OO", "1"},              // the letter O
        {"abc", ""},
        {"1,500.25", "1,500.25"},
        {"₱ 1,010.00", "₱ 1,010.00"},
        {"-50", "-50"},            // reaches "cannot be negative"
        {"+20", "+20"},            // a manual adjustment
        {"1.2.3", "1.2.3"},        // reaches its own message
        {"3.5kg", "3.5"},
    };
    for (const auto &c : cases) {
        QLineEdit edit;
        keepNumberText(&edit);
        // One key press per character, as a keyboard (or an input method for "₱") types it.
        for (const QChar ch : QString::fromUtf8(c.typed)) {
            // Key code 0 with the character as the event text, so the filter has to judge by the
            // text alone.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&edit, &press);
        }
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.kept)) << c.typed;
    }
    // isNumberText also accepts the Unicode minus sign U+2212, not just the ASCII hyphen.
    EXPECT_TRUE(isNumberText(QStringLiteral("−50")));
    EXPECT_FALSE(isNumberText(QStringLiteral("12a")));
}

TEST(NumberText, AQuantityBoxTakesDigitsUpToFourNines)
{
    const struct {
        const char *typed;
        // Only ASCII digits are kept, with signs, points, commas and the peso sign dropped, and
        // typing stops at four digits: "99999" keeps "9999".
        const char *kept;
    } cases[] = {
        {"12", "12"},
        {"2.5", "25"},
        {"-3", "3"},
        {"1,000", "1000"},
        {"+7", "7"},
        {"₱5", "5"},
        {"99999", "9999"},
        {"12345678901234567890", "1234"},
        {"١٢", ""}, // digits of another script
    };
    for (const auto &c : cases) {
        QLineEdit edit;
        keepWholeNumber(&edit);
        for (const QChar ch : QString::fromUtf8(c.typed)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&edit, &press);
        }
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.kept)) << c.typed;
    }
    // A paste is taken whole or not at all.
    QLineEdit edit;
    keepWholeNumber(&edit);
    // A paste is judged whole, so "1,000" is refused instead of being reduced to "1000", while
    // "250" is taken.
    edit.insert(QStringLiteral("1,000"));
    EXPECT_EQ(edit.text(), QString());
    edit.insert(QStringLiteral("250"));
    EXPECT_EQ(edit.text(), QStringLiteral("250"));
}
