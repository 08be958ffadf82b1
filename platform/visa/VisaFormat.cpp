/*
 * Implements the formatted write and read of VISA sessions. format copies the format text and
 * rebuilds each conversion as one standalone printf directive, pulling exactly one value (plus one
 * int for each '*') from the shared va_list and handing both to snprintf. scan walks the read
 * format with a Scanner cursor over the reply and writes each converted value through the next
 * pointer taken from the same list. Because both advance the one va_list through a pointer, a
 * query's read pointers are picked up where its write values ended.
 */
#include "VisaFormat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Formats into a 256-byte stack buffer first and, when snprintf reports a longer result, once more
// into a heap string of n+1 bytes; an encoding error (negative n) appends nothing.
template <typename T> void appendFormatted(std::string& out, const std::string& directive, T value)
{
    char small[256];
    const int n = std::snprintf(small, sizeof small, directive.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    // For example "%300d" reports n = 300, which does not fit, so 301 bytes are allocated for the
    // text and its NUL and only the 300 characters are appended.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive.c_str(), value);
    out.append(big.data(), static_cast<size_t>(n));
}

// A read cursor over the reply; it holds a reference, so the text must outlive it, as scan's reply
// does.
class Scanner
{
public:
    explicit Scanner(const std::string& text) : m_text(text) {}

    void skipBlanks()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }

    // Matches without skipping blanks first; blanks are skipped only where the format has
    // whitespace or before an array comma.
    bool literal(char c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // from_chars does not take a leading '+', so it is stepped over by hand; '-' is handled by
    // from_chars. On failure, including a value out of range for long long, the skipped blanks and
    // '+' stay consumed.
    std::optional<long long> integer()
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == '+')
            ++m_pos;
        long long value = 0;
        const char* begin = m_text.data() + m_pos;
        const auto r = std::from_chars(begin, m_text.data() + m_text.size(), value);
        if (r.ec != std::errc() || r.ptr == begin)
            return std::nullopt;
        m_pos += static_cast<size_t>(r.ptr - begin);
        return value;
    }

    // from_chars in its general form takes fixed and exponent notation, so "+1.5E3" gives 1500.
    std::optional<double> real()
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == '+')
            ++m_pos;
        double value = 0.0;
        const char* begin = m_text.data() + m_pos;
        const auto r = std::from_chars(begin, m_text.data() + m_text.size(), value);
        if (r.ec != std::errc() || r.ptr == begin)
            return std::nullopt;
        m_pos += static_cast<size_t>(r.ptr - begin);
        return value;
    }

    std::string word()
    {
        skipBlanks();
        const size_t start = m_pos;
        while (m_pos < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    // Takes the remainder without skipping leading blanks and strips any trailing CR and LF, so "
    // abc\r\n" gives " abc".
    std::string rest()
    {
        std::string r = m_text.substr(m_pos);
        m_pos = m_text.size();
        while (!r.empty() && (r.back() == '\n' || r.back() == '\r'))
            r.pop_back();
        return r;
    }

    // Does not skip blanks: %c returns a space if one comes next.
    std::optional<char> character()
    {
        if (m_pos >= m_text.size())
            return std::nullopt;
        return m_text[m_pos++];
    }

private:
    const std::string& m_text;
    size_t m_pos = 0;
};

constexpr size_t kDefaultTextWidth = 255;

} // namespace

// Literal characters are copied and "%%" becomes "%". Each '*' is replaced by the next int
// argument, so "%*.*f" with 8 and 3 becomes "%8.3f". On false, out may already hold the text
// formatted before the failing conversion.
bool VisaFormat::format(const char* format, va_list* args, std::string& out)
{
    if (format == nullptr)
        return false;
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        std::string directive = "%";
        ++p;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            directive += *p++;
        auto numberOrStar = [&]() {
            if (*p == '*') {
                directive += std::to_string(va_arg(*args, int));
                ++p;
                return;
            }
            while (std::isdigit(static_cast<unsigned char>(*p)))
                directive += *p++;
        };
        numberOrStar();
        if (*p == '.') {
            directive += *p++;
            numberOrStar();
        }
        std::string length;
        // Modifier letters are taken in any order and number; only the exact strings l, ll, j, z,
        // t and L choose a wider argument type. Others such as h or hh read an int and keep the
        // modifier in the directive so snprintf narrows the value.
        while (*p != '\0' && std::strchr("hlLzjt", *p) != nullptr)
            length += *p++;
        const char conversion = *p;
        // A format ending right after '%' or its flags is rejected.
        if (conversion == '\0')
            return false;
        ++p;
        directive += length;
        directive += conversion;
        switch (conversion) {
        case 'd':
        case 'i':
            if (length == "l")
                appendFormatted(out, directive, va_arg(*args, long));
            else if (length == "ll" || length == "j")
                appendFormatted(out, directive, va_arg(*args, long long));
            else if (length == "z" || length == "t")
                appendFormatted(out, directive, va_arg(*args, ptrdiff_t));
            else
                appendFormatted(out, directive, va_arg(*args, int));
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            if (length == "l")
                appendFormatted(out, directive, va_arg(*args, unsigned long));
            else if (length == "ll" || length == "j")
                appendFormatted(out, directive, va_arg(*args, unsigned long long));
            else if (length == "z" || length == "t")
                appendFormatted(out, directive, va_arg(*args, size_t));
            else
                appendFormatted(out, directive, va_arg(*args, unsigned));
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (length == "L")
                appendFormatted(out, directive, va_arg(*args, long double));
            else
                appendFormatted(out, directive, va_arg(*args, double));
            break;
        case 'c':
            // A char argument arrives promoted to int through the variadic call.
            appendFormatted(out, directive, va_arg(*args, int));
            break;
        case 's': {
            const char* text = va_arg(*args, const char*);
            // A null string prints as empty text.
            appendFormatted(out, directive, text != nullptr ? text : "");
            break;
        }
        case 'p':
            appendFormatted(out, directive, va_arg(*args, void*));
            break;
        default:
            // Any other conversion, %n included, fails the whole call.
            return false;
        }
    }
    return true;
}

