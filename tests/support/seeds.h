/*
 * Writes test fixture rows through the program's own database layer. Each Seeds method turns a
 * plain seed struct into a companion for one table, sets only the columns the seed fills, and
 * awaits the insert, returning the stored row's id where one comes back. An unset or empty seed
 * field either falls back to the Seeds object's business or leaves the column at its default, so a
 * test names only what it checks. Order numbers come from a counter kept per Seeds object, and
 * claim codes are drawn while its ScopedDraws member lives. The line writers (items, services,
 * add-ons, payments) take the order id an earlier order call returned.
 */
#pragma once

// Rows a test starts from - a shop, branches, users, customers, services,
// stock and orders with their lines - written through the database layer
// the program uses, with the claim-code draws pinned.

#include "core/database/app_database.h"
#include "support/await.h"
#include "support/test_clock.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace qv::test {

// The shop's profile (its settings row).
struct ShopSeed {
    QString name = QStringLiteral("Sunshine Laundry");
    std::optional<QString> address{};
    std::optional<QString> phone{};
    std::optional<QString> footer{};
    QString business{}; // the seeder's business when empty
};

struct BranchSeed {
    QString name = QStringLiteral("Main");
    bool deleted = false;
    // An empty business means the seeder's business, as in every seed except UserSeed.
    QString business{};
};

// A user row; `pin` is stored as given (hash it for a PIN sign-in).
struct UserSeed {
    QString fullName = QStringLiteral("Local User");
    QString email = QStringLiteral("user@example.com");
    QString role = QStringLiteral("owner");
    std::optional<QString> pin{};
    QString id{}; // drawn when empty
    std::optional<QString> business{}; // the seeder's business when unset; empty for none
};

struct CustomerSeed {
    QString name = QStringLiteral("Maria Santos");
    QString id{}; // drawn when empty
    std::optional<QString> phone{};
    std::optional<QString> address{};
    bool deleted = false;
    std::optional<QDateTime> at{}; // created and updated
    QString business{};
};

struct ServiceSeed {
    QString name = QStringLiteral("Wash & Fold");
    qint64 price = 4000;
    QString pricingType = QStringLiteral("per_kg");
    std::optional<QString> branch{};
    QString business{};
};

struct ItemSeed {
    QString name = QStringLiteral("Softener");
    double qty = 10;
    qint64 price = 0; // selling price
    std::optional<QString> branch{};
    std::optional<QDateTime> at{}; // created and updated
    QString business{};
};

// An order row as given; what is left unset keeps the column's default.
// Order numbers count up and claim codes are drawn when empty.
struct OrderSeed {
    // This is a literal id, so seed a customer with CustomerSeed.id set to the same value when the
    // screen reads the order's customer.
    QString customerId = QStringLiteral("customer");
    QString id{};
    std::optional<QString> branch{};
    QString number{};
    QString claim{};
    QString type = QStringLiteral("walkin");
    QString status = QStringLiteral("received");
    qint64 total = 20000;
    // Balance and total are always written, while paid keeps the column's default when unset;
    // nothing here derives one from the others.
    qint64 balance = 0;
    std::optional<qint64> paid{};
    std::optional<QString> paymentStatus{};
    std::optional<qint64> deliveryFee{};
    std::optional<QString> deliveryAddress{};
    std::optional<QDateTime> estimatedCompletion{};
    std::optional<QDateTime> createdAt{};
    std::optional<QDateTime> updatedAt{};
    QString createdBy = QStringLiteral("user");
    bool deleted = false;
    QString business{};
};

// Writes seeds into the database `database` gives (read at each write, so a
// fixture may swap its container), under `business` unless a seed names
// another. Holds the claim-code draws on a walk for its life.
class Seeds {
public:
    explicit Seeds(std::function<db::AppDatabase &()> database, QString business = QStringLiteral("biz"))
        : business(std::move(business))
        , _database(std::move(database))
    {
    }

    // Public and read at each write, so changing it moves later seeds; order lines and payments
    // always use it and have no per-seed override.
    QString business;

    // The change hook runs after every seed field is set, so it can overwrite any of them.
    QString shop(const ShopSeed &seed = {}, const std::function<void(db::ShopSettingsCompanion &)> &change = {})
    {
        auto s = db::ShopSettingsCompanion::insert(of(seed.business));
        s.shopName = seed.name;
        if (seed.address)
            s.address = *seed.address;
        if (seed.phone)
            s.phone = *seed.phone;
        if (seed.footer)
            s.receiptFooter = *seed.footer;
        if (change)
            change(s);
        return await(db().insertReturning(s)).id;
    }

    QString branch(const BranchSeed &seed = {})
    {
        auto b = db::BranchesCompanion::insert(of(seed.business), seed.name);
        b.isDeleted = seed.deleted;
        return await(db().insertReturning(b)).id;
    }

    QString user(const UserSeed &seed = {})
    {
        // Unlike the other seeds, this one uses value_or rather than of(). An unset business falls
        // back to the seeder's, but an empty string given in the seed leaves businessId unset.
        auto u = db::UsersCompanion::insert(seed.fullName, seed.email, seed.role);
        if (!seed.id.isEmpty())
            u.id = seed.id;
        const QString owner = seed.business.value_or(business);
        if (!owner.isEmpty())
            u.businessId = owner;
        if (seed.pin)
            u.pinCode = *seed.pin;
        return await(db().insertReturning(u)).id;
    }

