// The customer book's writes and holders: what each write stores and
// queues, what the history and the unpaid pill add up, and the rules the
// list and the details draw from rows.
#include "customers/customers_fixture.h"

#include "core/customers/customer_rules.h"
#include "core/utils/clock.h"

#include <set>

using namespace qv;
using namespace qv::test;
using Json = nlohmann::ordered_json;

namespace {

// Fixed times for creation and edits. ScopedClock sets the clock to edited, so stored update times
// can be compared exactly.
const QDateTime created(QDate(2026, 3, 1), QTime(9, 0));
const QDateTime edited(QDate(2026, 3, 5), QTime(14, 30));

// Queue payloads hold times as epoch milliseconds, so expected times are converted the same way.
qint64 ms(const QDateTime &when) { return when.toMSecsSinceEpoch(); }

// Each test here starts with an owner signed in to a shop with two branches.
class CustomerStateTest : public CustomersTest {
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        signInWith(QStringLiteral("owner"), 2);
    }

    CustomerNotifier &notifier() { return *container->notifier(customerNotifierProvider); }

    // Seeds a customer with a name, phone and address, created at the fixed creation time, for the
    // write tests to change.
    QString seedAna()
    {
        return seeds.customer({.name = QStringLiteral("Ana Reyes"),
                               .phone = QStringLiteral("0917 555 0101"),
                               .address = QStringLiteral("12 Rizal St."),
                               .at = created,
                               .business = business});
    }
};

// Updating with no phone and an empty address shows how each is stored: nullopt becomes NULL,
// while the empty text stays empty text. The update time moves to the clock and the creation time
// does not. One UPDATE is queued, and its payload holds exactly the key, the business and the
// written columns, copied from the stored row.
TEST_F(CustomerStateTest, AnUpdateQueuesWhatItWrote)
{
    const QString ana = seedAna();
    ScopedClock clock(edited);
    await(notifier().updateCustomer(ana, QStringLiteral("Ana Cruz"), std::nullopt, QString()));

    const auto stored = storedCustomer(ana);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Ana Cruz");
    EXPECT_EQ(stored->phone, std::nullopt) << "none is written as NULL";
    EXPECT_EQ(stored->address, std::optional<QString>(QString())) << "a blank address stays the empty text";
    EXPECT_EQ(stored->updatedAt, edited);
    EXPECT_EQ(stored->createdAt, created);

    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "UPDATE");
    EXPECT_EQ(items[0].table, "customers");
    EXPECT_EQ(items[0].recordId, ana);
    // The stored row is dumped and parsed into the ordered JSON type so its values compare key for
    // key with the payload.
    const Json row = Json::parse(stored->toJson().dump());
    Json expected = Json::object();
    for (const char *key : {"id", "businessId", "name", "phone", "address", "updatedAt"})
        expected[key] = row[key];
    EXPECT_EQ(items[0].payload, expected) << "the key, the business and the written columns, as stored";
    EXPECT_EQ(items[0].payload["updatedAt"], ms(edited));
    // After a successful write the notifier holds data, not an error.
    EXPECT_TRUE(container->read(customerNotifierProvider).isData());
}

