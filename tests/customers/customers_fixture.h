#pragma once

#include "orders/screens/order_screens_fixture.h"

#include "core/database/sql_value.h"
#include "providers/customer_provider.h"
#include "support/settled_value.h"
#include "support/test_clock.h"

#include <nlohmann/json.hpp>

namespace qv::test {

// One item of the sync queue as the push reads it.
struct Queued {
    QString recordId;
    QString table;
    QString operation;
    nlohmann::ordered_json payload;
};

// A signed-in shop whose customers and orders are written straight to the
// database, with readers for the sync queue and the customer holders.
class CustomersTest : public OrderScreensTest {
protected:
    std::vector<Queued> queue()
    {
        const db::QueryResult r = await(database().customSelect(
            QStringLiteral("SELECT record_id, target_table, operation, payload FROM sync_queue ORDER BY id")));
        std::vector<Queued> items;
        for (const auto &v : r.rows)
            items.push_back({db::readText(v[0]), db::readText(v[1]), db::readText(v[2]),
                             nlohmann::ordered_json::parse(db::readText(v[3]).toStdString())});
        return items;
    }

    // The holder's settled value (waits for its first read to end).
    template <typename Holder>
    auto settledValue(const Holder &holder)
    {
        return test::settledValue(*container, holder);
    }

    std::optional<db::Customer> storedCustomer(const QString &id)
    {
        db::SelectOptions query;
        query.where = database().customers().id.eq(id);
        auto rows = await(database().select<db::Customer>(query));
        return rows.empty() ? std::nullopt : std::optional<db::Customer>(rows.front());
    }
};

} // namespace qv::test
