/*
 * Builds a PostgREST-style request on one table from chained calls and sends it through the owning
 * client. The builder methods only record state (verb, columns, filters, sort keys, limit, body);
 * a bad name or misuse is kept as the first message in `_invalid` and thrown only when the query
 * runs. `execute()` and `maybeSingle()` pass a copy of the query to static coroutines, so the
 * running task owns its own query and never refers back to the caller's object. `run()` checks the
 * query, maps the verb to an HTTP method and `Prefer` header, takes the query string from
 * `encodedQuery()` and parses the reply. `runSingle()` caps a select at one row and unwraps the
 * result.
 */
#include "core/backend/rest_query.h"
#include "core/backend/json_reader.h"

#include "core/backend/supabase_client.h"

#include <QRegularExpression>

namespace qv::backend {

namespace {
using Kind = BackendException::Kind;
using Service = BackendException::Service;

// No characters are excluded from encoding, so only letters, digits and "-._~" stay literal:
// "eq.a&b" becomes "eq.a%26b", and the dot after the operator survives.
QString encodeValue(const QString &value)
{
    // Everything but the unreserved characters, so "+", "&", "," and "="
    // inside a value can never be read as query syntax.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// One member of an in.(...) list: quoted when it holds list syntax.
QString listMember(const QString &value)
{
    // These are the characters with a meaning inside an in.(...) list: comma, parentheses, double
    // quote, backslash, colon and whitespace.
    static const QRegularExpression special(QStringLiteral("[,()\"\\\\:\\s]"));
    // An empty value is quoted as "" so that it stays a member instead of vanishing between two
    // commas.
    if (!value.contains(special) && !value.isEmpty())
        return value;
    // Backslashes are doubled before quotes are escaped; in the other order, the backslash added
    // before a quote would itself be doubled. For example, a"b becomes "a\"b".
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Splits on commas, trims each part and keeps "*" or plain identifiers, so "id, name" becomes
// "id,name". Bad parts are dropped, and `invalid` is set only if it is still empty, so the first
// problem is the one reported. An empty input gives one empty part, which fails the identifier
// test and is reported.
QString normaliseColumns(const QString &columns, QString &invalid)
{
    QStringList names;
    for (const QString &part : columns.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (name == QLatin1String("*") || isPlainIdentifier(name))
            names << name;
        else if (invalid.isEmpty())
            invalid = QStringLiteral("Invalid column name: %1").arg(name);
    }
    return names.join(QLatin1Char(','));
}
} // namespace

// The pattern is anchored at both ends, so "" and "a-b" fail and "_id2" passes.
bool isPlainIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

// Strings go out raw without JSON quotes. Booleans become true or false and null becomes "null".
// Numbers and other values use `dump()`, so 42 gives "42".
QString filterText(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_null())
        return QStringLiteral("null");
    return QString::fromStdString(value.dump());
}

TableQuery::TableQuery(SupabaseClient *client, QString table)
    : _client(client)
    , _table(std::move(table))
{
    // A bad table name is not thrown here; it is recorded and reported when the query runs.
    checkIdentifier(_table);
}

void TableQuery::checkIdentifier(const QString &name) const
{
    // `_invalid` is mutable, so this const check can still record the first failure. Later
    // failures never overwrite it.
    if (!isPlainIdentifier(name) && _invalid.isEmpty())
        _invalid = QStringLiteral("Invalid name: %1").arg(name);
}

TableQuery &TableQuery::select(const QString &columns)
{
    // A later `select()` replaces the earlier column list rather than adding to it.
    _columns = normaliseColumns(columns, _invalid);
    return *this;
}

TableQuery &TableQuery::insert(nlohmann::ordered_json rows)
{
    _verb = Verb::Insert;
    // Any JSON value is accepted here; `run()` rejects bodies that are neither an object nor an
    // array.
    _body = std::move(rows);
    return *this;
}

TableQuery &TableQuery::upsert(nlohmann::ordered_json rows, const QString &onConflict, bool ignoreDuplicates)
{
    _verb = Verb::Upsert;
    _body = std::move(rows);
    // The conflict key is checked like a column list, so an empty or malformed key makes the query
    // fail when it runs.
    _onConflict = normaliseColumns(onConflict, _invalid);
    _ignoreDuplicates = ignoreDuplicates;
    return *this;
}

TableQuery &TableQuery::update(nlohmann::ordered_json values)
{
    _verb = Verb::Update;
    _body = std::move(values);
    return *this;
}

TableQuery &TableQuery::remove()
{
    _verb = Verb::Delete;
    // A null body means `run()` sends no Content-Type header and no body.
    _body = nullptr;
    return *this;
}

TableQuery &TableQuery::eq(const QString &column, const nlohmann::ordered_json &value)
{
    checkIdentifier(column);
    // A null value becomes is.null, because SQL equality with null matches no row.
    if (value.is_null())
        _filters.push_back({column, QStringLiteral("is"), QStringLiteral("null")});
    else
        _filters.push_back({column, QStringLiteral("eq"), filterText(value)});
    return *this;
}

TableQuery &TableQuery::eq(const QString &column, const QString &value)
{
    // A QString always becomes a JSON string, so even the text "null" is sent as eq.null and never
    // takes the is.null path.
    return eq(column, nlohmann::ordered_json(value.toStdString()));
}

TableQuery &TableQuery::eq(const QString &column, const char *value)
{
    return eq(column, QString::fromUtf8(value));
}

TableQuery &TableQuery::neq(const QString &column, const QString &value)
{
    checkIdentifier(column);
    // `neq()` only takes strings, so it has no null case.
    _filters.push_back({column, QStringLiteral("neq"), filterText(nlohmann::ordered_json(value.toStdString()))});
    return *this;
}

// Each value is turned into text and quoted if needed; for example ["a", "b,c"] gives
// in.(a,"b,c"). An empty list gives in.().
TableQuery &TableQuery::in(const QString &column, const std::vector<nlohmann::ordered_json> &values)
{
    checkIdentifier(column);
    QStringList members;
    for (const auto &value : values)
        members << listMember(filterText(value));
    _filters.push_back({column, QStringLiteral("in"), QLatin1Char('(') + members.join(QLatin1Char(',')) + QLatin1Char(')')});
    return *this;
}

TableQuery &TableQuery::in(const QString &column, const QStringList &values)
{
    std::vector<nlohmann::ordered_json> json;
    json.reserve(values.size());
    for (const QString &value : values)
        json.emplace_back(value.toStdString());
    return in(column, json);
}

TableQuery &TableQuery::gt(const QString &column, const nlohmann::ordered_json &value)
{
    checkIdentifier(column);
    // The filter is still stored, but `run()` throws before sending anything because `_invalid` is
    // now set.
    if (value.is_null() && _invalid.isEmpty())
        _invalid = QStringLiteral("No row is greater than null (%1)").arg(column);
    _filters.push_back({column, QStringLiteral("gt"), filterText(value)});
    return *this;
}

TableQuery &TableQuery::gt(const QString &column, const QString &value)
{
    return gt(column, nlohmann::ordered_json(value.toStdString()));
}

TableQuery &TableQuery::order(const QString &column, bool ascending)
{
    checkIdentifier(column);
    // Sort keys accumulate in call order and are joined with commas, so the first `order()` call
    // is the primary sort.
    _order << column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"));
    return *this;
}

TableQuery &TableQuery::limit(int count)
{
    // Negative counts are clamped to 0. Because `_limit` is optional, limit(0) is still sent, as
    // limit=0.
    _limit = std::max(0, count);
    return *this;
}

// For a select, select= is always sent (defaulting to *). For a write it is sent only when columns
// were chosen, which limits the returned representation. Column names are not encoded because they
// are already checked identifiers; only op.value is encoded. Sort keys and the limit apply to
// selects only, so on an update or delete they are not sent. For example,
// select("id").eq("user_id", "a b").limit(1) gives "select=id&user_id=eq.a%20b&limit=1".
QString TableQuery::encodedQuery() const
{
    QStringList parts;
    const bool writes = _verb != Verb::Select;
    if (!_columns.isEmpty() || !writes)
        parts << QStringLiteral("select=") + encodeValue(_columns.isEmpty() ? QStringLiteral("*") : _columns);
    for (const Filter &filter : _filters)
        parts << filter.column + QLatin1Char('=') + encodeValue(filter.op + QLatin1Char('.') + filter.value);
    if (!_order.isEmpty() && _verb == Verb::Select)
        parts << QStringLiteral("order=") + encodeValue(_order.join(QLatin1Char(',')));
    if (_limit && _verb == Verb::Select)
        parts << QStringLiteral("limit=%1").arg(*_limit);
    if (_verb == Verb::Upsert && !_onConflict.isEmpty())
        parts << QStringLiteral("on_conflict=") + encodeValue(_onConflict);
    return parts.join(QLatin1Char('&'));
}

QCoro::Task<nlohmann::ordered_json> TableQuery::execute() const
{
    // `run()` takes its query by value, so the task holds its own copy of `*this`.
    return run(*this);
}

QCoro::Task<std::optional<nlohmann::ordered_json>> TableQuery::maybeSingle() const
{
    return runSingle(*this);
}

QCoro::Task<std::optional<nlohmann::ordered_json>> TableQuery::runSingle(TableQuery query)
{
    // Only selects are capped; for a write, the first row the server returns is taken.
    if (query._verb == Verb::Select)
        query.limit(1);
    const nlohmann::ordered_json rows = co_await run(std::move(query));
    if (rows.is_array() && !rows.empty())
        co_return rows.front();
    // An object reply is passed through as the single row; an empty array or any other value gives
    // nullopt.
    if (rows.is_object())
        co_return rows;
    co_return std::nullopt;
}

QCoro::Task<nlohmann::ordered_json> TableQuery::run(TableQuery query)
{
    // `_client` is a QPointer, so it is null when no client was given or the client has since been
    // destroyed.
    if (!query._client)
        throw BackendException::notConfigured();
    if (!query._invalid.isEmpty())
        throw BackendException(Kind::InvalidRequest, Service::Rest, {}, query._invalid);
    if ((query._verb == Verb::Update || query._verb == Verb::Delete) && query._filters.empty()) {
        // An unfiltered update or delete would touch every row we may see.
        throw BackendException(Kind::InvalidRequest, Service::Rest, {},
                               QStringLiteral("Update and delete need at least one filter"));
    }
    // Select and Delete need no body; only the three writing verbs are checked here.
    if ((query._verb == Verb::Insert || query._verb == Verb::Upsert || query._verb == Verb::Update)
        && !(query._body.is_object() || query._body.is_array())) {
        throw BackendException(Kind::InvalidRequest, Service::Rest, {},
                               QStringLiteral("The row data must be an object or an array"));
    }

    HttpRequest request;
    request.service = Service::Rest;
    request.url = query._client->endpoint(QStringLiteral("/rest/v1/") + query._table);
    // The string is already percent-encoded; StrictMode keeps it as written instead of re-encoding
    // it.
    request.url.setQuery(query.encodedQuery(), QUrl::StrictMode);
    request.setHeader("Accept", "application/json");
    switch (query._verb) {
    case Verb::Select:
        request.method = "GET";
        break;
    case Verb::Insert:
        request.method = "POST";
        request.setHeader("Prefer", "return=representation");
        break;
    case Verb::Upsert:
        request.method = "POST";
        // The flag picks between keeping the existing row (ignore-duplicates) and overwriting it
        // (merge-duplicates); both return the affected rows.
        request.setHeader("Prefer", query._ignoreDuplicates ? "resolution=ignore-duplicates,return=representation"
                                                             : "resolution=merge-duplicates,return=representation");
        break;
    case Verb::Update:
        request.method = "PATCH";
        request.setHeader("Prefer", "return=representation");
        break;
    case Verb::Delete:
        request.method = "DELETE";
        request.setHeader("Prefer", "return=representation");
        break;
    }
    // Selects and deletes keep the default null body, so only writes carry JSON.
    if (!query._body.is_null()) {
        request.setHeader("Content-Type", "application/json");
        request.body = QByteArray::fromStdString(query._body.dump());
    }

    const HttpResponse response = co_await query._client->send(std::move(request));
    // An empty or blank reply becomes an empty array, so callers always get JSON back.
    if (response.body.trimmed().isEmpty())
        co_return nlohmann::ordered_json::array();
    auto parsed = parseOutsideJson(response.body);
    // A discarded parse result means the body was not JSON; the HTTP status goes into the
    // exception.
    if (parsed.is_discarded()) {
        throw BackendException(Kind::InvalidReply, Service::Rest, QString::number(response.status),
                               QStringLiteral("The table's answer is not JSON"));
    }
    co_return parsed;
}

} // namespace qv::backend
