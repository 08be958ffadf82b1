#include "instruments/lab/CVectorNetworkAnalyzer.h"

CVectorNetworkAnalyzer::CVectorNetworkAnalyzer(unsigned int address, const QString& displayName)
    : CTestEquipment(displayName)
{
    // connectGpib sets the 5 s I/O timeout this analyzer needs.
    connectGpib(address);
}
