// The device side of an XKD generator's sample stream and its sample-clock registers: decodes
// every stream word as the hardware would (sample blocks, LO synthesizer registers, front-end
// control words, waits and idles, trim-DAC frames, DC offsets), keeps what the words set, counts
// them, keeps the last samples played, and says how long each transfer takes to play.
//
// Threads: no locking; SimXkdGenerator holds its lock around every use.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace vtsim {

// One thing a unit received, in order, as its journal keeps it for tests: a vendor request (code
// and value), a stream word other than padding, or a sample word of a block.
struct SimXkdEvent
{
    enum Kind
    {
        Request,
        Word,
        Sample
    };
    Kind kind = Word;
    uint32_t value = 0; // the request's code in bits 16-23 and its value in bits 0-15, or the word
};

class SimXkdStream
{
public:
    explicit SimXkdStream(bool xkd900);

    // Plays the words of one transfer; returns their play time in seconds of device time:
    // samples at the stream clock, waits and idles in sample-clock cycles.
    double play(const uint32_t* words, std::size_t count);
    // A sample-clock synthesizer register write (vendor request 0xB2); register 0 latches.
    void writeClockRegister(uint16_t address, uint16_t value);
    // Back to power-up: nothing played, RF off, registers as they were.
    void reset();
    // Appends what play decodes to journal (none: nothing is kept).
    void setJournal(std::vector<SimXkdEvent>* journal) { m_journal = journal; }

    double sampleClockHz() const { return m_sampleClockHz; }
    double streamClockHz() const { return m_sampleClockHz / (m_lowClock ? 3.0 : 2.0); }
    // Where the LO puts the carrier, from its registers and the front end's band; 0 where the
    // output is the digital shift alone (XKD900A up to 17.5 MHz).
    double loHz() const;
    bool rfOn() const { return m_rfOn; }
    bool lowClock() const { return m_lowClock; }
    int attenuation() const { return m_attenuation; } // (2 - gain index) x 11 + step
    bool toggleBit() const { return m_toggle; }
    // The pattern bit of what the unit puts out: the bench sees the analysis of the last kHistory
    // samples, so a new pattern is out (and acknowledged) once they are all its own.
    bool outputToggleBit() const { return m_outputToggle; }
    uint16_t trimDacWord() const { return m_trimWord; }
    int16_t offsetI() const { return m_offsetI; }
    int16_t offsetQ() const { return m_offsetQ; }
    uint32_t lastControlWord() const { return m_lastControl; }
    uint16_t loRegister(int address) const { return m_lo[address & 0xFF]; }
    // Changes with everything that changes the output, so that an analysis can be kept: a
    // setting, a new pattern bit, a clock change, and the samples until the history holds only
    // samples played since the last of those; then only when the samples themselves change
    // (their power or their lag-one correlation moves), not with every transfer of a pattern
    // that plays on unchanged.
    uint64_t generation() const { return m_generation; }
    // The last played samples (at most kHistory), oldest first, as their raw words.
    std::vector<uint32_t> recentSamples() const;

    static constexpr std::size_t kHistory = 65536;
    // The newest samples of a transfer whose fingerprint tells whether they changed.
    static constexpr std::size_t kFingerprintSamples = 8192;

    struct Counters
    {
        long long words = 0;
        long long sampleWords = 0;
        long long headers = 0;
        long long paddingWords = 0;
        long long strayWords = 0; // sample words outside a block, unknown opcodes
        std::map<int, long long> byOpcode;
    };
    const Counters& counters() const { return m_counters; }

private:
    void controlWord(uint32_t word, bool armed);
    // The sample words of one transfer's blocks, as runs in order: the last ones into the history.
    void keepSamples(const std::vector<std::pair<const uint32_t*, std::size_t>>& runs);

    // What a stretch of samples looks like, for telling a pattern that plays on unchanged from a
    // new one: mean power and mean lag-one product, in LSB^2.
    struct Fingerprint
    {
        double power = 0.0;
        double lagRe = 0.0;
        double lagIm = 0.0;
        bool near(const Fingerprint& other) const;
    };
    // Of the newest count samples in the history (at most all of it).
    Fingerprint newestFingerprint(std::size_t count) const;
    // After a transfer: whether it changed the output (and how many samples followed the last
    // change), and how many samples it played; moves the generation on where that matters.
    void followOutput(bool changed, std::size_t samplesAfterChange, std::size_t total);

    bool m_xkd900;
    double m_sampleClockHz = 100e6;
    std::map<uint16_t, uint16_t> m_clockRegisters;
    std::array<uint16_t, 256> m_lo{};
    bool m_rfOn = false;
    bool m_lowClock = false;
    int m_attenuation = 11;
    int m_bandCode = 0;
    bool m_toggle = false;
    bool m_outputToggle = false;
    uint16_t m_trimWord = 42654;
    int16_t m_offsetI = 0;
    int16_t m_offsetQ = 0;
    uint32_t m_lastControl = 0;
    uint32_t m_previousWord = 0;
    int m_blockLeft = 0;
    std::vector<uint32_t> m_history;
    std::size_t m_next = 0;
    std::size_t m_historyCount = 0;
    uint64_t m_generation = 0;
    // Samples kept since the output last changed, and the fingerprint of the samples the last
    // generation was given for.
    std::size_t m_steadySamples = 0;
    Fingerprint m_reference;
    Counters m_counters;
    std::vector<SimXkdEvent>* m_journal = nullptr;
    std::vector<std::pair<const uint32_t*, std::size_t>> m_runs; // of the transfer being played
};

} // namespace vtsim
