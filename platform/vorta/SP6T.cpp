#include "SP6T.h"

bool SP6T::FTDIInitialized() const
{
    return m_initialized;
}

bool SP6T::Initialize()
{
    // No fixture is attached to this bench.
    m_initialized = false;
    return m_initialized;
}
