#include "dev_store.h"

#include "core/constants/codes.h"
#include "core/constants/enums.h"

#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace qv::devbackend {

namespace {

// Turns a list of Latin-1 literals into a QStringList; the table definitions and bigint lists
// below are written with it.
QStringList cols(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list << QString::fromLatin1(name);
    return list;
}

// A column's value when it is a JSON string; a missing column, null, number or boolean gives an
// empty QString. So a numeric id never equals its digits here, and callers that compare against a
// user id test that id for emptiness first.
QString text(const json &row, const char *key)
{
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// A fresh random UUID, lower case and without braces, given to inserted rows that arrive with no
// id.
QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Orders two column values the way Postgres does for one column: numbers by
// value, texts by code point, nulls after everything else.
int compareValues(const json &a, const json &b)
{
    // A null ranks above every other value and two nulls are equal. In an ascending sort [3, null,
    // 1] becomes [1, 3, null].
    const bool aNull = a.is_null(), bNull = b.is_null();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? 1 : -1);
    // Both sides must be numbers to compare by value; a number against a string falls through to
    // text, so 10 against "9" compares "10" with "9" and comes first.
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // QString::compare is case-sensitive and orders by UTF-16 code unit, so "B" sorts before "a".
    const QString x = DevStore::textOf(a), y = DevStore::textOf(b);
    return QString::compare(x, y);
}

// Splits the value of an in filter. It must be wrapped in parentheses. Commas outside double
// quotes separate the items, and inside quotes a backslash takes the next character as written.
// Unquoted items are trimmed; quoted ones keep their spaces. Example: ( a ,"b, c",d) gives a, then
// b, c as one item, then d. An empty () gives no items, so the filter then matches nothing.
QStringList parseList(const QString &value, const QString &column)
{
    // Anything not wrapped in parentheses is refused with a 400 before any splitting.
    if (!value.startsWith(QLatin1Char('(')) || !value.endsWith(QLatin1Char(')')))
        throw restError(400, QStringLiteral("PGRST100"),
                        QStringLiteral("\"failed to parse filter (in.%1)\" (line 1, column 4)").arg(value),
                        QStringLiteral("unexpected list for column %1").arg(column));
    const QString inner = value.mid(1, value.size() - 2);
    QStringList items;
    if (inner.isEmpty())
        return items;
    QString current;
    bool quoted = false, wasQuoted = false;
    for (int i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < inner.size())
                current += inner.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            wasQuoted = true;
        } else if (c == QLatin1Char(',')) {
            // An item that had any quoted part is kept untrimmed, and text after the closing quote
            // is appended to it: "a"x gives ax.
            items << (wasQuoted ? current : current.trimmed());
            current.clear();
            wasQuoted = false;
        } else {
            current += c;
        }
    }
    // The last item has no comma after it, so it is pushed once the loop ends; (,) gives two empty
    // items.
    items << (wasQuoted ? current : current.trimmed());
    return items;
}

} // namespace

// The unique keys of a table's rows, hashed, so a conflict or a row named by
// its key is found without scanning the table.
class KeyIndex {
public:
    using It = DevStore::Rows::iterator;

    // One hash map per unique key of the table, keyed by the JSON text of the key's columns, each
    // followed by a 0x1f byte, and holding the row's iterator. The index keeps a reference to the
    // TableDef, so the definition must outlive it; the constructor gives it the element stored in
    // _defs. Rows whose key holds a null are not indexed at all.
    explicit KeyIndex(const TableDef &table)
        : _table(table)
        , _maps(table.uniqueKeys.size())
        , _nonText(table.uniqueKeys.size(), 0)
    {
    }

    // Clears every map and counter and indexes the rows again in order. restore calls it after
    // replacing a table's rows. Where two rows share a key value, emplace keeps the first.
    void rebuild(DevStore::Rows &rows)
    {
        for (auto &map : _maps)
            map.clear();
        std::fill(_nonText.begin(), _nonText.end(), 0);
        for (auto it = rows.begin(); it != rows.end(); ++it)
            add(it);
    }

    // The row holding `row`'s value of unique key `k`, if any.
    std::optional<It> find(size_t k, const json &row) const
    {
        // A row with a missing or null column of key k has no key, so it finds nothing and never
        // conflicts.
        const auto key = keyOf(k, row);
        if (!key)
            return std::nullopt;
        const auto it = _maps[k].find(*key);
        return it == _maps[k].end() ? std::nullopt : std::optional<It>(it->second);
    }
    // A row other than `except` that shares a unique key with `row`.
    std::optional<It> conflict(const json &row, std::optional<It> except, QStringList *columns) const
    {
        // Tests the unique keys in their declared order and reports only the first clash, with its
        // columns written to `columns`. On an update, `except` is the row being rewritten, so a
        // row never clashes with itself.
        for (size_t k = 0; k < _maps.size(); ++k) {
            const auto at = find(k, row);
            if (at && at != except) {
                if (columns)
                    *columns = _table.uniqueKeys[k];
                return at;
            }
        }
        return std::nullopt;
    }
    // Indexes the row at `at` by its present values.
    void add(It at)
    {
        // emplace leaves an entry that is already there, so when a value is already indexed the
        // first row keeps it. The non-text count rises only when an entry is actually added, which
        // pairs it with remove's decrement.
        for (size_t k = 0; k < _maps.size(); ++k) {
            if (const auto key = keyOf(k, *at)) {
                if (_maps[k].emplace(*key, at).second && !textKey(k, *at))
                    ++_nonText[k];
            }
        }
    }
    // Forgets the row at `at`; called before its values change.
    void remove(It at)
    {
        // An entry is erased only when it points at this very row. A row that lost the emplace to
        // another holding the same value therefore leaves the other row's entry in place.
        for (size_t k = 0; k < _maps.size(); ++k) {
            const auto key = keyOf(k, *at);
            const auto it = key ? _maps[k].find(*key) : _maps[k].end();
            if (it != _maps[k].end() && it->second == at) {
                _maps[k].erase(it);
                if (!textKey(k, *at))
                    --_nonText[k];
            }
        }
    }
    // Finds the unique key with the same set of columns, in any order: (user_id, business_id)
    // matches business_members' second key. When nothing matches it returns 0, the first key.
    size_t keyNumber(const QStringList &columns) const
    {
        for (size_t k = 0; k < _table.uniqueKeys.size(); ++k) {
            if (_table.uniqueKeys[k].size() == columns.size()
                && std::all_of(columns.begin(), columns.end(),
                               [&](const QString &c) { return _table.uniqueKeys[k].contains(c); }))
                return k;
        }
        return 0;
    }
    // The row whose one-column unique key `column` holds the text `value`.
    // Exact only while every indexed value of that key is text (a number
    // equals several spellings): nullopt otherwise, or for no such key.
    std::optional<std::optional<It>> exactText(const QString &column, const QString &value) const
    {
        // The outer optional is empty when the index cannot answer, and the caller must then scan
        // the table. It is also empty when the column has no one-column key or when some indexed
        // value of that key is not text: a stored 5 equals the filter text 5.0 by value, but a
        // lookup of the quoted text "5.0" would miss it. An outer value with an empty inner one
        // means no row holds the text.
        for (size_t k = 0; k < _maps.size(); ++k) {
            if (_table.uniqueKeys[k] != QStringList{column} || _nonText[k] != 0)
                continue;
            // The lookup key is built as keyOf builds one for a string value: its JSON text,
            // quotes included, then the separator.
            const auto it = _maps[k].find(json(value.toStdString()).dump() + '\x1f');
            return it == _maps[k].end() ? std::optional<It>() : std::optional<It>(it->second);
        }
        return std::nullopt;
    }

private:
    // Each column's JSON text is followed by the separator, so keys of several columns cannot run
    // into each other. A number and a string never share a key: 1 is written 1 and "1" is written
    // with its quotes.
    std::optional<std::string> keyOf(size_t k, const json &row) const
    {
        std::string key;
        for (const QString &column : _table.uniqueKeys[k]) {
            const auto it = row.find(column.toStdString());
            if (it == row.end() || it->is_null())
                return std::nullopt;  // NULLs never collide
            key += it->dump();
            key += '\x1f';
        }
        return key;
    }
    bool textKey(size_t k, const json &row) const
    {
        // Keys of several columns count as text here. Only one-column keys feed the counter that
        // exactText reads.
        if (_table.uniqueKeys[k].size() != 1)
            return true;
        const auto it = row.find(_table.uniqueKeys[k].front().toStdString());
        return it != row.end() && it->is_string();
    }

    const TableDef &_table;
    std::vector<std::unordered_map<std::string, It>> _maps;
    // exactText serves a key only while its count is zero.
    std::vector<size_t> _nonText;  // per one-column key: indexed values that are not text
};

