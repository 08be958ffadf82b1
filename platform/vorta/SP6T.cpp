/*
 * Drives the six-way switch through the shared fixture link. Initialize must succeed first; each
 * later command is counted at the bench, and a refused command leaves the switch unrouted.
 */
#include "SP6T.h"

#include "FixtureLink.h"

namespace {

const char* const kSixWayFixture = "sp6t";

} // namespace

bool SP6T::FTDIInitialized() const
{
    return m_initialized;
}

bool SP6T::Initialize()
{
    const auto fixture = vorta::reachableFixture(kSixWayFixture);
    m_initialized = fixture.has_value();
    // With no fixture the number stays -1, the value SwitchID also gives before initialisation.
    m_number = fixture ? static_cast<int>(fixture->number) : -1;
    return m_initialized;
}

int SP6T::SwitchID()
{
    if (!m_initialized)
        return -1;
    const int status = vorta::fixtureCall(kSixWayFixture, "SwitchID");
    return status == 0 ? m_number : status;
}

bool SP6T::Switch(int line)
{
    if (!m_initialized || vorta::fixtureCall(kSixWayFixture, "Switch") != 0)
        return false;
    // A line is selected only after the bench accepted the Switch command.
    return vorta::selectLine(kSixWayFixture, line);
}
