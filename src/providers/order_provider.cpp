/*
 * Turns the screen's order arguments into typed database writes and serves the order list reads.
 * The LinesFrom helpers convert loose QVariantMap lines. OrderListNotifier wraps each write in a
 * transaction body, runs it through the inherited write and raises its integer state once the
 * write commits, so each committed write gives watchers a new number. The branch is checked twice:
 * the refusal helpers look at the active branch and the branch list up front, and the bodies that
 * create orders call requireLiveBranch inside the transaction. The page, tab-count and search
 * providers give empty results with no active branch; otherwise they rebuild on the tables that
 * their query reports.
 */
#include "providers/order_provider.h"

#include "providers/sync_provider.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"
#include "core/database/branch_writes.h"
#include "core/orders/order_rules.h"
#include "core/state/watched_query.h"

namespace qv {

namespace {

// A missing key reads as an empty string or 0, because QVariant converts an invalid value to
// those.
QString text(const QVariantMap &map, const char *key) { return map.value(QString::fromLatin1(key)).toString(); }
qint64 whole(const QVariantMap &map, const char *key) { return map.value(QString::fromLatin1(key)).toLongLong(); }

std::optional<QString> optionalText(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    // A missing key, a null QVariant and one holding nullptr all count as absent, so such an
    // add-on has no inventory link; any other value is converted to text.
    if (!value.isValid() || value.isNull() || value.metaType().id() == QMetaType::Nullptr)
        return std::nullopt;
    return value.toString();
}

} // namespace

std::vector<db::ItemLine> itemLinesFrom(const QList<QVariantMap> &maps)
{
    std::vector<db::ItemLine> lines;
    lines.reserve(size_t(maps.size()));
    for (const auto &m : maps)
        lines.push_back({text(m, "category"), m.value(QStringLiteral("weight")).toDouble(), whole(m, "pricePerKg"),
                         whole(m, "subtotal")});
    return lines;
}

std::vector<db::ServiceLine> serviceLinesFrom(const QList<QVariantMap> &maps)
{
    std::vector<db::ServiceLine> lines;
    lines.reserve(size_t(maps.size()));
    for (const auto &m : maps)
        lines.push_back({text(m, "name"), whole(m, "price"), text(m, "pricingType"), whole(m, "quantity"),
                         whole(m, "subtotal")});
    return lines;
}

std::vector<db::AddOnLine> addOnLinesFrom(const QList<QVariantMap> &maps)
{
    std::vector<db::AddOnLine> lines;
    lines.reserve(size_t(maps.size()));
    for (const auto &m : maps)
        lines.push_back({text(m, "name"), whole(m, "price"), whole(m, "qty"), optionalText(m, "inventoryItemId")});
    return lines;
}

// The write count starts at 0, and the container is taken from the ref once for the later reads.
OrderListNotifier::OrderListNotifier(db::AppDatabase *database, SyncEngine *syncEngine, state::Ref ref)
    : SyncedWriteNotifierOf(database, 0)
    , _syncEngine(syncEngine)
    , _ref(std::move(ref))
    , _container(&_ref.container())
{
}

db::BranchChoice OrderListNotifier::branchChoice() const
{
    // The branch is read, not watched, so each write uses the branch active at the moment of the
    // call.
    const ActiveBranchState branch = _container->read(activeBranchProvider);
    return db::BranchChoice{branch.activeBranchId, branch.assignedBranchId};
}

void OrderListNotifier::afterWrite(const QPointer<OrderListNotifier> &self)
{
    // The count is raised only when the awaited write returned without throwing and the notifier
    // still exists.
    if (self)
        self->setState(self->state() + 1);
}

template <typename F>
QCoro::Task<> OrderListNotifier::counted(F body)
{
    QPointer<OrderListNotifier> self(this);
    auto committed = write<void>(std::move(body));
    co_await committed;
    afterWrite(self);
}

QCoro::Task<QString> OrderListNotifier::createOrder(CreateOrderArgs args)
{
    db::NewOrder order;
    order.businessId = args.businessId;
    order.branch = branchChoice();
    order.pickedCustomerId = args.customerId;
    order.customerName = args.customerName;
    order.phone = args.phone;
    order.address = args.address;
    order.orderType = args.orderType;
    order.priority = args.priority;
    order.employeeId = args.employeeId;
    order.paymentMethod = args.paymentMethod;
    order.deliveryAddress = args.deliveryAddress;
    order.specialInstructions = args.specialInstructions;
    order.conditionNotes = args.conditionNotes;
    // An invalid date leaves NewOrder's own default in place instead of storing an invalid date.
    if (args.estimatedCompletionDate.isValid())
        order.estimatedCompletionDate = args.estimatedCompletionDate;
    order.deliveryFee = args.deliveryFee;
    order.totalAmount = args.totalAmount;
    order.paidAmount = args.paidAmount;
    order.items = itemLinesFrom(args.items);
    order.services = serviceLinesFrom(args.services);
    order.addOns = addOnLinesFrom(args.addOns);

    QPointer<OrderListNotifier> self(this);
    auto body = [order = std::move(order)](db::Transaction &tx) {
        // The branch check runs first in the body, so a refused branch stops it before
        // writeNewOrder writes any row.
        db::requireLiveBranch(tx, order.branch.activeBranchId, order.branch.assignedBranchId);
        return db::writeNewOrder(tx, order);
    };
    auto committed = write<QString>(std::move(body));
    const QString id = co_await committed;
    // This is reached only when the commit succeeded; a thrown write skips the count.
    afterWrite(self);
    co_return id;
}

QCoro::Task<> OrderListNotifier::updateStatus(QString orderId, QString newStatus, QString businessId, QString employeeId)
{
    // Every argument is captured by value, because the body runs after this frame has suspended.
    auto body = [=](db::Transaction &tx) { db::writeStatusChange(tx, orderId, newStatus, businessId, employeeId); };
    co_await counted(std::move(body));
}

QCoro::Task<> OrderListNotifier::cancelOrder(QString orderId, QString businessId, QString employeeId, QString reason)
{
    auto body = [=](db::Transaction &tx) { db::writeCancel(tx, orderId, businessId, employeeId, reason); };
    co_await counted(std::move(body));
}

QCoro::Task<> OrderListNotifier::deleteOrder(QString orderId, QString businessId, QString employeeId)
{
    auto body = [=](db::Transaction &tx) { db::writeDelete(tx, orderId, businessId, employeeId); };
    co_await counted(std::move(body));
}

QCoro::Task<> OrderListNotifier::updateReleaseDate(QString orderId, QDateTime releaseDate, QString businessId,
                                                   QString employeeId)
{
    auto body = [=](db::Transaction &tx) { db::writeReleaseDate(tx, orderId, releaseDate, businessId, employeeId); };
    co_await counted(std::move(body));
}

QCoro::Task<> OrderListNotifier::createQuickRepeatOrder(db::Order order, QString businessId, QString employeeId)
{
    // The branch is read outside the transaction; requireLiveBranch then checks that the same
    // choice is still live inside it.
    const db::BranchChoice branch = branchChoice();
    auto body = [=](db::Transaction &tx) {
        db::requireLiveBranch(tx, branch.activeBranchId, branch.assignedBranchId);
        db::writeRepeatOrder(tx, order, businessId, employeeId, branch);
    };
    co_await counted(std::move(body));
}

QCoro::Task<QString> OrderListNotifier::generateUniqueClaimCode()
{
    // The code is read in a plain transaction, not through write, so nothing is queued and the
    // write count stays the same.
    auto body = [](db::Transaction &tx) { return db::uniqueClaimCode(tx); };
    auto read = _database->transaction(std::move(body));
    const QString code = co_await read;
    co_return code;
}

std::optional<QString> newOrderBranchRefusal(state::ProviderContainer &container)
{
    const ActiveBranchState branch = container.read(activeBranchProvider);
    const auto live = container.read(branchListProvider);
    // While the list is loading or has failed, true is passed as if a live branch existed, so no
    // refusal comes from an unknown list.
    const bool known = live.hasValue() && !live.isLoading();
    if (orders::hasOrderBranch(branch.activeBranchId, branch.assignedBranchId, !known || !live.value().empty()))
        return std::nullopt;
    return orders::kNoOrderBranch;
}

QCoro::Task<std::optional<QString>> settledNewOrderBranchRefusal(state::ProviderContainer &container)
{
    const ActiveBranchState branch = container.read(activeBranchProvider);
    // Passing false asks whether the active or assigned branch alone is enough, before any wait on
    // the list.
    if (orders::hasOrderBranch(branch.activeBranchId, branch.assignedBranchId, false))
        co_return std::nullopt;
    // The value starts as true, so a failed read of the list ends in no refusal.
    bool anyLive = true;
    try {
        auto listing = container.future(branchListProvider);
        const std::vector<db::Branch> live = co_await listing;
        anyLive = !live.empty();
    } catch (...) {
        // A list that cannot be read refuses nothing here; the write checks.
    }
    if (anyLive)
        co_return std::nullopt;
    co_return std::optional<QString>(orders::kNoOrderBranch);
}

const state::NotifierProvider<OrderListNotifier> orderListProvider{
    "orderListProvider",
    [](state::Ref ref) {
        db::AppDatabase *database = ref.watch(databaseProvider);
        SyncEngine *engine = ref.watch(syncEngineProvider);
        return std::make_unique<OrderListNotifier>(database, engine, ref);
    }};

size_t qHash(const OrderListQuery &query, size_t seed)
{
    // The hash combines the three fields that the defaulted operator== compares, so equal queries
    // share one family entry.
    return ::qHashMulti(seed, int(query.tab), int(query.sort), query.page);
}

size_t qHash(const OrderSearchQuery &query, size_t seed)
{
    return ::qHashMulti(seed, query.lowerQuery, query.limit);
}

namespace {

db::OrderListRequest pageRequest(const QString &businessId, const QString &branchId, const OrderListQuery &query)
{
    db::OrderListRequest request;
    request.businessId = businessId;
    request.branchId = branchId;
    request.tab = query.tab;
    request.sort = query.sort;
    request.page = query.page;
    return request;
}

} // namespace

const state::FutureProviderFamily<db::OrderListPage, OrderListQuery> orderListPageProvider{
    "orderListPageProvider",
    [](state::Ref ref, OrderListQuery query) -> QCoro::Task<db::OrderListPage> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        // With no active branch no query runs and no tables are watched, so only a change of
        // business or branch refreshes the page.
        if (branchId.isEmpty())
            co_return db::OrderListPage{};
        auto read = database->orderListPage(pageRequest(businessId, branchId, query));
        db::Watched<db::OrderListPage> result = co_await read;
        // The query reports the tables it read; tying the provider to them re-runs it after a
        // write to any of them.
        state::rebuildOnTables(ref, database, std::move(result.tables));
        co_return std::move(result.value);
    }};