namespace {
// The writes of one statement, undone unless it completes: a statement
// either writes all its rows or none.
class Journal {
public:
    using It = DevStore::Rows::iterator;

    // The rows and the index are shared with the store, and undoing restores both. An entry keeps
    // the row's iterator and, for a replaced row, its value from before the change.
    Journal(DevStore::Rows &rows, KeyIndex &index)
        : _rows(rows)
        , _index(index)
    {
    }
    // Undoes newest first. If a row was appended and then replaced, the replacement is undone
    // before the row is erased, and a row replaced twice ends with its oldest value. The index
    // entry goes first because remove looks the row up by its current values.
    ~Journal()
    {
        if (_done)
            return;
        for (auto entry = _entries.rbegin(); entry != _entries.rend(); ++entry) {
            _index.remove(entry->at);
            if (entry->old) {
                *entry->at = std::move(*entry->old);
                _index.add(entry->at);
            } else {
                _rows.erase(entry->at);
            }
        }
    }
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // The new row goes at the end of the table and is indexed at once, so later items of the same
    // statement clash with it.
    It append(json row)
    {
        _rows.push_back(std::move(row));
        const It at = std::prev(_rows.end());
        _index.add(at);
        _entries.push_back({at, std::nullopt});
        return at;
    }
    // The row is taken out of the index while it still holds its old values, since remove looks it
    // up by them; then it is indexed by the new ones.
    void replace(It at, json row)
    {
        _index.remove(at);
        json old = std::exchange(*at, std::move(row));
        _index.add(at);
        _entries.push_back({at, std::move(old)});
    }
    // After commit the destructor leaves every change in place.
    void commit() { _done = true; }

private:
    struct Entry {
        It at;
        std::optional<json> old;  // none: the row was appended
    };
    DevStore::Rows &_rows;
    KeyIndex &_index;
    std::vector<Entry> _entries;
    bool _done = false;
};
} // namespace

// The table definitions and their empty row lists are fixed here; no table is added later, and
// restore only refills these.
DevStore::DevStore()
{
    // Every table with an is_deleted column gets false as its default. A table given no unique
    // keys keeps those that TableDef brings. The index gets a reference to the definition stored
    // in _defs, and that reference stays valid as later tables are added.
    const auto add = [this](const QString &name, QStringList columns, std::vector<QStringList> uniques = {}) {
        TableDef def;
        def.name = name;
        def.columns = std::move(columns);
        if (def.hasColumn(QStringLiteral("is_deleted")))
            def.defaults["is_deleted"] = false;
        if (!uniques.empty())
            def.uniqueKeys = std::move(uniques);
        const TableDef &stored = _defs.emplace(name, def).first->second;
        // Creates the table's empty row list, so the lookups with at() elsewhere find every
        // defined table.
        _rows[name];
        _indexes[name] = std::make_unique<KeyIndex>(stored);
    };

    // A business is unique both by id and by its short business_id code, the code that
    // businessIdForCode looks up.
    add(QStringLiteral("businesses"), cols({"id", "business_id", "name", "owner_name", "email", "mobile"}),
        {{QStringLiteral("id")}, {QStringLiteral("business_id")}});
    // A user holds at most one membership row per business.
    add(QStringLiteral("business_members"), cols({"id", "business_id", "user_id", "role", "branch_id"}),
        {{QStringLiteral("id")}, {QStringLiteral("business_id"), QStringLiteral("user_id")}});
    // profiles uses the default unique keys.
    add(QStringLiteral("profiles"), cols({"id", "full_name", "email"}));

    // The synced tables hold the local tables' columns in snake case.
    add(QStringLiteral("orders"),
        cols({"id", "business_id", "branch_id", "order_number", "claim_number", "customer_id", "order_type", "status",
              "priority", "total_amount", "amount_paid", "balance", "payment_status", "delivery_address",
              "delivery_fee", "estimated_completion_date", "created_at", "updated_at", "release_date", "created_by",
              "created_device_id", "special_instructions", "condition_notes", "sync_status", "is_deleted"}));
    add(QStringLiteral("order_items"),
        cols({"id", "business_id", "order_id", "category", "weight", "price_per_kg", "subtotal", "sync_status"}));
    add(QStringLiteral("order_services"), cols({"id", "business_id", "order_id", "service_name", "price",
                                                "pricing_type", "quantity", "subtotal", "sync_status"}));
    add(QStringLiteral("order_add_ons"),
        cols({"id", "business_id", "order_id", "product_name", "quantity", "unit_price", "total_price",
              "inventory_linked", "inventory_item_id", "sync_status"}));
    add(QStringLiteral("payments"), cols({"id", "business_id", "order_id", "amount", "method", "reference_number",
                                          "payment_date", "recorded_by", "sync_status"}));
    add(QStringLiteral("customers"), cols({"id", "business_id", "name", "phone", "address", "notes", "created_at",
                                           "updated_at", "last_order_date", "sync_status", "is_deleted"}));
    add(QStringLiteral("branches"),
        cols({"id", "business_id", "name", "address", "created_at", "updated_at", "sync_status", "is_deleted"}));
    add(QStringLiteral("inventory_items"),
        cols({"id", "business_id", "branch_id", "name", "category", "sku", "current_qty", "unit", "min_stock_level",
              "purchase_cost", "selling_price", "supplier", "image_path", "created_at", "updated_at", "sync_status",
              "is_deleted"}));
    add(QStringLiteral("inventory_movements"),
        cols({"id", "business_id", "inventory_id", "previous_qty", "change_qty", "new_qty", "reason", "employee_id",
              "date", "sync_status"}));
    add(QStringLiteral("shop_services"),
        cols({"id", "business_id", "branch_id", "name", "price", "pricing_type", "min_charge", "min_weight",
              "estimated_duration", "is_active", "category", "sync_status"}));
    add(QStringLiteral("expenses"),
        cols({"id", "business_id", "branch_id", "amount", "category", "description", "expense_date",
              "payment_method", "recorded_by", "receipt_photo_path", "is_voided", "void_reason", "sync_status",
              "is_deleted"}));
    add(QStringLiteral("shop_settings"),
        cols({"id", "business_id", "shop_name", "address", "phone", "email", "logo_path", "receipt_header",
              "receipt_footer", "business_hours", "currency", "currency_symbol", "tax_enabled", "tax_rate",
              "gcash_qr_path", "maya_qr_path", "gcash_number", "maya_number", "show_logo", "show_shop_name",
              "show_contact", "show_address", "show_service", "show_date", "show_type", "show_laundry_items",
              "show_add_ons", "show_subtotal", "show_total", "show_paid", "show_balance", "show_claim_stub",
              "created_at", "updated_at", "sync_status", "is_deleted"}));
    {
        // As the hosted schema's column defaults: the shop profile's payload
        // leaves the receipt switches and money settings out.
        json &defaults = _defs[QStringLiteral("shop_settings")].defaults;
        // normalised fills these in only when an inserted row leaves the column out; an explicit
        // null is kept as null.
        defaults["currency"] = "PHP";
        defaults["currency_symbol"] = "₱";
        defaults["tax_enabled"] = false;
        defaults["tax_rate"] = 0.0;
        // Every receipt switch defaults to true, so a payload that leaves the switches out shows
        // all of them.
        for (const char *show : {"show_logo", "show_shop_name", "show_contact", "show_address", "show_service",
                                 "show_date", "show_type", "show_laundry_items", "show_add_ons", "show_subtotal",
                                 "show_total", "show_paid", "show_balance", "show_claim_stub"})
            defaults[show] = true;
    }
    add(QStringLiteral("sms_templates"),
        cols({"id", "business_id", "received", "ready", "payment", "updated_at", "sync_status"}));

    // The columns that readBigints turns into 64-bit integers on each write, refusing fractions,
    // exponents and values out of range as the database's bigint does.
    const std::map<QString, QStringList> bigints{
        {QStringLiteral("orders"), cols({"total_amount", "amount_paid", "balance", "delivery_fee",
                                         "estimated_completion_date", "created_at", "updated_at", "release_date"})},
        {QStringLiteral("order_items"), cols({"price_per_kg", "subtotal"})},
        {QStringLiteral("order_services"), cols({"price", "quantity", "subtotal"})},
        {QStringLiteral("order_add_ons"), cols({"quantity", "unit_price", "total_price"})},
        {QStringLiteral("payments"), cols({"amount", "payment_date"})},
        {QStringLiteral("customers"), cols({"created_at", "updated_at", "last_order_date"})},
        {QStringLiteral("branches"), cols({"created_at", "updated_at"})},
        {QStringLiteral("inventory_items"), cols({"purchase_cost", "selling_price", "created_at", "updated_at"})},
        {QStringLiteral("inventory_movements"), cols({"date"})},
        {QStringLiteral("shop_services"), cols({"price", "min_charge"})},
        {QStringLiteral("expenses"), cols({"amount", "expense_date"})},
        {QStringLiteral("shop_settings"), cols({"created_at", "updated_at"})},
        {QStringLiteral("sms_templates"), cols({"updated_at"})},
    };
    // Every table named here was added above, so at() finds it.
    for (const auto &[name, columns] : bigints)
        _defs.at(name).bigints = columns;
}

