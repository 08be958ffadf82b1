// Stand-in for the six-way switch of the chamber fixture library. Until the simulated bench
// describes fixtures, no switch is ever found and initialisation fails.
#pragma once

class SP6T
{
public:
    SP6T() = default;

    // True once the switch's USB interface has been initialised.
    bool FTDIInitialized() const;
    // Initialises the switch; true on success.
    bool Initialize();

private:
    bool m_initialized = false;
};
