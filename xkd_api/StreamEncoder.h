// Turns device commands into the generator's stream of 32-bit words: retune and level groups
// with their waits, I/Q sample blocks with the trigger gate, the samples dropped after each
// change, idle words after a drain. Words are gathered in a 1 MB buffer and handed to the sink
// in whole sends; the words of one command never straddle two sends. The first block of a new
// pattern (its header's pattern bit flipped) is sent as soon as it is written.
//
// Threads: owned and used by the stream thread alone; it reads the device through the
// StreamSettings the thread takes for each command.
#pragma once

#include "CalTables.h"
#include "DeviceCommand.h"

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace xkd {

// Where the stream's words go: the USB link's send and drain.
class StreamSink
{
public:
    virtual ~StreamSink() = default;
    virtual void send(const uint32_t* words, int count) = 0;
    virtual void drain() = 0;
};

// The impairment vectors applied to every I/Q block, replaced whole by the caller.
struct Impairments
{
    std::vector<std::complex<float>> multiplicative;
    std::vector<std::complex<float>> additive;
};

// What the stream reads of the device for one command.
struct StreamSettings
{
    bool xkd900 = false;
    double streamClock = 50e6;
    bool lowClock = false;
    int filterDelay = 0;
    int reference = 0;
    bool rfOn = true;
    bool digitalTuning = true;
    int16_t userOffsetI = 0;
    int16_t userOffsetQ = 0;
    bool toggleBit = false;
    double triggerLength = 1e-5;
    bool aborting = false;
    std::shared_ptr<const Impairments> impairments;

    double sampleClock() const { return streamClock * (lowClock ? 3.0 : 2.0); }
};

class StreamEncoder
{
public:
    static constexpr int bufferWords = 262144; // 1 MB
    static constexpr int blockWords = 8192;    // 32 KB, the USB transfer unit
    static constexpr int retunesBeforeBounding = 25;
    static constexpr int maxBlockSamples = 16383;
    static constexpr int discardAfterDelay = 7; // samples beyond the filter delay dropped

    // toggleBit: the pattern bit the device's blocks carry when the stream starts.
    explicit StreamEncoder(StreamSink& sink, bool toggleBit = false);

    void encode(const DeviceCommand& command, const StreamSettings& settings);
    // No command came for a while: the words gathered go out.
    void idle();

    // The calibrated offsets of the last retune.
    DcOffsets calibratedOffsets() const { return m_calibrated; }
    int wordCount() const { return m_count; }
    bool blockBoundedFill() const { return m_blockBounded; }

private:
    int freeSpace() const;
    void send();
    // Appends words[0..n), sending the buffer first when they do not fit.
    void append(const uint32_t* words, int n);
    void appendGroup(const DeviceCommand& command, const StreamSettings& settings, bool retune);
    void iqBlock(const DeviceCommand& command, const StreamSettings& settings);
    void applyImpairments(std::complex<float>* samples, int n, const Impairments& impairments);
    // Moves the impairment read positions on as applying them to n samples would.
    void skipImpairments(int n, const Impairments& impairments);
    void advance(int count, const StreamSettings& settings);
    int16_t offsetI(const StreamSettings& settings) const;
    int16_t offsetQ(const StreamSettings& settings) const;

    StreamSink& m_sink;
    std::unique_ptr<uint32_t[]> m_buffer;
    int m_count = 0;
    bool m_blockBounded = false;
    int m_retuneCount = 0;
    int m_discardCount = 0;
    bool m_firstCommand = true;
    // The pattern bit of the last block header written: the first header of a new pattern goes
    // out at once in a send of its own, so that the unit can acknowledge the pattern without
    // waiting for a whole buffer of it.
    bool m_lastToggle = false;
    struct TriggerState
    {
        bool pending = false;
        long long countdown = 0;
        long long gateLeft = 0;
    } m_trigger;
    DcOffsets m_calibrated;
    std::shared_ptr<const Impairments> m_impairments; // the vectors the read positions belong to
    std::size_t m_multiplicativeAt = 0;
    std::size_t m_additiveAt = 0;
};

} // namespace xkd
