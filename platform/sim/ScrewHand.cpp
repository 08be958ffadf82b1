/*
 * Moves the hand through its round one look at a time. look() turns the real time since the
 * previous look into bench time and first lets any unfinished rest run out in full. It then passes
 * at most kMaxTurnPerLookS more to advance(), which walks the pauses, turns and rest in enum order
 * and moves m_offsetHz toward each turn's target at the plan's rate. Each look reports only the
 * change it caused.
 */
#include "ScrewHand.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vtsim {

ScrewHand::ScrewHand(const ScrewHandPlan& plan) : m_plan(plan)
{
    // Ready at once: the first look starts a round.
    m_stepS = m_plan.restS;
}

double ScrewHand::look(Clock::time_point now, double timeScale)
{
    double gapS = 0.0;
    if (m_lastLook) {
        const double realS = std::chrono::duration<double>(now - *m_lastLook).count();
        // A time scale of zero or below gives an infinite gap, which the later min caps to
        // kMaxTurnPerLookS. For example, 2 s of real time at scale 4 is 0.5 s of bench time.
        gapS = timeScale > 0.0 ? realS / timeScale : std::numeric_limits<double>::infinity();
    }
    m_lastLook = now;
    const double before = m_offsetHz;
    if (m_step == Resting) {
        // Only what is left of the rest is spent uncapped. A 10 s gap with restS 3 and 1 s already
        // rested spends 2 s here and leaves 8 s, of which at most 0.5 s reaches the round.
        const double rested = std::min(gapS, std::max(0.0, m_plan.restS - m_stepS));
        advance(rested);
        gapS -= rested;
    }
    advance(std::min(gapS, kMaxTurnPerLookS));
    return m_offsetHz - before;
}

void ScrewHand::advance(double seconds)
{
    while (seconds > 0.0) {
        switch (m_step) {
        case Resting:
        case PauseDown:
        case PauseUp:
        case PauseBack: {
            // A pause or rest that the remaining time covers ends here and the loop goes on into
            // the next step, so one call may cross several steps.
            const double length = m_step == Resting ? m_plan.restS : m_plan.pauseS;
            const double left = std::max(0.0, length - m_stepS);
            if (seconds < left) {
                m_stepS += seconds;
                return;
            }
            seconds -= left;
            m_stepS = 0.0;
            if (m_step == Resting) {
                m_step = PauseDown;
                m_roundStartHz = m_offsetHz;
            } else {
                // This relies on the enum order: PauseDown leads to TurnDown, PauseUp to TurnUp
                // and PauseBack to TurnBack.
                m_step = static_cast<Step>(m_step + 1);
            }
            break;
        }
        case TurnDown:
        case TurnUp:
        case TurnBack: {
            const double target = m_roundStartHz + (m_step == TurnDown ? -m_plan.reachHz
                                                    : m_step == TurnUp ? m_plan.reachHz
                                                                       : 0.0);
            const double distance = std::fabs(target - m_offsetHz);
            // A rate of zero or below makes every turn instant. With reach 100 Hz and rate 50
            // Hz/s, TurnDown needs 2 s, and 0.5 s moves the offset 25 Hz toward the target.
            const double needed = m_plan.rateHzPerS > 0.0 ? distance / m_plan.rateHzPerS : 0.0;
            if (seconds < needed) {
                m_offsetHz += std::copysign(m_plan.rateHzPerS * seconds, target - m_offsetHz);
                return;
            }
            seconds -= needed;
            m_offsetHz = target;
            // After TurnBack this step is Resting, and m_stepS is still 0 from the last pause, so
            // the rest starts from its beginning.
            m_step = static_cast<Step>(m_step + 1);
            break;
        }
        }
    }
}

} // namespace vtsim
