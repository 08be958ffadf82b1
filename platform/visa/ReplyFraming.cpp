/*
 * Cuts the bytes received from an instrument into the replies a read returns. nextReply decides
 * whether the bytes at hand already end a read, and take moves the front of them into the caller's
 * buffer and names how the read ended.
 */
#include "ReplyFraming.h"

#include <algorithm>
#include <cstring>

namespace ReplyFraming {

std::optional<ViStatus> take(std::string& received, unsigned char* buffer, size_t count,
                             Termination termination, ViUInt32* got)
{
    size_t n = std::min(count, received.size());
    std::optional<ViStatus> status;
    if (termination.enabled) {
        const size_t at = received.find(static_cast<char>(termination.character));
        // A termination character past the buffer's end is ignored: the read stops at count and
        // the character stays for a later read.
        if (at != std::string::npos && at < n) {
            n = at + 1;
            status = VI_SUCCESS_TERM_CHAR;
        }
    }
    // Only a full buffer with bytes still left over counts as cut short. With count 4 and
    // "abcdef", 4 bytes move and "ef" stays.
    if (!status && n == count && n < received.size())
        status = VI_SUCCESS_MAX_CNT;
    if (n > 0)
        std::memcpy(buffer, received.data(), n);
    received.erase(0, n);
    *got = static_cast<ViUInt32>(n);
    return status;
}

std::optional<ViStatus> nextReply(std::string& received, unsigned char* buffer, size_t count,
                                  Termination termination, ViUInt32* got)
{
    *got = 0;
    if (count == 0)
        return VI_SUCCESS_MAX_CNT;
    const bool ends =
        received.size() >= count ||
        (termination.enabled &&
         received.find(static_cast<char>(termination.character)) != std::string::npos);
    if (ends)
        return take(received, buffer, count, termination, got).value_or(VI_SUCCESS_MAX_CNT);
    // Without a termination character, any bytes end the read at once with plain success, even
    // when they fill only part of the buffer.
    if (!termination.enabled && !received.empty()) {
        take(received, buffer, count, termination, got);
        return VI_SUCCESS;
    }
    return std::nullopt;
}

} // namespace ReplyFraming
