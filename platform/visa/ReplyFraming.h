// How the bytes an instrument sends over a byte stream are cut into the replies a read returns:
// up to and including the termination character when it is enabled, else what arrived, never more
// than the reader's buffer holds. Kept apart from the socket so that it can be tried on any bytes.
#pragma once

#include "visa.h"

#include <cstddef>
#include <optional>
#include <string>

namespace ReplyFraming {

// What a read looks for: the termination character, when it is enabled.
struct Termination
{
    bool enabled = false;
    unsigned char character = '\n';
};

// Moves the front of `received` into `buffer` (at most `count` bytes, through the termination
// character when that comes first) and sets *got. Returns the completion code when the read ends
// inside the data (VI_SUCCESS_TERM_CHAR, VI_SUCCESS_MAX_CNT) and nothing when all of it was taken.
std::optional<ViStatus> take(std::string& received, unsigned char* buffer, size_t count,
                             Termination termination, ViUInt32* got);

// A read of `count` bytes from what has been received so far: its completion code once the bytes
// at hand end it (a termination character, a full buffer, or, without a termination character,
// any bytes at all), nothing while it must wait for more. Nothing is taken while it waits.
std::optional<ViStatus> nextReply(std::string& received, unsigned char* buffer, size_t count,
                                  Termination termination, ViUInt32* got);

} // namespace ReplyFraming
