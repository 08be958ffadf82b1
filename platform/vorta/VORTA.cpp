/*
 * Drives the switch matrix through the shared fixture link. InitializeFTDI records whether the
 * "vorta" fixture is reachable and keeps its number. Every routing call then goes through call,
 * which counts the command at the bench and returns its status, or -1 before initialisation.
 */
#include "VORTA.h"

#include "FixtureLink.h"

namespace {

const char* const kMatrixFixture = "vorta";

} // namespace

bool VORTA::FTDIInitialized() const
{
    return m_initialized;
}

bool VORTA::InitializeFTDI()
{
    const auto fixture = vorta::reachableFixture(kMatrixFixture);
    m_initialized = fixture.has_value();
    // An unreachable matrix reports number 0, the same value GetVORTANumber gives when
    // uninitialised.
    m_number = fixture ? static_cast<int>(fixture->number) : 0;
    return m_initialized;
}

int VORTA::GetVORTANumber() const
{
    return m_initialized ? m_number : 0;
}

int VORTA::call(const char* name) const
{
    return m_initialized ? vorta::fixtureCall(kMatrixFixture, name) : -1;
}

int VORTA::DeselectPMReference()
{
    return call("DeselectPMReference");
}

int VORTA::SelectPowerSensorA()
{
    return call("SelectPowerSensorA");
}

int VORTA::SwitchSource(int source)
{
    // One source input is cabled on the bench; the number only reaches the fixture.
    static_cast<void>(source);
    return call("SwitchSource");
}

int VORTA::RouteDUTToPM()
{
    return call("RouteDUTToPM");
}

int VORTA::SwitchDUT(int line)
{
    const int status = call("SwitchDUT");
    if (status != 0)
        return status;
    // A taken command becomes -1 when the switch element has no throw for the line, for example a
    // negative line or one past its last throw.
    return vorta::selectLine(kMatrixFixture, line) ? 0 : -1;
}
