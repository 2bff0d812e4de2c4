#include "dev_json.h"

namespace qv::devbackend {

namespace {

// The parser's error for a number past a double's range.
constexpr int kNumberOverflow = 406;

// Builds the value as json::parse does and notes the text of each floating
// number met directly in a row: the body's object, or an object of the
// body's array.
class NotingParser {
public:
    NotingParser(json &root, NumbersAsWritten &written)
        : _dom(root, false)
        , _written(written)
    {
    }

    bool null()
    {
        value();
        return _dom.null();
    }
    bool boolean(bool v)
    {
        value();
        return _dom.boolean(v);
    }
    bool number_integer(json::number_integer_t v)
    {
        value();
        return _dom.number_integer(v);
    }
    bool number_unsigned(json::number_unsigned_t v)
    {
        value();
        return _dom.number_unsigned(v);
    }
    bool number_float(json::number_float_t v, const std::string &text)
    {
        value();
        if (inRow())
            _written.back()[_key] = text;
        return _dom.number_float(v, text);
    }
    bool string(std::string &v)
    {
        value();
        return _dom.string(v);
    }
    bool binary(json::binary_t &v)
    {
        value();
        return _dom.binary(v);
    }
    bool start_object(std::size_t size)
    {
        value();
        _open.push_back(true);
        return _dom.start_object(size);
    }
    bool key(std::string &key)
    {
        if (inRow())
            _key = key;
        return _dom.key(key);
    }
    bool end_object()
    {
        _open.pop_back();
        return _dom.end_object();
    }
    bool start_array(std::size_t size)
    {
        if (!_open.empty())
            value();  // the body's own array is no row: its items are
        _open.push_back(false);
        return _dom.start_array(size);
    }
    bool end_array()
    {
        _open.pop_back();
        return _dom.end_array();
    }
    bool parse_error(std::size_t position, const std::string &token, const nlohmann::detail::exception &error)
    {
        _overflow = error.id == kNumberOverflow;
        return _dom.parse_error(position, token, error);
    }

    // Whether the parse stopped at a number no double holds.
    bool overflow() const { return _overflow; }

private:
    // A value begins: a new row when it is the body or an item of the
    // body's array, whatever it is, so the rows keep the items' places.
    void value()
    {
        if (_open.empty() || (_open.size() == 1 && !_open[0]))
            _written.emplace_back();
    }
    // Inside a row itself, not in a value nested in it.
    bool inRow() const
    {
        return (_open.size() == 1 && _open[0]) || (_open.size() == 2 && !_open[0] && _open[1]);
    }

    nlohmann::detail::json_sax_dom_parser<json> _dom;
    NumbersAsWritten &_written;
    std::vector<bool> _open;  // the containers open: true for an object
    std::string _key;
    bool _overflow = false;
};

// Whether `token` is a JSON number that no double holds (1e400, a whole
// number of 400 digits), which the parser refuses.
bool overflows(std::string_view token)
{
    struct Sax {
        bool overflow = false;
        bool null() { return true; }
        bool boolean(bool) { return true; }
        bool number_integer(json::number_integer_t) { return true; }
        bool number_unsigned(json::number_unsigned_t) { return true; }
        bool number_float(json::number_float_t, const std::string &) { return true; }
        bool string(std::string &) { return true; }
        bool binary(json::binary_t &) { return true; }
        bool start_object(std::size_t) { return true; }
        bool key(std::string &) { return true; }
        bool end_object() { return true; }
        bool start_array(std::size_t) { return true; }
        bool end_array() { return true; }
        bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error)
        {
            overflow = error.id == kNumberOverflow;
            return false;
        }
    } sax;
    json::sax_parse(token.begin(), token.end(), &sax);
    return sax.overflow;
}

// `text` with each number that no double holds, where a value goes, made
// a string of its own text: PostgreSQL is given such a number's text, as
// it is given a string's, and the rest stays as it was.
std::string quotingOverflows(std::string_view text)
{
    const auto numberChar = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    std::string out;
    std::vector<bool> open;  // the containers open: true for an object
    bool keyNext = false;    // in an object, before a key's colon
    size_t copied = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
        } else if (c == '{' || c == '[') {
            open.push_back(c == '{');
            keyNext = c == '{';
        } else if (c == '}' || c == ']') {
            if (!open.empty())
                open.pop_back();
            keyNext = false;
        } else if (c == ':') {
            keyNext = false;
        } else if (c == ',') {
            keyNext = !open.empty() && open.back();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t end = i;
            while (end < text.size() && numberChar(text[end]))
                ++end;
            const std::string_view token = text.substr(i, end - i);
            if (!keyNext && overflows(token)) {
                out.append(text.substr(copied, i - copied)).append(1, '"').append(token).append(1, '"');
                copied = end;
            }
            i = end - 1;
        }
    }
    return out.append(text.substr(copied));
}

json parseNoting(std::string_view text, NumbersAsWritten &written, bool &overflow)
{
    written.clear();
    json root;
    NotingParser parser(root, written);
    if (!json::sax_parse(text.begin(), text.end(), &parser)) {
        written.clear();
        overflow = parser.overflow();
        return json(json::value_t::discarded);
    }
    return root;
}

} // namespace

json parseNotingNumbers(std::string_view text, NumbersAsWritten &written)
{
    bool overflow = false;
    json root = parseNoting(text, written, overflow);
    if (overflow)
        root = parseNoting(quotingOverflows(text), written, overflow);
    return root;
}

} // namespace qv::devbackend
