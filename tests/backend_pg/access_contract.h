#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv::backend::test {

// The access rules both backends must keep, as a table of cases over one
// small world: business A (owner, a manager, and a cashier, a staff member
// and a delivery rider, the counter roles) and business B (its owner),
// plus a signed-in account of no business and the anonymous key. Each implementation turns a case into its own request
// and says only whether it was allowed.

enum class Who { OwnerA, ManagerA, StaffA, OwnerB, Outsider, Anonymous, CashierA, DeliveryA };
// Create: an insert that ignores a row the backend has already, as the
// program sends a creation; allowed when nothing refuses it.
enum class Action { Select, Insert, Update, Upsert, Delete, Create };
// Whose row a case aims at: business A's, business B's. For profiles:
// the actor's own, a colleague's in business A (the staff member's), or
// business B's owner's.
enum class Whose { Mine, Colleague, Theirs };

struct AccessCase {
    Who actor;
    Action action;
    QString table;
    Whose whose;
    bool allowed;
    // Update: the values written. Insert and Create into a synced table: laid
    // over the row sent. Insert into business_members: the role.
    nlohmann::ordered_json change = nlohmann::ordered_json::object();
    // business_members: the role of the row aimed at.
    const char *targetRole = "staff";
    // business_members: the account the row is for (none: a fresh one);
    // with `worldRow`, the row aimed at is that account's membership in the
    // world instead of a row seeded for the case.
    std::optional<Who> account = std::nullopt;
    bool worldRow = false;
    // A synced table: laid over the row seeded for the case.
    nlohmann::ordered_json seeded = nlohmann::ordered_json::object();
};

// Who writes a synced table besides reading it: every member (the sales,
// which the counter roles only add to and carry along the workflow), the
// owners and managers (the shop's set-up), or the owner alone.
enum class Writers { Everyone, Administrators, Owner };

inline Writers writersOf(const QString &table)
{
    if (table == QLatin1String("branches"))
        return Writers::Owner;
    static const QStringList setUp{QStringLiteral("shop_settings"), QStringLiteral("sms_templates"),
                                   QStringLiteral("shop_services"), QStringLiteral("expenses"),
                                   QStringLiteral("inventory_items"), QStringLiteral("inventory_movements")};
    return setUp.contains(table) ? Writers::Administrators : Writers::Everyone;
}

inline bool isCounterRole(Who who)
{
    return who == Who::CashierA || who == Who::StaffA || who == Who::DeliveryA;
}

// Whether a member of A may do `action` on a row of A in `table`, as the
// contract's generic cases write it (an update and an upsert change only
// the sync status; rows of the sales are whole sales). The counter roles
// remove no sale for good, add stock movements and may send an item or a
// movement again unchanged; the column rules have cases of their own.
inline bool memberMayWrite(Who who, const QString &table, Action action)
{
    const Writers writers = writersOf(table);
    if (who == Who::OwnerA)
        return true;
    if (writers == Writers::Everyone)
        return who == Who::ManagerA || action != Action::Delete;
    if (who == Who::ManagerA)
        return writers == Writers::Administrators;
    if (table == QLatin1String("inventory_movements"))
        return action != Action::Delete;
    if (table == QLatin1String("inventory_items"))
        return action == Action::Update || action == Action::Upsert || action == Action::Create;
    return false;
}

inline const QStringList &syncedTables()
{
    static const QStringList tables{
        QStringLiteral("orders"),          QStringLiteral("order_items"),     QStringLiteral("order_services"),
        QStringLiteral("order_add_ons"),   QStringLiteral("payments"),        QStringLiteral("customers"),
        QStringLiteral("branches"),        QStringLiteral("inventory_items"), QStringLiteral("inventory_movements"),
        QStringLiteral("shop_services"),   QStringLiteral("expenses"),        QStringLiteral("shop_settings"),
        QStringLiteral("sms_templates")};
    return tables;
}

inline const char *nameOf(Who who)
{
    switch (who) {
    case Who::OwnerA: return "owner of A";
    case Who::ManagerA: return "manager of A";
    case Who::StaffA: return "staff of A";
    case Who::OwnerB: return "owner of B";
    case Who::Outsider: return "account of no business";
    case Who::Anonymous: return "anonymous";
    case Who::CashierA: return "cashier of A";
    case Who::DeliveryA: return "delivery rider of A";
    }
    return "?";
}

inline const char *nameOf(Action action)
{
    switch (action) {
    case Action::Select: return "select";
    case Action::Insert: return "insert";
    case Action::Update: return "update";
    case Action::Upsert: return "upsert over";
    case Action::Delete: return "delete";
    case Action::Create: return "create (ignoring duplicates) over";
    }
    return "?";
}

