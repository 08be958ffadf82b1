// Stand-in for the six-way switch of the chamber fixture library. It finds the switch that the
// simulated bench lists as the "sp6t" fixture; a missing or faulty fixture fails to initialise.
#pragma once

class SP6T
{
public:
    SP6T() = default;

    // True once the switch's USB interface has been initialised.
    bool FTDIInitialized() const;
    // Initialises the switch; true on success.
    bool Initialize();

    // The switch's unit number; -1 before it is initialised or when it does not answer.
    int SwitchID();
    // Connects flex cable `line` (0-5); false before initialisation, out of range or refused.
    bool Switch(int line);

private:
    bool m_initialized = false;
    int m_number = -1;
};
