/*
 * Drives lab signal and function generators over GPIB according to their model. A table gives each
 * continuous-wave model its frequency and level command formats and its settle time. The 33120A
 * instead takes one APPL:SIN command, with its level converted to volts peak to peak. The
 * constructor connects through the base class, which calls the identify override below before the
 * due-date check. This lets the preset serial and the operator prompts settle the serial that keys
 * the stored date.
 */
#include "instruments/lab/CSignalGenerator.h"

#include "instruments/EquipmentRequirement.h"
#include "core/PromptService.h"
#include "vt_os.h"

#include <cmath>

namespace {

// The continuous-wave commands of the SCPI-like dialects: frequency in MHz, level in dBm.
struct CwDialect
{
    int modelId;
    const char* frequencyFormat;
    const char* levelFormat;
    int levelWaitMs; // the output needs this long to settle after a level change
};

// cwDialect looks models up here; a model with no row makes setFrequencyAndLevel return false.
const CwDialect kCwDialects[] = {
    {EquipmentModelId::AgilentMxg, "FREQ:CW %.3f MHZ\r\n", "POW:LEV %.1f DBM\r\n", 350},
    {EquipmentModelId::Agilent8340, "CW %.4fMZ;", "PL %.1fDB;", 250},
    {EquipmentModelId::Agilent8665B, "FREQ:CW %.3f MHZ\r\n", "AMPL:LEV %.1f DBM\r\n", 200},
    {EquipmentModelId::Hp83650B, "FREQ:CW %.3f MHZ\r\n", "POW:LEV %.1f DBM\r\n", 350},
};

// Linear search of kCwDialects; it returns nullptr for any model without a row, including the
// 33120A, which is handled before the lookup.
const CwDialect* cwDialect(int modelId)
{
    for (const CwDialect& d : kCwDialects) {
        if (d.modelId == modelId)
            return &d;
    }
    return nullptr;
}

QString askText(const QString& title, const QString& label, const QString& initial)
{
    // A cancelled dialog gives an empty text, which the caller stores all the same.
    return prompts().getText(nullptr, title, label, initial, nullptr);
}

} // namespace

CSignalGenerator::CSignalGenerator(int modelId, unsigned int address, const QString& presetSerial,
                                   const QString& displayName)
    : CTestEquipment(displayName), modelId(modelId)
{
    // Set before connecting because connectResource runs identify, and the base identify fills the
    // serial only when it is still empty; the 8340 and 33120A prompts offer this value as their
    // default.
    serial = presetSerial;
    if (!connectResource(gpibResource(address).constData()))
        return;
    // Reached only after the session opened and the due date was accepted, since a refused date
    // returns above.
    viSetAttribute(session, VI_ATTR_TMO_VALUE, 1000);
    if (modelId == EquipmentModelId::Hp83650B) {
        // These sources start with their output off and in a swept mode.
        viPrintf(session, "POW:STAT ON\r\n");
        viPrintf(session, "FREQ:MODE CW\r\n");
        // Traced: 39e6 Hz is sent as "FREQ:CW 39.000 MHZ" and -15 dBm as "POW:LEV -15.0 DBM", with
        // 50 ms and 350 ms waits after them; the result is not checked.
        setFrequencyAndLevel(39e6f, -15.0f);
        vtos::sleepMs(2000);
    }
}

bool CSignalGenerator::setFrequencyAndLevel(float frequencyHz, float levelDbm)
{
    if (modelId == EquipmentModelId::Agilent33120A) {
        // Converts dBm to volts peak to peak as 10^((dBm - 4) / 20): 4 dBm gives 1.000 Vpp and -16
        // dBm gives 0.100 Vpp.
        const double vpp = std::pow(10.0, (double(levelDbm) - 4.0) * 0.05);
        // Frequency goes out in kHz with one decimal, so 1234.56 Hz is sent as "1.2 KHZ".
        const QByteArray command = formatCommand("APPL:SIN %.1f KHZ, %.3f VPP, 0.0 V\r\n",
                                                 double(frequencyHz) * 0.001, vpp);
        if (writeCommand(command) < 0)
            return false;
        vtos::sleepMs(1000);
        return true;
    }
    const CwDialect* dialect = cwDialect(modelId);
    if (dialect == nullptr)
        return false;
    // Frequency first, then level; a failed frequency write returns before the level is sent.
    if (writeCommand(formatCommand(dialect->frequencyFormat, double(frequencyHz) / 1e6)) < 0)
        return false;
    vtos::sleepMs(50);
    if (writeCommand(formatCommand(dialect->levelFormat, double(levelDbm))) < 0)
        return false;
    // The settle time comes from the model's table row.
    vtos::sleepMs(dialect->levelWaitMs);
    return true;
}

double CSignalGenerator::maxFrequency()
{
    // The write status is ignored; a failed read gives empty text, which replyToDouble turns into
    // 0.
    writeCommand(QByteArrayLiteral("FREQ:CW? MAX;"));
    return replyToDouble(readReply(255));
}

void CSignalGenerator::identify()
{
    // Returns without any *IDN? query: model and serial come only from the operator, the
    // manufacturer is fixed and the firmware is cleared.
    if (modelId == EquipmentModelId::Agilent8340) {
        model = askText(QStringLiteral("Enter Model"),
                        QStringLiteral("Enter 8340-equivalent Model"), model);
        manufacturer = QStringLiteral("HEWLETT-PACKARD");
        firmware.clear();
        askSerial(QStringLiteral("Enter 8340-equivalent Serial Number"));
        return;
    }
    // A typed serial is non-empty, so the base identify keeps it; after escape or an empty answer
    // the earlier serial stays, and *IDN? fills it only if it is still empty.
    if (modelId == EquipmentModelId::Agilent33120A)
        askSerial(QStringLiteral("Enter 33120A-equivalent Serial Number"));
    CTestEquipment::identify();
}