// Passing the values the form opened with makes the update write only the fields that changed in
// the form. A change made elsewhere in the other fields therefore survives. For example, saving a
// new phone keeps the "7 Mabini St." written elsewhere. Saving the opened values unchanged writes
// nothing, queues nothing and leaves the update time at creation.
TEST_F(CustomerStateTest, AnEditWritesAndQueuesOnlyTheFieldsChangedInTheForm)
{
    const CustomerValues opened{QStringLiteral("Ana Reyes"), QStringLiteral("0917 555 0101"),
                                QStringLiteral("12 Rizal St.")};
    struct Case {
        const char *name;
        CustomerValues saved;
        std::vector<const char *> sent;  // besides id, business and update time; none: nothing written
    };
    const std::vector<Case> cases{
        {"phone", {opened.name, QStringLiteral("0999"), opened.address}, {"phone"}},
        {"name and address", {QStringLiteral("Ana Cruz"), opened.phone, QStringLiteral("")}, {"name", "address"}},
        {"nothing", opened, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case seeds a new Ana. The queue is counted first because earlier cases left their
        // items in it.
        const QString ana = seedAna();
        // Another computer's change that came in after the form opened.
        db::CustomersCompanion elsewhere;
        elsewhere.phone = QStringLiteral("0918 000 0000");
        elsewhere.address = QStringLiteral("7 Mabini St.");
        // The outside change touches the phone and address but not the name, so the name's
        // other-side value is still "Ana Reyes".
        await(database().update(elsewhere, database().customers().id.eq(ana)));
        const int queued = int(queue().size());

        ScopedClock clock(edited);
        await(notifier().updateCustomer(ana, c.saved.name, c.saved.phone, c.saved.address, opened));

        const auto stored = storedCustomer(ana);
        ASSERT_TRUE(stored);
        const auto items = queue();
        if (c.sent.empty()) {
            EXPECT_EQ(int(items.size()), queued);
            EXPECT_EQ(stored->updatedAt, created) << "nothing written";
            continue;
        }
        // A changed form queues exactly one more item. Its keys are id, businessId, updatedAt and
        // the changed fields, nothing else.
        ASSERT_EQ(int(items.size()), queued + 1);
        const Json payload = items.back().payload;
        std::set<std::string> keys;
        for (auto it = payload.begin(); it != payload.end(); ++it)
            keys.insert(it.key());
        std::set<std::string> expected{"id", "businessId", "updatedAt"};
        expected.insert(c.sent.begin(), c.sent.end());
        EXPECT_EQ(keys, expected);
        // Each stored column should hold what was typed if the field changed, and otherwise what
        // was written elsewhere. In the "name and address" case, the empty address is stored as
        // typed and the phone stays "0918 000 0000".
        const std::pair<const char *, std::optional<QString>> fields[] = {
            {"name", stored->name}, {"phone", stored->phone}, {"address", stored->address}};
        for (const auto &[field, value] : fields) {
            // Inside this loop, edited is a per-field flag and not the edit time.
            const bool edited = std::find_if(c.sent.begin(), c.sent.end(), [&](const char *key) {
                                    return QLatin1String(key) == QLatin1String(field);
                                }) != c.sent.end();
            const std::optional<QString> typed = QLatin1String(field) == QLatin1String("name")
                ? std::optional<QString>(c.saved.name)
                : (QLatin1String(field) == QLatin1String("phone") ? c.saved.phone : c.saved.address);
            const std::optional<QString> theirs = QLatin1String(field) == QLatin1String("name")
                ? std::optional<QString>(QStringLiteral("Ana Reyes"))
                : (QLatin1String(field) == QLatin1String("phone") ? elsewhere.phone.value() : elsewhere.address.value());
            EXPECT_EQ(value, edited ? typed : theirs) << field;
        }
    }
}

// The customer is marked synced first so the delete can be seen setting it back to pending. The
// row stays, with isDeleted set and its update time unchanged. The one DELETE item holds the row
// as read before the delete, with only isDeleted and syncStatus changed. The list and the lookup
// by id both stop returning the customer, while its orders keep it.
TEST_F(CustomerStateTest, ADeleteIsSoftAndQueuesTheRowReadBeforeIt)
{
    const QString ana = seedAna();
    db::CustomersCompanion synced;
    synced.syncStatus = QStringLiteral("synced");
    await(database().update(synced, database().customers().id.eq(ana)));
    // This open order is there to show that deleting the customer leaves its orders alone.
    const QString order = addOrder({.customerId = ana, .balance = 500});
    const auto before = storedCustomer(ana);
    ASSERT_TRUE(before);

    ScopedClock clock(edited);
    await(notifier().deleteCustomer(ana));

    const auto after = storedCustomer(ana);
    ASSERT_TRUE(after) << "the row stays";
    EXPECT_TRUE(after->isDeleted);
    EXPECT_EQ(after->syncStatus, "pending");
    EXPECT_EQ(after->updatedAt, created) << "a delete keeps the update time";

    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "DELETE");
    EXPECT_EQ(items[0].recordId, ana);
    Json expected = Json::parse(before->toJson().dump());
    expected["isDeleted"] = true;
    expected["syncStatus"] = "pending";
    EXPECT_EQ(items[0].payload, expected);
    EXPECT_EQ(items[0].payload["updatedAt"], ms(created));

    const auto orderRow = await(database().getOrderById(order));
    ASSERT_TRUE(orderRow);
    EXPECT_EQ(orderRow->customerId, ana) << "its orders keep the customer";
    EXPECT_FALSE(orderRow->isDeleted);
    EXPECT_TRUE(settledValue(customerListProvider).empty());
    EXPECT_EQ(settledValue(customerByIdProvider(ana)), std::nullopt);
}

