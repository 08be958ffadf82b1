// One open analyzer unit (MZ, NV, and the other receiver families' stand-ins) as its library
// sees it: the sweep and I/Q set-ups the library calls write, and what a sweep or a capture
// returns, rendered by the bench's shared renderers from what reaches the unit's port; its
// timebase tuning, GPS and memory check. Thread-safe: a library may be called from a test's
// worker while the GUI thread aborts or closes the handle.
#pragma once

#include "SimRecords.h"

#include <atomic>
#include <complex>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace vtsim {

class SimAnalyzer
{
public:
    // How a library sleeps (vtos::sleepMs: scaled, and ended early by the running test's cancel);
    // false when the caller's cancel ended it. The bench itself never sleeps.
    using Sleep = bool (*)(double ms);

    // The unit an open finds: with an empty address the first unit of the family that has no
    // address (USB); else the unit whose address is the text (a networked unit).
    static std::optional<DutUnit> find(const std::string& family, const std::string& address);

    // iqBaseRateHz: the sample rate of I/Q rate code 1 (rate code n gives base / n).
    SimAnalyzer(DutUnit unit, double iqBaseRateHz);

    const DutUnit& unit() const { return unit_; }
    const std::string& id() const { return id_; }

    // Every library function calls this first: the status a "status:<function>" fault injects,
    // else, when the unit is "silent", timeoutStatus after a wait of at most a second (ended by
    // an abort or close), else 0.
    int enter(const char* function, int timeoutStatus, Sleep sleep);
    // Waits ms in short slices; false when an abort, a close or the caller's cancel ended it.
    bool wait(double ms, Sleep sleep);
    // Ends a running wait; the next call starts afresh.
    void abort();
    void close();
    bool isClosed() const { return closed_; }

    // Sweep set-up.
    void setCentreSpan(double centreHz, double spanHz);
    double centreHz() const;
    void setCoupling(double rbwHz, double vbwHz);
    void setReferenceLevel(double dbm);
    void setDetector(int code);
    // Attenuation index 0-lastIndex in steps of stepDb (default 0-6 in 5 dB steps); below 0:
    // automatic, as setAttenuationDb; above lastIndex: 0 dB. Faults limited to an attenuation
    // name the index.
    void setAttenuator(int index, double stepDb = 5.0, int lastIndex = 6);
    // Attenuation in dB (the KR and LT libraries); below 0: automatic, the unit's choice for the
    // reference level at the time of the sweep (automaticAttenuationDb).
    void setAttenuationDb(double db);
    // The least of 0, 10, 20 and 30 dB that puts the reference level at -10 dBm or below at the
    // mixer (+10 dBm: 20 dB, 0 dBm: 10 dB, -10 dBm and below: 0 dB); 30 dB above that.
    static double automaticAttenuationDb(double referenceDbm);
    void setPreselector(bool on);
    // 1 normal, 2 fast; the reading is the same at both unless a fault says otherwise.
    void setSweepSpeed(int speed);

    struct SweepGeometry
    {
        double startHz = 0.0;
        double binHz = 0.0;
        int points = 0;
        double rbwHz = 0.0;
        double vbwHz = 0.0;
    };
    // Bins of RBW / 4.096 over the span, doubled while there would be more than 2^21 of them.
    SweepGeometry sweepGeometry() const;
    static constexpr double kBinsPerRbw = 4.096;
    static constexpr int kMaxSweepPoints = 1 << 21;
    // Renders the sweep of the current set-up into min and max (sweepGeometry().points each);
    // false when the unit is no longer on the bench. overflow: a line passed the reference.
    bool sweep(float* min, float* max, bool* overflow);

    // I/Q set-up and capture into the caller's storage, one noise key per capture.
    void setIqCentre(double centreHz);
    // False for a code below 1.
    bool setIqRateCode(int code);
    double iqSampleRateHz() const;
    void setIqBandwidth(double hz);
    // What the unit accepts for streaming: a bandwidth above 0 and within the sample rate.
    bool iqSetUpValid() const;
    // sleep: the calling library's; a caller stopped during the capture ends it early.
    bool captureIq(std::complex<float>* out, std::size_t count, bool* overflow,
                   Sleep sleep = nullptr);

    // Timebase: the coarse-tune word moves the unit's reading by -1/8 ppb per step above
    // nominal; the word and its stored (flash) copy outlive the connection.
    static constexpr int kNominalCoarseTune = 32768;
    static constexpr double kPpmPerCoarseStep = 1.0 / 8.0 * 1e-3;
    std::uint16_t coarseTune() const;
    void setCoarseTune(std::uint16_t value);
    void loadFlashTimebase();
    void writeFlashTimebase(std::uint16_t value);

    // GPS state of successive polls of this handle: the unit's property "gps", the states in
    // order with the last repeating (default "0,0,1,1,2"; 1: locked, 2: disciplined); 0 with
    // "gpsNoLock".
    int gpsState();
    // The unit's GPS disciplining of its timebase, kept in the bench state (off until set).
    void setGpsTimebaseUpdate(bool on);
    static bool gpsTimebaseUpdate(const std::string& unitId);
    // The exhaustive memory check: two seconds; false with "ddrFail" or when it was cut short.
    bool memoryCheck(Sleep sleep);

private:
    struct Settings
    {
        double centreHz = 1e9;
        double spanHz = 20e6;
        double rbwHz = 10e3;
        double vbwHz = 10e3;
        double referenceDbm = 0.0;
        int detector = 0;
        double attenuationDb = 0.0;
        bool automaticAttenuation = false; // attenuationDb follows the reference level
        ReceiverState state;
        double iqCentreHz = 1e9;
        int iqRateCode = 1;
        double iqBandwidthHz = 0.0;
    };
    Settings settings() const;

    DutUnit unit_;
    std::string id_;
    double iqBaseRateHz_;
    mutable std::mutex mutex_;
    Settings settings_;
    int gpsPolls_ = 0;
    std::atomic<unsigned> aborts_{0}; // a wait ends when this moves
    std::atomic<bool> closed_{false};
};

} // namespace vtsim
