// What the YLM700 tests that measure the analyzer's own source with the MZ860 share: the
// hundred test frequencies of the spurious and harmonics tests.
#pragma once

namespace YlmSourceSpectrum {

constexpr int kTestFrequencies = 100;
constexpr double kFirstTestFrequencyHz = 40e6;
constexpr double kTestFrequencyStepHz = 39.96e9 / 99.0;

// Test frequency i, 0 to 99: 40 MHz to 40 GHz evenly.
inline double testFrequency(int i)
{
    return kFirstTestFrequencyHz + i * kTestFrequencyStepHz;
}

// The MZ860's reference level over the source's estimated output.
constexpr double kReferenceAboveEstimateDb = 5.0;

} // namespace YlmSourceSpectrum
