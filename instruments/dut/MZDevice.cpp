#include "instruments/dut/MZDevice.h"

#include "instruments/lab/CTestEquipment.h"

#include <iterator>

bool MZDevice::open()
{
    opened = false;
    setOpenFailure(notInThisBuild());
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

void MZDevice::changeCalDueDate()
{
    calDue = askNewCalDueDate(QStringLiteral("MZ700"), calDue, QString::number(serialNumber()));
}

QString MZDevice::modelName() const
{
    static const char* const models[] = {"MZ700A", "MZ700B", "MZ700C", "MZ860B", "MZ860C"};
    if (typeCode < 0 || typeCode >= static_cast<int32_t>(std::size(models)))
        return QStringLiteral("No Device Attached");
    return QString::fromLatin1(models[typeCode]);
}

QString MZDevice::firmwareString() const
{
    return QStringLiteral("%1.%2.%3").arg(firmwareMajor).arg(firmwareMinor).arg(firmwareRevision);
}
