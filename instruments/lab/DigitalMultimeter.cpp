/*
 * Drives a GPIB bench multimeter. The constructor keeps the preset serial, connects, sets a 5 s
 * timeout and clears the device. identify asks the operator for the serial before the base
 * identity query. Both DC reads go through measureDC, which returns kNoReading when not connected
 * or when no number comes back.
 */
#include "instruments/lab/DigitalMultimeter.h"

DigitalMultimeter::DigitalMultimeter(unsigned int address, const QString& presetSerial,
                                     const QString& displayName)
    : CTestEquipment(displayName)
{
    serial = presetSerial;
    if (!connectResource(gpibResource(address).constData()))
        return;
    viSetAttribute(session, VI_ATTR_TMO_VALUE, 5000);
    viClear(session);
}

void DigitalMultimeter::identify()
{
    // Left without a serial, the identity reply fills it.
    askSerial(QStringLiteral("Enter 34401A Multimeter Serial Number"));
    CTestEquipment::identify();
}

double DigitalMultimeter::measureCurrentDC()
{
    return measureDC("MEAS:CURR:DC?\r\n");
}

double DigitalMultimeter::measureVoltageDC()
{
    return measureDC("MEAS:VOLT:DC?\r\n");
}

double DigitalMultimeter::measureDC(const char* query)
{
    if (!connected)
        return kNoReading;
    viPrintf(session, query);
    return readLineNumber().value_or(kNoReading);
}