// Both writes name an id that does not exist. Each fails with "Customer not found.", leaves the
// notifier in an error state and queues nothing, and the seeded customer stays as it was.
TEST_F(CustomerStateTest, WritesOfAMissingCustomerFailAndQueueNothing)
{
    const QString ana = seedAna();
    struct Case {
        const char *name;
        std::function<QCoro::Task<>()> write;
    };
    const std::vector<Case> cases{
        {"update", [&] { return notifier().updateCustomer(QStringLiteral("nobody"), QStringLiteral("X"), {}, {}); }},
        {"delete", [&] { return notifier().deleteCustomer(QStringLiteral("nobody")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureText(c.write()), "Customer not found.");
        EXPECT_TRUE(container->read(customerNotifierProvider).hasError());
        EXPECT_TRUE(queue().empty());
    }
    const auto untouched = storedCustomer(ana);
    ASSERT_TRUE(untouched);
    EXPECT_EQ(untouched->name, "Ana Reyes");
    EXPECT_FALSE(untouched->isDeleted);
}

// Adding trims the name and stores a phone of spaces and an empty address as empty text. It gives
// the row the business and a pending status, and queues one CREATE whose payload is the whole new
// row. The clock is later than Ana's creation, so the new customer leads the list.
TEST_F(CustomerStateTest, ANewCustomerIsTrimmedListedFirstAndQueuedAsCreate)
{
    seedAna();
    ScopedClock clock(edited);
    const db::Customer added = await(
        notifier().addCustomer(business, QStringLiteral("  Ben Lim "), QStringLiteral("   "), QString()));
    EXPECT_EQ(added.name, "Ben Lim");
    EXPECT_EQ(added.phone, std::optional<QString>(QString())) << "blank is stored as the empty text";
    EXPECT_EQ(added.address, std::optional<QString>(QString()));
    EXPECT_EQ(added.businessId, business);
    EXPECT_EQ(added.syncStatus, "pending");

    const auto items = queue();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].operation, "CREATE");
    EXPECT_EQ(items[0].recordId, added.id);
    EXPECT_EQ(items[0].payload, Json::parse(added.toJson().dump()));
    const auto listed = settledValue(customerListProvider);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed.front().id, added.id);

    // The test fails if the add without a business returns; the thrown message must be exactly "No
    // business is signed in."
    try {
        await(notifier().addCustomer(QString(), QStringLiteral("Cy"), {}, {}));
        ADD_FAILURE() << "a customer without a business";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "No business is signed in.");
    }
}