DevStore::~DevStore() = default;

// nullptr for a name that is not a defined table, so callers can answer unknown tables without
// throwing.
const TableDef *DevStore::table(const QString &name) const
{
    const auto it = _defs.find(name);
    return it == _defs.end() ? nullptr : &it->second;
}

// The names come in the order in which _defs iterates.
QStringList DevStore::tableNames() const
{
    QStringList names;
    for (const auto &[name, def] : _defs)
        names << name;
    return names;
}

// A string gives its own text and a boolean gives true or false; anything else gives its JSON
// text, so 2.5 gives 2.5 and null gives null.
QString DevStore::textOf(const json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(value.dump());
}

namespace {
bool equalsText(const json &value, const QString &text)
{
    if (value.is_null())
        return false;
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()) == text;
    if (value.is_boolean()) {
        const QString lower = text.toLower();
        const bool truth = lower == QLatin1String("true") || lower == QLatin1String("t");
        const bool falsity = lower == QLatin1String("false") || lower == QLatin1String("f");
        return value.get<bool>() ? truth : falsity;
    }
    if (value.is_number()) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok && number == value.get<double>();
    }
    return DevStore::textOf(value) == text;
}

// Orders a stored value against a filter's text the way the column's type
// would: numbers by value, everything else by code point; nothing for NULL
// (a comparison with NULL is never true).
std::optional<int> compareWithText(const json &value, const QString &text)
{
    // Against a stored number, text that does not parse as a number gives no result, so every
    // ordering filter fails. A string "10" is below "9", because text compares by code point.
    if (value.is_null())
        return std::nullopt;
    if (value.is_number()) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        const double stored = value.get<double>();
        return stored < number ? -1 : (stored > number ? 1 : 0);
    }
    const int c = QString::compare(DevStore::textOf(value), text);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
} // namespace

// Reads every member once, for every way it could match, so each row's test is a set lookup rather
// than a parse of every member.
InList::InList(const QStringList &members)
{
    for (const QString &member : members) {
        _texts.insert(member);
        bool ok = false;
        const double number = member.toDouble(&ok);
        // A member that parses as a number also joins the numeric set; 5.0 then matches a stored
        // 5.
        if (ok)
            _numbers.insert(number);
        const QString lower = member.toLower();
        _true = _true || lower == QLatin1String("true") || lower == QLatin1String("t");
        _false = _false || lower == QLatin1String("false") || lower == QLatin1String("f");
    }
}

// Whether any member equals `value` as equalsText would say.
bool InList::contains(const json &value) const
{
    // A stored number matches when the set holds the same double, which agrees with equalsText's
    // numeric comparison.
    if (value.is_null())
        return false;
    if (value.is_string())
        return _texts.contains(QString::fromStdString(value.get<std::string>()));
    if (value.is_boolean())
        return value.get<bool>() ? _true : _false;
    if (value.is_number())
        return _numbers.count(value.get<double>()) > 0;
    return _texts.contains(DevStore::textOf(value));
}

// A column missing from the row is read as null. neq never matches null, as in SQL, and an unknown
// op or an is with any other word matches nothing.
bool DevStore::matches(const json &row, const Filter &filter)
{
    static const json null;
    const auto it = row.find(filter.column.toStdString());
    const json &value = it == row.end() ? null : *it;
    if (filter.op == QLatin1String("eq"))
        return equalsText(value, filter.value);
    if (filter.op == QLatin1String("neq"))
        return !value.is_null() && !equalsText(value, filter.value);
    if (filter.op == QLatin1String("gt") || filter.op == QLatin1String("gte") || filter.op == QLatin1String("lt")
        || filter.op == QLatin1String("lte")) {
        const std::optional<int> c = compareWithText(value, filter.value);
        if (!c)
            return false;
        if (filter.op == QLatin1String("gt"))
            return *c > 0;
        if (filter.op == QLatin1String("gte"))
            return *c >= 0;
        if (filter.op == QLatin1String("lt"))
            return *c < 0;
        return *c <= 0;
    }
    if (filter.op == QLatin1String("in") && filter.inList)
        return filter.inList->contains(value);
    if (filter.op == QLatin1String("in"))
        return std::any_of(filter.list.begin(), filter.list.end(),
                           [&](const QString &member) { return equalsText(value, member); });
    // is.true and is.false want a real boolean: a stored string "true" does not match them.
    if (filter.op == QLatin1String("is")) {
        const QString lower = filter.value.toLower();
        if (lower == QLatin1String("null"))
            return value.is_null();
        if (lower == QLatin1String("true") || lower == QLatin1String("false"))
            return value.is_boolean() && value.get<bool>() == (lower == QLatin1String("true"));
    }
    return false;
}

// Reads the query items in their order. select, limit, order, on_conflict and columns are
// settings; every other key must be a column and is read as a filter. Errors are thrown as they
// are met.
Query DevStore::parseQuery(const TableDef &table, const QList<QPair<QString, QString>> &items, bool forWrite) const
{
    Query query;
    const auto unknownColumn = [&](const QString &column) {
        return restError(400, QStringLiteral("42703"),
                         QStringLiteral("column %1.%2 does not exist").arg(table.name, column));
    };
    for (const auto &[key, value] : items) {
        // A * sets the list to all of the table's columns, which drops names picked before it;
        // names after it are already present and are not added twice. select=name,* gives all
        // columns in table order.
        if (key == QLatin1String("select")) {
            for (const QString &part : value.split(QLatin1Char(','))) {
                const QString column = part.trimmed();
                if (column == QLatin1String("*")) {
                    query.select = table.columns;
                    continue;
                }
                if (!table.hasColumn(column))
                    throw unknownColumn(column);
                if (!query.select.contains(column))
                    query.select << column;
            }
        } else if (key == QLatin1String("limit")) {
            // limit must be a whole number of zero or more; limit=0 gives an empty result.
            bool ok = false;
            const int limit = value.toInt(&ok);
            if (!ok || limit < 0)
                throw restError(400, QStringLiteral("PGRST100"), QStringLiteral("Invalid limit: %1").arg(value));
            query.limit = limit;
        } else if (key == QLatin1String("order")) {
            // Each part is a column with an optional .asc or .desc; created_at.desc,name gives
            // created_at descending, then name ascending. A third dotted part, such as .nullslast,
            // is refused.
            for (const QString &part : value.split(QLatin1Char(','))) {
                const QStringList bits = part.trimmed().split(QLatin1Char('.'));
                if (!table.hasColumn(bits.value(0)))
                    throw unknownColumn(bits.value(0));
                const QString direction = bits.value(1, QStringLiteral("asc"));
                if (bits.size() > 2
                    || (direction != QLatin1String("asc") && direction != QLatin1String("desc")))
                    throw restError(400, QStringLiteral("PGRST100"),
                                    QStringLiteral("\"failed to parse order (%1)\" (line 1, column 1)").arg(value));
                query.order.append({bits.value(0), direction == QLatin1String("asc")});
            }
        } else if (key == QLatin1String("on_conflict")) {
            // Every column must exist, and the set must equal one declared unique key in any
            // order. The result is kept joined by commas, and insert splits it again to find the
            // arbiter key.
            QStringList columns;
            for (const QString &part : value.split(QLatin1Char(','))) {
                if (!table.hasColumn(part.trimmed()))
                    throw unknownColumn(part.trimmed());
                columns << part.trimmed();
            }
            // Only a declared unique key can be the arbiter of a conflict.
            const auto same = [&](const QStringList &unique) {
                return unique.size() == columns.size()
                    && std::all_of(unique.begin(), unique.end(), [&](const QString &c) { return columns.contains(c); });
            };
            if (std::none_of(table.uniqueKeys.begin(), table.uniqueKeys.end(), same))
                throw restError(400, QStringLiteral("42P10"),
                                QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT "
                                               "column list"));
            query.onConflict = columns.join(QLatin1Char(','));
        } else if (key == QLatin1String("columns")) {
            continue;  // bulk-insert column hint: every column is accepted anyway
        } else {
            // The value is split at its first dot only: eq.a.b gives op eq and value a.b. A value
            // with no dot, or an op outside the list, such as not, is refused.
            if (!table.hasColumn(key))
                throw unknownColumn(key);
            const int dot = value.indexOf(QLatin1Char('.'));
            Filter filter;
            filter.column = key;
            filter.op = dot < 0 ? value : value.left(dot);
            filter.value = dot < 0 ? QString() : value.mid(dot + 1);
            static const QStringList supported{QStringLiteral("eq"), QStringLiteral("neq"), QStringLiteral("gt"),
                                               QStringLiteral("gte"), QStringLiteral("lt"), QStringLiteral("lte"),
                                               QStringLiteral("in"), QStringLiteral("is")};
            if (dot < 0 || !supported.contains(filter.op))
                throw restError(400, QStringLiteral("PGRST100"),
                                QStringLiteral("\"failed to parse filter (%1)\" (line 1, column 1)").arg(value));
            // The parsed members are kept both as a list and as an InList, so matches can use the
            // faster set lookup.
            if (filter.op == QLatin1String("in")) {
                filter.list = parseList(filter.value, key);
                filter.inList = std::make_shared<const InList>(filter.list);
            }
            query.filters.push_back(std::move(filter));
        }
    }
    Q_UNUSED(forWrite);
    return query;
}

