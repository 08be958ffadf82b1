// The front-end control words of both models: band filters, amplifier, attenuator, reference,
// clock and RF switch.
#pragma once

#include <cstdint>

namespace xkd {

// What a control word sets. Gain index and attenuator step are held to 0..2 and 0..15.
struct FrontEndState
{
    bool lowClock = false; // sample clock at 3x the stream clock
    int attenuatorStep = 0;
    int reference = 0; // timebase selection, 0 or 1
    double frequencyHz = 0.0;
    int gainIndex = 2;
    bool rfOff = false;
};

// The single control word of the XKD80A (also the RF switch word of both models).
uint32_t controlWord(const FrontEndState& state);

// The XKD900A's band class: 0 up to 17.5 MHz (no LO), 3 above 6 GHz, 2 where the LO runs at the
// output frequency (700..940 MHz and above 2.2 GHz), 1 elsewhere.
int xkd900BandClass(double frequencyMhz);

// Appends the XKD900A's 3 words (2 in classes 1 and 2) to words[count..], advancing count.
constexpr int maxControlWordsXkd900 = 3;
void controlWordsXkd900(int& count, uint32_t* words, const FrontEndState& state);

// The model's own control words: the XKD900A's sequence, or the XKD80A's single word.
constexpr int maxControlWords = maxControlWordsXkd900;
void appendControlWords(int& count, uint32_t* words, const FrontEndState& state, bool xkd900);

} // namespace xkd
