// What the caller's thread asks of the stream, copied by value from the caller through the
// processing thread to the stream thread.
#pragma once

#include "CorrectionDesign.h"

#include <complex>
#include <cstdint>

namespace xkd {

enum CommandType : int32_t
{
    commandRetune = 0,
    commandReconfigure = 1,
    commandLevel = 2,
    commandIqBlock = 3,
    commandTrigger = 4,
    commandDrain = 6 // an abort while the device's abort flag is set
};

struct DeviceCommand
{
    int32_t type = commandDrain;
    double frequency = 0.0;     // retune, level
    int16_t calibratedI = 0;    // retune
    int16_t calibratedQ = 0;    // retune
    double scale = 0.0;         // retune, level
    int32_t attenuatorStep = 0; // retune, level
    int32_t gainIndex = 0;      // retune, level
    // I/Q block: the caller's samples in the input ring, their interpolated samples in the output
    // ring, and what each ring gets back once the block is sent.
    int32_t inputCount = 0;
    int32_t outputCount = 0;
    std::complex<float>* input = nullptr;
    int32_t inputRelease = 0;
    std::complex<float>* output = nullptr;
    int32_t outputRelease = 0;
    CorrectionTaps taps1{}; // retune, reconfigure
    CorrectionTaps taps2{};
};

} // namespace xkd
