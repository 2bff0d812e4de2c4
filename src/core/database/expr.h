/*
 * Builds SQL conditions and orderings as text, keeping the parameters in the same order as the
 * text's ? marks. Col quotes a column name, optionally with a table qualifier, and produces Expr
 * conditions or OrderTerm orderings. The operators &&, || and ! combine Exprs by wrapping each
 * operand in parentheses.
 */
#pragma once

#include "core/database/sql_value.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qv::db {

// A condition with its bound parameters. Values are always bound, never
// spliced into the SQL text.
struct Expr {
    QString sql;
    std::vector<SqlValue> params;

    static Expr raw(QString sql, std::vector<SqlValue> params = {}) { return {std::move(sql), std::move(params)}; }
    // The text 1 is a condition that every row meets.
    static Expr always() { return {QStringLiteral("1"), {}}; }
};

inline Expr operator&&(Expr a, Expr b)
{
    // Parameters follow the text order, a's before b's, because ? marks bind by position. For
    // example, "a" = ? with [1] and "b" = ? with [2] give ("a" = ?) AND ("b" = ?) with [1, 2].
    Expr e{QLatin1Char('(') + a.sql + QStringLiteral(") AND (") + b.sql + QLatin1Char(')'), std::move(a.params)};
    e.params.insert(e.params.end(), b.params.begin(), b.params.end());
    return e;
}

inline Expr operator||(Expr a, Expr b)
{
    Expr e{QLatin1Char('(') + a.sql + QStringLiteral(") OR (") + b.sql + QLatin1Char(')'), std::move(a.params)};
    e.params.insert(e.params.end(), b.params.begin(), b.params.end());
    return e;
}

inline Expr operator!(Expr a) { return {QStringLiteral("NOT (") + a.sql + QLatin1Char(')'), std::move(a.params)}; }

struct OrderTerm {
    QString sql;
};

// A column as a term of conditions and orderings.
class Col {
public:
    Col(QString name, QString qualifier = {})
        : _name(std::move(name))
        , _qualifier(std::move(qualifier))
    {}

    const QString &name() const { return _name; }
    QString ref() const
    {
        const QString quoted = QLatin1Char('"') + _name + QLatin1Char('"');
        // Col("id") gives "id"; Col("id", "c") gives "c"."id".
        return _qualifier.isEmpty() ? quoted : QLatin1Char('"') + _qualifier + QStringLiteral("\".") + quoted;
    }

    template <typename T> Expr eq(const T &v) const { return cmp("=", v); }
    template <typename T> Expr ne(const T &v) const { return cmp("<>", v); }
    template <typename T> Expr lt(const T &v) const { return cmp("<", v); }
    template <typename T> Expr gt(const T &v) const { return cmp(">", v); }
    template <typename T> Expr ge(const T &v) const { return cmp(">=", v); }
    Expr isNull() const { return {ref() + QStringLiteral(" IS NULL"), {}}; }
    Expr isNotNull() const { return {ref() + QStringLiteral(" IS NOT NULL"), {}}; }
    Expr like(const QString &pattern) const { return {ref() + QStringLiteral(" LIKE ?"), {pattern}}; }
    template <typename Container>
    Expr isIn(const Container &values) const
    {
        // An empty list yields 0, a condition no row meets, instead of an IN with no marks.
        if (std::empty(values))
            return {QStringLiteral("0"), {}};
        QStringList marks;
        std::vector<SqlValue> params;
        for (const auto &v : values) {
            marks << QStringLiteral("?");
            params.push_back(toSql(v));
        }
        return {ref() + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), std::move(params)};
    }
    OrderTerm asc() const { return {ref() + QStringLiteral(" ASC")}; }
    OrderTerm desc() const { return {ref() + QStringLiteral(" DESC")}; }

private:
    template <typename T>
    Expr cmp(const char *op, const T &v) const
    {
        // Col("qty").ge(3) gives "qty" >= ? with the one parameter toSql(3).
        return {ref() + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral(" ?"), {toSql(v)}};
    }

    QString _name;
    QString _qualifier;
};

} // namespace qv::db
