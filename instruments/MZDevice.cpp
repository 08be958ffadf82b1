#include "instruments/MZDevice.h"

#include "instruments/CTestEquipment.h"

bool MZDevice::open()
{
    opened = false;
    return opened;
}

void MZDevice::close()
{
    opened = false;
}

bool MZDevice::isConnected()
{
    return opened;
}

int32_t MZDevice::serialNumber()
{
    return 0;
}

int32_t MZDevice::deviceType()
{
    return 0;
}

void MZDevice::abortIfOpen()
{
    // The wrapper cannot open a unit yet, so no acquisition can be running.
}

void MZDevice::changeCalDueDate()
{
    calDue = askNewCalDueDate(QStringLiteral("MZ700"), calDue, QString::number(serialNumber()));
}
