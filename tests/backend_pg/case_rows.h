#pragma once

#include "backend_pg/access_contract.h"

#include <map>
#include <optional>

namespace qv::backend::test {

// The accounts of the contract's world in one backend, and the rows a case
// seeds, aims at and sends there; both backends build their requests from
// these, so they run the same case.
struct ContractWorld {
    std::map<Who, QString> accounts;  // no entry for the anonymous key

    QString account(Who who) const
    {
        const auto it = accounts.find(who);
        return it == accounts.end() ? QString() : it->second;
    }
    QString businessA() const { return account(Who::OwnerA); }
    QString businessB() const { return account(Who::OwnerB); }
    QString business(Whose whose) const { return whose == Whose::Theirs ? businessB() : businessA(); }

    // The members of business A and their roles, whose rows both backends
    // write with these ids.
    static const std::vector<std::pair<Who, const char *>> &membersOfA()
    {
        static const std::vector<std::pair<Who, const char *>> members{{Who::ManagerA, "manager"},
                                                                        {Who::StaffA, "staff"},
                                                                        {Who::CashierA, "cashier"},
                                                                        {Who::DeliveryA, "delivery"}};
        return members;
    }
    static QString membershipId(Who who) { return QStringLiteral("membership-%1").arg(int(who)); }
};

struct CaseRows {
    QString targetId;                          // the row the statement aims at
    std::optional<nlohmann::ordered_json> seed;  // written by the service first
    nlohmann::ordered_json body;               // insert, upsert, create: the row sent; update: the values
};

// A row of the sales as the program writes it: an order of 100.00 (a 5.00
// delivery fee in it) with 40.00 paid, and lines and a payment of it.
inline nlohmann::ordered_json saleColumns(const QString &table)
{
    using json = nlohmann::ordered_json;
    if (table == QLatin1String("orders"))
        return json{{"customer_id", "customer-1"}, {"status", "washing"},     {"total_amount", 10000},
                    {"amount_paid", 4000},         {"balance", 6000},         {"payment_status", "partial"},
                    {"delivery_fee", 500},         {"created_at", 1700000000000}};
    if (table == QLatin1String("order_items"))
        return json{{"order_id", "order-1"}, {"weight", 2.5}, {"price_per_kg", 4000}, {"subtotal", 10000}};
    if (table == QLatin1String("order_services"))
        return json{{"order_id", "order-1"}, {"service_name", "Wash & Fold"}, {"price", 5000},
                    {"pricing_type", "per_load"}, {"quantity", 2}, {"subtotal", 10000}};
    if (table == QLatin1String("order_add_ons"))
        return json{{"order_id", "order-1"}, {"product_name", "Soap"}, {"quantity", 2}, {"unit_price", 1500},
                    {"total_price", 3000}};
    if (table == QLatin1String("payments"))
        return json{{"order_id", "order-1"}, {"amount", 4000}, {"method", "cash"}};
    if (table == QLatin1String("customers"))
        return json{{"name", "Ana"}, {"phone", "0917"}};
    return json::object();
}

inline CaseRows caseRows(const AccessCase &c, const ContractWorld &world, int number)
{
    using json = nlohmann::ordered_json;
    CaseRows rows;
    const std::string fresh = "t-" + std::to_string(number);
    const std::string account = "acct-" + std::to_string(number);
    const std::string business = world.business(c.whose).toStdString();
    const std::string actor = world.account(c.actor).toStdString();

    if (c.table == QLatin1String("businesses")) {
        if (c.action == Action::Insert) {
            rows.targetId = QString::fromStdString(c.whose == Whose::Mine ? actor : "biz-" + std::to_string(number));
            rows.body = json{{"id", rows.targetId.toStdString()}, {"name", "New shop"}};
        } else {
            rows.targetId = QString::fromStdString(business);
            rows.body = c.action == Action::Update ? c.change : json{{"id", business}, {"name", "Renamed"}};
        }
        return rows;
    }
    if (c.table == QLatin1String("profiles")) {
        std::string id = actor;
        if (c.whose == Whose::Colleague)
            id = world.account(Who::StaffA).toStdString();
        else if (c.whose == Whose::Theirs)
            id = c.action == Action::Insert ? account : world.account(Who::OwnerB).toStdString();
        rows.targetId = QString::fromStdString(id);
        rows.body = c.action == Action::Update ? c.change : json{{"id", id}, {"full_name", "Someone"}};
        return rows;
    }

    if (c.worldRow && c.account) {
        rows.targetId = ContractWorld::membershipId(*c.account);
        rows.body = c.change;
        return rows;
    }
    rows.targetId = QString::fromStdString(fresh);
    json row{{"id", fresh}, {"business_id", business}};
    const bool members = c.table == QLatin1String("business_members");
    if (members) {
        row["user_id"] = c.account ? world.account(*c.account).toStdString() : account;
        row["role"] = c.targetRole;
    }
    row.update(saleColumns(c.table));
    json seeded = row;
    seeded.update(c.seeded);
    switch (c.action) {
    case Action::Insert:
        rows.body = row;
        if (members) {
            if (c.change.contains("role"))
                rows.body["role"] = c.change["role"];
        } else {
            rows.body.update(c.change);
        }
        break;
    case Action::Create:
        // Over the seeded row, as a creation sent again.
        rows.seed = seeded;
        rows.body = row;
        rows.body.update(c.change);
        break;
    case Action::Upsert:
        // Over the seeded row, into the actor's business A.
        rows.seed = seeded;
        rows.body = row;
        rows.body["business_id"] = world.businessA().toStdString();
        if (c.table != QLatin1String("business_members"))
            rows.body["sync_status"] = "synced";
        break;
    case Action::Update:
        rows.seed = seeded;
        rows.body = !c.change.empty() ? c.change
            : c.table == QLatin1String("business_members") ? json{{"branch_id", "branch-9"}}
                                                           : json{{"sync_status", "synced"}};
        break;
    case Action::Select:
    case Action::Delete:
        rows.seed = seeded;
        break;
    }
    return rows;
}

} // namespace qv::backend::test
