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

const UsbSensorModel kUsbSensorModels[] = {
    {EquipmentModelId::KeysightU2002A, "0x2A8D::0x2C18"},
    {EquipmentModelId::KeysightU2055XA, "0x2A8D::0x4B01"},
    {EquipmentModelId::AgilentU2002A, "0x0957::0x2C18"},
    {EquipmentModelId::KeysightU2066XA, "0x2A8D::0x4E01"},
};

// A zeroing answers once when done; a few more reads cover a sensor that is slower than the
// wait before the first one.
constexpr int kCalibrationReads = 5;

} // namespace

QByteArray CUSBPowerSensor::resourceString(int modelId, const char* serial)
{
    for (const UsbSensorModel& m : kUsbSensorModels) {
        if (m.modelId == modelId) {
            return QByteArrayLiteral("USB0::") + m.vendorAndProduct + QByteArrayLiteral("::") +
                   QByteArray(serial != nullptr ? serial : "") + QByteArrayLiteral("::0::INSTR");
        }
    }
    return QByteArray();
}

CUSBPowerSensor::CUSBPowerSensor(int modelId, const char* serial, const QString& displayName)
    : CTestEquipment(displayName)
{
    if (!connectResource(resourceString(modelId, serial).constData()))
        return;
    viSetAttribute(session, VI_ATTR_TMO_VALUE, 1000);
    viPrintf(session, "*RST\r\n");
    vtos::sleepMs(2000);
    // Single readings on request, at the normal measurement rate.
    viPrintf(session, "INIT:CONT OFF\r\n");
    viPrintf(session, "TRIG:SOUR IMM\r\n");
    viPrintf(session, "MRAT NORM\r\n");
}

bool CUSBPowerSensor::zeroAndCalibrate()
{
    writeCommand(QByteArrayLiteral("CAL:ALL?\r\n"));
    vtos::sleepMs(20000);
    // The sensor answers 0 when zeroing and calibration passed. No answer, or one that is no
    // number, is no pass.
    for (int i = 0; i < kCalibrationReads; ++i) {
        ViStatus status = VI_SUCCESS;
        ViUInt32 count = 0;
        const QByteArray reply = readReply(100, &status, &count);
        if (status < 0 || count == 0)
            continue;
        if (leadingNumber(reply) == 0.0)
            return true;
    }
    return false;
}
