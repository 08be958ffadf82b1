// The stream words that write a synthesizer register or a trim-DAC frame, and the register
// writes sent over USB.
#pragma once

#include <array>
#include <cstdint>

namespace xkd {

// One register write of the sample-clock synthesizer (vendor request 0xB2).
struct RegisterWrite
{
    uint16_t address;
    uint16_t value;
};

// LO synthesizer register write in the stream: address in bits 24-31, value in bits 8-23.
constexpr uint32_t loRegisterWord(uint8_t address, uint16_t value)
{
    return (uint32_t{address} << 24) | (uint32_t{value} << 8) | 0x0Du;
}

// Trim-DAC frame in the stream: command byte in bits 24-31, value in bits 8-23.
constexpr uint32_t trimDacWord(uint8_t command, uint16_t value)
{
    return (uint32_t{command} << 24) | (uint32_t{value} << 8) | 0x2Du;
}

constexpr uint8_t timebaseTrimCommand = 0x18;
constexpr uint8_t highBandTrimCommand = 0x19;

// The two words that set the timebase trim DAC: a fixed preamble frame, then the value.
constexpr std::array<uint32_t, 2> timebaseTrimWords(uint16_t dacWord)
{
    return {0x3800012Du, trimDacWord(timebaseTrimCommand, dacWord)};
}

} // namespace xkd