// Builds a row with exactly the table's columns, each from the sent row, else from the table's
// defaults, else null. Keys that are not columns are dropped. Writes have refused such keys
// already; restore relies on this.
json DevStore::normalised(const TableDef &table, const json &row) const
{
    json out = json::object();
    for (const QString &column : table.columns) {
        const std::string key = column.toStdString();
        const auto it = row.find(key);
        if (it != row.end())
            out[key] = *it;
        else if (table.defaults.contains(key))
            out[key] = table.defaults[key];
        else
            out[key] = nullptr;
    }
    return out;
}

// An empty column list means all columns, in table order. A column missing from the row comes out
// as null.
json DevStore::project(const TableDef &table, const json &row, const QStringList &columns) const
{
    const QStringList &wanted = columns.isEmpty() ? table.columns : columns;
    json out = json::object();
    for (const QString &column : wanted) {
        const std::string key = column.toStdString();
        const auto it = row.find(key);
        out[key] = it == row.end() ? json(nullptr) : *it;
    }
    return out;
}

// The businesses the user owns (its own business row, or an "owner"
// membership), and with `anyRole` also those it is a member of.
QSet<QString> DevStore::businessesOf(const QString &userId, bool anyRole) const
{
    // A business row's id is its owner's user id, so a user owns the business whose id equals its
    // own id, and also any business where it holds an owner membership. An empty user id owns
    // nothing.
    QSet<QString> set;
    if (userId.isEmpty())
        return set;
    for (const json &business : _rows.at(QStringLiteral("businesses"))) {
        if (text(business, "id") == userId)
            set.insert(userId);
    }
    for (const json &member : _rows.at(QStringLiteral("business_members"))) {
        if (text(member, "user_id") == userId && (anyRole || text(member, "role") == QLatin1String("owner")))
            set.insert(text(member, "business_id"));
    }
    return set;
}

QSet<QString> DevStore::memberBusinesses(const QString &userId) const { return businessesOf(userId, true); }

QSet<QString> DevStore::ownedBusinesses(const QString &userId) const { return businessesOf(userId, false); }

// Only memberships whose role is exactly manager count.
QSet<QString> DevStore::managedBusinesses(const QString &userId) const
{
    QSet<QString> set;
    for (const json &member : _rows.at(QStringLiteral("business_members"))) {
        if (!userId.isEmpty() && text(member, "user_id") == userId && text(member, "role") == QLatin1String("manager"))
            set.insert(text(member, "business_id"));
    }
    return set;
}

// Which stored rows a caller can see. The service sees everything and an anonymous caller nothing.
// Businesses are visible to their members, and membership rows to their own user and to fellow
// members. A profile is visible to its owner, to members of the business that profile's id owns,
// and to any fellow member. Other tables go by their business_id. Each call scans the businesses
// and business_members tables again.
bool DevStore::canRead(const TableDef &table, const json &row, const Actor &actor) const
{
    if (actor.service)
        return true;
    if (actor.userId.isEmpty())
        return false;
    const QSet<QString> mine = memberBusinesses(actor.userId);
    if (table.name == QLatin1String("businesses"))
        return mine.contains(text(row, "id"));
    if (table.name == QLatin1String("business_members"))
        return text(row, "user_id") == actor.userId || mine.contains(text(row, "business_id"));
    if (table.name == QLatin1String("profiles")) {
        const QString id = text(row, "id");
        if (id == actor.userId || mine.contains(id))  // a business's id is its owner's account id
            return true;
        for (const json &member : _rows.at(QStringLiteral("business_members"))) {
            if (text(member, "user_id") == id && mine.contains(text(member, "business_id")))
                return true;
        }
        return false;
    }
    return mine.contains(text(row, "business_id"));
}

// Which existing rows a signed-in user may write: the targets of an update or delete and the row
// an upsert would replace. A business goes to its owner alone and profiles to no user. A
// membership goes to the business's owner, or to a manager only for ordinary staff roles. Other
// tables go to any member of the row's business.
bool DevStore::usingAllows(const TableDef &table, const json &row, const Actor &actor) const
{
    if (actor.service)
        return true;
    if (actor.userId.isEmpty())
        return false;
    if (table.name == QLatin1String("businesses"))
        return text(row, "id") == actor.userId || ownedBusinesses(actor.userId).contains(text(row, "id"));
    if (table.name == QLatin1String("profiles"))
        return false;  // kept by the accounts alone, so no one poses as another address
    if (table.name == QLatin1String("business_members")) {
        const QString business = text(row, "business_id");
        if (ownedBusinesses(actor.userId).contains(business))
            return true;
        // Managers handle the ordinary staff, never owners or other managers.
        static const QStringList ordinary{QStringLiteral("cashier"), QStringLiteral("staff"),
                                          QStringLiteral("delivery")};
        return managedBusinesses(actor.userId).contains(business) && ordinary.contains(text(row, "role"));
    }
    return memberBusinesses(actor.userId).contains(text(row, "business_id"));
}

// The test for a row as it will be written. For memberships, no user writes an owner role, only
// the owner inserts, and a manager's update must keep the role. A manager changing a cashier's
// branch passes; the same manager changing cashier to staff fails, since the old role differs.
bool DevStore::checkAllows(const TableDef &table, const json &row, const Actor &actor, const json *old) const
{
    if (!usingAllows(table, row, actor))
        return false;
    if (actor.service || table.name != QLatin1String("business_members"))
        return true;
    // Only the owner adds members or changes a role, and nobody writes an
    // owner's membership: a stolen staff or manager token promotes no one.
    const QString business = text(row, "business_id");
    const bool owner = ownedBusinesses(actor.userId).contains(business);
    if (text(row, "role") == QLatin1String("owner"))
        return false;
    if (!old)
        return owner;
    return owner || text(*old, "role") == text(row, "role");
}

// Ownership is checked first, so a business's owner is owner even with a membership row of some
// other role. Otherwise the first membership row counts; an empty role reads as staff, and no
// membership gives an empty string.
QString DevStore::roleIn(const QString &userId, const QString &businessId) const
{
    if (userId.isEmpty() || businessId.isEmpty())
        return {};
    if (ownedBusinesses(userId).contains(businessId))
        return QStringLiteral("owner");
    for (const json &member : _rows.at(QStringLiteral("business_members"))) {
        if (text(member, "user_id") == userId && text(member, "business_id") == businessId) {
            const QString role = text(member, "role");
            return role.isEmpty() ? QStringLiteral("staff") : role;
        }
    }
    return {};
}

// True when the user already owns a business, or is a member of a business other than
// `businessId`. A second membership in the same business is left to the unique key to refuse.
bool DevStore::accountTaken(const QString &userId, const QString &businessId) const
{
    const Rows &businesses = _rows.at(QStringLiteral("businesses"));
    if (std::any_of(businesses.begin(), businesses.end(), [&](const json &row) { return text(row, "id") == userId; }))
        return true;
    const Rows &members = _rows.at(QStringLiteral("business_members"));
    return std::any_of(members.begin(), members.end(), [&](const json &row) {
        return text(row, "user_id") == userId && text(row, "business_id") != businessId;
    });
}

