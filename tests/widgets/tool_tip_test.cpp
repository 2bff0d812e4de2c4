// Tool tips in both themes, from the first one a session shows: the tip
// takes its palette once, when the first tip shows, so a session that showed
// a tip before its theme kept the platform's near-white box under the
// theme's white text.
#include "support/screen_harness.h"

#include "widgets/app_bar.h"
#include "widgets/dialog_card.h"
#include "widgets/style/theme.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace qv::ui;
using namespace qv::test;

namespace {

// WCAG contrast of two colours.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QWidget *shownTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

// What the tip's box is filled with (a corner, inside its padding) and the
// pixel of its text that stands out most from it.
struct TipLook {
    QColor fill;
    QColor ink;
};

TipLook lookOf(const QImage &tip)
{
    TipLook look{tip.pixelColor(1, 1), tip.pixelColor(1, 1)};
    for (int y = 0; y < tip.height(); ++y)
        for (int x = 0; x < tip.width(); ++x)
            if (contrast(tip.pixelColor(x, y), look.fill) > contrast(look.ink, look.fill))
                look.ink = tip.pixelColor(x, y);
    return look;
}

} // namespace

// In each theme, applied once, the tip of an app bar's action and of a
// dialog's button is white on the theme's grey, inside every domain's rules,
// though the tip kept the palette of a light platform from before the theme.
TEST(ToolTips, LegibleInBothThemesFromTheFirstShown)
{
    QPalette platform;
    platform.setColor(QPalette::Window, QColor(0xFFEFEFEF));
    platform.setColor(QPalette::ToolTipBase, QColor(0xFFFFFFDC));
    platform.setColor(QPalette::ToolTipText, Qt::black);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::apply(dark);
        const QColor fill = Theme::palette(dark).color(QPalette::ToolTipBase);
        for (int style = int(ScreenStyle::delivery); style <= int(ScreenStyle::analytics); ++style) {
            SCOPED_TRACE(style);
            QWidget page;
            page.resize(360, 240);
            useScreenStyle(&page, ScreenStyle(style));
            auto *column = new QVBoxLayout(&page);
            auto *bar = new AppBar(QStringLiteral("Expenses"), &page);
            QToolButton *refresh = bar->addAction(QStringLiteral("refresh"), QStringLiteral("Refresh"), {});
            column->addWidget(bar);
            // A dialog's card, in the page here: a tip is a child of its
            // widget and meets the rules of everything around it.
            auto *card = new DialogCard(QStringLiteral("tipDialog"), {}, &page);
            useScreenStyle(card, ScreenStyle(style));
            QPushButton *add = card->addAction(QStringLiteral("Add Expense"), QStringLiteral("addExpense"));
            add->setToolTip(QStringLiteral("Add Expense"));
            column->addWidget(card);
            column->addStretch(1);
            page.show();
            settle();
            for (QWidget *anchor : std::initializer_list<QWidget *>{refresh, add}) {
                SCOPED_TRACE(anchor->toolTip().toStdString());
                // As the session's first tip took it, before any theme.
                QToolTip::setPalette(platform);
                QToolTip::showText(anchor->mapToGlobal(anchor->rect().center()), anchor->toolTip(), anchor);
                QWidget *tip = shownTip();
                ASSERT_NE(tip, nullptr);
                const TipLook look = lookOf(tip->grab().toImage());
                EXPECT_EQ(look.fill.rgb(), fill.rgb());
                EXPECT_GE(contrast(look.ink, look.fill), 4.5)
                    << "text " << look.ink.name().toStdString() << " on " << look.fill.name().toStdString();
                if (style == int(ScreenStyle::expenses))
                    saveShot(withPopup(&page, tip), QStringLiteral("tooltip_%1_%2")
                                                      .arg(anchor == refresh ? "bar" : "dialog", dark ? "dark" : "light"));
                QToolTip::hideText();
                settle();
            }
        }
    }
    Theme::apply(false);
}
