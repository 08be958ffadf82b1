#include "VORTA.h"

bool VORTA::FTDIInitialized() const
{
    return m_initialized;
}

bool VORTA::InitializeFTDI()
{
    // No fixture is attached to this bench.
    m_initialized = false;
    return m_initialized;
}

int VORTA::GetVORTANumber() const
{
    return m_initialized ? m_number : 0;
}
