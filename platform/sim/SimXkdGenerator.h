// One simulated XKD80A or XKD900A generator behind the USB stand-in: it answers the vendor
// requests (status, firmware version, sample-clock registers, flash access, page write and read,
// sector erase, reset), holds an 8 MB flash (1 KB pages, 256-page sectors; erase sets 0xFF,
// programming ANDs) that leaves the factory with a boot image and a calibration image agreeing
// with the unit's truth, plays the stream words it receives in device time, and puts what it
// plays onto the bench as one source "XKD:<serial>": its lines after the unit's true modulator,
// at the LO plus their offset, at the true level of its front-end setting, shifted by its trim
// DAC. The source goes with RF off, a failed transfer, the last USB close, a reset of the bench,
// or 3 s (real time) after the last transfer ended. Its status reports a new pattern bit once
// the samples it puts out (the last 65,536 played) are all of the new pattern.
//
// A played block whose lines hold less than half its power (a modulated waveform) is one QAM
// carrier at its power-weighted mean frequency, spread over its -3 dB width, with the unit's
// property "evmPercent" (default 1.0) combined in power with the image and DC its faults leave.
// The source carries the unit's "harmonics" (a bench source's list; default order 2 at -45 dBc,
// 3 at -55).
//
// Faults on "XKD:<serial>" or "XKD" it acts on: "shortTransfer" (bytes), "stall", "stuckBits"
// (a bit mask that byte 0 of every programmed page keeps set), "shortFlashRead", "blankCal" and
// "dacHistoryFull" (as the unit is made), "iqImbalance" (rad) and "dcOffset" (LSB), true errors
// its image does not hold; "harmonic" (dBc, its second harmonic), "spur" (dBc, a line 10 MHz
// above its strongest) and "regrowth" (dBc, shoulders of a modulated carrier). "missing",
// "refuse" and "badSerial" are the USB stand-in's.
//
// Threads: every member function is safe from any thread (one lock). It never calls the bench
// while it holds its lock; liveSource runs under the bench's lock and takes its faults from it.
#pragma once

#include "RfModel.h"
#include "SimRecords.h"
#include "SimXkdLines.h"
#include "SimXkdStream.h"
#include "SimXkdTruth.h"

#include <chrono>
#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vtsim {

// What a simulated generator has been told and done, for tests.
struct SimXkdSnapshot
{
    long long serial = 0;
    int productId = 0;
    int firmware = 0;
    bool bootLoaderRunning = false;
    int openCount = 0;
    bool flashAccess = false;
    bool rfOn = false;
    double loHz = 0.0;
    double sampleClockHz = 0.0;
    double streamClockHz = 0.0;
    bool lowClock = false;
    int attenuation = 0; // (2 - gain index) x 11 + attenuator step
    bool toggleBit = false;
    uint16_t trimDacWord = 0;
    double trimPpm = 0.0;
    int16_t offsetI = 0; // the DC offset word between sample blocks
    int16_t offsetQ = 0;
    uint32_t lastControlWord = 0;
    long long transfers = 0;
    long long bytes = 0;
    double playedSeconds = 0.0; // device time of everything played
    SimXkdStream::Counters words;
    std::map<int, long long> requests; // by request code
    std::vector<uint32_t> recentSamples;
};

class SimXkdGenerator
{
public:
    using Clock = std::chrono::steady_clock;

    SimXkdGenerator(const DutUnit& unit, bool blankCal, bool dacHistoryFull);

    std::string id() const { return m_id; }
    long long serial() const { return m_unit.serial; }
    int productId() const { return m_truth.isXkd900() ? 15 : 8; }
    const SimXkdTruth& truth() const { return m_truth; }

    // The boot loader of a unit made with "bootLoader" true takes one valid firmware download
    // into RAM; the unit then runs as a generator.
    bool bootLoaderRunning() const;
    bool downloadFirmware(const uint8_t* data, std::size_t size);

    // A USB open and close of the device (several may be open at a time).
    void attach();
    void detach();

    // Vendor requests; false is a request the device fails (the kit reports it failed).
    bool controlOut(uint8_t request, uint16_t value, const uint8_t* data, std::size_t length);
    bool controlIn(uint8_t request, uint16_t value, uint8_t* data, std::size_t& length);

