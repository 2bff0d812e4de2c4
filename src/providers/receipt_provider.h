#pragma once

#include "core/database/tables/customers.h"
#include "core/database/tables/order_lines.h"
#include "core/database/tables/orders.h"
#include "core/database/tables/shop_settings.h"
#include "core/state/container.h"

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace qv {

// The receipt configuration the preview and the receipt settings follow:
// exactly the signed-in business's shop settings row (or none), as it loads.
extern const state::Provider<state::AsyncValue<std::optional<db::ShopSetting>>> receiptConfigProvider;

// One order by id, deleted or not, or none; anew after every write to orders.
extern const state::FutureProviderFamily<std::optional<db::Order>, QString> receiptOrderProvider;

// What an order's receipt lists besides the order row.
struct ReceiptLines {
    // The order's customer unless missing or soft-deleted.
    std::optional<db::Customer> customer;
    std::vector<db::OrderItem> items;
    std::vector<db::OrderService> services;
    std::vector<db::OrderAddOn> addOns;
    std::vector<db::Payment> payments;

    bool operator==(const ReceiptLines &) const = default;
};

// The lines, payments and customer of one order, unsorted; anew after every
// write to any of those tables.
extern const state::FutureProviderFamily<ReceiptLines, QString> receiptLinesProvider;

// The newest order of the signed-in business that is not soft-deleted, or
// none: the order the receipt settings preview and the test print use.
extern const state::FutureProvider<std::optional<db::Order>> latestOrderProvider;

// The shop logo at a stored path (a local file, or an http(s) address),
// or none when it cannot be loaded.
extern const state::FutureProviderFamily<std::optional<QImage>, QString> shopLogoProvider;

// The screen-side switch rule: on while there is no row or the row says on.
bool receiptSectionShown(const state::AsyncValue<std::optional<db::ShopSetting>> &config, const QString &key);

} // namespace qv
