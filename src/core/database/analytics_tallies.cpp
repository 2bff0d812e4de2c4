#include "core/database/analytics_tallies.h"

#include "core/database/connection.h"
#include "core/database/order_search.h"
#include "core/database/tables/orders.h"

#include <QStringList>

#include <vector>

namespace qv::db {

namespace {

// A line table and its tally.
struct LineTally {
    QString lines;
    QString name; // the column tallied by
    QString tally;
};

const LineTally kServices{QStringLiteral("order_services"), QStringLiteral("service_name"), QLatin1String(kServiceTallies)};
const LineTally kAddOns{QStringLiteral("order_add_ons"), QStringLiteral("product_name"), QLatin1String(kAddOnTallies)};

QString counted(const QString &row) { return QStringLiteral("NOT ") + uncountedOrdersCondition(row); }

QString tallyTableStatement(const LineTally &t)
{
    // A key column of a table without rowid cannot be NULL: an order of no
    // branch is has_branch 0.
    return QStringLiteral("CREATE TABLE %1 (business_id TEXT NOT NULL, has_branch INTEGER NOT NULL, "
                          "branch_id TEXT NOT NULL, name TEXT NOT NULL, line_count INTEGER NOT NULL, "
                          "quantity INTEGER NOT NULL, first_line INTEGER, "
                          "PRIMARY KEY (business_id, has_branch, branch_id, name)) WITHOUT ROWID;")
        .arg(t.tally);
}

QString branchSalesStatement()
{
    return QStringLiteral("CREATE TABLE %1 (business_id TEXT NOT NULL, branch_id TEXT NOT NULL, "
                          "total_sales INTEGER NOT NULL, order_count INTEGER NOT NULL, "
                          "PRIMARY KEY (business_id, branch_id)) WITHOUT ROWID;")
        .arg(QLatin1String(kBranchSales));
}

// The group of an order row (`o`, `old` or `new`) in a tally.
QString groupOf(const QString &o)
{
    return QStringLiteral("%1.business_id, %1.branch_id IS NOT NULL, ifnull(%1.branch_id, '')").arg(o);
}

// The tally rows of that group.
QString inGroupOf(const QString &tally, const QString &o)
{
    return QStringLiteral("%1.business_id = %2.business_id AND %1.has_branch = (%2.branch_id IS NOT NULL) "
                          "AND %1.branch_id = ifnull(%2.branch_id, '')")
        .arg(tally, o);
}

// A group met again adds to its row.
QString addToGroup()
{
    return QStringLiteral("ON CONFLICT (business_id, has_branch, branch_id, name) DO UPDATE SET "
                          "line_count = line_count + excluded.line_count, quantity = quantity + excluded.quantity, "
                          "first_line = min(ifnull(first_line, excluded.first_line), excluded.first_line);");
}

// The group's first counted line after its first line left it. Every line
// that still counts in the group comes after the one that left, save lines
// joining it in the same step, which add themselves with min() after this;
// so the walk starts there and stops at the first line that counts.
QString firstLineAfterLeaving(const LineTally &t)
{
    return QStringLiteral("(SELECT l.rowid FROM %1 l WHERE l.business_id = %3.business_id AND l.%2 = %3.name "
                          "AND l.rowid > %3.first_line AND EXISTS (SELECT 1 FROM orders o WHERE o.id = l.order_id "
                          "AND o.business_id = l.business_id AND %4 AND %5) ORDER BY l.rowid LIMIT 1)")
        .arg(t.lines, t.name, t.tally, counted(QStringLiteral("o")), inGroupOf(t.tally, QStringLiteral("o")));
}

// One line (`new`) joins its order's group when the order counts.
QString lineJoins(const LineTally &t)
{
    return QStringLiteral("INSERT INTO %1 (business_id, has_branch, branch_id, name, line_count, quantity, first_line) "
                          "SELECT %3, new.%2, 1, new.quantity, new.rowid FROM orders o WHERE o.id = new.order_id "
                          "AND o.business_id = new.business_id AND %4 %5")
        .arg(t.tally, t.name, groupOf(QStringLiteral("o")), counted(QStringLiteral("o")), addToGroup());
}

// One line (`old`) leaves its order's group.
QString lineLeaves(const LineTally &t)
{
    return QStringLiteral("UPDATE %1 SET line_count = %1.line_count - 1, quantity = %1.quantity - old.quantity "
                          "FROM orders o WHERE o.id = old.order_id AND o.business_id = old.business_id AND %3 "
                          "AND %4 AND %1.name = old.%2; "
                          "DELETE FROM %1 WHERE business_id = old.business_id AND name = old.%2 AND line_count <= 0; "
                          "UPDATE %1 SET first_line = %5 WHERE business_id = old.business_id AND name = old.%2 "
                          "AND first_line = old.rowid;")
        .arg(t.tally, t.name, counted(QStringLiteral("o")), inGroupOf(t.tally, QStringLiteral("o")),
             firstLineAfterLeaving(t));
}

// An order's lines are found by their order (the unary + keeps SQLite off
// the index by business and name, which it would walk whole for the
// grouping).

// The lines of an order row (`new`) join its group; `when` a further
// condition on the row.
QString orderLinesJoin(const LineTally &t, const QString &when)
{
    return QStringLiteral("INSERT INTO %1 (business_id, has_branch, branch_id, name, line_count, quantity, first_line) "
                          "SELECT %3, l.%2, count(*), sum(l.quantity), min(l.rowid) FROM %4 l "
                          "WHERE l.order_id = new.id AND +l.business_id = new.business_id AND %5 GROUP BY l.%2 %6")
        .arg(t.tally, t.name, groupOf(QStringLiteral("new")), t.lines, when, addToGroup());
}

// The lines of an order row (`old`) leave its group.
QString orderLinesLeave(const LineTally &t, const QString &when)
{
    const QString linesOfOld =
        QStringLiteral("%1 l WHERE l.order_id = old.id AND +l.business_id = old.business_id").arg(t.lines);
    return QStringLiteral("UPDATE %1 SET line_count = %1.line_count - g.line_count, quantity = %1.quantity - g.quantity "
                          "FROM (SELECT l.%2 AS name, count(*) AS line_count, sum(l.quantity) AS quantity FROM %3 "
                          "GROUP BY l.%2) AS g WHERE %4 AND %1.name = g.name AND %5; "
                          "DELETE FROM %1 WHERE %4 AND line_count <= 0 AND %5; "
                          "UPDATE %1 SET first_line = %6 WHERE %4 AND first_line IN (SELECT l.rowid FROM %3) AND %5;")
        .arg(t.tally, t.name, linesOfOld, inGroupOf(t.tally, QStringLiteral("old")), when, firstLineAfterLeaving(t));
}

// A branch met again adds to its row: `orders` is how many orders come.
QString addToBranch(const QString &orders)
{
    return QStringLiteral("ON CONFLICT (business_id, branch_id) DO UPDATE SET "
                          "total_sales = total_sales + excluded.total_sales, order_count = order_count + %1;")
        .arg(orders);
}

QString branchSaleJoins(const QString &when)
{
    return QStringLiteral("INSERT INTO %1 (business_id, branch_id, total_sales, order_count) "
                          "SELECT new.business_id, new.branch_id, new.total_amount, 1 WHERE new.branch_id IS NOT NULL "
                          "AND %2 %3")
        .arg(QLatin1String(kBranchSales), when, addToBranch(QStringLiteral("1")));
}

QString branchSaleLeaves(const QString &when)
{
    return QStringLiteral("UPDATE %1 SET total_sales = total_sales - old.total_amount, order_count = order_count - 1 "
                          "WHERE business_id = old.business_id AND branch_id = old.branch_id AND %2; "
                          "DELETE FROM %1 WHERE business_id = old.business_id AND branch_id = old.branch_id "
                          "AND order_count <= 0 AND %2;")
        .arg(QLatin1String(kBranchSales), when);
}

// Orders counted in at once: every stored order, into empty tallies, or
// a batch's rows (?1, the text of a JSON array of rowids), added to what
// the tallies hold as the insert trigger would have added them row by row.
enum class CountedIn { everything, batch };

// The lines of the counted orders (`o`) join their groups.
QString countedLinesJoin(const LineTally &t, CountedIn which)
{
    const bool batch = which == CountedIn::batch;
    return QStringLiteral("INSERT INTO %1 (business_id, has_branch, branch_id, name, line_count, quantity, first_line) "
                          "SELECT %3, l.%2, count(*), sum(l.quantity), min(l.rowid) FROM %4 l JOIN orders o "
                          "ON o.id = l.order_id AND o.business_id = +l.business_id WHERE %5%6 GROUP BY 1, 2, 3, 4 %7")
        .arg(t.tally, t.name, groupOf(QStringLiteral("o")), t.lines,
             batch ? QStringLiteral("o.rowid IN (SELECT value FROM json_each(?1)) AND ") : QString(),
             counted(QStringLiteral("o")), batch ? addToGroup() : QStringLiteral(";"));
}

// The counted orders join their branch's sales.
QString countedSalesJoin(CountedIn which)
{
    const bool batch = which == CountedIn::batch;
    return QStringLiteral("INSERT INTO %1 (business_id, branch_id, total_sales, order_count) "
                          "SELECT business_id, branch_id, sum(total_amount), count(*) FROM orders WHERE %2"
                          "branch_id IS NOT NULL AND %3 GROUP BY business_id, branch_id %4")
        .arg(QLatin1String(kBranchSales),
             batch ? QStringLiteral("rowid IN (SELECT value FROM json_each(?1)) AND ") : QString(),
             counted(QString()),
             batch ? addToBranch(QStringLiteral("excluded.order_count")) : QStringLiteral(";"));
}

const QString kOrdersInsertTrigger = QStringLiteral("analytics_orders_insert");

struct Trigger {
    QString name;
    QString table;
    QString statement;
};

std::vector<Trigger> triggers()
{
    std::vector<Trigger> made;
    for (const LineTally *t : {&kServices, &kAddOns}) {
        const QString prefix = QStringLiteral("analytics_") + t->lines;
        made.push_back({prefix + QStringLiteral("_insert"), t->lines,
                        QStringLiteral("CREATE TRIGGER %1_insert AFTER INSERT ON %2 BEGIN %3 END;")
                            .arg(prefix, t->lines, lineJoins(*t))});
        made.push_back({prefix + QStringLiteral("_delete"), t->lines,
                        QStringLiteral("CREATE TRIGGER %1_delete AFTER DELETE ON %2 BEGIN %3 END;")
                            .arg(prefix, t->lines, lineLeaves(*t))});
        // Only a change of what the tally reads moves a line.
        made.push_back({prefix + QStringLiteral("_update"), t->lines,
                        QStringLiteral("CREATE TRIGGER %1_update AFTER UPDATE OF order_id, business_id, %3, quantity "
                                       "ON %2 WHEN old.order_id IS NOT new.order_id OR old.business_id IS NOT "
                                       "new.business_id OR old.%3 IS NOT new.%3 OR old.quantity IS NOT new.quantity "
                                       "BEGIN %4 %5 END;")
                            .arg(prefix, t->lines, t->name, lineLeaves(*t), lineJoins(*t))});
    }

    const QString oldCounts = counted(QStringLiteral("old"));
    const QString newCounts = counted(QStringLiteral("new"));
    const QString always = QStringLiteral("1");
    made.push_back({kOrdersInsertTrigger, QStringLiteral("orders"),
                    QStringLiteral("CREATE TRIGGER analytics_orders_insert AFTER INSERT ON orders WHEN %1 BEGIN %2 %3 %4 END;")
                        .arg(newCounts, branchSaleJoins(always), orderLinesJoin(kServices, always),
                             orderLinesJoin(kAddOns, always))});
    made.push_back({QStringLiteral("analytics_orders_delete"), QStringLiteral("orders"),
                    QStringLiteral("CREATE TRIGGER analytics_orders_delete AFTER DELETE ON orders WHEN %1 BEGIN %2 %3 %4 END;")
                        .arg(oldCounts, branchSaleLeaves(always), orderLinesLeave(kServices, always),
                             orderLinesLeave(kAddOns, always))});
    // A status change between counted states, the most common update,
    // fires neither.
    const QString movesSales = QStringLiteral("old.business_id IS NOT new.business_id OR old.branch_id IS NOT new.branch_id "
                                              "OR old.total_amount IS NOT new.total_amount OR (%1) <> (%2)")
                                   .arg(oldCounts, newCounts);
    made.push_back({QStringLiteral("analytics_orders_update_sales"), QStringLiteral("orders"),
                    QStringLiteral("CREATE TRIGGER analytics_orders_update_sales AFTER UPDATE OF business_id, branch_id, "
                                   "total_amount, is_deleted, status ON orders WHEN %1 BEGIN %2 %3 END;")
                        .arg(movesSales, branchSaleLeaves(oldCounts), branchSaleJoins(newCounts))});
    const QString movesLines = QStringLiteral("old.id IS NOT new.id OR old.business_id IS NOT new.business_id "
                                              "OR old.branch_id IS NOT new.branch_id OR (%1) <> (%2)")
                                   .arg(oldCounts, newCounts);
    made.push_back({QStringLiteral("analytics_orders_update_lines"), QStringLiteral("orders"),
                    QStringLiteral("CREATE TRIGGER analytics_orders_update_lines AFTER UPDATE OF id, business_id, "
                                   "branch_id, is_deleted, status ON orders WHEN %1 BEGIN %2 %3 %4 %5 END;")
                        .arg(movesLines, orderLinesLeave(kServices, oldCounts), orderLinesLeave(kAddOns, oldCounts),
                             orderLinesJoin(kServices, newCounts), orderLinesJoin(kAddOns, newCounts))});
    return made;
}

struct Table {
    QString name;
    QString statement;
};

std::vector<Table> tables()
{
    return {{kServices.tally, tallyTableStatement(kServices)},
            {kAddOns.tally, tallyTableStatement(kAddOns)},
            {QLatin1String(kBranchSales), branchSalesStatement()}};
}

// Counts every tally from the rows stored.
void fill(Connection &c)
{
    for (const LineTally *t : {&kServices, &kAddOns})
        c.exec(countedLinesJoin(*t, CountedIn::everything));
    c.exec(countedSalesJoin(CountedIn::everything));
}

// Whether every table and trigger is there exactly as made here.
bool hasEverything(Connection &c)
{
    const std::vector<Table> wantedTables = tables();
    const std::vector<Trigger> wantedTriggers = triggers();
    QStringList names;
    for (const Table &t : wantedTables)
        names << QStringLiteral("'%1'").arg(t.name);
    for (const Trigger &t : wantedTriggers)
        names << QStringLiteral("'%1'").arg(t.name);
    const QueryResult found = c.run(
        QStringLiteral("SELECT name, type, tbl_name, sql FROM sqlite_master WHERE name IN (%1)").arg(names.join(QLatin1Char(','))));
    if (found.rows.size() != wantedTables.size() + wantedTriggers.size())
        return false;
    for (const auto &row : found.rows) {
        const QString name = readText(row.at(0));
        const QString type = readText(row.at(1));
        const QString table = readText(row.at(2));
        if (isNull(row.at(3)))
            return false;
        const QString sql = normalisedStatement(readText(row.at(3)));
        bool matches = false;
        for (const Table &t : wantedTables)
            matches = matches || (t.name == name && type == QLatin1String("table") && table == name
                                  && sql == normalisedStatement(t.statement));
        for (const Trigger &t : wantedTriggers)
            matches = matches || (t.name == name && type == QLatin1String("trigger") && table == t.table
                                  && sql == normalisedStatement(t.statement));
        if (!matches)
            return false;
    }
    return true;
}

// Whatever goes by one of the tallies' names: a table, or something else
// under it.
void dropByName(Connection &c, const QString &name)
{
    const QueryResult found = c.run(QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?1"), {name});
    for (const auto &row : found.rows) {
        const QString type = readText(row.at(0));
        const QString what = type == QLatin1String("view")      ? QStringLiteral("VIEW")
                             : type == QLatin1String("index")   ? QStringLiteral("INDEX")
                             : type == QLatin1String("trigger") ? QStringLiteral("TRIGGER")
                                                                : QStringLiteral("TABLE");
        c.exec(QStringLiteral("DROP %1 \"%2\";").arg(what, name));
    }
}

} // namespace

bool isAnalyticsTallyTrigger(const QString &name, const QString &table, const QString &sql)
{
    for (const Trigger &t : triggers()) {
        if (t.name == name)
            return table == t.table && normalisedStatement(sql) == normalisedStatement(t.statement);
    }
    return false;
}

void ensureAnalyticsTallies(Connection &c)
{
    if (hasEverything(c))
        return;
    c.inSavepoint(QStringLiteral("analytics_tallies"), [&] {
        // A part without the rest, or a part made by something else, cannot
        // be trusted to match the rows: all of it is made and counted anew.
        for (const Trigger &t : triggers())
            dropByName(c, t.name);
        for (const Table &t : tables())
            dropByName(c, t.name);
        for (const Table &t : tables())
            c.exec(t.statement);
        fill(c);
        for (const Trigger &t : triggers())
            c.exec(t.statement);
    });
}

AnalyticsTallyBatch::AnalyticsTallyBatch(Connection &connection, std::size_t rows)
    : _connection(connection)
    , _trigger(connection)
{
    // Dropping and making the trigger again changes the schema, which costs
    // more than a few rows' trigger runs; tallies not as made here are left
    // to their own triggers.
    if (rows < kOrderSearchBatchRows || !hasEverything(connection))
        return;
    for (const Trigger &t : triggers()) {
        if (t.name == kOrdersInsertTrigger)
            _trigger.pause({{t.name, t.statement}});
    }
}

void AnalyticsTallyBatch::inserted(qint64 rowid)
{
    if (_trigger.paused())
        _rows.insert(rowid);
}

void AnalyticsTallyBatch::changing(qint64 rowid)
{
    // The update triggers take out what the row counted for before, so
    // what it was inserted with must be in by then.
    if (_trigger.paused() && _rows.contains(rowid))
        countInserted();
}

void AnalyticsTallyBatch::countInserted()
{
    if (_rows.isEmpty())
        return;
    QStringList ids;
    ids.reserve(_rows.size());
    for (const qint64 rowid : std::as_const(_rows))
        ids << QString::number(rowid);
    const QString rows = QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
    _connection.run(countedSalesJoin(CountedIn::batch), {rows});
    for (const LineTally *t : {&kServices, &kAddOns})
        _connection.run(countedLinesJoin(*t, CountedIn::batch), {rows});
    _rows.clear();
}

void AnalyticsTallyBatch::finish()
{
    if (!_trigger.paused())
        return;
    countInserted();
    _trigger.restore();
}

} // namespace qv::db
