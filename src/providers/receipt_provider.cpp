#include "providers/receipt_provider.h"

#include "core/receipt/receipt_document.h"
#include "providers/auth_provider.h"
#include "providers/database_provider.h"
#include "providers/settings_provider.h"
#include "services/printer_service.h"

namespace qv {

namespace {

bool touchesAny(const QSet<QString> &tables, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (tables.contains(QLatin1String(name)))
            return true;
    }
    return false;
}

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
        ref.rebuildOn(database, &db::AppDatabase::tablesUpdated,
                      [](const QSet<QString> &tables) { return touchesAny(tables, {"orders"}); });
        const auto order = co_await database->getOrderById(orderId);
        co_return order;
    }};

const state::FutureProviderFamily<ReceiptLines, QString> receiptLinesProvider{
    "receiptLinesProvider",
    [](state::Ref ref, QString orderId) -> QCoro::Task<ReceiptLines> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        ref.rebuildOn(database, &db::AppDatabase::tablesUpdated, [](const QSet<QString> &tables) {
            return touchesAny(tables, {"orders", "customers", "order_items", "order_services", "order_add_ons",
                                       "payments"});
        });
        ReceiptLines lines;
        const auto order = co_await database->getOrderById(orderId);
        if (order)
            lines.customer = co_await database->getCustomerById(order->customerId);
        const db::SelectOptions items = whereEq(database->orderItems().orderId, orderId);
        lines.items = co_await database->select<db::OrderItem>(items);
        const db::SelectOptions services = whereEq(database->orderServices().orderId, orderId);
        lines.services = co_await database->select<db::OrderService>(services);
        const db::SelectOptions addOns = whereEq(database->orderAddOns().orderId, orderId);
        lines.addOns = co_await database->select<db::OrderAddOn>(addOns);
        const db::SelectOptions payments = whereEq(database->payments().orderId, orderId);
        lines.payments = co_await database->select<db::Payment>(payments);
        co_return lines;
    }};

const state::FutureProvider<std::optional<db::Order>> latestOrderProvider{
    "latestOrderProvider",
    [](state::Ref ref) -> QCoro::Task<std::optional<db::Order>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        ref.rebuildOn(database, &db::AppDatabase::tablesUpdated,
                      [](const QSet<QString> &tables) { return touchesAny(tables, {"orders"}); });
        if (businessId.isEmpty())
            co_return std::nullopt;
        const db::SelectOptions query = newestLiveOrder(database, businessId);
        const auto order = co_await database->selectFirst<db::Order>(query);
        co_return order;
    }};

const state::FutureProviderFamily<std::optional<QImage>, QString> shopLogoProvider{
    "shopLogoProvider",
    [](state::Ref ref, QString path) -> QCoro::Task<std::optional<QImage>> {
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