    // A bulk-out transfer: the bytes the device takes and when it has played them (none: it
    // never ends).
    struct Transfer
    {
        long bytes = 0;
        std::optional<Clock::time_point> end;
    };
    Transfer bulkOut(const uint8_t* data, std::size_t length);
    // The bulk-in data a page read prepared; false when there is none.
    bool bulkIn(uint8_t* data, std::size_t& length);
    // The host gave up on a transfer: what it carried did not play.
    void transferFailed();

    // What the unit puts out now, or none (see the class comment).
    std::optional<Source> liveSource(const RfModel::Context& context);

    SimXkdSnapshot snapshot() const;

    // For tests: on clears the journal and keeps, in order, every request and every stream word
    // the unit receives from then on (padding left out); off clears it and keeps nothing.
    void setJournal(bool on);
    std::vector<SimXkdEvent> journal() const;

    static constexpr std::size_t kFlashBytes = 8u << 20;
    static constexpr std::size_t kPageBytes = 1024;
    static constexpr int kSectorPages = 256;

private:
    std::optional<double> fault(const std::string& name) const; // from the bench; unlocked
    uint16_t statusWordLocked() const;
    void journalRequestLocked(uint8_t request, uint16_t value);
    bool programPageLocked(uint16_t page, const uint8_t* data, std::size_t length, int stuckMask);

    const DutUnit m_unit;
    const std::string m_id;
    const SimXkdTruth m_truth;
    const int m_firmware;
    const std::vector<Source::Harmonic> m_harmonics; // of every output
    const double m_evmPercent;                       // of a modulated output, faults aside
    // The unit's phase-noise profile over offset (its "phaseNoiseDbcHz" property, a number or
    // a list of [Hz, dBc/Hz] points; -140 without one).
    const Curve m_phaseNoiseDbcHz;

    mutable std::mutex m_mutex;
    bool m_bootLoader = false;
    int m_openCount = 0;
    bool m_flashAccess = false;
    std::vector<uint8_t> m_flash;
    std::vector<uint8_t> m_bulkIn;
    SimXkdStream m_stream;
    std::vector<uint32_t> m_transferWords; // the last transfer's words, aligned
    bool m_played = false; // a transfer has played since the output last went
    Clock::time_point m_busyUntil{};
    long long m_transfers = 0;
    long long m_bytes = 0;
    double m_playedSeconds = 0.0;
    std::map<int, long long> m_requests;
    bool m_journalOn = false;
    std::vector<SimXkdEvent> m_journal;

    // What the played samples hold, as the bench sees it.
    struct Analysis
    {
        std::vector<std::pair<double, double>> lines; // cycles per sample, amplitude
        std::optional<Curve> playedNoise;             // the phase noise of the noise played, if any
        // A modulated block: its band, and the power its faults' image and DC add to the error
        // vector, relative to the signal.
        std::optional<SimXkdLines::Spread> spread;
        double errorRatio = 0.0;
    };
    // The analysis of these samples (the last ones played, as words) through the unit's
    // modulator with those faults; one made before for the same samples and settings when
    // there is one.
    std::shared_ptr<const Analysis> analysisLocked(const std::vector<uint32_t>& words,
                                                   double imbalance, double dcOffset);
    // The same made afresh, the output's noise profile at that stream clock.
    std::shared_ptr<const Analysis> analysisOf(const std::vector<uint32_t>& words, double imbalance,
                                               double dcOffset, double streamClockHz) const;

    // The last analysis of the played samples, kept while nothing it depends on changes.
    uint64_t m_analysedGeneration = ~uint64_t{0};
    double m_analysedImbalance = 0.0;
    double m_analysedDcOffset = 0.0;
    std::shared_ptr<const Analysis> m_analysis;
    // The analyses made, by the samples (two independent 64-bit hashes of their words and their
    // count) and what else they depend on: an output that comes back to samples it played
    // before (the same offset at another LO frequency or level) is not analysed again. At most
    // kKeptAnalyses; the one used longest ago goes first.
    struct BlockKey
    {
        uint64_t hashA = 0;
        uint64_t hashB = 0;
        std::size_t count = 0;
        double imbalance = 0.0;
        double dcOffset = 0.0;
        double streamClockHz = 0.0;
        bool operator<(const BlockKey& other) const;
    };
    struct KeptAnalysis
    {
        std::shared_ptr<const Analysis> analysis;
        uint64_t lastUse = 0;
    };
    static constexpr std::size_t kKeptAnalyses = 1024;
    std::map<BlockKey, KeptAnalysis> m_keptAnalyses;
    uint64_t m_analysisUses = 0;
};

} // namespace vtsim
