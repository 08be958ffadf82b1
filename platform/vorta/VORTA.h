// Stand-in for the switch matrix of the chamber fixture library. It finds the matrix that the
// simulated bench lists as the "vorta" fixture; a missing or faulty fixture fails to initialise.
// The routing calls return 0 when the matrix took them, -1 before it is initialised and the
// status of a bench fault otherwise; a refused call routes nothing.
#pragma once

class VORTA
{
public:
    VORTA() = default;

    // True once the matrix's USB interface has been initialised.
    bool FTDIInitialized() const;
    // Initialises the matrix's USB interface and reads the fixture number; true on success.
    bool InitializeFTDI();
    // The fixture number of the matrix; 0 when none is initialised.
    int GetVORTANumber() const;

    // Takes the power-meter reference off the matrix.
    int DeselectPMReference();
    // Puts power sensor A on the matrix's meter side.
    int SelectPowerSensorA();
    // Feeds the matrix from source input `source`.
    int SwitchSource(int source);
    // Turns the way round: the DUT side towards the power-meter side.
    int RouteDUTToPM();
    // Connects flex cable `line` (0-15).
    int SwitchDUT(int line);

private:
    // The status of one routing call: -1 uninitialised, else the fixture's answer.
    int call(const char* name) const;

    bool m_initialized = false;
    int m_number = 0;
};
