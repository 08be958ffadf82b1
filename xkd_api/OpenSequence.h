// The fixed register writes and stream words a generator receives when it is opened.
#pragma once

#include "RegisterWords.h"

#include <array>
#include <cstdint>

namespace xkd {

// Sample-clock synthesizer set-up, written in this order, before the clock is programmed.
inline constexpr std::array<RegisterWrite, 12> clockSynthInitTable = {{
    {0x4E, 0x0000},
    {0x4B, 0x6008},
    {0x31, 0x000C},
    {0x30, 0x1484},
    {0x2F, 0x0200},
    {0x1E, 0x001F},
    {0x1D, 0x00C0},
    {0x1B, 0x0007},
    {0x19, 0x0001},
    {0x0F, 0xA017},
    {0x02, 0x0002},
    {0x00, 0x0010},
}};

// Front-end control words, idle gaps of 2050 sample-clock cycles, front-end register writes and
// the LO synthesizer's first registers, ending with register 0 written twice.
inline constexpr std::array<uint32_t, 31> openStreamWords = {{
    0x00F7002F, 0x0802001F, 0x1FF0833D, 0x0802001F, 0x1FF0823D, 0x0802001F, 0x0000043D, 0x0802001F,
    0x0008013D, 0x0802001F, 0x00B7002F, 0x0802001F, 0x0025160D, 0x0024940D, 0x4B08C00D, 0x2E07FC0D,
    0x2DC0C20D, 0x2C0F240D, 0x2B00000D, 0x2A00000D, 0x2738000D, 0x261C9C0D, 0x2505040D, 0x2400320D,
    0x1F43EC0D, 0x0E1E700D, 0x0916040D, 0x0700B20D, 0x0108080D, 0x0027140D, 0x00271C0D,
}};

} // namespace xkd
