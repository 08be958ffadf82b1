/*
 * Reads JSON text into a JsonValue tree and gives typed lookups with fallbacks. JsonValue::parse
 * runs a JsonParser over the text. The parser dispatches on the first character of each value to
 * the object, array, string, literal or number reader. Every reader advances one shared position
 * and keeps only the first error, tagged with its line. The tree is moved into the caller's value
 * only on success, so a failed parse leaves it as it was. Object members keep their order and any
 * duplicates, and lookups return the first member with the name.
 */
#include "JsonValue.h"

#include <charconv>
#include <cstdint>

namespace vtsim {

// Recursive-descent reader over one text. Numbers are read with from_chars so that the
// program's locale never changes what a bench file means.
class JsonParser
{
public:
    // m_text is a reference, so the text must outlive the parser; parse keeps both within one
    // call.
    explicit JsonParser(const std::string& text) : m_text(text) {}

    bool parseDocument(JsonValue& out)
    {
        skipSpace();
        if (!parseValue(out, 0))
            return false;
        skipSpace();
        // A complete value followed by more text, such as two documents, is rejected here.
        if (m_pos != m_text.size())
            return fail("unexpected text after the document");
        return true;
    }

    std::string error() const { return m_error; }

private:
    static constexpr int kMaxDepth = 64;

    bool fail(const std::string& what)
    {
        // Only the first failure is recorded. The enclosing readers then return false without
        // overwriting it, so the message names the innermost cause. The line is one plus the
        // number of newlines before m_pos.
        if (m_error.empty()) {
            int line = 1;
            for (size_t i = 0; i < m_pos && i < m_text.size(); ++i) {
                if (m_text[i] == '\n')
                    ++line;
            }
            m_error = "line " + std::to_string(line) + ": " + what;
        }
        return false;
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                         m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }

    bool literal(const char* word)
    {
        const std::string w(word);
        // compare checks the exact prefix only. For "truex" this succeeds, and the stray 'x' is
        // then rejected by the caller as a missing ',' or as trailing text.
        if (m_text.compare(m_pos, w.size(), w) != 0)
            return fail("unknown word");
        m_pos += w.size();
        return true;
    }

    bool parseValue(JsonValue& out, int depth)
    {
        // Each object or array adds one level and the top value is level 0, so input nested past
        // 64 levels fails before the recursion can exhaust the stack.
        if (depth > kMaxDepth)
            return fail("nested too deeply");
        if (m_pos >= m_text.size())
            return fail("value expected");
        const char c = m_text[m_pos];
        switch (c) {
        case '{':
            return parseObject(out, depth);
        case '[':
            return parseArray(out, depth);
        case '"':
            out.m_type = JsonValue::Type::String;
            return parseString(out.m_string);
        case 't':
            out.m_type = JsonValue::Type::Bool;
            out.m_bool = true;
            return literal("true");
        case 'f':
            out.m_type = JsonValue::Type::Bool;
            out.m_bool = false;
            return literal("false");
        case 'n':
            out.m_type = JsonValue::Type::Null;
            return literal("null");
        default:
            // Any other character goes to the number reader, so unknown input fails with "value
            // expected".
            return parseNumber(out);
        }
    }

    bool parseObject(JsonValue& out, int depth)
    {
        out.m_type = JsonValue::Type::Object;
        ++m_pos; // '{'
        skipSpace();
        // An empty object ends here; the loop below requires at least one member.
        if (m_pos < m_text.size() && m_text[m_pos] == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return fail("member name expected");
            std::string key;
            if (!parseString(key))
                return false;
            skipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                return fail("':' expected");
            ++m_pos;
            skipSpace();
            JsonValue value;
            if (!parseValue(value, depth + 1))
                return false;
            // Members are appended in order, and a repeated name adds a second entry instead of
            // replacing the first.
            out.m_members.emplace_back(std::move(key), std::move(value));
            skipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == '}') {
                ++m_pos;
                return true;
            }
            return fail("',' or '}' expected");
        }
    }

