#pragma once

#include "dev_error.h"
#include "dev_json.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace qv::devbackend {

// One table of the stand-in: its columns in order, their defaults and its
// unique keys (the first is the primary key).
struct TableDef {
    QString name;
    QStringList columns;
    json defaults = json::object();
    std::vector<QStringList> uniqueKeys{{QStringLiteral("id")}};
    // The columns the hosted schema types bigint.
    QStringList bigints;
    bool hasColumn(const QString &column) const { return columns.contains(column); }
};

// Who is asking: a signed-in account, the anonymous key, or the stand-in
// itself (test hooks), which passes every access rule.
struct Actor {
    QString userId;
    QString email;
    bool service = false;
    bool isAnonymous() const { return !service && userId.isEmpty(); }
};

// A row written through the store, for the realtime fan-out.
struct RowChange {
    QString table;
    QString type;  // "INSERT", "UPDATE", "DELETE"
    json newRow = json::object();
    json oldRow = json::object();
};

// The members of an `in.()` list, hashed by the kind of value they can equal,
// so a row is tested against the whole list at once.
class InList {
public:
    explicit InList(const QStringList &members);
    bool contains(const json &value) const;

private:
    QSet<QString> _texts;
    std::unordered_set<double> _numbers;
    bool _true = false;
    bool _false = false;
};

struct Filter {
    QString column;
    QString op;  // eq, neq, gt, gte, lt, lte, in, is
    QString value;
    QStringList list;
    std::shared_ptr<const InList> inList;  // `list` hashed; made by parseQuery
};

struct Query {
    QStringList select;  // empty: every column
    std::vector<Filter> filters;
    std::optional<int> limit;
    QList<QPair<QString, bool>> order;  // column, ascending
    QString onConflict;
};

struct WriteResult {
    std::vector<json> rows;  // the written rows, projected
    std::vector<RowChange> changes;
};

// The tables in memory with PostgREST-style reads and writes and the access
// rules of a shop backend: everyone sees and writes only the rows of the
// businesses they own or belong to.
class KeyIndex;

class DevStore {
public:
    // Rows in insertion order; a list, so a write touches only its own rows
    // and the unique-key index can hold on to them.
    using Rows = std::list<json>;

    DevStore();
    ~DevStore();

    const TableDef *table(const QString &name) const;
    QStringList tableNames() const;

    // Reads the query string of a request on `table` (decoded items).
    Query parseQuery(const TableDef &table, const QList<QPair<QString, QString>> &items, bool forWrite) const;

    std::vector<json> select(const TableDef &table, const Query &query, const Actor &actor) const;
    // The most rows one select answers, like a hosted backend's row cap
    // (0: no cap). Callers page with `order` and `gt` on a key.
    void setMaxRows(int maxRows) { _maxRows = std::max(0, maxRows); }
    int maxRows() const { return _maxRows; }
    // `written`: how the request wrote the body's floating numbers (none:
    // as they print).
    WriteResult insert(const TableDef &table, const json &body, const Query &query, const Actor &actor,
                       bool upsert, bool ignoreDuplicates, const NumbersAsWritten &written = {});
    WriteResult update(const TableDef &table, const json &values, const Query &query, const Actor &actor,
                       const NumbersAsWritten &written = {});
    WriteResult remove(const TableDef &table, const Query &query, const Actor &actor);

    // Raw access for the test hooks and persistence.
    const Rows &rows(const QString &table) const;
    const Rows *rowsOf(const QString &table) const;
    json snapshot() const;
    void restore(const json &tables);

    // Businesses the account owns (by id or an "owner" membership), belongs to,
    // or manages.
    QSet<QString> memberBusinesses(const QString &userId) const;
    QSet<QString> ownedBusinesses(const QString &userId) const;
    QSet<QString> businessesOf(const QString &userId, bool anyRole) const;
    QSet<QString> managedBusinesses(const QString &userId) const;

    // The account's role in the business: "owner" for a business it owns,
    // else its membership's role (a blank one reads as "staff"); empty when
    // it has none.
    QString roleIn(const QString &userId, const QString &businessId) const;
    // Whether the account may not be made a member of `businessId`: it owns
    // a business or belongs to another. One account, one business.
    bool accountTaken(const QString &userId, const QString &businessId) const;

    // Whether `actor` may see the full row of `table` (realtime uses it too).
    bool canRead(const TableDef &table, const json &row, const Actor &actor) const;

    // The lookups made before the caller belongs to a business, served as
    // the schema's functions: the business's id for a short ID, and
    // whether an e-mail address has an account ("account") or names a
    // business ("business"). Nothing can be listed through them.
    std::optional<QString> businessIdForCode(const QString &code) const;
    QString registeredEmail(const QString &email) const;

    json normalised(const TableDef &table, const json &row) const;
    json project(const TableDef &table, const json &row, const QStringList &columns) const;
    static bool matches(const json &row, const Filter &filter);
    static QString textOf(const json &value);
    static QString newShortBusinessId(const Rows &businesses);

private:
    enum class WriteKind { Insert, Update, Delete };
    bool usingAllows(const TableDef &table, const json &row, const Actor &actor) const;
    // `old`: the row before an update or upsert; none for an insert.
    bool checkAllows(const TableDef &table, const json &row, const Actor &actor, const json *old) const;
    // The hosted schema's triggers for the API's callers: per-role writes
    // of the synced tables, one business per account, a membership that
    // keeps its account and business, a business carrying only its
    // owner's address. `old` is empty for an insert, `row` for a delete;
    // `exists`: an insert's row is there already (an upsert over it).
    bool rulesAllow(const TableDef &table, const json *old, const json *row, const Actor &actor,
                    bool exists = false) const;
    // The hosted schema's correction of an order's figures: a counter role's
    // paid amount, balance and payment state, when it sets them (or creates
    // an order), become what the order's payments here add up to.
    void keepPaidToPayments(const TableDef &table, const json *old, json &row, const Actor &actor) const;
    // After payments are added: their orders raised to what their payments
    // add up to, never lowered; the changes are added to `result`.
    void raiseOrdersToPayments(const std::vector<json> &payments, WriteResult &result);
    // Refused as the hosted database refuses a sum past bigint (the sum of
    // bigints is numeric there, and it is cast back).
    qint64 paymentsSum(const QString &orderId, const QString &businessId) const;
    void checkColumns(const TableDef &table, const json &row) const;
    DevError policyError(const TableDef &table, const Actor &actor) const;
    void checkValues(const TableDef &table, const json &row) const;
    // The row with the values sent into its bigint columns read as the
    // hosted database reads them, before any rule runs: a string from its
    // text, a number from its text as the request wrote it (`written`, the
    // row's floating numbers; none: as they print), stored as the number.
    // Text that is no whole number (5e4, 50000.0, "", "0x10", true) is
    // refused with 22P02, a whole number past the signed 64-bit range with
    // 22003.
    json readBigints(const TableDef &table, const json &row,
                     const std::map<std::string, std::string> *written) const;
    // The one row a unique-key `eq` filter names, when the index can tell
    // (nullopt: scan the table).
    std::optional<std::optional<Rows::iterator>> exactRow(const TableDef &table, const Query &query) const;

    std::map<QString, TableDef> _defs;
    std::map<QString, Rows> _rows;
    std::map<QString, std::unique_ptr<KeyIndex>> _indexes;
    int _maxRows = 1000;
};

} // namespace qv::devbackend
