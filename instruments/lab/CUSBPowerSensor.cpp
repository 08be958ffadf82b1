/*
 * Drives a USB power sensor over VISA. resourceString maps a model id through a fixed table to a
 * USB-TMC resource name that carries the typed serial. The constructor opens that resource, resets
 * the sensor and sets it to single, immediately triggered readings. readPower and measurePower
 * each send one combined frequency-and-level command, and both parse the reply line through
 * powerReply. zeroAndCalibrate writes the calibration query, waits, and then asks the base class
 * for the result.
 */
#include "instruments/lab/CUSBPowerSensor.h"

#include "instruments/EquipmentRequirement.h"
#include "vt_os.h"

namespace {

// USB vendor and product ids of each sensor model.
struct UsbSensorModel
{
    int modelId;
    const char* vendorAndProduct;
};

// Each model id appears once, so the first match in resourceString is the only one.
const UsbSensorModel kUsbSensorModels[] = {
    {EquipmentModelId::KeysightU2002A, "0x2A8D::0x2C18"},
    {EquipmentModelId::KeysightU2055XA, "0x2A8D::0x4B01"},
    {EquipmentModelId::AgilentU2002A, "0x0957::0x2C18"},
    {EquipmentModelId::KeysightU2066XA, "0x2A8D::0x4E01"},
};

} // namespace

QByteArray CUSBPowerSensor::resourceString(int modelId, const char* serial)
{
    for (const UsbSensorModel& m : kUsbSensorModels) {
        if (m.modelId == modelId) {
            // For KeysightU2002A and serial "S1" this gives "USB0::0x2A8D::0x2C18::S1::0::INSTR";
            // a null serial leaves that field empty.
            return QByteArrayLiteral("USB0::") + m.vendorAndProduct + QByteArrayLiteral("::") +
                   QByteArray(serial != nullptr ? serial : "") + QByteArrayLiteral("::0::INSTR");
        }
    }
    // A model not in the table gives an empty name, which the constructor still passes to
    // connectResource.
    return QByteArray();
}

CUSBPowerSensor::CUSBPowerSensor(int modelId, const char* serial, const QString& displayName)
    : CTestEquipment(displayName)
{
    // All setup below is skipped when the connection fails.
    if (!connectResource(resourceString(modelId, serial).constData()))
        return;
    // VISA takes this timeout in milliseconds, so a read waits up to 1 s.
    viSetAttribute(session, VI_ATTR_TMO_VALUE, 1000);
    viPrintf(session, "*RST\r\n");
    // The reset comes before the settings below, so it cannot undo them; the sleep gives it 2 s
    // before the next command.
    vtos::sleepMs(2000);
    // Single readings on request, at the normal measurement rate.
    viPrintf(session, "INIT:CONT OFF\r\n");
    viPrintf(session, "TRIG:SOUR IMM\r\n");
    viPrintf(session, "MRAT NORM\r\n");
}

double CUSBPowerSensor::readPower(double frequencyHz, double expectedDbm)
{
    if (!connected)
        return kNoReading;
    // The frequency is sent in MHz: 2.4e9 Hz becomes "2400.000000MHZ". Only levels below -30 dBm
    // add the extra ", 1" argument to CONF.
    if (expectedDbm < -30.0)
        viPrintf(session, "FREQ %fMHZ; :CONF %fDBM, 1; :READ?\r\n", frequencyHz / 1e6, expectedDbm);
    else
        viPrintf(session, "FREQ %fMHZ; :CONF %fDBM; :READ?\r\n", frequencyHz / 1e6, expectedDbm);
    return powerReply();
}

double CUSBPowerSensor::measurePower(double frequencyHz, double expectedDbm)
{
    if (!connected)
        return kNoReading;
    viPrintf(session, "FREQ %fMHZ; :MEAS? %f\r\n", frequencyHz / 1e6, expectedDbm);
    return powerReply();
}

double CUSBPowerSensor::powerReply()
{
    return readLineNumber().value_or(kNoReading);
}

bool CUSBPowerSensor::zeroAndCalibrate()
{
    writeCommand(QByteArrayLiteral("CAL:ALL?\r\n"));
    // The calibration reply is read only after the 20 s wait. When the wait reports false, the
    // result is never read and false is returned.
    if (!vtos::sleepMs(20000))
        return false;
    return calibrationPassed();
}
