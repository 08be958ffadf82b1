#include "instruments/MZDevice.h"

#include "instruments/CTestEquipment.h"

#include <iterator>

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

bool MZDevice::connectAsEquipment()
{
    opened = false;
    return opened;
}

void MZDevice::setTimebaseReference(uint8_t /*code*/)
{
    // No unit can be open yet.
}

QString MZDevice::modelName()
{
    static const char* const kModels[] = {"MZ700A", "MZ700B", "MZ700C", "MZ860B", "MZ860C"};
    const int32_t type = deviceType();
    if (type >= 0 && type < int32_t(std::size(kModels)))
        return QString::fromLatin1(kModels[type]);
    return QStringLiteral("No Device Attached");
}

void MZDevice::changeCalDueDate()
{
    calDue = askNewCalDueDate(QStringLiteral("MZ700"), calDue, QString::number(serialNumber()));
}
