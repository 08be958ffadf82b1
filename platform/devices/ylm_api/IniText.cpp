/*
 * Builds one INI section as text in a settings store's notation. setRaw keeps the key/value lines
 * in the order each key was first set, and the typed setters turn each value into its stored text
 * at once. escaped() applies the store's quoting and escapes to strings, byte arrays and
 * date-times, so text() only has to join the section header and the lines.
 */
#include "IniText.h"

#include <cstdio>

namespace ylm {
namespace {

bool isHexDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Lower-case hex with no padding, so 0x01 becomes "\x1"; because that form is open-ended, a hex
// digit that follows must be escaped too.
std::string hexEscape(unsigned char c)
{
    char text[8];
    std::snprintf(text, sizeof text, "\\x%x", unsigned(c));
    return text;
}

void putBigEndian(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(char((value >> (8 * i)) & 0xff));
}

} // namespace

std::string IniText::escaped(const std::string& value)
{
    std::string out;
    bool needsQuotes = false;
    bool escapeNextIfHex = false;
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // After "\0" or "\x..", a plain hex digit would be read as part of that escape, so it is
        // escaped itself and the flag stays set: bytes 0x01 'a' 'b' give "\x1\x61\x62", while a
        // 'g' would end the run.
        if (escapeNextIfHex && isHexDigit(c)) {
            out += hexEscape(c);
            continue;
        }
        escapeNextIfHex = false;
        switch (c) {
        case 0:
            out += "\\0";
            escapeNextIfHex = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1f || c >= 0x7f) {
                out += hexEscape(c);
                escapeNextIfHex = true;
            } else {
                out += char(c);
            }
        }
    }
    // Quoting is decided on the escaped text, so a leading tab has become "\t" and needs no
    // quotes, while a leading blank does.
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' ')))
        out = '"' + out + '"';
    return out;
}

void IniText::setRaw(const std::string& key, std::string text)
{
    // Keys are stored with '\' as the group separator, so "Stimulus/IFBW" is written as
    // "Stimulus\IFBW"; setting a key again replaces its value and keeps its first place.
    std::string stored = key;
    for (char& c : stored) {
        if (c == '/')
            c = '\\';
    }
    for (auto& line : m_lines) {
        if (line.first == stored) {
            line.second = std::move(text);
            return;
        }
    }
    m_lines.emplace_back(std::move(stored), std::move(text));
}

void IniText::setInt(const std::string& key, long long value)
{
    setRaw(key, std::to_string(value));
}

void IniText::setDouble(const std::string& key, double value)
{
    char text[40];
    // Seventeen significant digits are enough to read back the same double.
    std::snprintf(text, sizeof text, "%.17g", value);
    setRaw(key, text);
}

void IniText::setBool(const std::string& key, bool value)
{
    setRaw(key, value ? "true" : "false");
}

void IniText::setString(const std::string& key, const std::string& value)
{
    // The store marks its typed values with a leading '@' and doubles a literal one.
    setRaw(key, escaped(!value.empty() && value.front() == '@' ? "@" + value : value));
}

void IniText::setBytes(const std::string& key, const std::vector<unsigned char>& value)
{
    setRaw(key, escaped("@ByteArray(" + std::string(value.begin(), value.end()) + ")"));
}

void IniText::setDateTime(const std::string& key, std::int64_t secondsSince1970)
{
    // The streamed variant: type 16, not null, Julian day, milliseconds of the day, UTC.
    constexpr std::int64_t kJulianDayOf1970 = 2440588;
    // This is floor division, so -1 s gives seconds 86399 and days -1, which is Julian day
    // 2440587.
    std::int64_t days = secondsSince1970 / 86400;
    std::int64_t seconds = secondsSince1970 % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    std::string data;
    // The layout is a 4-byte type, a 0 byte, an 8-byte Julian day, 4-byte milliseconds and a 1
    // byte, all big-endian; escaped() turns its zero and control bytes into \0 and \x forms.
    putBigEndian(data, 16, 4);
    data.push_back('\0');
    putBigEndian(data, std::uint64_t(kJulianDayOf1970 + days), 8);
    putBigEndian(data, std::uint64_t(seconds * 1000), 4);
    data.push_back('\1');
    setRaw(key, escaped("@DateTime(" + data + ")"));
}

std::string IniText::text() const
{
    std::string out = "[" + m_section + "]\n";
    for (const auto& [key, value] : m_lines)
        out += key + "=" + value + "\n";
    return out;
}

} // namespace ylm
