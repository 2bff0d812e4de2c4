#include "core/database/order_search.h"

#include <QSet>
#include <QStringList>

namespace qv::db {

namespace {

const QString kTable = QStringLiteral("orders_search");

const QString kTableStatement = QStringLiteral(
    "CREATE VIRTUAL TABLE orders_search USING fts5(order_number, claim_number, "
    "content = 'orders', tokenize = 'trigram', detail = 'none');");

const QStringList kTriggers{QStringLiteral("orders_search_insert"), QStringLiteral("orders_search_delete"),
                            QStringLiteral("orders_search_update")};

// Only the order number and the claim code change the index, so other
// updates of an order (status, payments) leave it alone. A deletion hands
// the old texts back, as an external-content table needs.
QStringList triggerStatements()
{
    const QString remove = QStringLiteral(
        "INSERT INTO orders_search (orders_search, rowid, order_number, claim_number) "
        "VALUES ('delete', old.rowid, old.order_number, old.claim_number);");
    const QString add = QStringLiteral(
        "INSERT INTO orders_search (rowid, order_number, claim_number) "
        "VALUES (new.rowid, new.order_number, new.claim_number);");
    return {
        QStringLiteral("CREATE TRIGGER orders_search_insert AFTER INSERT ON orders BEGIN %1 END;").arg(add),
        QStringLiteral("CREATE TRIGGER orders_search_delete AFTER DELETE ON orders BEGIN %1 END;").arg(remove),
        QStringLiteral("CREATE TRIGGER orders_search_update AFTER UPDATE OF order_number, claim_number "
                       "ON orders BEGIN %1 %2 END;")
            .arg(remove, add),
    };
}

// Whether the index and its three triggers are there exactly as made here:
// a trigger of the same name that does something else is not ours.
bool hasEverything(Connection &c)
{
    QStringList names{kTable};
    names << kTriggers;
    QStringList expected{kTableStatement};
    expected << triggerStatements();
    const QueryResult found = c.run(QStringLiteral(
        "SELECT name, type, tbl_name, sql FROM sqlite_master WHERE name IN "
        "('orders_search', 'orders_search_insert', 'orders_search_delete', 'orders_search_update')"));
    if (found.rows.size() != size_t(names.size()))
        return false;
    for (const auto &row : found.rows) {
        const qsizetype at = names.indexOf(readText(row.at(0)));
        const QString type = readText(row.at(1));
        const bool isTable = at == 0;
        if (at < 0 || type != (isTable ? QLatin1String("table") : QLatin1String("trigger"))
            || readText(row.at(2)) != (isTable ? kTable : QStringLiteral("orders")) || isNull(row.at(3))
            || normalisedStatement(readText(row.at(3))) != normalisedStatement(expected.at(at)))
            return false;
    }
    return true;
}

// Whatever goes by the index's name: a table, or something else under it.
void dropSearchTable(Connection &c)
{
    const QueryResult found = c.run(QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?1"), {kTable});
    for (const auto &row : found.rows) {
        const QString type = readText(row.at(0));
        if (type == QLatin1String("view"))
            c.exec(QStringLiteral("DROP VIEW orders_search;"));
        else if (type == QLatin1String("index"))
            c.exec(QStringLiteral("DROP INDEX orders_search;"));
        else if (type == QLatin1String("trigger"))
            c.exec(QStringLiteral("DROP TRIGGER orders_search;"));
        else
            c.exec(QStringLiteral("DROP TABLE orders_search;"));
    }
}

} // namespace

QString normalisedStatement(QString sql)
{
    sql = sql.simplified();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    return sql.trimmed();
}

bool isOrderSearchTrigger(const QString &name, const QString &table, const QString &sql)
{
    const qsizetype at = kTriggers.indexOf(name);
    return at >= 0 && table == QLatin1String("orders")
        && normalisedStatement(sql) == normalisedStatement(triggerStatements().at(at));
}

void ensureOrderSearch(Connection &c)
{
    if (hasEverything(c))
        return;
    c.inSavepoint(QStringLiteral("order_search"), [&] {
        // A part without the rest, or a part made by something else, cannot
        // be trusted to match the orders.
        for (const QString &trigger : kTriggers)
            c.exec(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\";").arg(trigger));
        dropSearchTable(c);
        // detail = 'none': only which orders hold a run of three characters,
        // not where, so the index stays small; the caller checks the match.
        c.exec(kTableStatement);
        for (const QString &statement : triggerStatements())
            c.exec(statement);
        c.exec(QStringLiteral("INSERT INTO orders_search (orders_search) VALUES ('rebuild');"));
    });
}

OrderSearchBatch::OrderSearchBatch(Connection &connection, std::size_t rows)
    : _connection(connection)
    , _triggers(connection)
{
    // Dropping and making the triggers again changes the schema, which costs
    // more than a few rows' trigger runs; an index not as made here is left
    // to its own triggers.
    if (rows < kOrderSearchBatchRows || !hasEverything(connection))
        return;
    // Only the index's own triggers: every other trigger of the file keeps
    // running row by row.
    QList<PausedTriggers::Trigger> paused;
    const QStringList statements = triggerStatements();
    for (qsizetype i = 0; i < kTriggers.size(); ++i)
        paused.push_back({kTriggers.at(i), statements.at(i)});
    _triggers.pause(std::move(paused));
}

void OrderSearchBatch::inserted(qint64 rowid)
{
    if (_triggers.paused())
        _rows.insert(rowid);
}

void OrderSearchBatch::changing(qint64 rowid, const QString &orderNumber, const QString &claimNumber)
{
    // A row inserted or changed since has no entry yet; its entry is added
    // at the finish from what it holds then.
    if (!_triggers.paused() || _rows.contains(rowid))
        return;
    _connection.run(QStringLiteral("INSERT INTO orders_search (orders_search, rowid, order_number, claim_number) "
                                   "VALUES ('delete', ?, ?, ?)"),
                    {rowid, orderNumber, claimNumber});
    _rows.insert(rowid);
}

void OrderSearchBatch::finish()
{
    if (!_triggers.paused())
        return;
    if (!_rows.isEmpty()) {
        QStringList ids;
        ids.reserve(_rows.size());
        for (const qint64 rowid : std::as_const(_rows))
            ids << QString::number(rowid);
        _connection.run(QStringLiteral("INSERT INTO orders_search (rowid, order_number, claim_number) "
                                       "SELECT rowid, order_number, claim_number FROM orders "
                                       "WHERE rowid IN (SELECT value FROM json_each(?))"),
                        {QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']')});
        _rows.clear();
    }
    _triggers.restore();
}

QString orderSearchMatch(const QString &query)
{
    if (query.contains(QChar(0)))
        return {};
    // The tokenizer counts characters, not UTF-16 units.
    const QList<uint> points = query.toUcs4();
    if (points.size() < 3)
        return {};
    QStringList tokens;
    QSet<QString> seen;
    for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
        QString run = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData() + i), 3);
        if (seen.contains(run))
            continue;
        seen.insert(run);
        run.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        tokens << QLatin1Char('"') + run + QLatin1Char('"');
    }
    return tokens.join(QStringLiteral(" AND "));
}

} // namespace qv::db