namespace {
// Who sets a synced table up, and what the counter roles (cashier, staff,
// delivery) do there, as the hosted schema's trigger arguments.
struct RoleRule {
    // With false, only the owner sets up the table; managers count only with true.
    bool administrators = true;  // owners and managers; false: the owner alone
    // What counter roles may do. None means nothing, Add means inserting new rows, and Stock means
    // writing to an existing row by upsert and changing only its quantity columns.
    enum class Counter { None, Add, Stock } counter = Counter::None;
};

std::optional<RoleRule> roleRuleOf(const QString &table)
{
    // Tables outside this map and outside the sales tables have no role rule, and rulesAllow lets
    // them through.
    static const std::map<QString, RoleRule> rules{
        {QStringLiteral("branches"), {false, RoleRule::Counter::None}},
        {QStringLiteral("shop_settings"), {}},
        {QStringLiteral("sms_templates"), {}},
        {QStringLiteral("shop_services"), {}},
        {QStringLiteral("expenses"), {}},
        {QStringLiteral("inventory_items"), {true, RoleRule::Counter::Stock}},
        {QStringLiteral("inventory_movements"), {true, RoleRule::Counter::Add}},
    };
    const auto it = rules.find(table);
    return it == rules.end() ? std::nullopt : std::optional<RoleRule>(it->second);
}

// The sales: every member adds to them; what a counter role may do there
// besides is counterMayWrite's, as the hosted schema's guard_counter_sales.
bool isSalesTable(const QString &table)
{
    static const QStringList tables{QStringLiteral("orders"),        QStringLiteral("order_items"),
                                    QStringLiteral("order_services"), QStringLiteral("order_add_ons"),
                                    QStringLiteral("payments"),      QStringLiteral("customers")};
    return tables.contains(table);
}

// A column's value as a whole number, as the database's bigint reads it.
std::optional<__int128> wholeOf(const json &value)
{
    // Integers come through exactly; an unsigned value up to 2^64-1 still fits in __int128. A
    // double counts only when it is finite and whole, with a magnitude under 9.2e18 so that the
    // qint64 cast stays in range: 12.0 gives 12 and 12.5 gives nothing. Strings are trimmed and
    // read by toLongLong, so " 42 " gives 42 and "4.0" gives nothing.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? __int128(value.get<quint64>()) : __int128(value.get<qint64>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18)
            return __int128(qint64(d));
        return std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? std::optional<__int128>(n) : std::nullopt;
    }
    return std::nullopt;
}

// Numbers are true when not zero, and strings when they read true or t in any case and spacing.
// Null's text is null, so it counts as false.
bool truthy(const json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    const QString t = DevStore::textOf(value).trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("t");
}

// Compares each listed column except the free ones, reading a missing column as null on either
// side.
bool sameExcept(const json &a, const json &b, const QStringList &columns, const QStringList &free)
{
    return std::all_of(columns.begin(), columns.end(), [&](const QString &column) {
        const std::string key = column.toStdString();
        return free.contains(column) || a.value(key, json()) == b.value(key, json());
    });
}

// Paid amount, balance and payment state agree with the total as the
// program works them out ("unpaid" also for a repeat of a free order).
bool orderFiguresAgree(const json &row)
{
    // Each figure must read as a whole number, the payment state must be set, and the paid amount
    // must not be negative. Example: total 500 and paid 200 want a balance of 300 and the partial
    // state. Paid 600 wants a balance of 0 and the paid state. A total of 0 with nothing paid
    // wants paid, but unpaid is accepted too.
    const auto total = wholeOf(row.value("total_amount", json()));
    const auto paid = wholeOf(row.value("amount_paid", json()));
    const auto balance = wholeOf(row.value("balance", json()));
    const QString state = text(row, "payment_status");
    if (!total || !paid || !balance || state.isEmpty() || *paid < 0)
        return false;
    const __int128 remaining = *total - *paid;
    namespace ps = codes::paymentStatus;
    const QLatin1String expected = remaining <= 0 ? ps::paid : *paid < 1 ? ps::unpaid : ps::partial;
    return *balance == std::max<__int128>(0, remaining) && (state == expected || (state == ps::unpaid && *paid == 0));
}

// What a cashier, staff member or rider may write in a sales table: `old`
// none for an insert, `row` none for a delete.
bool counterMayWrite(const TableDef &table, const json *old, const json *row)
{
    // A counter role never deletes in a sales table and may write customers freely. On orders it
    // may insert a row that is not cancelled or deleted, with a whole non-negative total and fee
    // and figures that agree. On update it may change only the free columns, may not cancel or
    // restore a cancelled order, and may set the release date only once, from null, with the
    // status completed. Other sales tables allow updates to sync_status alone; inserts need a
    // payment of at least 1, or money columns that are null or whole and not negative.
    if (!row)
        return false;
    if (table.name == QLatin1String("customers"))
        return true;
    if (table.name == QLatin1String("orders")) {
        const QString status = text(*row, "status");
        const QString cancelled = enumName(OrderStatus::cancelled);
        if (!old) {
            const auto fee = wholeOf(row->value("delivery_fee", json()));
            const auto total = wholeOf(row->value("total_amount", json()));
            return status != cancelled && !truthy(row->value("is_deleted", json()))
                && total && *total >= 0 && (!fee || *fee >= 0) && orderFiguresAgree(*row);
        }
        static const QStringList free{QStringLiteral("sync_status"),  QStringLiteral("status"),
                                      QStringLiteral("updated_at"),   QStringLiteral("release_date"),
                                      QStringLiteral("amount_paid"),  QStringLiteral("balance"),
                                      QStringLiteral("payment_status")};
        if (!sameExcept(*old, *row, table.columns, free))
            return false;
        const QString was = text(*old, "status");
        // A status change into or out of cancelled is refused; other status changes pass.
        if (status != was && (status == cancelled || was == cancelled))
            return false;
        const json released = old->value("release_date", json());
        if (row->value("release_date", json()) != released
            && !(released.is_null() && status == enumName(OrderStatus::completed)))
            return false;
        const QStringList figures{QStringLiteral("amount_paid"), QStringLiteral("balance"),
                                  QStringLiteral("payment_status")};
        // Figures that changed must agree with the total; unchanged ones pass even when they
        // disagree.
        if (!sameExcept(*old, *row, figures, {}))
            return orderFiguresAgree(*row);
        return true;
    }
    if (old)
        return sameExcept(*old, *row, table.columns, {QStringLiteral("sync_status")});
    if (table.name == QLatin1String("payments")) {
        const auto amount = wholeOf(row->value("amount", json()));
        return amount && *amount >= 1;
    }
    for (const char *money : {"price_per_kg", "subtotal", "price", "unit_price", "total_price"}) {
        const json value = row->value(money, json());
        if (value.is_null())
            continue;
        const auto amount = wholeOf(value);
        if (!amount || *amount < 0)
            return false;
    }
    return true;
}
} // namespace

// Row rules checked after the policies, much like triggers; `old` is null for an insert and `row`
// is null for a delete. `exists` is true only when an upsert has met an existing row, which opens
// Stock tables to counter roles.
bool DevStore::rulesAllow(const TableDef &table, const json *old, const json *row, const Actor &actor,
                          bool exists) const
{
    if (actor.service)
        return true;
    if (table.name == QLatin1String("business_members")) {
        // An insert is refused when the user already owns a business or belongs to another one. An
        // update may not move a membership to another user or business, and a delete always passes
        // here.
        if (!old)
            return !accountTaken(text(*row, "user_id"), text(*row, "business_id"));
        return !row
            || (text(*row, "user_id") == text(*old, "user_id") && text(*row, "business_id") == text(*old, "business_id"));
    }
    if (table.name == QLatin1String("businesses")) {
        if (!row)
            return true;
        // Its owner belongs to no business of another.
        const Rows &members = _rows.at(QStringLiteral("business_members"));
        // A new business is refused when its id, its owner's user id, already holds any
        // membership.
        if (!old && std::any_of(members.begin(), members.end(), [&](const json &member) {
                return text(member, "user_id") == text(*row, "id");
            }))
            return false;
        const QString email = text(*row, "email");
        // An email that is empty or unchanged passes. A new one must equal, in any case, the email
        // of the profile with the business's id.
        if (email.isEmpty() || (old && text(*old, "email") == email))
            return true;
        const Rows &profiles = _rows.at(QStringLiteral("profiles"));
        return std::any_of(profiles.begin(), profiles.end(), [&](const json &profile) {
            return text(profile, "id") == text(*row, "id")
                && text(profile, "email").compare(email, Qt::CaseInsensitive) == 0;
        });
    }
    if (isSalesTable(table.name)) {
        const auto administers = [&](const json &r) {
            const QString role = roleIn(actor.userId, text(r, "business_id"));
            return role == QLatin1String("owner") || role == QLatin1String("manager");
        };
        // An administrator must hold owner or manager in both the old row's business and the new
        // row's; failing that, the write falls back to the counter rules.
        const bool administrator = (!old || administers(*old)) && (!row || administers(*row));
        return administrator || counterMayWrite(table, old, row);
    }
    const std::optional<RoleRule> rule = roleRuleOf(table.name);
    if (!rule)
        return true;
    const auto setsUp = [&](const json &r) {
        const QString role = roleIn(actor.userId, text(r, "business_id"));
        return role == QLatin1String("owner") || (rule->administrators && role == QLatin1String("manager"));
    };
    // A delete needs a setter-up of the old row's business; counter roles never delete here.
    if (!row)
        return setsUp(*old);
    // An insert passes for a setter-up, for any caller on an Add table, and on a Stock table only
    // when an upsert met an existing row.
    if (!old)
        return setsUp(*row) || rule->counter == RoleRule::Counter::Add
            || (rule->counter == RoleRule::Counter::Stock && exists);
    if (setsUp(*old) && setsUp(*row))
        return true;
    // Counter roles update only where a counter mode is set, and then only the free columns may
    // differ.
    if (rule->counter == RoleRule::Counter::None)
        return false;
    // The sync status means nothing here; a sale changes the quantity.
    QStringList free{QStringLiteral("sync_status")};
    if (rule->counter == RoleRule::Counter::Stock)
        free << QStringLiteral("current_qty") << QStringLiteral("updated_at");
    return std::all_of(table.columns.begin(), table.columns.end(), [&](const QString &column) {
        const std::string key = column.toStdString();
        return free.contains(column) || old->value(key, json()) == row->value(key, json());
    });
}

