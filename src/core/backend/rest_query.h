#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace qv::backend {

class SupabaseClient;

// A PostgREST-style request on one table, built by chaining into a named
// local and then run (never built inside the co_await: GCC 12):
//
//   TableQuery members = client.from("business_members").select("business_id, role, branch_id")
//                            .eq("user_id", id).limit(1);
//   const json rows = co_await members.execute();
//
// Other chains: client.from("orders").upsert(row) (on id, merging
// duplicates), client.from("orders").update(changes).eq("id", id),
// client.from("shop_services").remove().eq("id", id),
// client.from("orders").select().gt("id", lastId).order("id").limit(1000).
//
// Filter values are percent-encoded; column and table names must be plain
// identifiers. Update and delete refuse to run without a filter.
class TableQuery {
public:
    enum class Verb { Select, Insert, Upsert, Update, Delete };

    TableQuery(SupabaseClient *client, QString table);

    // Columns to read (or to return after a write); "*" for all.
    TableQuery &select(const QString &columns = QStringLiteral("*"));
    TableQuery &insert(nlohmann::ordered_json rows);  // one object or an array
    // Insert, or merge into the row with the same `onConflict` key.
    TableQuery &upsert(nlohmann::ordered_json rows, const QString &onConflict = QStringLiteral("id"),
                       bool ignoreDuplicates = false);
    TableQuery &update(nlohmann::ordered_json values);
    TableQuery &remove();

    TableQuery &eq(const QString &column, const nlohmann::ordered_json &value);
    TableQuery &eq(const QString &column, const QString &value);
    TableQuery &eq(const QString &column, const char *value);
    // Rows whose column is set and differs from the value; called for one
    // column again, each must hold.
    TableQuery &neq(const QString &column, const QString &value);
    TableQuery &in(const QString &column, const std::vector<nlohmann::ordered_json> &values);
    TableQuery &in(const QString &column, const QStringList &values);
    // Rows whose column is greater than the value (keyset paging).
    TableQuery &gt(const QString &column, const nlohmann::ordered_json &value);
    TableQuery &gt(const QString &column, const QString &value);
    // Sorts by the column; called again, adds a further sort key.
    TableQuery &order(const QString &column, bool ascending = true);
    TableQuery &limit(int count);

    // Runs the request; gives the rows (selected, or written when returned).
    QCoro::Task<nlohmann::ordered_json> execute() const;
    // Runs with a limit of one row; gives that row or nothing.
    QCoro::Task<std::optional<nlohmann::ordered_json>> maybeSingle() const;

    // The encoded query string as sent (for tests and debugging; holds no token).
    QString encodedQuery() const;

private:
    struct Filter {
        QString column;
        QString op;
        QString value;
    };
    static QCoro::Task<nlohmann::ordered_json> run(TableQuery query);
    static QCoro::Task<std::optional<nlohmann::ordered_json>> runSingle(TableQuery query);
    void checkIdentifier(const QString &name) const;

    QPointer<SupabaseClient> _client;
    QString _table;
    Verb _verb = Verb::Select;
    QString _columns;
    std::vector<Filter> _filters;
    QStringList _order;  // "column.asc" / "column.desc"
    std::optional<int> _limit;
    nlohmann::ordered_json _body;
    QString _onConflict;
    bool _ignoreDuplicates = false;
    mutable QString _invalid;  // first builder misuse, reported when run
};

// Text form of a filter value as PostgREST reads it.
QString filterText(const nlohmann::ordered_json &value);

// True for names made only of letters, digits and underscores (not leading digit).
bool isPlainIdentifier(const QString &name);

} // namespace qv::backend
