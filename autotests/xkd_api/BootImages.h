// Hand-built boot images of the USB controller, for the firmware tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xkdtest {

// "CY", two control bytes, the sections (each a length in words, a load address and its data
// words), the end section with the entry address, and the checksum of every data word.
inline std::vector<uint8_t> bootImage(const std::vector<std::vector<uint8_t>>& sections)
{
    std::vector<uint8_t> image = {'C', 'Y', 0x1C, 0xB0};
    const auto put = [&](uint32_t w) {
        for (int b = 0; b < 4; ++b)
            image.push_back(uint8_t(w >> (8 * b)));
    };
    uint32_t sum = 0;
    for (const auto& data : sections) {
        put(uint32_t(data.size() / 4));
        put(0x40000000u);
        image.insert(image.end(), data.begin(), data.end());
        for (std::size_t k = 0; k + 4 <= data.size(); k += 4)
            sum += uint32_t(data[k] | data[k + 1] << 8 | data[k + 2] << 16 |
                            uint32_t(data[k + 3]) << 24);
    }
    put(0);
    put(0x40000100u);
    put(sum);
    return image;
}

// Data bytes that differ from word to word.
inline std::vector<uint8_t> dataWords(std::size_t bytes, uint8_t seed)
{
    std::vector<uint8_t> data(bytes);
    for (std::size_t k = 0; k < bytes; ++k)
        data[k] = uint8_t(k * 31 + seed);
    return data;
}

// The serial-number placeholder "11111111" as UTF-16 text at a data offset.
inline void putPlaceholder(std::vector<uint8_t>& data, std::size_t at)
{
    for (std::size_t c = 0; c < 8; ++c) {
        data[at + 2 * c] = '1';
        data[at + 2 * c + 1] = 0xAB; // not examined
    }
}

} // namespace xkdtest
