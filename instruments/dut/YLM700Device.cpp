#include "instruments/dut/YLM700Device.h"

bool YLM700Device::open()
{
    opened = false;
    setOpenFailure(notInThisBuild());
    return opened;
}

void YLM700Device::close()
{
    opened = false;
}

bool YLM700Device::isConnected()
{
    return opened;
}

int32_t YLM700Device::serialNumber()
{
    return 0;
}

int32_t YLM700Device::deviceType()
{
    return 0;
}

QString YLM700Device::firmwareString() const
{
    return QString::number(firmware);
}
