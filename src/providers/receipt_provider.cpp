/*
 * Gathers what a receipt needs: the shop's receipt settings, an order, its customer, lines and
 * payments, the business's newest live order and a shop logo image. Each database read uses the
 * watched-query helpers, so a write to any table read builds that provider again.
 * receiptSectionShown turns the settings value into per-section switches, showing a section until
 * a settings row is at hand.
 */
#include "providers/receipt_provider.h"

#include "core/database/query_helpers.h"
#include "core/receipt/receipt_document.h"
#include "core/state/watched_query.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"
#include "providers/settings_provider.h"
#include "services/printer_service.h"

namespace qv {

namespace {

db::SelectOptions whereEq(const db::Col &column, const QString &value)
{
    db::SelectOptions options;
    options.where = column.eq(value);
    return options;
}

db::SelectOptions newestLiveOrder(db::AppDatabase *database, const QString &businessId)
{
    const auto &t = database->orders();
    db::SelectOptions options;
    options.where = t.businessId.eq(businessId) && t.isDeleted.eq(false);
    // Among orders created at the same moment, the higher order number wins.
    options.orderBy = {t.createdAt.desc(), t.orderNumber.desc()};
    options.limit = 1;
    return options;
}

} // namespace

const state::Provider<state::AsyncValue<std::optional<db::ShopSetting>>> receiptConfigProvider{
    "receiptConfigProvider", [](state::Ref ref) { return ref.watch(shopSettingsProvider); }};

const state::FutureProviderFamily<std::optional<db::Order>, QString> receiptOrderProvider{
    "receiptOrderProvider",
    [](state::Ref ref, QString orderId) -> QCoro::Task<std::optional<db::Order>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        // No deletion filter, so a soft-deleted order still yields its receipt.
        const db::SelectOptions query = db::detail::inTableOrder(database->orders().id.eq(orderId));
        auto read = state::watchSelectFirst<db::Order>(ref, database, query);
        const auto order = co_await read;
        co_return order;
    }};

const state::FutureProviderFamily<ReceiptLines, QString> receiptLinesProvider{
    "receiptLinesProvider",
    [](state::Ref ref, QString orderId) -> QCoro::Task<ReceiptLines> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        // Each read watches its own table: the order, its customer, its lines
        // and its payments.
        ReceiptLines lines;
        const db::SelectOptions orderQuery = db::detail::inTableOrder(database->orders().id.eq(orderId));
        auto readOrder = state::watchSelectFirst<db::Order>(ref, database, orderQuery);
        const auto order = co_await readOrder;
        // The customer is read only for a found order; without one, lines.customer stays empty and
        // the line reads still run.
        if (order) {
            const auto &customers = database->customers();
            const db::SelectOptions customerQuery =
                db::detail::inTableOrder(customers.id.eq(order->customerId) && customers.isDeleted.eq(false));
            auto readCustomer = state::watchSelectFirst<db::Customer>(ref, database, customerQuery);
            lines.customer = co_await readCustomer;
        }
        const db::SelectOptions items = whereEq(database->orderItems().orderId, orderId);
        auto readItems = state::watchSelect<db::OrderItem>(ref, database, items);
        lines.items = co_await readItems;
        const db::SelectOptions services = whereEq(database->orderServices().orderId, orderId);
        auto readServices = state::watchSelect<db::OrderService>(ref, database, services);
        lines.services = co_await readServices;
        const db::SelectOptions addOns = whereEq(database->orderAddOns().orderId, orderId);
        auto readAddOns = state::watchSelect<db::OrderAddOn>(ref, database, addOns);
        lines.addOns = co_await readAddOns;
        const db::SelectOptions payments = whereEq(database->payments().orderId, orderId);
        auto readPayments = state::watchSelect<db::Payment>(ref, database, payments);
        lines.payments = co_await readPayments;
        co_return lines;
    }};

const state::FutureProvider<std::optional<db::Order>> latestOrderProvider{
    "latestOrderProvider",
    [](state::Ref ref) -> QCoro::Task<std::optional<db::Order>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        if (businessId.isEmpty())
            co_return std::nullopt;
        const db::SelectOptions query = newestLiveOrder(database, businessId);
        auto read = state::watchSelectFirst<db::Order>(ref, database, query);
        const auto order = co_await read;
        co_return order;
    }};

const state::FutureProviderFamily<std::optional<QImage>, QString> shopLogoProvider{
    "shopLogoProvider",
    [](state::Ref ref, QString path) -> QCoro::Task<std::optional<QImage>> {
        // Built with the database alone; each distinct path is its own family member and loads on
        // its own.
        PrinterService loader(ref.watch(databaseProvider));
        const auto logo = co_await loader.loadLogo(path);
        co_return logo;
    }};

bool receiptSectionShown(const state::AsyncValue<std::optional<db::ShopSetting>> &config, const QString &key)
{
    // A refresh keeps the previous row, so the switches do not flicker on.
    if (!config.hasValue() || !config.value())
        return true;
    return receipt::switchValue(*config.value(), key);
}

} // namespace qv
