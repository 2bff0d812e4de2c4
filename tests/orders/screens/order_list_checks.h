#pragma once

#include "screens/orders/order_cards.h"
#include "screens/orders/order_list_screen.h"
#include "support/screen_harness.h"

#include <QScrollArea>

namespace qv::test {

// Whether the list, shown or hidden under another page, holds a card of
// `orderId` that it shows (a single card, or an order inside a group).
inline bool listHolds(const ui::OrderListScreen *list, const QString &orderId)
{
    for (const ui::OrderCard *card : list->findChildren<ui::OrderCard *>()) {
        if (card->orderId() != orderId)
            continue;
        bool placed = true;
        for (const QWidget *up = card; up && up != list && placed; up = up->parentWidget())
            placed = !up->isHidden();
        if (placed)
            return true;
    }
    return false;
}

// Every shown card of the list at least as tall as it asks to be (else the
// page was squeezed into the scroll area instead of scrolling), and no text
// of the window cut.
inline ::testing::AssertionResult cardsKeepTheirHeight(const ui::OrderListScreen *list, QWidget *window)
{
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    bool failed = false;
    int shown = 0;
    const auto *scroll = list->findChild<QScrollArea *>(QStringLiteral("orderListScroll"));
    for (QWidget *card : scroll->widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!card->isVisible() || (!qobject_cast<ui::OrderCard *>(card) && !qobject_cast<ui::GroupedOrderCard *>(card)))
            continue;
        ++shown;
        if (card->height() < card->sizeHint().height()) {
            if (!failed)
                result = ::testing::AssertionFailure();
            failed = true;
            result << card->metaObject()->className() << " " << card->height() << " px of "
                   << card->sizeHint().height() << "; ";
        }
    }
    const QStringList cut = clippedTexts(window);
    if (!cut.isEmpty()) {
        if (!failed)
            result = ::testing::AssertionFailure();
        failed = true;
        result << "cut: " << cut.join(QLatin1Char('\n')).toStdString();
    }
    if (!failed)
        result << shown << " cards whole";
    return result;
}

} // namespace qv::test