// The details add up the whole history; the list's pill only what is owed
// in the active branch by orders that are not cancelled.
TEST_F(CustomerStateTest, TheDetailsUnpaidSumAndTheListsPill)
{
    // One order in a case: its balance, its status, whether it is in the second branch and whether
    // it is deleted.
    struct OrderOf {
        qint64 balance;
        QString status = QStringLiteral("received");
        bool otherBranch = false;
        bool deleted = false;
    };
    // pill is what the list shows for the active branch. details and count are the unpaid sum and
    // the number of orders over the customer's whole history.
    struct Case {
        const char *name;
        std::vector<OrderOf> orders;
        qint64 pill;
        qint64 details;
        qint64 count;
    };
    // Worked example: an open 1000 plus an overpaid -500 gives a pill of 1000, because the pill
    // adds only positive balances, while the details add both to 500. A deleted order counts
    // nowhere, so its count is 0. A cancelled order is left out of the pill but is in the details.
    const std::vector<Case> cases{
        {"open and cancelled", {{10000}, {4000, QStringLiteral("cancelled")}}, 10000, 14000, 2},
        {"two open orders add up", {{3000}, {2000, QStringLiteral("completed")}}, 5000, 5000, 2},
        {"an overpaid order neither shows nor lowers the pill", {{1000}, {-500}}, 1000, 500, 2},
        {"nothing left to pay", {{0}}, 0, 0, 1},
        {"owed in another branch", {{700, QStringLiteral("received"), true}}, 0, 700, 1},
        {"a deleted order counts nowhere", {{900, QStringLiteral("received"), false, true}}, 0, 0, 0},
    };
    container->notifier(activeBranchProvider)->setActiveBranch(branchIds[0]);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own numbered customer, so orders from earlier cases do not add in.
        const QString customer = seeds.customer({.name = QStringLiteral("Customer %1").arg(++n), .business = business});
        for (const OrderOf &o : c.orders)
            addOrder({.branchId = o.otherBranch ? branchIds[1] : QString(),
                      .customerId = customer,
                      .status = o.status,
                      .balance = o.balance,
                      .deleted = o.deleted});
        const auto pills = settledValue(customerUnpaidProvider);
        EXPECT_EQ(pills.value(customer, 0), c.pill);
        // A customer appears in the pill map only when it owes more than zero; value() falls back
        // to 0 for all others.
        EXPECT_EQ(pills.contains(customer), c.pill > 0);
        const CustomerFigures figures = customerFiguresOf(settledValue(customerOrdersProvider(customer)));
        EXPECT_EQ(figures.unpaid, c.details);
        EXPECT_EQ(figures.orders, c.count);
    }
}

// The history holds the customer's orders from every branch and in every status, newest first by
// creation time. A deleted order and one under another business are left out, which leaves third,
// second, first.
TEST_F(CustomerStateTest, TheHistoryHoldsEveryBranchAndStatusOfTheBusinessNewestFirst)
{
    const QString ana = seedAna();
    const QDateTime day(QDate(2026, 3, 2), QTime(8, 0));
    const QString first = addOrder({.customerId = ana, .status = QStringLiteral("cancelled"), .createdAt = day});
    const QString second = addOrder({.branchId = branchIds[1], .customerId = ana, .createdAt = day.addDays(1)});
    const QString third =
        addOrder({.customerId = ana, .status = QStringLiteral("completed"), .createdAt = day.addDays(2)});
    addOrder({.customerId = ana, .createdAt = day.addDays(3), .deleted = true});
    // This order uses the same customer id under another business and must not appear in the
    // history.
    seeds.order({.customerId = ana, .createdAt = day.addDays(4), .business = QStringLiteral("elsewhere")});

    std::vector<QString> ids;
    for (const db::Order &o : settledValue(customerOrdersProvider(ana)))
        ids.push_back(o.id);
    EXPECT_EQ(ids, (std::vector<QString>{third, second, first}));
}