const state::FutureProvider<db::OrderTabCounts> orderTabCountsProvider{
    "orderTabCountsProvider",
    [](state::Ref ref) -> QCoro::Task<db::OrderTabCounts> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        if (branchId.isEmpty())
            co_return db::OrderTabCounts{};
        auto read = database->orderTabCounts(businessId, branchId);
        db::Watched<db::OrderTabCounts> result = co_await read;
        state::rebuildOnTables(ref, database, std::move(result.tables));
        co_return result.value;
    }};

const state::FutureProviderFamily<std::vector<db::Order>, OrderSearchQuery> orderSearchProvider{
    "orderSearchProvider",
    [](state::Ref ref, OrderSearchQuery query) -> QCoro::Task<std::vector<db::Order>> {
        db::AppDatabase *database = ref.watch(databaseProvider);
        const QString businessId = watchBusinessId(ref);
        const QString branchId = ref.watch(activeBranchProvider).activeBranchId;
        // An empty branch gives an empty result without searching, the same as the page and count
        // providers.
        if (branchId.isEmpty())
            co_return std::vector<db::Order>{};
        auto read = database->searchBranchOrders(businessId, branchId, query.lowerQuery, query.limit);
        db::Watched<std::vector<db::Order>> result = co_await read;
        state::rebuildOnTables(ref, database, std::move(result.tables));
        co_return std::move(result.value);
    }};

} // namespace qv
