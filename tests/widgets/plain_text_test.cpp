// Texts that users typed or the cloud sent, in the shared labels: shown as
// typed, never read as markup (a transparent span would hide a reason).
#include "widgets/clamped_label.h"
#include "widgets/common_widgets.h"
#include "widgets/desktop_behaviour.h"
#include "widgets/dialog_card.h"
#include "widgets/elided_label.h"
#include "widgets/modal_overlay.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/snack_bar.h"
#include "widgets/text_roles.h"

#include <QLabel>
#include <QMainWindow>
#include <QTextDocument>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qv::ui;

namespace {

// Holds tags and an ampersand, so any reading of the text as markup would change what shows.
const QString kTagged = QStringLiteral("<span style=\"color:transparent\">took 500 from the drawer</span> & <b>more</b>");

// Each case builds one shared label with kTagged. It must be set to Qt::PlainText and carry the
// text unchanged once zero-width spaces are removed.
TEST(PlainText, TheSharedLabelsShowTheirTextAsTyped)
{
    QMainWindow window;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    window.setCentralWidget(page);
    window.resize(600, 600);
    window.show();

    const struct {
        const char *what;
        std::function<QLabel *()> make;
    } cases[] = {
        {"textLabel", [&] { return textLabel(kTagged, TextRole::body, page); }},
        {"a dialog's message", [&] { return (new DialogCard(QStringLiteral("d"), {}, page))->addMessage(kTagged); }},
        {"a dialog's title", [&] { return (new DialogCard(QStringLiteral("d"), {}, page))->addTitle(kTagged); }},
        {"a snack bar", [&] {
             // The snack bar's label is found through the window by its object name.
             SnackBar::showError(page, kTagged);
             return window.findChild<QLabel *>(QStringLiteral("snackBarText"));
         }},
        {"a field's error", [&] {
             auto *field = new AppInput(QStringLiteral("Reason"), page);
             layout->addWidget(field);
             // A validator that always fails puts kTagged into the field's error label when
             // validate() runs.
             field->setValidator([](const QString &) -> std::optional<QString> { return kTagged; });
             field->validate();
             return field->findChild<QLabel *>(QStringLiteral("appInputError"));
         }},
        {"an empty state", [&] {
             auto *empty = new EmptyState(kTagged, QStringLiteral("info"), page);
             return empty->findChild<QLabel *>(QStringLiteral("emptyStateMessage"));
         }},
        {"an elided label", [&] { return new ElidedLabel(kTagged, page); }},
        {"a clamped label", [&] { return new ClampedLabel(kTagged, 2, page); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QLabel *label = c.make();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // Long runs get invisible break points so they wrap; what shows is as typed.
        EXPECT_EQ(QString(label->text()).remove(QChar(0x200B)), kTagged);
    }
}

TEST(PlainText, AToolTipShowsTheTextAsTyped)
{
    // A tip without markup may be the text itself. Otherwise it must be HTML whose plain rendering
    // gives the text back, with the double space and the angle brackets kept.
    for (const QString &text : {kTagged, QStringLiteral("Ana Cruz"), QStringLiteral("a < b and c > d"),
                                QStringLiteral("<p>two  spaces</p>")}) {
        SCOPED_TRACE(text.toStdString());
        const QString tip = plainToolTip(text);
        // Qt::mightBeRichText decides how Qt would read the tip; if Qt would read it as plain
        // text, it must equal the input.
        if (!Qt::mightBeRichText(tip)) {
            EXPECT_EQ(tip, text);
            continue;
        }
        QTextDocument shown;
        shown.setHtml(tip);
        EXPECT_EQ(shown.toPlainText(), text);
    }

    // An elided label's tip, when its text is cut.
    ElidedLabel label(kTagged);
    // At 40 px the text is cut, which gives the label its tooltip; the tip is read back as HTML.
    label.resize(40, 20);
    label.show();
    QTextDocument shown;
    shown.setHtml(label.toolTip());
    EXPECT_EQ(shown.toPlainText(), kTagged);
}

TEST(PlainText, EveryLabelShownIsPlainUnlessMadeOtherwise)
{
    auto owner = std::make_unique<QObject>();
    // While the owner lives, labels are made plain, both a label given text at construction and
    // one given text after show. A label set to Qt::RichText keeps that format.
    installPlainTextLabels(owner.get());
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *automatic = new QLabel(kTagged);
    auto *rich = new QLabel(QStringLiteral("<b>the program's own</b>"));
    rich->setTextFormat(Qt::RichText);
    auto *later = new QLabel;
    layout->addWidget(automatic);
    layout->addWidget(rich);
    layout->addWidget(later);
    page.show();
    later->setText(kTagged);

    EXPECT_EQ(automatic->textFormat(), Qt::PlainText);
    EXPECT_EQ(later->textFormat(), Qt::PlainText);
    EXPECT_EQ(rich->textFormat(), Qt::RichText) << "rich text asked for stays";

    // Gone with its owner.
    owner.reset();
    QLabel after(kTagged);
    after.show();
    EXPECT_EQ(after.textFormat(), Qt::AutoText);
}

} // namespace
