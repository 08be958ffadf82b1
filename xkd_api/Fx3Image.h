// The USB controller's boot image as its firmware file holds it: "CY" and two control bytes, then
// sections (a length in 32-bit words, a load address, the data words) ended by a section of
// length 0 with the entry address, then the checksum: the sum modulo 2^32 of every data word. The
// unit's serial number goes into a placeholder "11111111" kept as UTF-16LE text (each character
// followed by one byte that is not examined) within the first 256 KB.
//
// Every read is bounded by the bytes held: a short or malformed image fails its checks, and is
// never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace xkd {

class Fx3Image
{
public:
    // The flash area of the firmware (pages 0..511), and where the placeholder may lie.
    static constexpr std::size_t flashBytes = 524288;
    static constexpr std::size_t placeholderWindow = 262144;

    explicit Fx3Image(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    // A regular file read whole; empty when it cannot be read, or is larger than limit (then
    // tooLarge is set when given).
    static std::vector<uint8_t> readFileBytes(const char* path, std::size_t limit,
                                              bool* tooLarge = nullptr);

    // With verify: whether the checksum word holds the sum. Without: stores the sum there. False
    // when the image does not start with "CY" or its sections run past its end.
    bool checksum(bool verify);
    // Writes the serial's 8 decimal digits over the placeholder and stores the new checksum.
    // False (image unchanged) when the checksum does not verify, the serial is not 8 digits or
    // there is no placeholder.
    bool patchSerial(int serial);

    std::vector<uint8_t>& bytes() { return m_bytes; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    // The offset of the checksum word and the sum of the data words; none for a malformed image.
    std::optional<std::size_t> walkSections(uint32_t& sum) const;
    uint32_t wordAt(std::size_t offset) const;

    std::vector<uint8_t> m_bytes;
};

} // namespace xkd
