#include "widgets/popup_menu.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace qv::ui;

// A menu opens under its button, its right edge on the button's where the
// window would end first, above it where there is no room below, and
// inside the window wherever it fits.
TEST(PopupMenu, OpensInsideTheWindow)
{
    QWidget window;
    window.resize(360, 400);
    auto *anchor = new QWidget(&window);
    anchor->resize(40, 40);
    window.show();
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    const struct {
        const char *where;
        QPoint anchorAt;
        QSize menu;
        QPoint opensAt; // in the window
    } cases[] = {
        {"top left: under it", {10, 10}, {120, 80}, {10, 50}},
        {"top right: right edges together", {310, 10}, {120, 80}, {230, 50}},
        {"bottom right: above it", {310, 350}, {120, 80}, {230, 270}},
        {"wider than the window: at its left edge", {310, 10}, {500, 80}, {0, 50}},
        {"no room above or below: kept inside", {10, 100}, {120, 380}, {10, 20}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        anchor->move(c.anchorAt);
        EXPECT_EQ(menuPositionInWindow(anchor, c.menu) - origin, c.opensAt);
    }
}
