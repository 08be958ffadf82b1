// Rows of the test catalogue, one source file per family of test suites, and what the rows
// share: the usual constructor flags and the page texts several classes use verbatim.
#pragma once

#include "session/TestCatalogue.h"

#include <vector>

namespace testcatalogue {

// A test with the usual flags: not internal, no review on fail, not frequency-limited, required,
// and writing the raw results record when it takes one.
TestClassInfo test(const char* className, const char* title, const char* limitsKey, int limitCount,
                   TestArguments arguments, const char* picture, const char* time,
                   const char* description);
TestClassInfo internalNotRequired(TestClassInfo info);
TestClassInfo notRequired(TestClassInfo info);
TestClassInfo reviewOnFail(TestClassInfo info);
// A test given the session's raw results record that fills none of it.
TestClassInfo writesNoRecord(TestClassInfo info);

std::vector<TestClassInfo> analyzerTests();
std::vector<TestClassInfo> receiverTests();
std::vector<TestClassInfo> generatorTests();
std::vector<TestClassInfo> fixtureTests();

inline constexpr const char* kTimebaseFactory =
    "This tests the accuracy of the internal timebase. If the error is more than 1 part per "
    "million, you may wish to contact Veltrace for a factory adjustment.";
inline constexpr const char* kInputSpurious =
    "This tests spurious signals present because of the input signal. It includes harmonics, "
    "images, and non-harmonic spurious signals.";
inline constexpr const char* kIp2 =
    "This tests the second-order intercept point of intermodulation products.";
inline constexpr const char* kIp3 =
    "This tests the third-order intercept point of intermodulation products.";
inline constexpr const char* kPhaseNoise1GHz = "This tests the phase noise of the device at 1GHz.";
inline constexpr const char* kResiduals60 =
    "This tests the residual signals, signals which are present with no input, at a -60 dBm "
    "reference level. The input should be terminated for this test.";

} // namespace testcatalogue

// Texts that name the model in the middle.
#define ANALYZER_AMPLITUDE(model)                                                                  \
    "This tests the amplitude accuracy, or how accurately the " model                              \
    " measures the amplitude of a signal. This tests signals at many frequencies and at several "  \
    "reference levels."
#define LO_LEAKAGE(model)                                                                          \
    "This tests the amplitude of the local oscillator (LO) coming out of the " model               \
    " RF input port at worst-case internal attenuator and amplifier settings."
#define GENERATOR_AMPLITUDE(model)                                                                 \
    "This tests the amplitude accuracy, or how accurately the " model                              \
    " generates a signal of given amplitude. This tests signals at many frequencies."
