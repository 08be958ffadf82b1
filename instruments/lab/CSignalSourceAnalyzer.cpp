/*
 * Drives phase-noise analyzers. The E5052B and E5055A each get their own preset wait, setup list
 * and marker command templates, chosen by isE5052B. The HA7402 path opens no session and only asks
 * the operator for a due date. setupPhaseNoise must run before measurePhaseNoise, because it
 * places the six markers whose values the measurement reads back.
 */
#include "instruments/lab/CSignalSourceAnalyzer.h"

#include "instruments/EquipmentRequirement.h"
#include "instruments/lab/QDateDialog.h"
#include "vt_os.h"

#include <cmath>

// Here the derived connectResource is called, so the HA7402 opens nothing; the 10 s timeout is set
// only on a session that was opened.
CSignalSourceAnalyzer::CSignalSourceAnalyzer(int modelId, unsigned int address,
                                             const QString& displayName)
    : CTestEquipment(displayName), modelId(modelId)
{
    if (connectResource(gpibResource(address).constData()) &&
        modelId != EquipmentModelId::HolzworthHA7402)
        viSetAttribute(session, VI_ATTR_TMO_VALUE, 10000);
}

bool CSignalSourceAnalyzer::connectResource(const char* resource)
{
    if (modelId != EquipmentModelId::HolzworthHA7402)
        return CTestEquipment::connectResource(resource);

    // The identity is fixed and the date is asked with no current value and never stored, since no
    // serial is set to key it.
    calDueRefused = false;
    // Set before the date check so that refuseCalDueDate can clear it and mark calDueRefused when
    // the date is refused.
    connected = true;
    manufacturer = QStringLiteral("Holzworth");
    model = QStringLiteral("HA7402");
    warnNoCalDueDate();
    calDueDate = QDateDialog::enterDate(displayName);
    // Accepted only when strictly after today; today itself or an invalid entry is refused.
    if (calDueDate.isValid() && calDueDate > QDate::currentDate())
        return true;
    refuseCalDueDate();
    return false;
}

namespace {

// The set-up of each model after its preset, and its marker commands.
const char* const kE5052BSetup[] = {
    ":DISPlay:WINDow:ACTive PN1\r\n",
    ":DISPlay:PN1:STATe ON\r\n",
    ":DISPlay:MAXimize ON\r\n",
    ":SENSe:PN1:ASET\r\n",
    ":SENSe:PN1:FBANd BAND4\r\n",
    ":SENSe:PN1:FREQuency:STARt 10\r\n",
    ":SENSe:PN1:FREQuency:STOP 1000000\r\n",
    ":SENSe:PN1:AVERage:STATe OFF\r\n",
    ":SENSe:PN1:CORRelation:COUNt 10\r\n",
    ":CALCulate:PN1:TRACe1:SMOothing:STATe ON\r\n",
    ":SENSe:PN1:CRANge NORMal\r\n",
    ":INITiate:PN1:CONTinuous OFF\r\n",
    ":TRIGger:SOPC ON\r\n",
};
const char* const kE5055ASetup[] = {
    ":SENSe:FREQuency:STARt 10\r\n",          ":SENSe:FREQuency:STOP 1000000\r\n",
    ":SENSe:AVERage:STATe OFF\r\n",           ":SENSe:PN:CORRelation:COUNt 10\r\n",
    ":CALCulate:MEAS:SMOothing:STATe ON\r\n", ":INITiate:CONTinuous OFF\r\n",
};

// printf templates that formatCommand fills with the marker number, plus the offset in Hz for
// markerX; trigger is sent as it stands.
struct PhaseNoiseCommands
{
    const char* markerOn;
    const char* markerX;
    const char* trigger;
    const char* markerY;
    // The wait after :SYSTem:PRESet before any setup command.
    int presetWaitMs;
};

const PhaseNoiseCommands kE5052B = {
    ":CALCulate:PN1:TRACe1:MARKer%d:STATe ON\r\n", ":CALCulate:PN1:TRACe1:MARKer%d:X %f\r\n",
    ":INITiate:PN:IMMediate; *OPC?\r\n", ":CALC:PN1:TRAC1:MARK%d:Y?", 5000};
const PhaseNoiseCommands kE5055A = {":CALCulate:MEAS:MARKer%d:STATe ON\r\n",
                                    ":CALCulate:MEAS:MARKer%d:X %f\r\n",
                                    ":INITiate:IMMediate; *OPC?\r\n", ":CALC:MEAS:MARK%d:Y?", 2000};

// Markers 1 to 6, placed at 10^k Hz.
constexpr int kMarkers = 6;
// The number of tries to read the trigger's completion answer; the markers are read after them
// regardless.
constexpr int kTriggerReads = 5;

} // namespace

// Any model other than the E5052B gets the E5055A command set.
bool CSignalSourceAnalyzer::isE5052B() const
{
    return modelId == EquipmentModelId::AgilentE5052B;
}

void CSignalSourceAnalyzer::setupPhaseNoise()
{
    const PhaseNoiseCommands& c = isE5052B() ? kE5052B : kE5055A;
    // A failed write skips its wait and the sequence goes on; setup reports no error.
    const auto send = [this](const QByteArray& command, int waitMs) {
        if (writeCommand(command) >= 0)
            vtos::sleepMs(waitMs);
    };
    send(QByteArrayLiteral(":SYSTem:PRESet\r\n"), c.presetWaitMs);
    if (isE5052B()) {
        for (const char* command : kE5052BSetup)
            send(QByteArray(command), 50);
    } else {
        for (const char* command : kE5055ASetup)
            send(QByteArray(command), 50);
    }
    for (int k = 1; k <= kMarkers; ++k) {
        send(formatCommand(c.markerOn, k), 50);
        // The offset is 10^k Hz: k = 1 gives 10 Hz and k = 6 gives 1 MHz, sent with %f as
        // 1000000.000000.
        send(formatCommand(c.markerX, k, std::pow(10.0, k)), 50);
    }
}

void CSignalSourceAnalyzer::measurePhaseNoise(std::vector<std::pair<double, double>>& pairs)
{
    const PhaseNoiseCommands& c = isE5052B() ? kE5052B : kE5055A;
    // Written with viPrintf, its status unchecked; the *OPC? in it makes the analyzer answer 1
    // once the sweep has completed.
    viPrintf(session, c.trigger);
    // The markers are read whatever the trigger answered.
    for (int i = 0; i < kTriggerReads && !vtos::cancelled(); ++i) {
        ViStatus status = VI_SUCCESS;
        ViUInt32 count = 0;
        const QByteArray reply = readReply(31, &status, &count);
        // A failed or empty read uses up one of the five tries; an answer of 1 ends the wait
        // early, and any other answer is read past.
        if (status != VI_SUCCESS || count == 0)
            continue;
        if (reply.trimmed().toInt() == 1)
            break;
    }
    for (int k = 1; k <= kMarkers; ++k) {
        // NaN unless both the query and its reading succeed; readReading also turns unparsable or
        // invalid-data replies into NaN.
        double value = std::nan("");
        if (writeCommand(formatCommand(c.markerY, k)) >= 0) {
            vtos::sleepMs(50);
            value = readReading(100);
        }
        // Marker k goes to pairs[k - 1]; with fewer than six pairs the extra markers are queried
        // and dropped, and the first members are never touched.
        if (k <= static_cast<int>(pairs.size()))
            pairs[static_cast<size_t>(k - 1)].second = value;
    }
}