// Stops at the first mismatch or missing value and returns the arguments filled so far; -1 only
// for a malformed format. A conversion that fails halfway is not counted, though an array keeps
// the elements written before the failure.
int VisaFormat::scan(const std::string& reply, const char* format, va_list* args)
{
    if (format == nullptr)
        return -1;
    Scanner in(reply);
    int filled = 0;
    for (const char* p = format; *p != '\0';) {
        if (std::isspace(static_cast<unsigned char>(*p))) {
            in.skipBlanks();
            ++p;
            continue;
        }
        // A literal must match at the cursor with no blanks skipped, so format "V=%d" against "
        // V=3" stops at once and returns 0.
        if (*p != '%' || p[1] == '%') {
            const char want = *p == '%' ? '%' : *p;
            p += *p == '%' ? 2 : 1;
            if (!in.literal(want))
                return filled;
            continue;
        }
        ++p;
        bool array = false;
        long count = 1;
        // "%,5d" sets count to 5 and writes five values through one pointer to the first element;
        // a missing or non-positive count is a bad format.
        if (*p == ',') {
            array = true;
            ++p;
            char* end = nullptr;
            count = std::strtol(p, &end, 10);
            if (end == p || count <= 0)
                return -1;
            p = end;
        }
        size_t width = 0;
        // The width only limits %s and %t; numeric conversions ignore it.
        while (std::isdigit(static_cast<unsigned char>(*p)))
            width = width * 10 + static_cast<size_t>(*p++ - '0');
        std::string length;
        while (*p == 'l' || *p == 'h')
            length += *p++;
        const char conversion = *p;
        if (conversion == '\0')
            return -1;
        ++p;

        switch (conversion) {
        case 'd':
        case 'i': {
            void* target = va_arg(*args, void*);
            for (long k = 0; k < count; ++k) {
                // Blanks are allowed before each comma and are skipped after it by the number
                // read, so "1, 2 ,3" fills all three elements of %,3d.
                if (k > 0 && (in.skipBlanks(), !in.literal(',')))
                    return filled;
                const auto v = in.integer();
                if (!v)
                    return filled;
                // The length modifier picks the element type and the value is narrowed by a cast;
                // without one the target is int.
                if (length == "l")
                    static_cast<long*>(target)[k] = static_cast<long>(*v);
                else if (length == "ll")
                    static_cast<long long*>(target)[k] = *v;
                else if (length == "h")
                    static_cast<short*>(target)[k] = static_cast<short>(*v);
                else
                    static_cast<int*>(target)[k] = static_cast<int>(*v);
            }
            ++filled;
            break;
        }
        case 'f':
        case 'e':
        case 'g':
        case 'E':
        case 'G': {
            void* target = va_arg(*args, void*);
            for (long k = 0; k < count; ++k) {
                if (k > 0 && (in.skipBlanks(), !in.literal(',')))
                    return filled;
                const auto v = in.real();
                if (!v)
                    return filled;
                // Only "l" writes a double; every other modifier, none or "ll" included, writes a
                // float.
                if (length == "l")
                    static_cast<double*>(target)[k] = *v;
                else
                    static_cast<float*>(target)[k] = static_cast<float>(*v);
            }
            ++filled;
            break;
        }
        case 's':
        case 't': {
            // Strings and characters cannot be arrays; asking for one is a bad format.
            if (array)
                return -1;
            char* target = va_arg(*args, char*);
            std::string text = conversion == 's' ? in.word() : in.rest();
            // The caller's buffer holds the width and a NUL (without a width, 255).
            text.resize(std::min(text.size(), width > 0 ? width : kDefaultTextWidth));
            std::memcpy(target, text.c_str(), text.size() + 1);
            ++filled;
            break;
        }
        case 'c': {
            if (array)
                return -1;
            char* target = va_arg(*args, char*);
            const auto c = in.character();
            // An exhausted reply ends the scan with the count so far.
            if (!c)
                return filled;
            *target = *c;
            ++filled;
            break;
        }
        default:
            return -1;
        }
    }
    return filled;
}
