// Stand-in for the switch matrix of the chamber fixture library. Until the simulated bench
// describes fixtures, no matrix is ever found: initialisation fails and the number reads 0.
#pragma once

class VORTA
{
public:
    VORTA() = default;

    // True once the matrix's USB interface has been initialised.
    bool FTDIInitialized() const;
    // Initialises the matrix's USB interface; true on success.
    bool InitializeFTDI();
    // The fixture number of the matrix; 0 when none is initialised.
    int GetVORTANumber() const;

private:
    bool m_initialized = false;
    int m_number = 0;
};
