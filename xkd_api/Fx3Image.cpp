/*
 * Reads a firmware file into memory, then checks, patches and re-checksums it. walkSections parses
 * the header and the sections once, yielding both the checksum word's offset and the sum of the
 * data words. checksum compares or stores that sum, and patchSerial verifies first, overwrites the
 * placeholder digits, then stores the new sum.
 */
#include "Fx3Image.h"

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xkd {
namespace {

constexpr std::size_t headerBytes = 4;
constexpr int serialDigits = 8;
// Eight characters sit two bytes apart, the first at p and the last at p + 14, so a match needs 15
// bytes.
constexpr std::size_t placeholderSpan = 2 * (serialDigits - 1) + 1;

} // namespace

std::vector<uint8_t> Fx3Image::readFileBytes(const char* path, std::size_t limit, bool* tooLarge)
{
    if (tooLarge != nullptr)
        *tooLarge = false;
    if (path == nullptr)
        return {};
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::vector<uint8_t> bytes;
    struct stat info = {};
    // Only a regular file: reading a FIFO or a device could wait for ever.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0;
    if (ok && static_cast<std::size_t>(info.st_size) > limit) {
        ok = false;
        if (tooLarge != nullptr)
            *tooLarge = true;
    }
    if (ok)
        bytes.resize(static_cast<std::size_t>(info.st_size));
    // A read that returns 0 before fstat's size is reached fails the whole file instead of leaving
    // a short image.
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok)
        bytes.clear();
    return bytes;
}

// Little-endian; the caller must keep offset + 4 within the bytes.
uint32_t Fx3Image::wordAt(std::size_t offset) const
{
    return uint32_t{m_bytes[offset]} | uint32_t{m_bytes[offset + 1]} << 8 |
           uint32_t{m_bytes[offset + 2]} << 16 | uint32_t{m_bytes[offset + 3]} << 24;
}

std::optional<std::size_t> Fx3Image::walkSections(uint32_t& sum) const
{
    sum = 0;
    const std::size_t size = m_bytes.size();
    if (size < headerBytes || m_bytes[0] != 'C' || m_bytes[1] != 'Y')
        return std::nullopt;
    std::size_t at = headerBytes;
    // Each step needs the length and address words; the data words must lie within the image.
    while (at + 8 <= size) {
        const uint32_t length = wordAt(at);
        // Example: one section of two words has its length at 4, its address at 8 and its data at
        // 12 and 16. The end section at 20 needs its length, its entry address and the checksum
        // word, so 32 bytes, and the checksum lies at 28.
        if (length == 0) {
            if (at + 12 > size)
                return std::nullopt;
            return at + 8;
        }
        at += 8;
        // Dividing instead of multiplying keeps a huge length from overflowing at + 4 * length.
        if (length > (size - at) / 4)
            return std::nullopt;
        for (uint32_t w = 0; w < length; ++w, at += 4)
            sum += wordAt(at);
    }
    return std::nullopt;
}

bool Fx3Image::checksum(bool verify)
{
    uint32_t sum = 0;
    const std::optional<std::size_t> at = walkSections(sum);
    if (!at)
        return false;
    if (verify)
        return wordAt(*at) == sum;
    for (int b = 0; b < 4; ++b)
        m_bytes[*at + static_cast<std::size_t>(b)] = static_cast<uint8_t>(sum >> (8 * b));
    return true;
}

bool Fx3Image::patchSerial(int serial)
{
    if (!checksum(true))
        return false;
    char digits[16];
    // A negative serial of seven digits also prints eight characters, hence the sign test.
    if (std::snprintf(digits, sizeof digits, "%d", serial) != serialDigits || serial < 0)
        return false;
    const std::size_t window = std::min(m_bytes.size(), placeholderWindow);
    for (std::size_t p = 0; p + placeholderSpan <= window; ++p) {
        bool match = true;
        for (int c = 0; c < serialDigits && match; ++c)
            match = m_bytes[p + 2 * static_cast<std::size_t>(c)] == '1';
        if (!match)
            continue;
        for (int c = 0; c < serialDigits; ++c)
            m_bytes[p + 2 * static_cast<std::size_t>(c)] = static_cast<uint8_t>(digits[c]);
        // The sections are walked again over the patched bytes, and the new sum is stored.
        return checksum(false);
    }
    return false;
}

} // namespace xkd
