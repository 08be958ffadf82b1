#include "instruments/dut/KRDevice.h"

#include "instruments/lab/CTestEquipment.h"

bool KRDevice::open()
{
    opened = false;
    setOpenFailure(notInThisBuild());
    return opened;
}

void KRDevice::close()
{
    opened = false;
}

bool KRDevice::isConnected()
{
    return opened;
}

int32_t KRDevice::serialNumber()
{
    return 0;
}

int32_t KRDevice::deviceType()
{
    return 0;
}

bool KRDevice::connectAsEquipment()
{
    opened = false;
    return opened;
}

void KRDevice::changeCalDueDate()
{
    calDue = askNewCalDueDate(QStringLiteral("KR80"), calDue, QString::number(serialNumber()));
}