    bool parseArray(JsonValue& out, int depth)
    {
        out.m_type = JsonValue::Type::Array;
        ++m_pos; // '['
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            JsonValue value;
            if (!parseValue(value, depth + 1))
                return false;
            out.m_elements.push_back(std::move(value));
            skipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == ']') {
                ++m_pos;
                return true;
            }
            return fail("',' or ']' expected");
        }
    }

    // Encodes one code point as UTF-8: U+00E9 gives 0xC3 0xA9, because 0xE9 >> 6 = 3 gives 0xC3
    // and 0xE9 & 0x3F = 0x29 gives 0xA9.
    static void appendUtf8(std::string& s, uint32_t cp)
    {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool hex4(uint32_t& value)
    {
        // Four characters must remain; the escape's letter 'u' has already been consumed.
        if (m_pos + 4 > m_text.size())
            return fail("short \\u escape");
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = m_text[m_pos++];
            value <<= 4;
            if (h >= '0' && h <= '9')
                value |= static_cast<uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                value |= static_cast<uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                value |= static_cast<uint32_t>(h - 'A' + 10);
            else
                return fail("bad \\u escape");
        }
        return true;
    }

    bool parseString(std::string& out)
    {
        ++m_pos; // opening quote
        for (;;) {
            if (m_pos >= m_text.size())
                return fail("unterminated string");
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            // Raw characters below 0x20 must be escaped in JSON, so a literal newline inside a
            // string fails.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character in string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return fail("unterminated string");
            const char e = m_text[m_pos++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                uint32_t cp = 0;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp < 0xDC00 && m_text.compare(m_pos, 2, "\\u") == 0) {
                    m_pos += 2;
                    uint32_t low = 0;
                    if (!hex4(low))
                        return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return fail("bad escape in string");
            }
        }
    }

    bool parseNumber(JsonValue& out)
    {
        const char* begin = m_text.data() + m_pos;
        const char* end = m_text.data() + m_text.size();
        double value = 0.0;
        // from_chars reads exponent forms such as 26.5e9. A value out of the double range sets ec
        // and fails here.
        const auto result = std::from_chars(begin, end, value);
        if (result.ec != std::errc() || result.ptr == begin)
            return fail("value expected");
        out.m_type = JsonValue::Type::Number;
        out.m_number = value;
        // The position advances past exactly the characters from_chars consumed.
        m_pos += static_cast<size_t>(result.ptr - begin);
        return true;
    }

    const std::string& m_text;
    size_t m_pos = 0;
    std::string m_error;
};

bool JsonValue::parse(const std::string& text, JsonValue& out, std::string* error)
{
    JsonParser parser(text);
    JsonValue value;
    if (!parser.parseDocument(value)) {
        if (error != nullptr)
            *error = parser.error();
        return false;
    }
    // Parsing into a local first keeps out unchanged when the parse fails.
    out = std::move(value);
    return true;
}

double JsonValue::toNumber(double fallback) const
{
    // A value of another type gives the fallback: a string member read as a number returns the
    // fallback.
    return m_type == Type::Number ? m_number : fallback;
}

bool JsonValue::toBool(bool fallback) const
{
    return m_type == Type::Bool ? m_bool : fallback;
}

std::string JsonValue::toString(const std::string& fallback) const
{
    return m_type == Type::String ? m_string : fallback;
}

const JsonValue* JsonValue::find(const std::string& key) const
{
    // This is a linear search, so with duplicate names the first member wins.
    for (const auto& [name, value] : m_members) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

double JsonValue::number(const std::string& key, double fallback) const
{
    const JsonValue* v = find(key);
    return v != nullptr ? v->toNumber(fallback) : fallback;
}

std::string JsonValue::string(const std::string& key, const std::string& fallback) const
{
    const JsonValue* v = find(key);
    return v != nullptr ? v->toString(fallback) : fallback;
}

bool JsonValue::boolean(const std::string& key, bool fallback) const
{
    const JsonValue* v = find(key);
    return v != nullptr ? v->toBool(fallback) : fallback;
}

std::map<std::string, std::string> JsonValue::toStringMap() const
{
    std::map<std::string, std::string> result;
    for (const auto& [name, value] : m_members) {
        switch (value.m_type) {
        case Type::String:
            result[name] = value.m_string;
            break;
        case Type::Number: {
            char buffer[64];
            // to_chars without a format writes the shortest text that reads back to the same
            // double, so 3 becomes "3"; 64 bytes hold any such text.
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, value.m_number);
            result[name] = std::string(buffer, r.ptr);
            break;
        }
        case Type::Bool:
            result[name] = value.m_bool ? "true" : "false";
            break;
        // Nulls, arrays and nested objects have no single text form and are left out of the map.
        default:
            break;
        }
    }
    return result;
}

} // namespace vtsim
