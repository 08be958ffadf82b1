// Stand-in for the switch matrix of the chamber fixture library. It finds the matrix that the
// simulated bench lists as the "vorta" fixture; a missing or faulty fixture fails to initialise.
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

private:
    bool m_initialized = false;
    int m_number = 0;
};
