#pragma once

#include "backend_pg/case_rows.h"

#include <limits>
#include <string>

namespace qv::backend::test {

// What an order's paid amount, balance and payment state come to in the
// cloud after a write, on both backends: a counter role's figures, when it
// sets them, are what the order's payments there add up to (the plain sum,
// past the total when two computers took the rest at once), corrected and
// never refused; a payment that arrives later raises them. Owners and
// managers write the figures they send. Each case is one order of 100.00.
struct Figures {
    qint64 paid;
    qint64 balance;
    std::string status;
};

struct FiguresCase {
    const char *name;
    // Insert, Create (insert ignoring a row there already), Update or Upsert
    // of the order; Select: a payment of `payment` is inserted instead.
    Action action;
    std::vector<qint64> payments;  // the payments the cloud holds first
    std::optional<Figures> seeded;  // the order's row there first, with these figures
    nlohmann::ordered_json change;  // the order's values sent
    Figures counter;  // what a counter role's write leaves
    std::optional<Figures> administrator = std::nullopt;  // owners and managers: none, as sent
    // Select: the payment's amount, as sent (a number past 64 bits too).
    nlohmann::ordered_json payment = 0;
    // Refused for everyone with this code (a 400 through the REST layer),
    // leaving the order as it was (or not there); none: written.
    const char *refused = nullptr;
    // Select: the payment's amount as the request's text writes it, in place
    // of `payment`, for numbers no JSON value prints so (5e4, 2^64, 1e400)
    // and for text.
    const char *written = nullptr;
};

inline nlohmann::ordered_json figuresJson(const Figures &f)
{
    return {{"amount_paid", f.paid}, {"balance", f.balance}, {"payment_status", f.status}};
}

inline const std::vector<FiguresCase> &figuresCases()
{
    using json = nlohmann::ordered_json;
    const Figures unpaid{0, 10000, "unpaid"};
    const Figures paid{10000, 0, "paid"};
    const Figures partial{4000, 6000, "partial"};
    // A payment whose amount the request writes as `written`, on an order
    // with 40.00 of 100.00 paid: refused, or read as 50.00.
    const auto paymentAs = [&](const char *name, const char *written, const char *refused) {
        const Figures after = refused ? partial : Figures{9000, 1000, "partial"};
        return FiguresCase{name, Action::Select, {4000}, partial, json::object(), after, after, 0, refused, written};
    };
    static const std::string wholeOf400Digits = "1" + std::string(400, '0');
    static const std::vector<FiguresCase> cases{
        {"paid without a payment", Action::Update, {}, unpaid, figuresJson(paid), unpaid},
        {"paid in full with part of it paid", Action::Update, {4000}, Figures{4000, 6000, "partial"}, figuresJson(paid),
         {4000, 6000, "partial"}},
        {"the paid amount lowered below the payments", Action::Update, {4000, 3000}, Figures{7000, 3000, "partial"},
         figuresJson({1000, 9000, "partial"}), {7000, 3000, "partial"}},
        {"a negative paid amount", Action::Update, {4000}, Figures{4000, 6000, "partial"},
         figuresJson({-5000, 15000, "unpaid"}), {4000, 6000, "partial"}},
        {"figures that disagree with each other", Action::Update, {4000}, Figures{4000, 6000, "partial"},
         json{{"balance", 0}}, {4000, 6000, "partial"}, Figures{4000, 0, "partial"}},
        {"two computers took the rest at once: the plain sum", Action::Update, {6000, 6000},
         Figures{6000, 4000, "partial"}, figuresJson(paid), {12000, 0, "paid"}},
        {"figures already the payments' stand", Action::Update, {4000, 6000}, Figures{4000, 6000, "partial"},
         figuresJson(paid), paid},
        {"a status change leaves figures it does not touch", Action::Update, {}, Figures{4000, 6000, "partial"},
         json{{"status", "drying"}}, {4000, 6000, "partial"}},
        {"an order rung up paid with no payment", Action::Insert, {}, std::nullopt, figuresJson(paid), unpaid},
        {"an order rung up with its first payment there before it", Action::Insert, {3000}, std::nullopt,
         figuresJson({3000, 7000, "partial"}), {3000, 7000, "partial"}},
        {"an order rung up paid with part of it paid", Action::Insert, {3000}, std::nullopt, figuresJson(paid),
         {3000, 7000, "partial"}},
        {"a free order rung up unpaid stays unpaid", Action::Insert, {}, std::nullopt,
         json{{"total_amount", 0}, {"amount_paid", 0}, {"balance", 0}, {"payment_status", "unpaid"}}, {0, 0, "unpaid"},
         Figures{0, 0, "unpaid"}},
        {"an order upserted paid over one unpaid", Action::Upsert, {}, unpaid, figuresJson(paid), unpaid},
        {"a creation sent again changes nothing", Action::Create, {}, unpaid, figuresJson(paid), unpaid, unpaid},
        {"a payment after the figures raises them", Action::Select, {4000}, Figures{4000, 6000, "partial"}, json::object(),
         {9000, 1000, "partial"}, Figures{9000, 1000, "partial"}, 5000},
        {"a payment never lowers figures set higher", Action::Select, {}, paid, json::object(), paid, paid, 3000},
        // Money past bigint is refused, never wrapped: a payment of
        // 2^64 - 20,000 is no payment of -20,000, and no sum wraps.
        {"a payment past the 64-bit range", Action::Select, {4000}, Figures{4000, 6000, "partial"}, json::object(),
         {4000, 6000, "partial"}, Figures{4000, 6000, "partial"}, json(18446744073709531616ULL), "22003"},
        {"two payments of the largest amount on one order", Action::Select,
         {std::numeric_limits<qint64>::max()}, unpaid, json::object(), unpaid, unpaid,
         std::numeric_limits<qint64>::max(), "22003"},
        {"an order total of 2^63", Action::Insert, {}, std::nullopt, json{{"total_amount", 9223372036854775808ULL}},
         unpaid, unpaid, 0, "22003"},
        // A bigint is read from the number as written: a whole number past
        // the signed 64-bit range is out of range (also just below -2^63,
        // which a double would round to -2^63), and a number with a
        // fraction or an exponent is no bigint, whatever its value.
        {"a payment of -2^63 - 1", Action::Select, {4000}, Figures{4000, 6000, "partial"}, json::object(),
         {4000, 6000, "partial"}, Figures{4000, 6000, "partial"}, 0, "22003", "-9223372036854775809"},
        {"a payment of -2^63 - 1000", Action::Select, {4000}, Figures{4000, 6000, "partial"}, json::object(),
         {4000, 6000, "partial"}, Figures{4000, 6000, "partial"}, 0, "22003", "-9223372036854776808"},
        {"a payment of 2^64", Action::Select, {4000}, Figures{4000, 6000, "partial"}, json::object(),
         {4000, 6000, "partial"}, Figures{4000, 6000, "partial"}, 0, "22003", "18446744073709551616"},
        {"a payment of 5e4", Action::Select, {4000}, Figures{4000, 6000, "partial"}, json::object(),
         {4000, 6000, "partial"}, Figures{4000, 6000, "partial"}, 0, "22P02", "5e4"},
        {"a payment of 50000.0", Action::Select, {4000}, Figures{4000, 6000, "partial"}, json::object(),
         {4000, 6000, "partial"}, Figures{4000, 6000, "partial"}, 0, "22P02", "50000.0"},
        {"a payment of 1e19", Action::Select, {4000}, Figures{4000, 6000, "partial"}, json::object(),
         {4000, 6000, "partial"}, Figures{4000, 6000, "partial"}, 0, "22P02", "1e19"},
        {"an order total with a fraction", Action::Insert, {}, std::nullopt, json{{"total_amount", 10000.0}}, unpaid,
         unpaid, 0, "22P02"},
        {"a paid amount with a fraction", Action::Update, {4000}, Figures{4000, 6000, "partial"},
         json{{"amount_paid", 4000.0}}, {4000, 6000, "partial"}, Figures{4000, 6000, "partial"}, 0, "22P02"},
        // A number no double holds is still a number to PostgreSQL, and no
        // bigint: past the range when whole, else no bigint at all.
        paymentAs("a payment of 1e400", "1e400", "22P02"),
        paymentAs("a payment of 10^400", wholeOf400Digits.c_str(), "22003"),
        // Text is read as PostgreSQL 15 reads a bigint's: decimal digits
        // with an optional sign, spaces around them allowed, stored as the
        // number; anything else is refused for every role. Digits past the
        // range are out of range whatever follows them.
        paymentAs("a payment of \"5000\"", "\"5000\"", nullptr),
        paymentAs("a payment of \" \\t+5000\\n \"", "\" \\t+5000\\n \"", nullptr),
        paymentAs("a payment of \"5e4\"", "\"5e4\"", "22P02"),
        paymentAs("a payment of \"\"", "\"\"", "22P02"),
        paymentAs("a payment of \"0x10\"", "\"0x10\"", "22P02"),
        paymentAs("a payment of \"1_000\"", "\"1_000\"", "22P02"),
        paymentAs("a payment of \"50 00\"", "\"50 00\"", "22P02"),
        paymentAs("a payment of \"5000.0\"", "\"5000.0\"", "22P02"),
        paymentAs("a payment of true", "true", "22P02"),
        paymentAs("a payment of \"9223372036854775808\"", "\"9223372036854775808\"", "22003"),
        paymentAs("a payment of \"-9223372036854775809\"", "\"-9223372036854775809\"", "22003"),
        paymentAs("a payment of \"99999999999999999999x\"", "\"99999999999999999999x\"", "22003"),
        paymentAs("a payment of \"9223372036854775808x\"", "\"9223372036854775808x\"", "22P02"),
        {"an order rung up with its paid amount as \"-0\"", Action::Insert, {}, std::nullopt,
         json{{"amount_paid", "-0"}}, unpaid, unpaid},
        {"figures sent as text", Action::Update, {4000}, partial,
         json{{"amount_paid", "4000"}, {"balance", " 6000 "}, {"payment_status", "partial"}}, partial, partial},
        {"an order total of \"1e4\"", Action::Insert, {}, std::nullopt, json{{"total_amount", "1e4"}}, unpaid,
         unpaid, 0, "22P02"},
    };
    return cases;
}

// The order's row as a case sends it (Insert, Create, Upsert) or its
// values (Update), and the row seeded for it.
inline nlohmann::ordered_json figuresOrder(const QString &id, const QString &business, const Figures &f)
{
    nlohmann::ordered_json row{{"id", id.toStdString()}, {"business_id", business.toStdString()}};
    row.update(saleColumns(QStringLiteral("orders")));
    row.update(figuresJson(f));
    return row;
}

inline nlohmann::ordered_json figuresSent(const FiguresCase &c, const QString &id, const QString &business)
{
    if (c.action == Action::Update)
        return c.change;
    nlohmann::ordered_json row = figuresOrder(id, business, {0, 10000, "unpaid"});
    row.update(c.change);
    return row;
}

inline nlohmann::ordered_json figuresPayment(const QString &id, const QString &orderId, const QString &business,
                                             const nlohmann::ordered_json &amount)
{
    nlohmann::ordered_json row{{"id", id.toStdString()}, {"business_id", business.toStdString()}};
    row.update(saleColumns(QStringLiteral("payments")));
    row["order_id"] = orderId.toStdString();
    row["amount"] = amount;
    return row;
}

// The payment a Select case sends: its amount is `payment`, or, when the
// case writes it, a stand-in that `paymentAsWritten` replaces in the text.
inline nlohmann::ordered_json figuresLatePayment(const FiguresCase &c, const QString &id, const QString &orderId,
                                                 const QString &business)
{
    return figuresPayment(id, orderId, business, c.written ? nlohmann::ordered_json("@amount@") : c.payment);
}
inline QString paymentAsWritten(const FiguresCase &c, QString text)
{
    if (c.written)
        text.replace(QStringLiteral("\"@amount@\""), QString::fromLatin1(c.written));
    return text;
}

// What the write leaves for `who`: a counter role's correction, or the
// figures an owner or manager sent.
inline Figures figuresExpected(const FiguresCase &c, Who who)
{
    if (isCounterRole(who) || c.action == Action::Select)
        return isCounterRole(who) || !c.administrator ? c.counter : *c.administrator;
    if (c.administrator)
        return *c.administrator;
    const Figures before = c.seeded.value_or(Figures{0, 10000, "unpaid"});
    return {c.change.value("amount_paid", before.paid), c.change.value("balance", before.balance),
            c.change.value("payment_status", before.status)};
}

inline std::vector<Who> figuresActors()
{
    return {Who::CashierA, Who::StaffA, Who::DeliveryA, Who::OwnerA, Who::ManagerA};
}

} // namespace qv::backend::test
