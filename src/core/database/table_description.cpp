/*
 * Turns the shape of a table into SQL text: a literal for each default, each column's definition,
 * the CREATE TABLE statement, its CREATE INDEX statements and a select list that prefixes column
 * names for joins. createStatement is built from ColumnSpec::definition, which uses sqlLiteral for
 * literal defaults. indexStatements looks up each index column through column(), which searches
 * with indexOfSql and throws on a name the table lacks.
 */
#include "core/database/table_description.h"

#include <stdexcept>

namespace qv::db {

QString sqlLiteral(const SqlValue &v)
{
    // Text is wrapped in single quotes, and each quote inside it is doubled, so O'Brien becomes
    // 'O''Brien'.
    if (const auto *s = std::get_if<QString>(&v)) {
        QString escaped = *s;
        escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + escaped + QLatin1Char('\'');
    }
    if (const auto *i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (const auto *d = std::get_if<double>(&v))
        return shortestReal(*d);
    // Any value that is not text, an integer or a real is written as NULL.
    return QStringLiteral("NULL");
}

QString ColumnSpec::definition() const
{
    QString def = quoted() + QLatin1Char(' ') + QLatin1String(sqlType(kind));
    def += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    // Only Literal and DatabaseNow add a DEFAULT clause. DatabaseNow stores whole seconds since
    // the epoch as an integer. ClientUuid and AutoIncrement add nothing here.
    if (defaultValue.type == ColumnDefault::Literal)
        def += QStringLiteral(" DEFAULT ") + sqlLiteral(defaultValue.literal);
    else if (defaultValue.type == ColumnDefault::DatabaseNow)
        def += QStringLiteral(" DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))");
    // A constraint that is given replaces the Boolean check. A Boolean column without one gets
    // CHECK ("col" IN (0, 1)).
    QString check = constraint;
    if (check.isEmpty() && kind == Kind::Boolean)
        check = QStringLiteral("CHECK (") + quoted() + QStringLiteral(" IN (0, 1))");
    if (!check.isEmpty())
        def += QLatin1Char(' ') + check;
    return def;
}

int TableDescription::indexOfSql(const QString &name) const
{
    // Linear search that returns the first column with this SQL name, or -1 when there is none.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].sqlName == name)
            return int(i);
    }
    return -1;
}

const ColumnSpec &TableDescription::column(const QString &name) const
{
    const int i = indexOfSql(name);
    if (i < 0)
        throw std::invalid_argument("no column " + name.toStdString() + " in " + sqlName.toStdString());
    return columns[size_t(i)];
}

QString TableDescription::createStatement() const
{
    QStringList defs;
    bool autoIncrement = false;
    for (const auto &c : columns) {
        defs << c.definition();
        // When no column is AutoIncrement, the table is keyed on a column named "id", so such a
        // table must have one. When any column is AutoIncrement, no primary key clause is added
        // here.
        autoIncrement = autoIncrement || c.defaultValue.type == ColumnDefault::AutoIncrement;
    }
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted() + QStringLiteral(" (") + defs.join(QStringLiteral(", "));
    if (!autoIncrement)
        sql += QStringLiteral(", PRIMARY KEY (\"id\")");
    sql += QStringLiteral(");");
    return sql;
}

QStringList TableDescription::indexStatements() const
{
    QStringList statements;
    for (const auto &index : indexes) {
        QStringList cols;
        for (const auto &c : index.columns) {
            const QString name = column(c).quoted(); // throws on a column the table lacks
            // lowerCase wraps every listed column but not the expressions added after them. For
            // business_id plus a lowered name this gives ("business_id", lower("name")).
            cols << (index.lowerCase ? QStringLiteral("lower(%1)").arg(name) : name);
        }
        cols << index.expressions;
        // An empty where gives a full index with no WHERE clause.
        const QString where = index.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + index.where;
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON %2 (%3)%4;")
                          .arg(index.name, quoted(), cols.join(QStringLiteral(", ")), where);
    }
    return statements;
}

QString TableDescription::prefixedColumns(const QString &prefix) const
{
    QStringList parts;
    for (const auto &c : columns)
        parts << QStringLiteral("\"%1\".%2 AS \"%1.%3\"").arg(prefix, c.quoted(), c.sqlName);
    return parts.join(QStringLiteral(", "));
}

} // namespace qv::db