// Sums the whole-number amounts of every payment of the order within the business; an amount that
// is not whole is skipped. A sum outside qint64 is refused with 22003.
qint64 DevStore::paymentsSum(const QString &orderId, const QString &businessId) const
{
    // Each amount is within bigint (readBigints), so 2^64 of them fit here.
    __int128 sum = 0;
    for (const json &payment : _rows.at(QStringLiteral("payments"))) {
        if (text(payment, "order_id") == orderId && text(payment, "business_id") == businessId) {
            if (const auto amount = wholeOf(payment.value("amount", json())))
                sum += *amount;
        }
    }
    if (sum > std::numeric_limits<qint64>::max() || sum < std::numeric_limits<qint64>::min())
        throw restError(400, QStringLiteral("22003"), QStringLiteral("bigint out of range"));
    return qint64(sum);
}

namespace {
// Sets the figures of `order` from `paid`, as the program works them out.
void setPaidFigures(json &order, qint64 paid)
{
    // amount_paid is always set. With no whole total, the balance and the payment state become
    // null. Example: total 500 and paid 700 leave 200 owed below zero, so the balance is 0 and the
    // state is paid.
    order["amount_paid"] = paid;
    const auto total = wholeOf(order.value("total_amount", json()));
    if (!total) {
        order["balance"] = nullptr;
        order["payment_status"] = nullptr;
        return;
    }
    const __int128 remaining = *total - paid;
    order["balance"] = qint64(std::max<__int128>(0, remaining));
    namespace ps = codes::paymentStatus;
    order["payment_status"] = std::string((remaining <= 0 ? ps::paid : paid < 1 ? ps::unpaid : ps::partial).latin1());
}
} // namespace

// For writes to orders by a caller who does not administer both the old and the new row's
// business, the paid figures are made to follow the recorded payments; they are overwritten, not
// refused. An update that leaves all three figures as they were is kept. A cashier inserting an
// order with amount_paid 100 and no payments gets 0 paid, the whole total as balance and the
// unpaid state.
void DevStore::keepPaidToPayments(const TableDef &table, const json *old, json &row, const Actor &actor) const
{
    if (actor.service || table.name != QLatin1String("orders"))
        return;
    const auto administers = [&](const json &r) {
        const QString role = roleIn(actor.userId, text(r, "business_id"));
        return role == QLatin1String("owner") || role == QLatin1String("manager");
    };
    if (administers(row) && (!old || administers(*old)))
        return;
    const QStringList figures{QStringLiteral("amount_paid"), QStringLiteral("balance"), QStringLiteral("payment_status")};
    if (old && sameExcept(*old, row, figures, {}))
        return;
    const qint64 paid = paymentsSum(text(row, "id"), text(row, "business_id"));
    const auto sent = wholeOf(row.value("amount_paid", json()));
    // Figures sent that already equal the payments' sum and agree with the total are kept as sent.
    if (sent && *sent == paid && orderFiguresAgree(row))
        return;
    setPaidFigures(row, paid);
}

// Runs after the insert has committed, so nothing here is undone, and it applies whatever the
// caller's role. For each new payment whose order is found by id in the same business, amount_paid
// is raised to the sum of payments, but never lowered. Several payments of one order raise it
// once: the first pass reaches the full sum and the rest are skipped. Each raise adds an UPDATE
// change.
void DevStore::raiseOrdersToPayments(const std::vector<json> &payments, WriteResult &result)
{
    KeyIndex &index = *_indexes.at(QStringLiteral("orders"));
    const size_t byId = index.keyNumber({QStringLiteral("id")});
    for (const json &payment : payments) {
        const QString orderId = text(payment, "order_id");
        const QString businessId = text(payment, "business_id");
        if (orderId.isEmpty())
            continue;
        // Looks the order up by its id key in the index rather than scanning the table.
        const std::optional<Rows::iterator> found = index.find(byId, json{{"id", orderId.toStdString()}});
        if (!found || text(**found, "business_id") != businessId)
            continue;
        const qint64 paid = paymentsSum(orderId, businessId);
        const auto stored = wholeOf((*found)->value("amount_paid", json()));
        if (stored && *stored >= paid)
            continue;
        const json old = **found;
        setPaidFigures(**found, paid);
        result.changes.push_back({QStringLiteral("orders"), QStringLiteral("UPDATE"), **found, old});
    }
}

// Maps a short business code to that business's id; an empty code matches nothing.
std::optional<QString> DevStore::businessIdForCode(const QString &code) const
{
    for (const json &business : _rows.at(QStringLiteral("businesses"))) {
        if (!code.isEmpty() && text(business, "business_id") == code)
            return text(business, "id");
    }
    return std::nullopt;
}

// account when a profile holds the email, else business when a business does, else empty; case is
// ignored, and profiles are checked first.
QString DevStore::registeredEmail(const QString &email) const
{
    const auto named = [&](const QString &table) {
        const Rows &rows = _rows.at(table);
        return std::any_of(rows.begin(), rows.end(), [&](const json &row) {
            const QString stored = text(row, "email");
            return !stored.isEmpty() && stored.compare(email, Qt::CaseInsensitive) == 0;
        });
    };
    if (named(QStringLiteral("profiles")))
        return QStringLiteral("account");
    if (named(QStringLiteral("businesses")))
        return QStringLiteral("business");
    return {};
}

// An anonymous caller gets 401 and a signed-in one 403, both with the row-level security code
// 42501.
DevError DevStore::policyError(const TableDef &table, const Actor &actor) const
{
    return restError(actor.isAnonymous() ? 401 : 403, QStringLiteral("42501"),
                     QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(table.name));
}

// An item that is not an object, such as a number inside a bulk array, is refused with PGRST102.
// Any key that is not a column of the table is refused with PGRST204.
void DevStore::checkColumns(const TableDef &table, const json &row) const
{
    if (!row.is_object())
        throw restError(400, QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QString column = QString::fromStdString(it.key());
        if (!table.hasColumn(column))
            throw restError(400, QStringLiteral("PGRST204"),
                            QStringLiteral("Could not find the '%1' column of '%2' in the schema cache")
                                .arg(column, table.name));
    }
}

