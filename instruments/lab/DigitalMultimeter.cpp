#include "instruments/lab/DigitalMultimeter.h"

#include "core/PromptService.h"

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
    // A cancelled dialog gives an empty serial, which the identity reply may then fill.
    serial =
        prompts().getText(nullptr, QStringLiteral("Enter Serial Number"),
                          QStringLiteral("Enter 34401A Multimeter Serial Number"), serial, nullptr);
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
