#include "core/database/order_writes.h"

#include "core/constants/codes.h"
#include "core/constants/queue_keys.h"
#include "core/constants/enums.h"
#include "core/database/activity_log.h"
#include "core/database/app_database.h"
#include "core/database/query_helpers.h"
#include "core/database/require_row.h"
#include "core/orders/order_rules.h"
#include "core/utils/clock.h"
#include "core/utils/one_line_text.h"
#include "core/utils/random_source.h"

#include <algorithm>
#include <QRegularExpression>
#include <QStringList>

namespace qv::db {

using detail::inTableOrder;
namespace op = codes::syncOperation;

namespace {

// Reads without announcing anything: the statement writes no table.
QueryResult query(Transaction &tx, const QString &sql, std::vector<SqlValue> params)
{
    return tx.run(Statement{sql, std::move(params), {}, WriteKind::None});
}

// Queues a row as read back, in this transaction.
template <RowRecord Row>
void queueRow(Transaction &tx, QLatin1String operation, const Row &row)
{
    tx.queueSync(operation, row.toJson(), row.id, Row::shape().sqlName);
}

Order requireOrder(Transaction &tx, const QString &orderId)
{
    return requireRow<Order>(tx, orderId, OrderError(QStringLiteral("Order not found.")));
}

Order reread(Transaction &tx, const QString &orderId)
{
    return requireOrder(tx, orderId);
}

// The payload with the token of the change it waits for (none: as it is).
Json afterChange(Json payload, const QString &token)
{
    if (!token.isEmpty())
        payload[codes::queueKey::afterChange.latin1()] = token.toStdString();
    return payload;
}

// Changes one item's stock by `change` and writes its movement; queues both,
// each tagged with `token` when they wait for the cloud to take a change of
// the order.
void moveStock(Transaction &tx, const QString &itemId, double change, const QString &productName,
               const QString &reason, const QString &businessId, const QString &employeeId, const QDateTime &now,
               const QString &token = {})
{
    const OrderError gone(QStringLiteral("The stock item of \"%1\" no longer exists.").arg(productName));
    const double previous = requireRow<InventoryItem>(tx, itemId, gone).currentQty;
    InventoryItemsCompanion stock;
    stock.currentQty = previous + change;
    stock.updatedAt = now;
    stock.syncStatus = codes::syncStatus::pending;
    tx.update(stock, Col(QStringLiteral("id")).eq(itemId));
    const InventoryItem updated = requireRow<InventoryItem>(tx, itemId, gone);
    tx.queueSync(op::update,
                 afterChange(changedColumnsPayload(InventoryItem::shape(), updated.toJson(), stock.toColumns()), token),
                 itemId, InventoryItem::shape().sqlName);

    auto movement = InventoryMovementsCompanion::insert(businessId, itemId, previous, change, previous + change, reason,
                                                        employeeId);
    movement.id = Ids::uuidV4();
    movement.date = now;
    const InventoryMovement written = tx.insertReturning(movement);
    tx.queueSync(op::create, afterChange(written.toJson(), token), written.id, InventoryMovement::shape().sqlName);
}

// Puts the stock-linked add-ons of an order back, in stored order, each
// movement waiting for the change `token` names. False when none was.
bool restoreStock(Transaction &tx, const Order &order, const QString &reasonText, const QString &businessId,
                  const QString &employeeId, const QDateTime &now, const QString &token)
{
    const Col orderCol(QStringLiteral("order_id"));
    const auto addOns = tx.select<OrderAddOn>(inTableOrder(orderCol.eq(order.id)));
    bool restored = false;
    for (const OrderAddOn &addOn : addOns) {
        if (!addOn.inventoryLinked || !addOn.inventoryItemId)
            continue;
        moveStock(tx, *addOn.inventoryItemId, double(addOn.quantity), addOn.productName,
                  reasonText + order.orderNumber, businessId, employeeId, now, token);
        restored = true;
    }
    return restored;
}

// Whether putting the order's add-ons back would move any stock.
bool returnsStock(Transaction &tx, const QString &orderId)
{
    return !query(tx,
                  QStringLiteral("SELECT 1 FROM \"order_add_ons\" WHERE \"order_id\" = ? AND \"inventory_linked\" = 1 "
                                 "AND \"inventory_item_id\" IS NOT NULL LIMIT 1"),
                  {orderId})
                .rows.empty();
}

// Queues a change of the order with the conditions under which the cloud
// takes it, and, when its stock goes back, the token its movements wait on.
void queueOrderChange(Transaction &tx, QLatin1String operation, const Json &payload, const QString &orderId,
                      const QStringList &unlessStatus, const QString &stockToken)
{
    namespace key = codes::queueKey;
    Json conditioned = payload;
    Json statuses = Json::array();
    for (const QString &status : unlessStatus)
        statuses.push_back(status.toStdString());
    conditioned[key::unlessStatus.latin1()] = std::move(statuses);
    conditioned[key::unlessDeleted.latin1()] = true;
    if (!stockToken.isEmpty())
        conditioned[key::stockBack.latin1()] = stockToken.toStdString();
    tx.queueSync(operation, conditioned, orderId, Order::shape().sqlName);
}

// The active branch, else the assigned one, else the business's first live
// branch; with none, the order is refused: an order of no branch is listed
// nowhere and its balance could be collected from no screen.
QString branchFor(Transaction &tx, const QString &businessId, const BranchChoice &choice)
{
    if (!choice.activeBranchId.isEmpty())
        return choice.activeBranchId;
    if (!choice.assignedBranchId.isEmpty())
        return choice.assignedBranchId;
    const QueryResult first = query(
        tx, QStringLiteral("SELECT \"id\" FROM \"branches\" WHERE \"business_id\" = ? AND \"is_deleted\" = 0 "
                           "ORDER BY rowid LIMIT 1"),
        {businessId});
    if (first.rows.empty())
        throw OrderError(orders::kNoOrderBranch);
    return readText(first.rows.front().front());
}

bool orderNumberTaken(Transaction &tx, const QString &number)
{
    return !query(tx, QStringLiteral("SELECT 1 FROM \"orders\" WHERE \"order_number\" = ? LIMIT 1"), {number})
                .rows.empty();
}

QString numberPrefix(const QString &businessId)
{
    if (businessId.size() < 4)
        throw OrderError(QStringLiteral("The business ID is too short to number an order."));
    return businessId.left(4);
}

enum class NameLookup { byKey, beyondAscii, everyName };

// How a typed name (trimmed) can meet the stored ones. A name of ASCII
// characters folds to ASCII, so it equals an ASCII name only by the index
// key (and may equal a name beyond ASCII, such as one with the Kelvin sign
// for K). A typed name with a character that folds to one beyond ASCII can
// equal only names beyond ASCII. Any other (a character beyond ASCII that
// folds into it) is compared with every name.
NameLookup nameLookupOf(const QString &wanted)
{
    bool ascii = true;
    for (const char32_t c : wanted.toUcs4()) {
        if (c == 0 || c > 127) {
            ascii = false;
            if (c == 0 || QChar::toCaseFolded(c) <= 127)
                return NameLookup::everyName;
        }
    }
    return ascii ? NameLookup::byKey : NameLookup::beyondAscii;
}

// The picked suggestion when it is still a live customer of the business;
// else the live customer whose name is the typed one (trimmed, any case).
std::optional<Customer> findCustomer(Transaction &tx, const QString &businessId, const std::optional<QString> &pickedId,
                                     const QString &typedName)
{
    const Col id(QStringLiteral("id"));
    const Col business(QStringLiteral("business_id"));
    const Col deleted(QStringLiteral("is_deleted"));
    if (pickedId && !pickedId->isEmpty()) {
        auto picked = tx.selectFirst<Customer>(inTableOrder(id.eq(*pickedId) && business.eq(businessId) && deleted.eq(false)));
        if (picked)
            return picked;
    }
    const QString wanted = oneLineName(typedName);
    const auto matches = [&wanted](const SqlValue &name) {
        return readText(name).trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    };
    // rowid, id, name of the candidates; the first match in stored order wins.
    std::optional<std::pair<qint64, QString>> first;
    const auto consider = [&](const QueryResult &rows) {
        for (const auto &row : rows.rows) {
            const qint64 rowid = readInteger(row.at(0));
            if ((!first || rowid < first->first) && matches(row.at(2)))
                first = std::make_pair(rowid, readText(row.at(1)));
        }
    };
    switch (nameLookupOf(wanted)) {
    case NameLookup::byKey:
        consider(query(tx,
                       QStringLiteral("SELECT rowid, id, name FROM customers INDEXED BY idx_customers_business_name "
                                      "WHERE business_id = ? AND %1 = ? AND is_deleted = 0")
                           .arg(customerNameKey()),
                       {businessId, wanted.toLower()}));
        [[fallthrough]];
    case NameLookup::beyondAscii:
        consider(query(tx,
                       QStringLiteral("SELECT rowid, id, name FROM customers INDEXED BY idx_customers_name_beyond_ascii "
                                      "WHERE business_id = ? AND %1 AND is_deleted = 0")
                           .arg(customerNameBeyondAscii()),
                       {businessId}));
        break;
    case NameLookup::everyName:
        consider(query(tx,
                       QStringLiteral("SELECT rowid, id, name FROM customers WHERE business_id = ? AND is_deleted = 0"),
                       {businessId}));
        break;
    }
    if (first)
        return tx.selectFirst<Customer>(inTableOrder(id.eq(first->second)));
    return std::nullopt;
}

// Queues the order's customer and then the order. The customer goes whole
// only when the order made her; otherwise only what the order changed on
// her, so a change or deletion of her made elsewhere stands.
void queueCustomerAndOrder(Transaction &tx, const Order &order, bool customerMade,
                           const std::optional<CustomersCompanion> &customerChanges)
{
    const Col id(QStringLiteral("id"));
    if (customerMade) {
        if (const auto customer = tx.selectFirst<Customer>(inTableOrder(id.eq(order.customerId))))
            queueRow(tx, op::create, *customer);
    } else if (customerChanges) {
        tx.queueChanges(*customerChanges, order.customerId);
    }
    queueRow(tx, op::create, order);
}

} // namespace

QString paymentStatusFor(qint64 total, qint64 paid)
{
    if (total - paid <= 0)
        return codes::paymentStatus::paid;
    if (paid < 1)
        return codes::paymentStatus::unpaid;
    return codes::paymentStatus::partial;
}

FirstPayment firstPayment(qint64 paidAmount, qint64 totalAmount)
{
    const qint64 paid = std::min(paidAmount, totalAmount);
    return FirstPayment{paid, totalAmount - paid, paymentStatusFor(totalAmount, paid)};
}

QString orderNumberAt(const QString &prefix, const QDateTime &when)
{
    return QStringLiteral("QV-") + prefix + QLatin1Char('-') + when.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString pesosText(qint64 centavos)
{
    const bool negative = centavos < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(centavos) : quint64(centavos);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString uniqueClaimCode(Transaction &tx)
{
    while (true) {
        const QString code = ClaimCodes::draw();
        // Every spelling of the code in other letter cases, looked up through
        // the unique index on the column (at most 256 for 8 letters), where
        // lower() on the column would read the whole table.
        QStringList spellings{code};
        for (qsizetype i = 0; i < code.size(); ++i) {
            if (!code.at(i).isLetter())
                continue;
            const qsizetype known = spellings.size();
            for (qsizetype k = 0; k < known; ++k) {
                QString other = spellings.at(k);
                other[i] = code.at(i).isUpper() ? code.at(i).toLower() : code.at(i).toUpper();
                spellings << other;
            }
        }
        const Expr taken = Col(QStringLiteral("claim_number")).isIn(spellings);
        const QueryResult clash =
            query(tx, QStringLiteral("SELECT 1 FROM \"orders\" WHERE ") + taken.sql + QStringLiteral(" LIMIT 1"), taken.params);
        if (clash.rows.empty())
            return code;
    }
}

QString nextFreeOrderNumber(Transaction &tx, const QString &prefix, const QDateTime &when)
{
    QDateTime at = when;
    while (true) {
        const QString number = orderNumberAt(prefix, at);
        if (!orderNumberTaken(tx, number))
            return number;
        at = at.addSecs(1);
    }
}

QString freeOrderNumberFor(Transaction &tx, const QString &number)
{
    if (!orderNumberTaken(tx, number))
        return number;
    // A number that came suffixed already counts on from its printed base.
    static const QRegularExpression suffixed(QStringLiteral("^(.*-\\d{8}-\\d{6})-\\d+$"));
    const QRegularExpressionMatch match = suffixed.match(number);
    const QString base = match.hasMatch() ? match.captured(1) : number;
    for (int n = 2;; ++n) {
        const QString next = base + QLatin1Char('-') + QString::number(n);
        if (!orderNumberTaken(tx, next))
            return next;
    }
}

QString writeNewOrder(Transaction &tx, const NewOrder &in)
{
    const QDateTime now = Clock::now();
    const QString prefix = numberPrefix(in.businessId);
    const QString branchId = branchFor(tx, in.businessId, in.branch);

    // The customer: found, or made from what was typed.
    QString customerId;
    std::optional<CustomersCompanion> customerChanges;
    if (const auto existing = findCustomer(tx, in.businessId, in.pickedCustomerId, in.customerName)) {
        customerId = existing->id;
        CustomersCompanion seen;
        seen.lastOrderDate = std::optional<QDateTime>(now);
        tx.update(seen, Col(QStringLiteral("id")).eq(customerId));
        customerChanges = seen;
    } else {
        auto made = CustomersCompanion::insert(in.businessId, oneLineName(in.customerName));
        made.id = Ids::uuidV4();
        made.phone = std::optional<QString>(in.phone);
        made.address = std::optional<QString>(in.address);
        made.createdAt = now;
        made.updatedAt = now;
        made.lastOrderDate = std::optional<QDateTime>(now);
        customerId = tx.insertReturning(made).id;
    }

    const QString orderNumber = nextFreeOrderNumber(tx, prefix, now);
    const QString claimCode = uniqueClaimCode(tx);
    const QString orderId = Ids::uuidV4();
    const FirstPayment amounts = firstPayment(in.paidAmount, in.totalAmount);

    OrdersCompanion row;
    row.id = orderId;
    row.businessId = in.businessId;
    row.branchId = std::optional<QString>(branchId);
    row.orderNumber = orderNumber;
    row.claimNumber = claimCode;
    row.customerId = customerId;
    row.orderType = in.orderType;
    row.priority = in.priority;
    row.totalAmount = in.totalAmount;
    row.amountPaid = amounts.paid;
    row.balance = amounts.balance;
    row.paymentStatus = amounts.paymentStatus;
    row.deliveryAddress = in.deliveryAddress;
    row.deliveryFee = in.deliveryFee;
    row.estimatedCompletionDate = in.estimatedCompletionDate;
    row.createdAt = now;
    row.updatedAt = now;
    row.releaseDate = std::optional<QDateTime>();
    row.createdBy = in.employeeId;
    row.createdDeviceId = std::optional<QString>();
    row.specialInstructions = in.specialInstructions;
    row.conditionNotes = in.conditionNotes;
    row.syncStatus = codes::syncStatus::pending;
    tx.insert(row);

    for (const ItemLine &line : in.items) {
        OrderItemsCompanion item;
        item.id = Ids::uuidV4();
        item.businessId = in.businessId;
        item.orderId = orderId;
        item.category = line.category;
        item.weight = line.weight;
        item.pricePerKg = line.pricePerKg;
        item.subtotal = line.subtotal;
        tx.insertSynced(item);
    }
    for (const ServiceLine &line : in.services) {
        OrderServicesCompanion service;
        service.id = Ids::uuidV4();
        service.businessId = in.businessId;
        service.orderId = orderId;
        service.serviceName = line.name;
        service.price = line.price;
        service.pricingType = line.pricingType;
        service.quantity = line.quantity;
        service.subtotal = line.subtotal;
        tx.insertSynced(service);
    }
    for (const AddOnLine &line : in.addOns) {
        if (line.qty <= 0)
            continue;
        OrderAddOnsCompanion addOn;
        addOn.id = Ids::uuidV4();
        addOn.businessId = in.businessId;
        addOn.orderId = orderId;
        addOn.productName = line.name;
        addOn.quantity = line.qty;
        addOn.unitPrice = line.price;
        addOn.totalPrice = line.qty * line.price;
        addOn.inventoryLinked = line.inventoryItemId.has_value();
        addOn.inventoryItemId = line.inventoryItemId;
        tx.insertSynced(addOn);
        if (line.inventoryItemId)
            moveStock(tx, *line.inventoryItemId, -double(line.qty), line.name, QStringLiteral("Order ") + orderNumber,
                      in.businessId, in.employeeId, now);
    }
    if (amounts.paid > 0) {
        auto payment = PaymentsCompanion::insert(in.businessId, orderId, amounts.paid, in.employeeId);
        payment.id = Ids::uuidV4();
        payment.method = in.paymentMethod;
        payment.referenceNumber = std::optional<QString>();
        payment.paymentDate = now;
        tx.insertSynced(payment);
    }

    logActivity(tx, {.action = QStringLiteral("Created order ") + orderNumber, .businessId = in.businessId,
                     .employeeId = in.employeeId, .relatedId = orderId,
                     .relatedRecord = QString(codes::relatedRecord::order), .date = now});
    queueCustomerAndOrder(tx, reread(tx, orderId), !customerChanges, customerChanges);
    return orderId;
}

void writeStatusChange(Transaction &tx, const QString &orderId, const QString &newStatus, const QString &businessId,
                       const QString &employeeId)
{
    const Order order = requireOrder(tx, orderId);
    const QDateTime now = Clock::now();
    OrdersCompanion change;
    change.status = newStatus;
    change.updatedAt = now;
    change.syncStatus = codes::syncStatus::pending;
    if (newStatus == enumName(OrderStatus::completed) && !order.releaseDate)
        change.releaseDate = std::optional<QDateTime>(now);
    tx.update(change, Col(QStringLiteral("id")).eq(orderId));
    logActivity(tx, {.action = QStringLiteral("Updated order #%1 to %2").arg(order.id, newStatus),
                     .businessId = businessId, .employeeId = employeeId, .relatedId = order.id,
                     .relatedRecord = QString(codes::relatedRecord::order), .date = now});
    const Order changed = reread(tx, orderId);
    if (newStatus != enumName(OrderStatus::completed)) {
        // Taken by the cloud only over the status it replaced: a change made
        // elsewhere meanwhile (or one that reaches the cloud first) stands.
        Json payload = changedColumnsPayload(Order::shape(), changed.toJson(), change.toColumns());
        payload[codes::queueKey::fromStatus.latin1()] = order.status.toStdString();
        tx.queueSync(op::update, payload, orderId, Order::shape().sqlName);
        return;
    }
    // A completion hands the order over: the cloud takes it over any open
    // status, also one set elsewhere after this computer last heard, and
    // never over a completed, cancelled or deleted order.
    OrdersCompanion handedOver = change;
    handedOver.releaseDate = decltype(handedOver.releaseDate)::absent();
    queueOrderChange(tx, op::update, changedColumnsPayload(Order::shape(), changed.toJson(), handedOver.toColumns()),
                     orderId, {enumName(OrderStatus::completed), enumName(OrderStatus::cancelled)}, {});
    if (!change.releaseDate.present())
        return;
    // Its release date goes apart, once the cloud's order is completed, and
    // only where the cloud has none: one set elsewhere meanwhile stands.
    OrdersCompanion released;
    released.releaseDate = change.releaseDate;
    Json payload = changedColumnsPayload(Order::shape(), changed.toJson(), released.toColumns());
    namespace key = codes::queueKey;
    payload[key::fromStatus.latin1()] = newStatus.toStdString();
    payload[key::unlessReleased.latin1()] = true;
    payload[key::unlessDeleted.latin1()] = true;
    tx.queueSync(op::update, payload, orderId, Order::shape().sqlName);
}

void writeCancel(Transaction &tx, const QString &orderId, const QString &businessId, const QString &employeeId,
                 const QString &reason)
{
    const Order order = requireOrder(tx, orderId);
    if (order.status == enumName(OrderStatus::completed))
        throw OrderError(QStringLiteral("Cannot cancel a completed order."));
    // A second cancel would put the same stock back twice.
    if (order.status == enumName(OrderStatus::cancelled))
        throw OrderError(QStringLiteral("This order is already cancelled."));
    const QDateTime now = Clock::now();
    OrdersCompanion change;
    change.status = enumName(OrderStatus::cancelled);
    change.updatedAt = now;
    change.syncStatus = codes::syncStatus::pending;
    tx.update(change, Col(QStringLiteral("id")).eq(orderId));
    // The cloud takes the cancel only while its order is neither completed,
    // cancelled nor deleted; the stock goes back after it, and only then.
    const QString token = returnsStock(tx, orderId) ? Ids::uuidV4() : QString();
    queueOrderChange(tx, op::update,
                     changedColumnsPayload(Order::shape(), reread(tx, orderId).toJson(), change.toColumns()), orderId,
                     {enumName(OrderStatus::completed), enumName(OrderStatus::cancelled)}, token);
    restoreStock(tx, order, QStringLiteral("Restored from cancelled order "), businessId, employeeId, now, token);
    logActivity(tx, {.action = QStringLiteral("Cancelled order #") + order.orderNumber, .businessId = businessId,
                     .employeeId = employeeId, .relatedId = order.id,
                     .relatedRecord = QString(codes::relatedRecord::order), .reason = reason, .date = now});
}

void writeDelete(Transaction &tx, const QString &orderId, const QString &businessId, const QString &employeeId)
{
    const Order order = requireOrder(tx, orderId);
    const QDateTime now = Clock::now();
    OrdersCompanion change;
    change.isDeleted = true;
    change.updatedAt = now;
    change.syncStatus = codes::syncStatus::pending;
    tx.update(change, Col(QStringLiteral("id")).eq(orderId));
    // A cancelled order's stock went back when it was cancelled. Stock put
    // back here goes only after the cloud took the deletion while its order
    // was not cancelled; over an order cancelled elsewhere (whose stock went
    // back there already) the push takes this stock back and sends the
    // deletion again without that condition.
    const bool stockBack = order.status != enumName(OrderStatus::cancelled) && returnsStock(tx, orderId);
    const QString token = stockBack ? Ids::uuidV4() : QString();
    queueOrderChange(tx, op::remove, reread(tx, orderId).toJson(), orderId,
                     stockBack ? QStringList{enumName(OrderStatus::cancelled)} : QStringList{}, token);
    if (stockBack)
        restoreStock(tx, order, QStringLiteral("Restored from deleted order "), businessId, employeeId, now, token);
    logActivity(tx, {.action = QStringLiteral("Deleted order #") + order.orderNumber, .businessId = businessId,
                     .employeeId = employeeId, .relatedId = order.id,
                     .relatedRecord = QString(codes::relatedRecord::order), .date = now});
}

void writeReleaseDate(Transaction &tx, const QString &orderId, const QDateTime &releaseDate, const QString &businessId,
                      const QString &employeeId)
{
    const Order order = requireOrder(tx, orderId);
    const QDateTime now = Clock::now();
    OrdersCompanion change;
    change.releaseDate = std::optional<QDateTime>(releaseDate);
    change.updatedAt = now;
    change.syncStatus = codes::syncStatus::pending;
    tx.update(change, Col(QStringLiteral("id")).eq(orderId));
    logActivity(tx, {.action = QStringLiteral("Manually updated release date for order #") + order.orderNumber,
                     .businessId = businessId, .employeeId = employeeId, .relatedId = order.id,
                     .relatedRecord = QString(codes::relatedRecord::order), .date = now});
    tx.queueChanges(change, orderId);
}

QString writeRepeatOrder(Transaction &tx, const Order &old, const QString &businessId, const QString &employeeId,
                         const BranchChoice &branch)
{
    const QDateTime now = Clock::now();
    const QString orderNumber = nextFreeOrderNumber(tx, numberPrefix(businessId), now);
    const QString claimCode = uniqueClaimCode(tx);
    const QString orderId = Ids::uuidV4();

    OrdersCompanion row;
    row.id = orderId;
    row.businessId = businessId;
    row.branchId = std::optional<QString>(branchFor(tx, businessId, branch));
    row.orderNumber = orderNumber;
    row.claimNumber = claimCode;
    row.customerId = old.customerId;
    row.orderType = old.orderType;
    row.priority = old.priority;
    row.totalAmount = old.totalAmount;
    row.amountPaid = qint64(0);
    row.balance = old.totalAmount;
    row.paymentStatus = QString(codes::paymentStatus::unpaid);
    row.deliveryAddress = std::optional<QString>();
    row.estimatedCompletionDate = std::optional<QDateTime>(now.addSecs(172800));
    row.createdAt = now;
    row.updatedAt = now;
    row.createdBy = employeeId;
    row.syncStatus = codes::syncStatus::pending;
    tx.insert(row);

    const Col orderCol(QStringLiteral("order_id"));
    for (const OrderItem &line : tx.select<OrderItem>(inTableOrder(orderCol.eq(old.id)))) {
        OrderItemsCompanion item;
        item.id = Ids::uuidV4();
        item.businessId = businessId;
        item.orderId = orderId;
        item.category = line.category;
        item.weight = line.weight;
        item.pricePerKg = line.pricePerKg;
        item.subtotal = line.subtotal;
        tx.insertSynced(item);
    }
    for (const OrderService &line : tx.select<OrderService>(inTableOrder(orderCol.eq(old.id)))) {
        OrderServicesCompanion service;
        service.id = Ids::uuidV4();
        service.businessId = businessId;
        service.orderId = orderId;
        service.serviceName = line.serviceName;
        service.price = line.price;
        service.pricingType = line.pricingType;
        service.quantity = line.quantity;
        service.subtotal = line.subtotal;
        tx.insertSynced(service);
    }

    logActivity(tx, {.action = QStringLiteral("Repeated order %1 into %2").arg(old.orderNumber, orderNumber),
                     .businessId = businessId, .employeeId = employeeId, .relatedId = orderId,
                     .relatedRecord = QString(codes::relatedRecord::order), .date = now});
    // The repeat changes nothing of the customer.
    queueCustomerAndOrder(tx, reread(tx, orderId), false, std::nullopt);
    return orderId;
}

namespace {

enum class Counted { all, heldByCloud };

// What the order's payments add up to: all of them, or only those the cloud
// holds (pushed and taken).
qint64 sumOfPayments(Transaction &tx, const QString &orderId, Counted counted = Counted::all)
{
    QString sql = QStringLiteral("SELECT COALESCE(SUM(\"amount\"), 0) FROM \"payments\" WHERE \"order_id\" = ?");
    std::vector<SqlValue> params{orderId};
    if (counted == Counted::heldByCloud) {
        sql += QStringLiteral(" AND \"sync_status\" = ?");
        params.emplace_back(QString(codes::syncStatus::synced));
    }
    return readInteger(query(tx, sql, std::move(params)).rows.front().front());
}

// Sets the order's paid amount, balance and payment state to `paid` and
// queues only those figures: the rest of the order (its status above all)
// may have changed elsewhere meanwhile and must stand.
void writePaidFigures(Transaction &tx, const Order &order, qint64 paid, const QDateTime &now)
{
    OrdersCompanion figures;
    figures.amountPaid = paid;
    figures.balance = std::max<qint64>(0, order.totalAmount - paid);
    figures.paymentStatus = paymentStatusFor(order.totalAmount, paid);
    figures.updatedAt = now;
    figures.syncStatus = codes::syncStatus::pending;
    tx.updateSynced(figures, order.id);
}

} // namespace

qint64 writePayment(Transaction &tx, qint64 amount, const QString &businessId, const QString &method,
                    const QString &orderId, const QDateTime &paymentDate, const QString &recorderId)
{
    const Order order = requireOrder(tx, orderId);
    // What remains by the payments themselves, so two quick payments never
    // add up to more than the total, whatever the stored balance says.
    const qint64 remaining = std::max<qint64>(0, order.totalAmount - sumOfPayments(tx, orderId));
    const qint64 recorded = std::min(amount, remaining);
    if (recorded < 1)
        return 0;

    const QDateTime now = Clock::now();
    auto payment = PaymentsCompanion::insert(businessId, orderId, recorded, recorderId);
    payment.id = Ids::uuidV4();
    payment.method = method;
    payment.referenceNumber = std::optional<QString>();
    payment.paymentDate = paymentDate;
    payment.syncStatus = codes::syncStatus::pending;
    const Payment written = tx.insertReturning(payment);
    queueRow(tx, op::create, written);

    logActivity(tx, {.action = QStringLiteral("Recorded payment of %1 for order #%2").arg(pesosText(recorded), order.id),
                     .businessId = businessId, .employeeId = recorderId, .relatedId = orderId,
                     .relatedRecord = QString(codes::relatedRecord::payment), .date = now});
    writePaidFigures(tx, order, sumOfPayments(tx, orderId), now);
    return recorded;
}

bool raisePaidToPayments(Transaction &tx, const QString &orderId)
{
    const auto order = tx.selectFirst<Order>(inTableOrder(Col(QStringLiteral("id")).eq(orderId)));
    if (!order)
        return false;
    // Only the payments the cloud holds: one it lacks (refused, or still
    // failing) would have the figures sent, corrected by the cloud, read
    // back and raised again without end.
    const qint64 paid = sumOfPayments(tx, orderId, Counted::heldByCloud);
    if (paid <= order->amountPaid)
        return false;
    writePaidFigures(tx, *order, paid, Clock::now());
    return true;
}

} // namespace qv::db