inline const char *nameOf(Whose whose)
{
    switch (whose) {
    case Whose::Mine: return "own";
    case Whose::Colleague: return "colleague's";
    case Whose::Theirs: return "other business's";
    }
    return "?";
}

inline std::string describe(const AccessCase &c)
{
    return std::string(nameOf(c.actor)) + " " + nameOf(c.action) + " " + nameOf(c.whose) + " row of "
        + c.table.toStdString() + (c.seeded.empty() ? std::string() : " seeded " + c.seeded.dump())
        + (c.change.empty() ? std::string() : " " + c.change.dump()) + " (target role "
        + c.targetRole + ") -> " + (c.allowed ? "allowed" : "refused");
}

// The whole contract. Cases that change the shared world (a new business,
// deleting one) come last: the stand-in keeps what a case does.
inline std::vector<AccessCase> accessCases()
{
    using json = nlohmann::ordered_json;
    std::vector<AccessCase> cases;
    const auto add = [&](AccessCase c) { cases.push_back(std::move(c)); };

    // The synced tables: every member of A works on A's rows, never on B's;
    // nobody else sees A's rows.
    for (const QString &table : syncedTables()) {
        for (const Action action : {Action::Select, Action::Insert, Action::Update, Action::Upsert, Action::Delete}) {
            add({Who::OwnerA, action, table, Whose::Mine, true});
            add({Who::OwnerA, action, table, Whose::Theirs, false});
        }
        add({Who::OwnerA, Action::Create, table, Whose::Mine, true});
        for (const Who who : {Who::ManagerA, Who::CashierA, Who::StaffA, Who::DeliveryA}) {
            add({who, Action::Select, table, Whose::Mine, true});
            for (const Action action : {Action::Insert, Action::Update, Action::Upsert, Action::Delete, Action::Create})
                add({who, action, table, Whose::Mine, memberMayWrite(who, table, action)});
        }
        add({Who::StaffA, Action::Select, table, Whose::Theirs, false});
        add({Who::ManagerA, Action::Delete, table, Whose::Theirs, false});
        add({Who::Outsider, Action::Select, table, Whose::Mine, false});
        add({Who::Outsider, Action::Insert, table, Whose::Mine, false});
        add({Who::Anonymous, Action::Select, table, Whose::Mine, false});
        add({Who::Anonymous, Action::Insert, table, Whose::Mine, false});
    }

    // Per column: a sale changes an item's quantity, never its price or
    // name, and a movement stays as it was added.
    const QString items = QStringLiteral("inventory_items");
    const QString movements = QStringLiteral("inventory_movements");
    const json sold{{"current_qty", 7}, {"updated_at", 1700000000000}};
    for (const Who who : {Who::CashierA, Who::StaffA, Who::DeliveryA}) {
        add({who, Action::Update, items, Whose::Mine, true, sold});
        add({who, Action::Update, items, Whose::Mine, false, json{{"selling_price", 1}}});
        add({who, Action::Update, items, Whose::Mine, false, json{{"current_qty", 7}, {"name", "Soap"}}});
        add({who, Action::Update, movements, Whose::Mine, false, json{{"change_qty", -5}}});
        add({who, Action::Update, QStringLiteral("orders"), Whose::Mine, true, json{{"status", "ready"}}});
        add({who, Action::Update, QStringLiteral("shop_settings"), Whose::Mine, false, json{{"shop_name", "Mine now"}}});
    }
    add({Who::ManagerA, Action::Update, items, Whose::Mine, true, json{{"selling_price", 1}}});
    add({Who::ManagerA, Action::Update, movements, Whose::Mine, true, json{{"change_qty", -5}}});

    // The sales, per column, over rows as the program writes them (an order
    // of 100.00 with 40.00 paid, "washing"; see saleColumns). A counter role
    // rings up a whole sale (a repeat order too), moves it along the
    // workflow, records payments and keeps the customers; it never cancels
    // or deletes an order, changes what was sold or paid, or removes a sale
    // for good. Owners and managers do all of that.
    struct SaleCase {
        Action action;
        const char *table;
        json seeded;  // over the seeded row
        json change;
        bool counter;  // allowed to the counter roles
    };
    const qint64 at = 1700000500000;
    const json none = json::object();
    const std::vector<SaleCase> sales{
        // Rung up: a repeat order starts unpaid, a repeat of a free one too.
        {Action::Insert, "orders", none, {{"amount_paid", 0}, {"balance", 10000}, {"payment_status", "unpaid"}}, true},
        {Action::Insert, "orders", none,
         {{"total_amount", 0}, {"amount_paid", 0}, {"balance", 0}, {"payment_status", "unpaid"}}, true},
        {Action::Insert, "orders", none, {{"amount_paid", 10000}, {"balance", 0}, {"payment_status", "paid"}}, true},
        {Action::Insert, "orders", none, {{"status", "cancelled"}}, false},
        {Action::Insert, "orders", none, {{"is_deleted", true}}, false},
        // Figures that are not the order's payments are corrected, never
        // refused (figures_contract.h has what they become).
        {Action::Insert, "orders", none, {{"balance", 0}}, true},
        {Action::Insert, "orders", none, {{"amount_paid", 10000}, {"balance", 0}, {"payment_status", "partial"}}, true},
        {Action::Insert, "orders", none,
         {{"total_amount", -100}, {"amount_paid", 0}, {"balance", 0}, {"payment_status", "paid"}}, false},
        {Action::Insert, "orders", none, {{"delivery_fee", -500}}, false},
        // A creation sent again is ignored, but only a sale as rung up (its
        // figures corrected).
        {Action::Create, "orders", none, {{"status", "cancelled"}}, false},
        {Action::Create, "orders", none, {{"total_amount", 1}}, true},
        {Action::Create, "orders", none, {{"total_amount", -1}}, false},
        // The workflow and the payments.
        {Action::Update, "orders", none, {{"status", "drying"}, {"updated_at", at}}, true},
        {Action::Update, "orders", none, {{"status", "completed"}, {"release_date", at}, {"updated_at", at}}, true},
        {Action::Update, "orders", none,
         {{"amount_paid", 10000}, {"balance", 0}, {"payment_status", "paid"}, {"updated_at", at}}, true},
        {Action::Update, "orders", none, {{"amount_paid", 6000}, {"balance", 4000}, {"payment_status", "partial"}}, true},
        // Two counters took the rest at once: more paid than the total.
        {Action::Update, "orders", none, {{"amount_paid", 16000}, {"balance", 0}, {"payment_status", "paid"}}, true},
        // A status change never trips over figures it does not touch.
        {Action::Update, "orders", {{"balance", 0}}, {{"status", "drying"}}, true},
        {Action::Update, "orders", {{"status", "cancelled"}},
         {{"amount_paid", 10000}, {"balance", 0}, {"payment_status", "paid"}}, true},
        {Action::Update, "orders", none, {{"status", "cancelled"}, {"updated_at", at}}, false},
        {Action::Update, "orders", {{"status", "cancelled"}}, {{"status", "washing"}}, false},
        {Action::Update, "orders", none, {{"is_deleted", true}, {"updated_at", at}}, false},
        {Action::Update, "orders", none, {{"release_date", at}}, false},
        {Action::Update, "orders", {{"status", "completed"}, {"release_date", at}},
         {{"status", "completed"}, {"release_date", at + 1000}}, false},
        {Action::Update, "orders", none, {{"total_amount", 1}, {"balance", 0}}, false},
        {Action::Update, "orders", none,
         {{"total_amount", 4000}, {"balance", 0}, {"payment_status", "paid"}}, false},
        {Action::Update, "orders", none, {{"balance", 0}}, true},
        {Action::Update, "orders", none, {{"amount_paid", 10000}, {"balance", 0}, {"payment_status", "partial"}}, true},
        {Action::Update, "orders", none,
         {{"amount_paid", -5000}, {"balance", 15000}, {"payment_status", "unpaid"}}, true},
        {Action::Update, "orders", none, {{"delivery_fee", 0}}, false},
        {Action::Update, "orders", none, {{"customer_id", "customer-2"}}, false},
        // Lines, add-ons and payments: added, never changed. A free service
        // or add-on is sold at 0; a payment is of something.
        {Action::Insert, "order_add_ons", none, {{"unit_price", 0}, {"total_price", 0}}, true},
        {Action::Insert, "order_services", none, {{"price", 0}, {"subtotal", 0}}, true},
        {Action::Insert, "order_items", none, {{"weight", 0}, {"price_per_kg", 0}, {"subtotal", 0}}, true},
        {Action::Insert, "order_add_ons", none, {{"unit_price", -100}, {"total_price", -200}}, false},
        {Action::Insert, "order_services", none, {{"price", -1}}, false},
        {Action::Insert, "order_items", none, {{"subtotal", -1}}, false},
        {Action::Insert, "payments", none, {{"amount", 1}}, true},
        {Action::Insert, "payments", none, {{"amount", 0}}, false},
        {Action::Insert, "payments", none, {{"amount", -50000}}, false},
        {Action::Create, "payments", none, {{"amount", -50000}}, false},
        {Action::Update, "payments", none, {{"amount", 1}}, false},
        {Action::Update, "order_items", none, {{"subtotal", 1}}, false},
        {Action::Update, "order_services", none, {{"quantity", 9}}, false},
        {Action::Update, "order_add_ons", none, {{"total_price", 1}}, false},
        // Customers: "Delete Customer" marks one deleted.
        {Action::Update, "customers", none, {{"is_deleted", true}}, true},
        {Action::Update, "customers", none, {{"name", "Ana Cruz"}, {"phone", "0918"}}, true},
    };
    for (const SaleCase &sale : sales) {
        for (const Who who : {Who::OwnerA, Who::ManagerA, Who::CashierA, Who::StaffA, Who::DeliveryA}) {
            AccessCase c{who, sale.action, QString::fromLatin1(sale.table), Whose::Mine,
                         !isCounterRole(who) || sale.counter, sale.change};
            c.seeded = sale.seeded;
            add(c);
        }
    }

    // businesses: members read it; an account creates only the row whose
    // id is its own; only the owner changes it.
    const QString businesses = QStringLiteral("businesses");
    add({Who::OwnerA, Action::Select, businesses, Whose::Mine, true});
    add({Who::StaffA, Action::Select, businesses, Whose::Mine, true});
    add({Who::OwnerA, Action::Select, businesses, Whose::Theirs, false});
    add({Who::Outsider, Action::Select, businesses, Whose::Mine, false});
    add({Who::Anonymous, Action::Select, businesses, Whose::Mine, false});
    add({Who::Outsider, Action::Insert, businesses, Whose::Theirs, false});
    add({Who::Anonymous, Action::Insert, businesses, Whose::Theirs, false});
    add({Who::OwnerA, Action::Update, businesses, Whose::Mine, true, json{{"name", "Renamed"}}});
    add({Who::ManagerA, Action::Update, businesses, Whose::Mine, false, json{{"name", "Renamed"}}});
    add({Who::StaffA, Action::Update, businesses, Whose::Mine, false, json{{"name", "Renamed"}}});
    add({Who::OwnerA, Action::Update, businesses, Whose::Theirs, false, json{{"name", "Renamed"}}});
    add({Who::OwnerA, Action::Upsert, businesses, Whose::Mine, true});
    add({Who::OwnerA, Action::Upsert, businesses, Whose::Theirs, false});
    add({Who::ManagerA, Action::Delete, businesses, Whose::Mine, false});
    add({Who::OwnerA, Action::Delete, businesses, Whose::Theirs, false});

    // business_members: owners add, change and remove members; managers
    // change the branch of, or remove, the ordinary staff; role changes
    // are the owner's alone; nobody writes an owner membership.
    const QString members = QStringLiteral("business_members");
    const json branch{{"branch_id", "branch-9"}};
    add({Who::OwnerA, Action::Select, members, Whose::Mine, true});
    add({Who::StaffA, Action::Select, members, Whose::Mine, true});
    add({Who::OwnerA, Action::Select, members, Whose::Theirs, false});
    add({Who::Outsider, Action::Select, members, Whose::Mine, false});
    add({Who::Anonymous, Action::Select, members, Whose::Mine, false});
    add({Who::OwnerA, Action::Insert, members, Whose::Mine, true, json{{"role", "staff"}}});
    add({Who::OwnerA, Action::Insert, members, Whose::Mine, true, json{{"role", "manager"}}});
    add({Who::OwnerA, Action::Insert, members, Whose::Mine, false, json{{"role", "owner"}}});
    add({Who::OwnerA, Action::Insert, members, Whose::Theirs, false, json{{"role", "staff"}}});
    add({Who::ManagerA, Action::Insert, members, Whose::Mine, false, json{{"role", "staff"}}});
    add({Who::StaffA, Action::Insert, members, Whose::Mine, false, json{{"role", "staff"}}});
    add({Who::StaffA, Action::Insert, members, Whose::Mine, false, json{{"role", "owner"}}});
    add({Who::Outsider, Action::Insert, members, Whose::Mine, false, json{{"role", "staff"}}});
    add({Who::OwnerA, Action::Update, members, Whose::Mine, true, branch});
    add({Who::OwnerA, Action::Update, members, Whose::Mine, true, json{{"role", "manager"}}});
    add({Who::OwnerA, Action::Update, members, Whose::Mine, true, json{{"role", "staff"}}, "manager"});
    add({Who::OwnerA, Action::Update, members, Whose::Mine, false, json{{"role", "owner"}}});
    add({Who::OwnerA, Action::Update, members, Whose::Theirs, false, branch});
    add({Who::ManagerA, Action::Update, members, Whose::Mine, true, branch});
    add({Who::ManagerA, Action::Update, members, Whose::Mine, true, branch, "delivery"});
    add({Who::ManagerA, Action::Update, members, Whose::Mine, false, branch, "manager"});
    add({Who::ManagerA, Action::Update, members, Whose::Mine, false, json{{"role", "cashier"}}});
    add({Who::ManagerA, Action::Update, members, Whose::Mine, false, json{{"role", "manager"}}});
    add({Who::StaffA, Action::Update, members, Whose::Mine, false, branch});
    add({Who::StaffA, Action::Update, members, Whose::Mine, false, json{{"role", "manager"}}});
    add({Who::OwnerA, Action::Upsert, members, Whose::Mine, true});
    add({Who::OwnerA, Action::Upsert, members, Whose::Theirs, false});
    add({Who::StaffA, Action::Upsert, members, Whose::Mine, false});
    add({Who::OwnerA, Action::Delete, members, Whose::Mine, true});
    add({Who::OwnerA, Action::Delete, members, Whose::Theirs, false});
    add({Who::ManagerA, Action::Delete, members, Whose::Mine, true});
    add({Who::ManagerA, Action::Delete, members, Whose::Mine, false, json::object(), "manager"});
    add({Who::StaffA, Action::Delete, members, Whose::Mine, false});
    add({Who::CashierA, Action::Delete, members, Whose::Mine, false});

    // One account, one business: an account that owns a business or belongs
    // to another is put into none, by its owner or anyone; a membership
    // keeps its account and business.
    add({Who::OwnerA, Action::Insert, members, Whose::Mine, false, json{{"role", "staff"}}, "staff", Who::OwnerB});
    add({Who::OwnerB, Action::Insert, members, Whose::Theirs, false, json{{"role", "staff"}}, "staff", Who::StaffA});
    add({Who::OwnerB, Action::Insert, members, Whose::Theirs, false, json{{"role", "manager"}}, "staff",
         Who::ManagerA});
    add({Who::ManagerA, Action::Update, members, Whose::Mine, false, json{{"user_id", "someone-else"}}, "cashier"});
    add({Who::OwnerA, Action::Update, members, Whose::Mine, false, json{{"user_id", "someone-else"}}});
    add({Who::OwnerA, Action::Update, members, Whose::Mine, false, json{{"user_id", "someone-else"}}, "staff",
         Who::CashierA, true});
    add({Who::CashierA, Action::Update, members, Whose::Mine, false, json{{"branch_id", "branch-9"}}, "cashier",
         Who::CashierA, true});

    // profiles: one's own, and the people of one's businesses, read only:
    // the accounts keep them.
    const QString profiles = QStringLiteral("profiles");
    add({Who::OwnerA, Action::Select, profiles, Whose::Mine, true});
    add({Who::OwnerA, Action::Select, profiles, Whose::Colleague, true});
    add({Who::ManagerA, Action::Select, profiles, Whose::Colleague, true});
    add({Who::OwnerA, Action::Select, profiles, Whose::Theirs, false});
    add({Who::Outsider, Action::Select, profiles, Whose::Colleague, false});
    add({Who::Anonymous, Action::Select, profiles, Whose::Colleague, false});
    add({Who::OwnerA, Action::Insert, profiles, Whose::Theirs, false});
    add({Who::StaffA, Action::Update, profiles, Whose::Mine, false, json{{"email", "boss@example.com"}}});
    add({Who::OwnerA, Action::Update, profiles, Whose::Colleague, false, json{{"full_name", "New Name"}}});
    add({Who::OwnerA, Action::Upsert, profiles, Whose::Mine, false});
    add({Who::OwnerA, Action::Upsert, profiles, Whose::Theirs, false});
    add({Who::OwnerA, Action::Delete, profiles, Whose::Colleague, false});
    add({Who::OwnerB, Action::Delete, profiles, Whose::Mine, false});

    // Last: these change the shared world. A member may leave; an owner's
    // membership stays.
    add({Who::OwnerB, Action::Delete, members, Whose::Theirs, false, json::object(), "staff", Who::StaffA, true});
    add({Who::StaffA, Action::Delete, members, Whose::Mine, true, json::object(), "staff", Who::StaffA, true});
    add({Who::ManagerA, Action::Delete, members, Whose::Mine, true, json::object(), "manager", Who::ManagerA, true});
    add({Who::Outsider, Action::Insert, businesses, Whose::Mine, true});
    add({Who::OwnerA, Action::Delete, businesses, Whose::Mine, true});
    return cases;
}

} // namespace qv::backend::test
