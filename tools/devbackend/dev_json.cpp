#include "dev_json.h"

namespace qv::devbackend {

namespace {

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
        return _dom.parse_error(position, token, error);
    }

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
};

} // namespace

json parseNotingNumbers(std::string_view text, NumbersAsWritten &written)
{
    written.clear();
    json root;
    NotingParser parser(root, written);
    if (!json::sax_parse(text.begin(), text.end(), &parser)) {
        written.clear();
        return json(json::value_t::discarded);
    }
    return root;
}

} // namespace qv::devbackend
