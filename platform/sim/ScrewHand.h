// A technician's hand at a unit's frequency-adjustment screw (the JDLT-7's "Freq Adj"), for a
// program that asks a person to turn it while it shows the measured output. While an analyzer
// looks closely at the output, the hand turns it down by the plan's reach, up as far past where
// the round started, and back there, stopping to read before each turn; after a round it rests,
// then starts another for whoever still looks.
//
// Its clock is the bench's scaled time (VT_TIME_SCALE, as every device wait): a rest runs on
// whether anyone looks or not, but the hand turns only while the readout follows it, so at most
// kMaxTurnPerLookS between two looks (at time scale 0 every look counts as that much). Not
// thread-safe: SimBench holds its lock around every use.
#pragma once

#include "SimRecords.h"

#include <chrono>
#include <optional>

namespace vtsim {

class ScrewHand
{
public:
    using Clock = std::chrono::steady_clock;

    explicit ScrewHand(const ScrewHandPlan& plan);

    // A close look at the output at `now`; returns how far (Hz) the hand has moved the output
    // since the last look. The first look finds the hand ready to start a round.
    double look(Clock::time_point now, double timeScale);
    // How far the hand has moved the output in all, from where it was at the first look.
    double offsetHz() const { return m_offsetHz; }

    static constexpr double kMaxTurnPerLookS = 0.5;

private:
    // The steps of a round: a pause to read before each of the three turns, then the rest.
    enum Step
    {
        PauseDown,
        TurnDown,
        PauseUp,
        TurnUp,
        PauseBack,
        TurnBack,
        Resting
    };

    void advance(double seconds);

    ScrewHandPlan m_plan;
    Step m_step = Resting;
    double m_stepS = 0.0; // time spent in the current pause or rest
    double m_offsetHz = 0.0;
    double m_roundStartHz = 0.0;
    std::optional<Clock::time_point> m_lastLook;
};

} // namespace vtsim