    QString customer(const CustomerSeed &seed = {})
    {
        auto c = db::CustomersCompanion::insert(of(seed.business), seed.name);
        if (!seed.id.isEmpty())
            c.id = seed.id;
        if (seed.phone)
            c.phone = *seed.phone;
        if (seed.address)
            c.address = *seed.address;
        if (seed.at) {
            c.createdAt = *seed.at;
            c.updatedAt = *seed.at;
        }
        c.isDeleted = seed.deleted;
        return await(db().insertReturning(c)).id;
    }

    // The branch column is written only when the seed names one.
    QString service(const ServiceSeed &seed = {})
    {
        auto s = db::ShopServicesCompanion::insert(of(seed.business), seed.name);
        s.price = seed.price;
        s.pricingType = seed.pricingType;
        if (seed.branch)
            s.branchId = *seed.branch;
        return await(db().insertReturning(s)).id;
    }

    QString item(const ItemSeed &seed = {})
    {
        auto i = db::InventoryItemsCompanion::insert(of(seed.business), seed.name);
        i.currentQty = seed.qty;
        i.sellingPrice = seed.price;
        // The optional is assigned as it stands, even when unset, unlike service, which skips the
        // assignment.
        i.branchId = seed.branch;
        if (seed.at) {
            i.createdAt = *seed.at;
            i.updatedAt = *seed.at;
        }
        return await(db().insertReturning(i)).id;
    }

    QString order(const OrderSeed &seed = {}, const std::function<void(db::OrdersCompanion &)> &change = {})
    {
        // The counter rises before the number is formed, even when the seed gives its own. So the
        // first generated number is QV-0001, and one given number followed by a generated one
        // yields QV-0002.
        ++_orders;
        db::OrdersCompanion o;
        if (!seed.id.isEmpty())
            o.id = seed.id;
        o.businessId = of(seed.business);
        if (seed.branch)
            o.branchId = *seed.branch;
        o.orderNumber = seed.number.isEmpty() ? QStringLiteral("QV-%1").arg(_orders, 4, 10, QLatin1Char('0')) : seed.number;
        // A claim code is drawn only when the seed leaves it empty, under the draws held by
        // _draws.
        o.claimNumber = seed.claim.isEmpty() ? ClaimCodes::draw() : seed.claim;
        o.customerId = seed.customerId;
        o.orderType = seed.type;
        o.status = seed.status;
        o.totalAmount = seed.total;
        o.balance = seed.balance;
        if (seed.paid)
            o.amountPaid = *seed.paid;
        if (seed.paymentStatus)
            o.paymentStatus = *seed.paymentStatus;
        if (seed.deliveryFee)
            o.deliveryFee = *seed.deliveryFee;
        if (seed.deliveryAddress)
            o.deliveryAddress = *seed.deliveryAddress;
        if (seed.estimatedCompletion)
            o.estimatedCompletionDate = *seed.estimatedCompletion;
        if (seed.createdAt)
            o.createdAt = *seed.createdAt;
        if (seed.updatedAt)
            o.updatedAt = *seed.updatedAt;
        o.createdBy = seed.createdBy;
        o.isDeleted = seed.deleted;
        // This runs last, so the hook sees and may replace everything set above, including the
        // generated number and claim.
        if (change)
            change(o);
        return await(db().insertReturning(o)).id;
    }

    // Lines of an order.
    void orderItem(const QString &orderId, const QString &category, double weight, qint64 pricePerKg, qint64 subtotal)
    {
        db::OrderItemsCompanion i;
        i.businessId = business;
        i.orderId = orderId;
        i.category = category;
        i.weight = weight;
        i.pricePerKg = pricePerKg;
        i.subtotal = subtotal;
        await(db().insert(i));
    }
    void orderService(const QString &orderId, const QString &name, const QString &pricingType, qint64 quantity,
                      qint64 price)
    {
        db::OrderServicesCompanion s;
        s.businessId = business;
        s.orderId = orderId;
        s.serviceName = name;
        s.pricingType = pricingType;
        s.quantity = quantity;
        s.price = price;
        // The subtotal is derived, not given: 3 at 1500 each stores 4500.
        s.subtotal = price * quantity;
        await(db().insert(s));
    }
    void orderAddOn(const QString &orderId, const QString &name, qint64 quantity, qint64 total)
    {
        db::OrderAddOnsCompanion a;
        a.businessId = business;
        a.orderId = orderId;
        a.productName = name;
        a.quantity = quantity;
        // Integer division, so a total of 1000 over quantity 3 gives a unit price of 333, and unit
        // times quantity need not equal the total. A quantity of 0 or below divides by 1, making
        // the unit price the whole total.
        a.unitPrice = total / qMax<qint64>(quantity, 1);
        a.totalPrice = total;
        await(db().insert(a));
    }
    void payment(const QString &orderId, qint64 amount, const QString &method, const QDateTime &at,
                 const QString &recordedBy = QStringLiteral("user"))
    {
        db::PaymentsCompanion p;
        p.businessId = business;
        p.orderId = orderId;
        p.amount = amount;
        p.method = method;
        // The payment date is taken as given; nothing ties it to the order's createdAt.
        p.paymentDate = at;
        p.recordedBy = recordedBy;
        await(db().insert(p));
    }

private:
    db::AppDatabase &db() { return _database(); }
    // A seed's own business wins; only an empty one falls back to the seeder's.
    QString of(const QString &given) const { return given.isEmpty() ? business : given; }

    std::function<db::AppDatabase &()> _database;
    // Declared after _database, so it is built after it and destroyed before it, spanning every
    // write this object makes.
    ScopedDraws _draws;
    // Counts calls to order, including those with their own number; it only feeds the generated
    // order numbers.
    int _orders = 0;
};

} // namespace qv::test
