#include "core/database/order_search.h"

#include <QSet>
#include <QStringList>

namespace qv::db {

namespace {

const QString kTable = QStringLiteral("orders_search");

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
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS orders_search_insert AFTER INSERT ON orders BEGIN %1 END;").arg(add),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS orders_search_delete AFTER DELETE ON orders BEGIN %1 END;")
            .arg(remove),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS orders_search_update AFTER UPDATE OF order_number, claim_number "
                       "ON orders BEGIN %1 %2 END;")
            .arg(remove, add),
    };
}

bool hasEverything(Connection &c)
{
    const QueryResult found = c.run(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name = ?1) "
                       "OR (type = 'trigger' AND tbl_name = 'orders' AND name IN "
                       "('orders_search_insert', 'orders_search_delete', 'orders_search_update'))"),
        {kTable});
    return readInteger(found.rows.at(0).at(0)) == 4;
}

} // namespace

void ensureOrderSearch(Connection &c)
{
    if (hasEverything(c))
        return;
    c.exec(QStringLiteral("SAVEPOINT order_search;"));
    try {
        // A part without the rest cannot be trusted to match the orders.
        for (const char *trigger : {"orders_search_insert", "orders_search_delete", "orders_search_update"})
            c.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(QLatin1String(trigger)));
        c.exec(QStringLiteral("DROP TABLE IF EXISTS orders_search;"));
        // detail = 'none': only which orders hold a run of three characters,
        // not where, so the index stays small; the caller checks the match.
        c.exec(QStringLiteral("CREATE VIRTUAL TABLE orders_search USING fts5(order_number, claim_number, "
                              "content = 'orders', tokenize = 'trigram', detail = 'none');"));
        for (const QString &statement : triggerStatements())
            c.exec(statement);
        c.exec(QStringLiteral("INSERT INTO orders_search (orders_search) VALUES ('rebuild');"));
        c.exec(QStringLiteral("RELEASE order_search;"));
    } catch (...) {
        c.exec(QStringLiteral("ROLLBACK TO order_search; RELEASE order_search;"));
        throw;
    }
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
