#pragma once

// A shop of three years at one counter, shared by the benchmarks that need
// one: 100,000 orders, 5,000 customers; the newest 2 % open (received,
// washing or ready), of which 400 are deliveries and half have something
// left to pay; 490 older completed orders unpaid too (1,490 in all); 1 in 20
// of the rest cancelled. Open orders fall on 700 customers, so many of them
// have two or more (the group cards). Written through the program's own
// layer, in one transaction.
#include "core/constants/codes.h"
#include "core/constants/enums.h"
#include "core/database/app_database.h"
#include "core/database/tables/activity_logs.h"
#include "core/database/tables/expenses.h"
#include "core/database/tables/inventory.h"
#include "core/database/tables/shifts.h"
#include "core/database/tables/shop_services.h"
#include "core/utils/clock.h"
#include "core/utils/pin_hash.h"
#include "providers/auth_provider.h"
#include "providers/branch_provider.h"
#include "providers/database_provider.h"

#include "bench_support.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QSet>

#include <algorithm>
#include <functional>
#include <memory>

namespace qv::bench {

struct ShopShape {
    QString businessId = QStringLiteral("biz1");
    int orders = 100000;
    int customers = 5000;
    // Orders go to "br0", "br1", ... in turn.
    int branches = 1;
    // The first customer id; the customers are "<prefix><n>".
    QString customerPrefix = QStringLiteral("cust");
    QString createdBy = QStringLiteral("u1");
    QDateTime firstDay = QDateTime(QDate(2023, 1, 2), QTime(0, 0));
};

inline constexpr int kOpenPerCent = 2;
inline constexpr int kOlderUnpaid = 490;

inline QString branchIdOf(int branch) { return QStringLiteral("br%1").arg(branch); }

// Writes the customers and orders of `shape` (ids "<prefix><n>" and
// "order<n>"); the order numbers and claim codes look like the program's.
inline void seedShop(db::Transaction &tx, const ShopShape &shape)
{
    QRandomGenerator random(20260105);
    for (int c = 0; c < shape.customers; ++c) {
        db::CustomersCompanion customer;
        customer.id = shape.customerPrefix + QString::number(c);
        customer.businessId = shape.businessId;
        customer.name = QStringLiteral("Customer %1").arg(c);
        customer.phone = std::optional<QString>(QStringLiteral("0917%1").arg(c * 7919 % 10000000, 7, 10, QLatin1Char('0')));
        tx.insert(customer);
    }
    const int open = shape.orders * kOpenPerCent / 100;
    const int firstOpen = shape.orders - open;
    const QString letters = QStringLiteral("AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890");
    const QString prefix = shape.businessId.left(4);
    QSet<QString> claims;
    const OrderStatus openStatuses[] = {OrderStatus::received, OrderStatus::washing, OrderStatus::ready};
    for (int i = 0; i < shape.orders; ++i) {
        const bool isOpen = i >= firstOpen;
        // Three years of days, orders spread over the opening hours.
        const qint64 day = qint64(i) * 1095 / shape.orders;
        const qint64 second = 8 * 3600 + (qint64(i) * 7919) % (12 * 3600);
        const QDateTime at = shape.firstDay.addDays(day).addSecs(second);
        QString claim;
        do {
            claim.clear();
            for (int k = 0; k < 8; ++k)
                claim.append(letters.at(random.bounded(int(letters.size()))));
        } while (claims.contains(claim));
        claims.insert(claim);

        db::OrdersCompanion o;
        o.id = QStringLiteral("order%1").arg(i);
        o.businessId = shape.businessId;
        o.branchId = std::optional<QString>(branchIdOf(i % shape.branches));
        o.orderNumber = QStringLiteral("QV-%1-%2-%3").arg(prefix, at.toString(QStringLiteral("yyyyMMdd-HHmmss"))).arg(i);
        o.claimNumber = claim;
        o.customerId = shape.customerPrefix
                       + QString::number(isOpen ? i * 31 % 700 : i * 31 % shape.customers);
        o.createdBy = shape.createdBy;
        const qint64 total = 15000 + (i * 37) % 5000;
        o.totalAmount = total;
        const bool delivery = isOpen && (i - firstOpen) % 5 == 0;
        o.orderType = QString(delivery ? codes::orderType::delivery : codes::orderType::walkin);
        bool unpaid = false;
        if (isOpen) {
            o.status = enumName(openStatuses[i % 3]);
            unpaid = i % 2 == 0;
        } else if (i % 20 == 0) {
            o.status = enumName(OrderStatus::cancelled);
        } else {
            o.status = enumName(OrderStatus::completed);
            // Spread over the years, never on a cancelled one.
            unpaid = i % 20 != 0 && i % (firstOpen / kOlderUnpaid) == 1 && i / (firstOpen / kOlderUnpaid) < kOlderUnpaid;
        }
        o.amountPaid = unpaid ? total / 2 : total;
        o.balance = unpaid ? total - total / 2 : 0;
        o.paymentStatus = QString(unpaid ? codes::paymentStatus::partial : codes::paymentStatus::paid);
        o.createdAt = at;
        o.updatedAt = at;
        tx.insert(o);
    }
}

// The lines of seedShop's orders, for the benchmarks that read them (the
// Detailed report): each order one item of 3 to 9 kg and a service (per kg,
// or per load times 1 to 3), every third an add-on; and its payments, which
// add up to its amount paid: one, or two a day apart on every other order
// (150,000 at 100,000 orders), cash, GCash and Maya in turn.
inline void seedOrderLines(db::Transaction &tx, const ShopShape &shape)
{
    const PaymentMethod methods[] = {PaymentMethod::cash, PaymentMethod::gcash, PaymentMethod::maya};
    for (int i = 0; i < shape.orders; ++i) {
        const QString orderId = QStringLiteral("order%1").arg(i);
        // As seedShop dates and prices the order.
        const QDateTime at = shape.firstDay.addDays(qint64(i) * 1095 / shape.orders)
                                 .addSecs(8 * 3600 + (qint64(i) * 7919) % (12 * 3600));
        const qint64 total = 15000 + (i * 37) % 5000;

        db::OrderItemsCompanion item;
        item.businessId = shape.businessId;
        item.orderId = orderId;
        item.category = QStringLiteral("regularClothes");
        item.weight = 3.0 + (i % 13) * 0.5;
        item.pricePerKg = qint64(4000);
        item.subtotal = total;
        tx.insert(item);
        db::OrderServicesCompanion service;
        service.businessId = shape.businessId;
        service.orderId = orderId;
        const bool perLoad = i % 2 == 1;
        service.serviceName = perLoad ? QStringLiteral("Full Service") : QStringLiteral("Wash & Fold");
        service.pricingType = QString(perLoad ? codes::pricingType::perLoad : codes::pricingType::perKg);
        service.quantity = qint64(perLoad ? 1 + i % 3 : 1);
        service.price = qint64(6000);
        service.subtotal = qint64(6000) * (perLoad ? 1 + i % 3 : 1);
        tx.insert(service);
        if (i % 3 == 0) {
            db::OrderAddOnsCompanion addOn;
            addOn.businessId = shape.businessId;
            addOn.orderId = orderId;
            addOn.productName = QStringLiteral("Softener");
            addOn.quantity = qint64(2);
            addOn.unitPrice = qint64(1500);
            addOn.totalPrice = qint64(3000);
            tx.insert(addOn);
        }

        // seedShop's unpaid orders have half paid.
        const int open = shape.orders * kOpenPerCent / 100;
        const int firstOpen = shape.orders - open;
        const bool unpaid = i >= firstOpen ? i % 2 == 0
                                           : i % 20 != 0 && i % (firstOpen / kOlderUnpaid) == 1
                                                 && i / (firstOpen / kOlderUnpaid) < kOlderUnpaid;
        const qint64 paid = unpaid ? total / 2 : total;
        const int payments = i % 2 == 0 ? 2 : 1;
        for (int k = 0; k < payments; ++k) {
            auto p = db::PaymentsCompanion::insert(shape.businessId, orderId,
                                                   k + 1 < payments ? paid / 2 : paid - (payments - 1) * (paid / 2),
                                                   shape.createdBy);
            p.method = enumName(methods[(i + k) % 3]);
            p.paymentDate = at.addDays(k);
            tx.insert(p);
        }
    }
}

// The shop's owner "u1" with PIN 1234, to sign in offline.
inline void addOwner(db::Transaction &tx, const QString &businessId)
{
    auto user = db::UsersCompanion::insert(QStringLiteral("Owner"), QStringLiteral("0917"), enumName(UserRole::owner));
    user.id = QStringLiteral("u1");
    user.businessId = businessId;
    user.pinCode = PinHash::hash(QStringLiteral("1234"));
    tx.insert(user);
}

// Waits for the sign-in state to settle, then signs `userId` in offline.
inline void signInOffline(state::ProviderContainer &container, const QString &userId = QStringLiteral("u1"))
{
    (void)container.read(authProvider);
    while (container.read(authProvider).isLoading)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    runTask(container.notifier(authProvider)->loginOffline(userId, QStringLiteral("1234")));
}

// The orders of the shop a benchmark seeds: $QUORVANE_BENCH_ORDERS when
// set (10000, 300000: how a figure grows), else 100,000.
inline int shopOrdersFromEnvironment()
{
    bool ok = false;
    const int orders = qEnvironmentVariableIntValue("QUORVANE_BENCH_ORDERS", &ok);
    return ok && orders > 0 ? orders : 100000;
}

// What three years at the counter leave beside the orders, in proportion to
// `orders` (the figures at 100,000): 1,000 stock items with 50,000
// movements, 10,000 expenses over the year before `now` (voided one in 25),
// 2,000 shifts of the owner "u1" and 20,000 audit lines.
inline void seedShopWork(db::Transaction &tx, const QString &businessId, const QString &branchId, int orders,
                         const QDateTime &now)
{
    const auto scaled = [orders](int at100k) { return std::max(1, int(qint64(at100k) * orders / 100000)); };
    const int items = scaled(1000);
    const int movements = scaled(50000);
    const int expenses = scaled(10000);
    const int shifts = scaled(2000);
    const int logs = scaled(20000);
    const QDateTime first = now.addDays(-1095);
    const qint64 span = first.secsTo(now);
    QStringList itemIds;
    for (int i = 0; i < items; ++i) {
        auto item = db::InventoryItemsCompanion::insert(businessId, QStringLiteral("Stock item %1").arg(i));
        item.id = QStringLiteral("item%1").arg(i);
        item.branchId = std::optional<QString>(branchId);
        item.currentQty = double(20 + i % 80);
        item.minStockLevel = double(i % 30);
        item.sellingPrice = qint64(2500 + i % 50 * 100);
        item.createdAt = first;
        item.updatedAt = first;
        tx.insert(item);
        itemIds << item.id.value();
    }
    for (int m = 0; m < movements; ++m) {
        const double change = m % 3 == 0 ? 24.0 : -1.0;
        auto movement = db::InventoryMovementsCompanion::insert(businessId, itemIds.at(m % items), 50.0, change,
                                                                50.0 + change, m % 3 == 0 ? QStringLiteral("Restock")
                                                                                          : QStringLiteral("Sold"),
                                                                QStringLiteral("u1"));
        movement.date = first.addSecs(span * m / movements);
        tx.insert(movement);
    }
    const QStringList categories{QStringLiteral("electricity"), QStringLiteral("water"), QStringLiteral("rent"),
                                 QStringLiteral("salary"),      QStringLiteral("supplies"), QStringLiteral("repairs"),
                                 QStringLiteral("deliveryFuel"), QStringLiteral("maintenance"), QStringLiteral("other")};
    const qint64 year = now.addYears(-1).secsTo(now);
    for (int e = 0; e < expenses; ++e) {
        auto expense = db::ExpensesCompanion::insert(businessId, qint64(5000 + e * 37 % 200000),
                                                     categories.at(e % categories.size()), QStringLiteral("u1"));
        expense.branchId = std::optional<QString>(branchId);
        expense.description = std::optional<QString>(e % 3 == 0 ? QString() : QStringLiteral("Receipt %1").arg(e));
        expense.expenseDate = now.addSecs(-year + year * e / expenses);
        expense.isVoided = e % 25 == 0;
        tx.insert(expense);
    }
    for (int k = 0; k < shifts; ++k) {
        const QDateTime in = first.addSecs(span * k / shifts);
        auto shift = db::ShiftsCompanion::insert(businessId, QStringLiteral("u1"), in);
        shift.clockOut = std::optional<QDateTime>(in.addSecs(8 * 3600));
        shift.durationSeconds = qint64(8 * 3600);
        shift.openingCash = qint64(100000);
        shift.expectedCash = qint64(350000);
        shift.actualCash = std::optional<qint64>(qint64(350000 - k % 7 * 100));
        tx.insert(shift);
    }
    for (int a = 0; a < logs; ++a) {
        auto log = db::ActivityLogsCompanion::insert(businessId, QStringLiteral("u1"),
                                                     a % 2 ? QStringLiteral("UPDATE_ORDER_STATUS")
                                                           : QStringLiteral("CREATE_ORDER"));
        log.relatedRecord = std::optional<QString>(QStringLiteral("orders"));
        log.relatedId = std::optional<QString>(QStringLiteral("order%1").arg(a * 5 % std::max(orders, 1)));
        log.date = first.addSecs(span * a / logs);
        tx.insert(log);
    }
}

// A shop's price list: 30 services of every pricing type, a few with a
// minimum charge or weight, half kept for `branchId` and half for every
// branch, so all of them are offered there.
inline constexpr int kPriceListServices = 30;

inline void seedPriceList(db::Transaction &tx, const QString &businessId, const QString &branchId)
{
    const QLatin1String types[] = {codes::pricingType::perKg, codes::pricingType::perLoad, codes::pricingType::perItem,
                                   codes::pricingType::fixed};
    const QString names[] = {QStringLiteral("Wash & Fold"), QStringLiteral("Full Service"), QStringLiteral("Dry Clean"),
                             QStringLiteral("Pressing"),    QStringLiteral("Comforter"),    QStringLiteral("Curtains")};
    for (int s = 0; s < kPriceListServices; ++s) {
        const QLatin1String type = types[s % 4];
        auto service = db::ShopServicesCompanion::insert(businessId,
                                                         QStringLiteral("%1 %2").arg(names[s % 6]).arg(s / 6 + 1));
        service.id = QStringLiteral("service%1").arg(s);
        if (s % 2 == 0)
            service.branchId = std::optional<QString>(branchId);
        service.pricingType = QString(type);
        service.price = qint64(type == codes::pricingType::perItem ? 2500 + s * 100 : 6000 + s * 500);
        if (s % 5 == 0)
            service.minCharge = qint64(15000);
        if (type == codes::pricingType::perKg && s % 3 == 0)
            service.minWeight = 3.0;
        service.category = std::optional<QString>(s % 3 == 0 ? QStringLiteral("Wash") : QStringLiteral("Special"));
        tx.insert(service);
    }
}

// A data folder of its own holding a shop: `seed` fills it in one
// transaction (the owner "u1" is added first), then the owner signs in
// offline. Seeding 300,000 orders takes minutes: with
// $QUORVANE_BENCH_SHOP_FILE set, a file there (seeded before by the same
// benchmark at the same size) is copied in instead, and a missing one is
// written there after seeding.
struct ShopDatabase {
    QTemporaryDir dir;
    std::unique_ptr<state::ProviderContainer> container;

