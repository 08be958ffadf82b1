// What one receiver spurious class does, as data: the spurious run (ReceiverSpuriousTest) over
// these rows. The generator feeds one tone per input of the class's table; the receiver sweeps
// its range, the tone (and what the family blanks with it) is taken out of the trace, and the
// strongest remaining response is judged in dBc against the limit of its frequency range.
#pragma once

#include "suites/receivers/ReceiverDut.h"

#include <vector>

struct RxSpuriousPlan
{
    // The family's own detection steps.
    enum class Detection
    {
        QDX7800, // one sweep set up for the run; tone, image and four windows, greatest margin
        MZ700,   // a tone check and a sweep per input; tone, image and three windows
        NV290,   // tone check and sweep per input; image, harmonics, strongest other by level
        MZ860,   // a sweep per input; 2f, f/2 (1.5f) blanked; two windows against the tone
    };

    struct Window
    {
        double low;  // Hz
        double high; // Hz
        int limit;   // index of its limit
    };

    const char* className = nullptr;
    ReceiverDut::Family family = ReceiverDut::Family::MZ;
    Detection detection = Detection::MZ700;
    // Input i: below fineCount fineStartHz + i fineStepHz, else coarseStartHz + (i - fineCount)
    // coarseStepHz.
    int inputs = 0;
    int optionInputs = 0; // with the IF-output option; 0: no option
    int fineCount = 0;
    double fineStartHz = 0.0;
    double fineStepHz = 0.0;
    double coarseStartHz = 0.0;
    double coarseStepHz = 0.0;
    double generatorDbm = -30.0;
    // Windows searched after the tone (and the image) are blanked, in this order; the image of
    // an input takes the limit of the first window whose high edge lies above it.
    std::vector<Window> windows;
    bool productionMinusOne = true; // else the file's limit in production too
    const char* lineFormat = "Frequency %.2f MHz Spur %.2f dBc @ %.2f MHz %s";
    const char* noInputText = "No RF input detected";

    double inputFrequency(int i) const
    {
        return i < fineCount ? fineStartHz + i * fineStepHz
                             : coarseStartHz + (i - fineCount) * coarseStepHz;
    }
};

// The row of a class; a class without one is a fault of the build (fatal).
const RxSpuriousPlan& rxSpuriousPlan(const char* className);