// Without an active branch the pill map is empty, even though Ana owes 2500.
TEST_F(CustomerStateTest, ThePillFollowsOrderWritesAndTheActiveBranch)
{
    const QString ana = seedAna();
    addOrder({.customerId = ana, .balance = 2500});
    EXPECT_TRUE(settledValue(customerUnpaidProvider).isEmpty()) << "no active branch";

    container->notifier(activeBranchProvider)->setActiveBranch(branchIds[0]);
    QHash<QString, qint64> pills;
    // The listener keeps the latest map, so each step can wait for the pill to follow a write:
    // 2500, then 4000 after a second order, then 1500 once the 2500 order is cancelled.
    auto subscription = container->listen(
        customerUnpaidProvider,
        [&](const auto &v) {
            if (v.hasValue())
                pills = v.value();
        },
        true);
    ASSERT_TRUE(waitUntil([&] { return pills.value(ana) == 2500; }));
    addOrder({.customerId = ana, .balance = 1500});
    EXPECT_TRUE(waitUntil([&] { return pills.value(ana) == 4000; }));
    db::OrdersCompanion cancelled;
    cancelled.status = QStringLiteral("cancelled");
    // The cancelled order is picked by its balance of 2500, which only the first order has.
    await(database().update(cancelled, database().orders().balance.eq(qint64(2500))));
    EXPECT_TRUE(waitUntil([&] { return pills.value(ana) == 1500; }));
}

// Initials are the first letters of the first two words, upper-cased including accented letters,
// and any third word is ignored. A double space yields only "B", and an empty name gives "?".
// customerInitial returns just the first letter.
TEST(CustomerRules, Initials)
{
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("Blue Door"), QStringLiteral("BD")},
        {QStringLiteral("blue door"), QStringLiteral("BD")},
        {QStringLiteral("blue"), QStringLiteral("B")},
        {QStringLiteral("Blue  Door"), QStringLiteral("B")},
        {QStringLiteral("Blue Door Office"), QStringLiteral("BD")},
        {QStringLiteral("éric ñoño"), QStringLiteral("ÉÑ")},
        {QString(), QStringLiteral("?")},
    };
    for (const auto &[name, initials] : cases)
        EXPECT_EQ(customerInitials(name), initials) << name.toStdString();
    EXPECT_EQ(customerInitial(QStringLiteral("blue door")), "B");
    EXPECT_EQ(customerInitial(QString()), "?");
}

// The name matches in any case and the phone as a plain substring, spaces included. The whole text
// must fall in one field: "Supply 0917" spans the name and the phone and matches neither. A
// leading space also counts, so " ana" misses "Ana". The empty text matches everyone, even a
// customer with no phone.
TEST(CustomerRules, SearchMatchesTheNameInAnyCaseAndThePhoneAsTyped)
{
    db::Customer quick;
    quick.name = QStringLiteral("Quick Washroom Supply");
    quick.phone = QStringLiteral("0917 555 0101");
    db::Customer noPhone;
    noPhone.name = QStringLiteral("Ana");
    const std::vector<std::tuple<QString, bool, bool>> cases{
        {QString(), true, true},
        {QStringLiteral("wash"), true, false},
        {QStringLiteral("WASH"), true, false},
        {QStringLiteral("555"), true, false},
        {QStringLiteral("555 "), true, false},
        {QStringLiteral("wash "), false, false},
        {QStringLiteral(" ana"), false, false},
        {QStringLiteral("an"), false, true},
        {QStringLiteral("Supply 0917"), false, false},
    };
    for (const auto &[text, matchesQuick, matchesAna] : cases) {
        EXPECT_EQ(customerMatchesSearch(quick, text), matchesQuick) << '"' << text.toStdString() << '"';
        EXPECT_EQ(customerMatchesSearch(noPhone, text), matchesAna) << '"' << text.toStdString() << '"';
    }
}

// A balance of zero or less is paid, even when the amount paid is high. A positive balance is
// unpaid when nothing is paid, and partial when some is.
TEST(CustomerRules, PaymentPillOfAnOrder)
{
    struct Case {
        qint64 balance, paid;
        PaymentPill pill;
    };
    const std::vector<Case> cases{
        {0, 0, PaymentPill::paid},
        {-100, 20100, PaymentPill::paid},
        {500, 0, PaymentPill::unpaid},
        {500, 100, PaymentPill::partial},
    };
    for (const Case &c : cases) {
        db::Order order;
        order.balance = c.balance;
        order.amountPaid = c.paid;
        EXPECT_EQ(paymentPillOf(order), c.pill) << c.balance << " / " << c.paid;
    }
}

} // namespace