    ShopDatabase(const QString &businessId, std::function<void(db::Transaction &)> seed)
    {
        qputenv("QUORVANE_DATA_DIR", dir.path().toUtf8());
        const QString kept = qEnvironmentVariable("QUORVANE_BENCH_SHOP_FILE");
        const bool reuse = !kept.isEmpty() && QFile::exists(kept);
        if (reuse && !QFile::copy(kept, dir.filePath(QStringLiteral("quorvane.sqlite"))))
            qFatal("cannot copy the seeded shop");
        container = std::make_unique<state::ProviderContainer>();
        db::AppDatabase *database = container->read(databaseProvider);
        if (!reuse) {
            runTask(database->transaction([&](db::Transaction &tx) {
                addOwner(tx, businessId);
                seed(tx);
                return 0;
            }));
            if (!kept.isEmpty())
                runTask(database->customSelect(QStringLiteral("VACUUM INTO ?"), {kept}));
        }
        signInOffline(*container);
    }
};

// The evening of `day`, after its last order (seedShop's end at 20:00).
inline QDateTime eveningOf(const QDate &day)
{
    return QDateTime(day, QTime(20, 30));
}

// Every kind of row a counter makes, as three years up to `now` leave them,
// in one branch "br0" ("Main Branch"): seedShop's customers and orders, the
// last of them on the day of `now`, with seedOrderLines's lines and
// payments, seedShopWork's expenses, stock, shifts and audit lines, and
// seedPriceList's services.
inline void seedFullShop(db::Transaction &tx, ShopShape shape, const QDateTime &now)
{
    shape.firstDay = QDateTime(now.date().addDays(-1094), QTime(0, 0));
    auto branch = db::BranchesCompanion::insert(shape.businessId, QStringLiteral("Main Branch"));
    branch.id = branchIdOf(0);
    tx.insert(branch);
    seedShop(tx, shape);
    seedOrderLines(tx, shape);
    seedShopWork(tx, shape.businessId, branchIdOf(0), shape.orders, now);
    seedPriceList(tx, shape.businessId, branchIdOf(0));
}

// The customers of FullShop: one for every 20 orders.
inline int fullShopCustomers()
{
    return std::max(50, shopOrdersFromEnvironment() / 20);
}

// A shop of seedFullShop ($QUORVANE_BENCH_ORDERS orders, a customer for
// every 20 of them, every phone starting "09") up to today, signed in with its branch chosen. The clock
// is pinned to the evening of the shop's last order: today, or the day a
// file kept through $QUORVANE_BENCH_SHOP_FILE was seeded.
struct FullShop : ShopDatabase {
    FullShop()
        : ShopDatabase(ShopShape{}.businessId, [](db::Transaction &tx) {
            ShopShape shape;
            shape.orders = shopOrdersFromEnvironment();
            shape.customers = fullShopCustomers();
            seedFullShop(tx, shape, eveningOf(QDate::currentDate()));
        })
    {
        db::AppDatabase *database = container->read(databaseProvider);
        const auto newest = runTask(database->customSelect(QStringLiteral("SELECT max(created_at) FROM orders")));
        const QDateTime evening = eveningOf(db::readDateTime(newest.rows.at(0).at(0)).date());
        Clock::setSource([evening] { return evening; });
        container->notifier(activeBranchProvider)->setActiveBranch(branchIdOf(0));
    }
};

} // namespace qv::bench
