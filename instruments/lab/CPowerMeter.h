// The average power meter of the "Power Meter" role on GPIB. The Equipment page makes it with
// its display name and connects it with connectGpib.
#pragma once

#include "instruments/lab/CTestEquipment.h"

class CPowerMeter : public CTestEquipment
{
public:
    explicit CPowerMeter(const QString& displayName);
};
