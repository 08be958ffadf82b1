#include "SP6T.h"

#include "FixtureLink.h"

bool SP6T::FTDIInitialized() const
{
    return m_initialized;
}

bool SP6T::Initialize()
{
    m_initialized = vorta::reachableFixture("sp6t").has_value();
    return m_initialized;
}