namespace {
// Builds the 409 for a unique clash. The constraint is named <table>_pkey for the id key and
// <table>_<columns>_key otherwise, as in business_members_business_id_user_id_key. The row must
// hold every column of the key, as normalised and merged rows do.
DevError duplicate(const TableDef &table, const QStringList &key, const json &row)
{
    QStringList values;
    for (const QString &column : key)
        values << DevStore::textOf(row[column.toStdString()]);
    const QString constraint = key == QStringList{QStringLiteral("id")}
        ? table.name + QStringLiteral("_pkey")
        : table.name + QLatin1Char('_') + key.join(QLatin1Char('_')) + QStringLiteral("_key");
    return restError(409, QStringLiteral("23505"),
                     QStringLiteral("duplicate key value violates unique constraint \"%1\"").arg(constraint),
                     QStringLiteral("Key (%1)=(%2) already exists.")
                         .arg(key.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
}
} // namespace

// Six symbols from the 32 of the alphabet, tried again until none of `businesses` holds the code.
// Rows appended earlier in the same statement are already in `businesses`, so codes in one
// statement differ too.
QString DevStore::newShortBusinessId(const Rows &businesses)
{
    // Short enough to type, without look-alike characters (0/O, 1/I).
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    for (;;) {
        QString id;
        for (int i = 0; i < 6; ++i)
            id += alphabet.at(QRandomGenerator::system()->bounded(alphabet.size()));
        const bool taken = std::any_of(businesses.begin(), businesses.end(),
                                       [&](const json &row) { return text(row, "business_id") == id; });
        if (!taken)
            return id;
    }
}

namespace {
// The bytes that C's isspace counts as space in the default locale.
bool spaceByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// `text` as PostgreSQL 15 reads a bigint (int8in): an optional sign and
// decimal digits, spaces around them allowed, nothing else (no exponent,
// fraction, hex or underscores); digits past the signed 64-bit range are
// out of range as soon as they are read, whatever follows them.
qint64 bigintFromText(const std::string &text)
{
    // Builds the error only when one is thrown: 22003 when the value is out of range, 22P02 when
    // its syntax is wrong, each quoting the text.
    const auto refused = [&](bool range) {
        const QString quoted = QString::fromStdString(text);
        return range ? restError(400, QStringLiteral("22003"),
                                 QStringLiteral("value \"%1\" is out of range for type bigint").arg(quoted))
                     : restError(400, QStringLiteral("22P02"),
                                 QStringLiteral("invalid input syntax for type bigint: \"%1\"").arg(quoted));
    };
    size_t at = 0;
    while (at < text.size() && spaceByte(text[at]))
        ++at;
    // The sign is read after leading spaces. A sign with no digits after it, like "-", is bad
    // syntax.
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    const auto digit = [&] { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    if (!digit())
        throw refused(false);
    constexpr quint64 limit = quint64(1) << 63;  // the magnitude of the smallest bigint
    quint64 magnitude = 0;
    for (; digit(); ++at) {
        const quint64 d = quint64(text[at] - '0');
        // Refuses before multiplying, so magnitude*10+d never passes 2^63. 99999999999999999999x
        // is out of range at its twentieth digit, before the x is seen.
        if (magnitude > (limit - d) / 10)
            throw refused(true);
        magnitude = magnitude * 10 + d;
    }
    while (at < text.size() && spaceByte(text[at]))
        ++at;
    if (at != text.size())
        throw refused(false);
    // 2^63 is allowed only with a minus sign: 9223372036854775808 is out of range, and
    // -9223372036854775808 is the smallest bigint.
    if (!negative && magnitude == limit)
        throw refused(true);
    // Negation is done in unsigned arithmetic, so a magnitude of 2^63 becomes the smallest qint64
    // without signed overflow.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}
} // namespace

// Each bigint column that is present and not null, and not already an integer within qint64, is
// read again from text by bigintFromText, so it becomes a qint64 or the write is refused. "42"
// gives 42 and "4.5" is bad syntax. A float noted as written 1e3 is refused even though it is a
// whole 1000. true is bad syntax. An unsigned value above qint64's range is out of range.
json DevStore::readBigints(const TableDef &table, const json &row,
                           const std::map<std::string, std::string> *written) const
{
    json out = row;
    for (const QString &column : table.bigints) {
        const std::string key = column.toStdString();
        const auto it = row.find(key);
        if (it == row.end() || it->is_null()
            || (it->is_number_integer()
                && (!it->is_number_unsigned() || it->get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))))
            continue;
        // What PostgreSQL is given: a string's own text, a number as the
        // request wrote it (a floating one is noted: a whole number too wide
        // for 64 bits parses as one), anything else as JSON text.
        std::string text = it->is_string() ? it->get<std::string>() : it->dump();
        // `written` is this item's map from parseNotingNumbers, or null. Without it, a float's own
        // JSON text is used.
        if (it->is_number_float() && written) {
            if (const auto found = written->find(key); found != written->end())
                text = found->second;
        }
        out[key] = bigintFromText(text);
    }
    return out;
}

// Only business_members has a check: its role must be the name of one of UserRole's entries. A
// string that is not one, or any non-string, is refused with 23514.
void DevStore::checkValues(const TableDef &table, const json &row) const
{
    if (table.name != QLatin1String("business_members"))
        return;
    // As the hosted schema's check on the column: one of the roles. Like any
    // check it lets NULL through (the program reads a missing role as staff).
    const auto it = row.find("role");
    if (it == row.end() || it->is_null())
        return;
    const bool known = it->is_string()
        && std::any_of(EnumTraits<UserRole>::entries.begin(), EnumTraits<UserRole>::entries.end(),
                       [&](const auto &entry) { return it->get<std::string>() == entry.name; });
    if (!known)
        throw restError(400, QStringLiteral("23514"),
                        QStringLiteral("new row for relation \"business_members\" violates check constraint "
                                       "\"business_members_role_check\""),
                        QStringLiteral("Failing row contains (role) = (%1).").arg(textOf(*it)));
}

// Takes the first eq filter whose column a text-only one-column key can answer, and leaves the
// other filters to the caller. An empty outer optional means no filter could be served and the
// table must be scanned.
std::optional<std::optional<DevStore::Rows::iterator>> DevStore::exactRow(const TableDef &table,
                                                                          const Query &query) const
{
    const KeyIndex &index = *_indexes.at(table.name);
    for (const Filter &filter : query.filters) {
        if (filter.op != QLatin1String("eq"))
            continue;
        if (const auto found = index.exactText(filter.column, filter.value))
            return found;
    }
    return std::nullopt;
}

namespace {
// A row matches only when it passes every filter; with no filters every row matches.
bool matchesAll(const json &row, const Query &query)
{
    return std::all_of(query.filters.begin(), query.filters.end(),
                       [&](const Filter &filter) { return DevStore::matches(row, filter); });
}
} // namespace

// Collects pointers to the rows that pass every filter and canRead, by one index lookup when
// exactRow can serve a filter, or else by a scan.
std::vector<json> DevStore::select(const TableDef &table, const Query &query, const Actor &actor) const
{
    // The rows are copied once, as projected, after sorting and capping.
    std::vector<const json *> found;
    const auto consider = [&](const json &row) {
        if (matchesAll(row, query) && canRead(table, row, actor))
            found.push_back(&row);
    };
    if (const auto exact = exactRow(table, query)) {
        if (*exact)
            consider(***exact);
    } else {
        for (const json &row : _rows.at(table.name))
            consider(row);
    }
    if (!query.order.isEmpty()) {
        // stable_sort keeps table order among rows that tie on every order column. Each later
        // column breaks ties left by the ones before it.
        std::stable_sort(found.begin(), found.end(), [&](const json *a, const json *b) {
            for (const auto &[column, ascending] : query.order) {
                const std::string key = column.toStdString();
                const int c = compareValues(a->value(key, json()), b->value(key, json()));
                if (c != 0)
                    return ascending ? c < 0 : c > 0;
            }
            return false;
        });
    }
    // The cap is the query's limit, lowered to _maxRows when that is positive: limit 10 with
    // _maxRows 5 gives 5 rows.
    size_t cap = query.limit ? size_t(*query.limit) : found.size();
    if (_maxRows > 0)
        cap = std::min(cap, size_t(_maxRows));
    if (found.size() > cap)
        found.resize(cap);
    std::vector<json> out;
    out.reserve(found.size());
    for (const json *row : found)
        out.push_back(project(table, *row, query.select));
    return out;
}

// Takes one object or an array of objects. Each item is checked, read, normalised and given its id
// and code, then either inserted or, for an upsert meeting an existing row, merged into it. A
// throw at any item lets the Journal undo the items before it. Payment inserts then raise their
// orders.
WriteResult DevStore::insert(const TableDef &table, const json &body, const Query &query, const Actor &actor,
                             bool upsert, bool ignoreDuplicates, const NumbersAsWritten &written)
{
    if (!body.is_object() && !body.is_array())
        throw restError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    const json items = body.is_array() ? body : json::array({body});
    // An anonymous caller is refused before any item is looked at.
    if (actor.isAnonymous())
        throw policyError(table, actor);

    Rows &rows = _rows.at(table.name);
    KeyIndex &index = *_indexes.at(table.name);
    Journal journal(rows, index);
    WriteResult result;
    // With no on_conflict the first unique key is the arbiter.
    const size_t arbiter = query.onConflict.isEmpty()
        ? 0
        : index.keyNumber(query.onConflict.split(QLatin1Char(','), Qt::SkipEmptyParts));

    for (size_t at = 0; at < items.size(); ++at) {
        checkColumns(table, items[at]);
        // `written` has one entry per body item, in order, so index `at` picks this item's noted
        // numbers.
        const json item = readBigints(table, items[at], at < written.size() ? &written[at] : nullptr);
        json row = normalised(table, item);
        // A row with no id gets a new UUID, except a profile, whose id must come from the request.
        if (row["id"].is_null()) {
            if (table.name == QLatin1String("profiles"))
                throw restError(400, QStringLiteral("23502"),
                                QStringLiteral("null value in column \"id\" of relation \"profiles\" violates "
                                               "not-null constraint"));
            row["id"] = newUuid().toStdString();
        }
        // A business whose code is null or empty gets a fresh short code.
        if (table.name == QLatin1String("businesses")
            && (row["business_id"].is_null() || textOf(row["business_id"]).isEmpty()))
            row["business_id"] = newShortBusinessId(rows).toStdString();

        keepPaidToPayments(table, nullptr, row, actor);
        if (upsert) {
            // The arbiter is looked up with the normalised row, defaults and generated id
            // included.
            const std::optional<Rows::iterator> existing = index.find(arbiter, row);
            if (existing && !canRead(table, **existing, actor)) {
                // Someone else's row: the same answer as a clash with one's
                // own, naming nobody.
                throw duplicate(table, table.uniqueKeys[arbiter], row);
            }
            if (existing) {
                // As the hosted database: the insert's rules hold for the
                // row sent even when it is then ignored.
                if (ignoreDuplicates) {
                    // An ignored duplicate adds nothing to the result or the changes.
                    if (!checkAllows(table, row, actor, nullptr) || !rulesAllow(table, nullptr, &row, actor, true))
                        throw policyError(table, actor);
                    continue;
                }
                // Only the keys the item sent overwrite the stored row; defaults are not applied
                // again. An upsert of {id, name} onto a row that has a phone keeps the phone.
                const json old = **existing;
                json merged = old;
                for (auto it = item.begin(); it != item.end(); ++it)
                    merged[it.key()] = it.value();
                // The figures as the insert's correction left them, then the
                // update's own.
                for (const char *figure : {"amount_paid", "balance", "payment_status"}) {
                    if (item.contains(figure))
                        merged[figure] = row[figure];
                }
                keepPaidToPayments(table, &old, merged, actor);
                // As the hosted database: the insert's rules on the row sent,
                // then the update's on the row it becomes.
                if (!usingAllows(table, old, actor) || !checkAllows(table, merged, actor, &old)
                    || !rulesAllow(table, nullptr, &row, actor, true) || !rulesAllow(table, &old, &merged, actor))
                    throw policyError(table, actor);
                checkValues(table, merged);
                QStringList key;
                // The merged row may now clash on some other unique key with a row other than the
                // one it replaces.
                if (index.conflict(merged, existing, &key))
                    throw duplicate(table, key, merged);
                journal.replace(*existing, merged);
                result.changes.push_back({table.name, QStringLiteral("UPDATE"), merged, old});
                result.rows.push_back(project(table, merged, query.select));
                continue;
            }
        }
        // A plain insert must pass the new-row check and the insert rules.
        if (!checkAllows(table, row, actor, nullptr) || !rulesAllow(table, nullptr, &row, actor))
            throw policyError(table, actor);
        checkValues(table, row);
        QStringList key;
        // Rows appended earlier in the statement are indexed, so two items with the same id give a
        // 409 on the second, and the first is undone.
        if (index.conflict(row, std::nullopt, &key))
            throw duplicate(table, key, row);
        journal.append(row);
        result.changes.push_back({table.name, QStringLiteral("INSERT"), row, json::object()});
        result.rows.push_back(project(table, row, query.select));
    }
    std::vector<json> added;
    // Only inserted payments are collected; payments merged by an upsert show as UPDATE changes
    // and are not.
    if (table.name == QLatin1String("payments")) {
        for (const RowChange &change : result.changes) {
            if (change.type == QLatin1String("INSERT"))
                added.push_back(change.newRow);
        }
        // As the hosted trigger, which sums for every payment of an order,
        // whether the order is there or not: a sum past bigint refuses
        // the insert, so the journal takes the rows back.
        for (const json &payment : added) {
            // paymentsSum is called only for its throw: a sum past bigint refuses the whole
            // statement.
            if (!text(payment, "order_id").isEmpty())
                paymentsSum(text(payment, "order_id"), text(payment, "business_id"));
        }
    }
    // Commits before raising orders, so the order changes stay even though they are not journaled.
    journal.commit();
    if (!added.empty())
        raiseOrdersToPayments(added, result);
    return result;
}

// A filterless update is refused. The body must be a single object, and its noted numbers are the
// first entry of `written`. Targets are gathered before any write. A row the caller may not write
// is skipped silently, but a merged row that fails the checks refuses the whole statement and
// undoes the rows already written.
WriteResult DevStore::update(const TableDef &table, const json &sent, const Query &query, const Actor &actor,
                             const NumbersAsWritten &written)
{
    if (query.filters.empty())
        throw restError(400, QStringLiteral("21000"), QStringLiteral("UPDATE requires a WHERE clause"));
    if (!sent.is_object())
        throw restError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    checkColumns(table, sent);
    const json values = readBigints(table, sent, written.empty() ? nullptr : &written.front());
    Rows &rows = _rows.at(table.name);
    KeyIndex &index = *_indexes.at(table.name);
    std::vector<Rows::iterator> hits;
    if (const auto exact = exactRow(table, query)) {
        // The exact lookup serves only one filter, so the found row still has to pass all the
        // others.
        if (*exact && matchesAll(***exact, query))
            hits.push_back(**exact);
    } else {
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (matchesAll(*it, query))
                hits.push_back(it);
        }
    }
    Journal journal(rows, index);
    WriteResult result;
    for (const Rows::iterator &at : hits) {
        const json old = *at;
        if (!usingAllows(table, old, actor))
            continue;  // rows one may not write are simply not there for the update
        json merged = old;
        for (auto it = values.begin(); it != values.end(); ++it)
            merged[it.key()] = it.value();
        keepPaidToPayments(table, &old, merged, actor);
        if (!checkAllows(table, merged, actor, &old) || !rulesAllow(table, &old, &merged, actor))
            throw policyError(table, actor);
        checkValues(table, merged);
        QStringList key;
        if (index.conflict(merged, at, &key))
            throw duplicate(table, key, merged);
        journal.replace(at, merged);
        result.changes.push_back({table.name, QStringLiteral("UPDATE"), merged, old});
        result.rows.push_back(project(table, merged, query.select));
    }
    journal.commit();
    return result;
}

// Needs no Journal: every target passes rulesAllow before the first row is erased, so either all
// matched rows go or none do. A row the caller may not write, and may not leave as a member, is
// skipped.
WriteResult DevStore::remove(const TableDef &table, const Query &query, const Actor &actor)
{
    if (query.filters.empty())
        throw restError(400, QStringLiteral("21000"), QStringLiteral("DELETE requires a WHERE clause"));
    Rows &rows = _rows.at(table.name);
    KeyIndex &index = *_indexes.at(table.name);
    std::vector<Rows::iterator> hits;
    // A member may also leave a business; an owner's membership stays.
    const auto leaves = [&](const json &row) {
        return table.name == QLatin1String("business_members") && !actor.userId.isEmpty()
            && text(row, "user_id") == actor.userId && text(row, "role") != QLatin1String("owner");
    };
    const auto consider = [&](Rows::iterator at) {
        if (matchesAll(*at, query) && (usingAllows(table, *at, actor) || leaves(*at)))
            hits.push_back(at);
    };
    if (const auto exact = exactRow(table, query)) {
        if (*exact)
            consider(**exact);
    } else {
        for (auto it = rows.begin(); it != rows.end(); ++it)
            consider(it);
    }
    for (const Rows::iterator &at : hits) {
        if (!rulesAllow(table, &*at, nullptr, actor))
            throw policyError(table, actor);
    }
    WriteResult result;
    for (const Rows::iterator &at : hits) {
        // The change and the projected row are taken before the erase. The index entry goes first,
        // because remove looks the row up by its values.
        result.changes.push_back({table.name, QStringLiteral("DELETE"), json::object(), *at});
        result.rows.push_back(project(table, *at, query.select));
        index.remove(at);
        rows.erase(at);
    }
    return result;
}

// Throws for a name that is not a defined table; rowsOf answers such a name with nullptr.
const DevStore::Rows &DevStore::rows(const QString &table) const
{
    return _rows.at(table);
}

const DevStore::Rows *DevStore::rowsOf(const QString &table) const
{
    const auto it = _rows.find(table);
    return it == _rows.end() ? nullptr : &it->second;
}

// One JSON object holding an array of stored rows per table, in the form restore reads.
json DevStore::snapshot() const
{
    json out = json::object();
    for (const auto &[name, rows] : _rows)
        out[name.toStdString()] = rows;
    return out;
}

// A non-object leaves every table as it was. Otherwise every defined table is cleared, even one
// absent from `tables`. Array items that are not objects are dropped, the rest are normalised, and
// names that are not defined tables are ignored. No uniqueness is checked; where restored rows
// share a key, the index keeps the first.
void DevStore::restore(const json &tables)
{
    if (!tables.is_object())
        return;
    for (auto &[name, def] : _defs) {
        auto &rows = _rows[name];
        rows.clear();
        const auto it = tables.find(name.toStdString());
        if (it != tables.end() && it->is_array()) {
            for (const json &row : *it) {
                if (row.is_object())
                    rows.push_back(normalised(def, row));
            }
        }
        _indexes.at(name)->rebuild(rows);
    }
}

} // namespace qv::devbackend
