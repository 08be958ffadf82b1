#include "VORTA.h"

#include "FixtureLink.h"

bool VORTA::FTDIInitialized() const
{
    return m_initialized;
}

bool VORTA::InitializeFTDI()
{
    const auto fixture = vorta::reachableFixture("vorta");
    m_initialized = fixture.has_value();
    m_number = fixture ? static_cast<int>(fixture->number) : 0;
    return m_initialized;
}

int VORTA::GetVORTANumber() const
{
    return m_initialized ? m_number : 0;
}
