/*
 * Wraps mz_api for the MZ700 and MZ860 units. kMzCalls hands every library function the shared
 * AnalyzerDevice sequences need, and the sweep methods pack their arguments into that base class's
 * settings in a fixed order. open picks a networked or USB open by kind, reads identity, stops any
 * acquisition and warns when the IF-output option does not match the chosen kind.
 * phaseNoiseSpectrum passes the base class a callback that sets the reference level and I/Q
 * stream. connectAsEquipment opens the unit over USB by a separate path, for use as lab equipment
 * with a due date.
 */
#include "instruments/dut/MZDevice.h"

#include "core/LogCategories.h"
#include "core/PromptService.h"
#include "instruments/lab/CTestEquipment.h"

#include "mz_api.h"

#include <QApplication>
#include <QDebug>

#include <iterator>

namespace {

// mz_api's functions as the shared sequences call them.
const AnalyzerCalls kMzCalls{
    AnalyzerFamily::MZ,
    [](int h) -> int32_t { return mzCloseDevice(h); },
    [](int h) -> int32_t { return mzAbort(h); },
    [](int h, int d, int v) -> int32_t { return mzSetSweepDetector(h, d, v); },
    [](int h, int s) -> int32_t { return mzSetSweepScale(h, s); },
    [](int h, double c, double s) -> int32_t { return mzSetSweepCenterSpan(h, c, s); },
    [](int h, double r, double v, double t) -> int32_t { return mzSetSweepCoupling(h, r, v, t); },
    [](int h, int w) -> int32_t { return mzSetSweepWindow(h, w); },
    [](int h, int s) -> int32_t { return mzSetSweepSpurReject(h, s); },
    [](int h, double l) -> int32_t { return mzSetRefLevel(h, l); },
    [](int h, int s) -> int32_t { return mzSetSweepSpeed(h, s); },
    [](int h, int m) -> int32_t { return mzConfigure(h, m); },
    [](int h, double* r, double* v, double* s, double* b, int* n) -> int32_t {
        return mzGetSweepParameters(h, r, v, s, b, n);
    },
    [](int h, float* mn, float* mx, long long* t) -> int32_t { return mzGetSweep(h, mn, mx, t); },
    [](int h, double c) -> int32_t { return mzSetIQCenterFreq(h, c); },
    [](int h, int r) -> int32_t { return mzSetIQSampleRate(h, r); },
    [](int h, float* s, int n, double* tr, int tn, long long* t, int p, int* l, int* r) -> int32_t {
        return mzGetIQ(h, s, n, tr, tn, t, p, l, r);
    },
    [](int h, int* s) -> int32_t { return mzGetGPSState(h, s); },
    [](int h, unsigned char e) -> int32_t { return mzSetGPSTimebaseUpdate(h, e); },
    [](int h, int a) -> int32_t { return mzSetAttenuator(h, a); },
    [](int h, unsigned short* v) -> int32_t { return mzAdminGetCoarseTuneVal(h, v); },
    [](int h, unsigned short v) -> int32_t { return mzAdminSetCoarseTuneVal(h, v); },
    mzGetErrorString,
};

// Only these three kinds open through the network call; every other kind uses USB.
bool networked(DeviceName kind)
{
    return kind == DeviceName::MZ700C || kind == DeviceName::MZ860C ||
           kind == DeviceName::MZ860COptIF;
}

} // namespace

MZDevice::MZDevice() : AnalyzerDevice(kMzCalls) {}

MZDevice::~MZDevice() = default;

void MZDevice::readIdentity()
{
    int type = 0;
    int number = 0;
    // The library writes ints, which are then copied into typeCode and serial.
    mzGetDeviceInfo(handle, &type, &number);
    typeCode = type;
    serial = number;
    mzGetFirmwareVersion(handle, &firmwareMajor, &firmwareMinor, &firmwareRevision);
}

bool MZDevice::open()
{
    int device = -1;
    const int32_t status = networked(kind)
                               ? mzOpenNetworkedDevice(&device, kHostAddress, kDeviceAddress, kPort)
                               : mzOpenDevice(&device);
    if (!admitOpen(status, device))
        return false;
    readIdentity();
    // Stops any acquisition the unit may have running before the session configures it.
    mzAbort(handle);

    // Starts at 0, so if the query writes nothing the standard kinds pass and the option kinds
    // warn.
    int hasIf = 0;
    // The standard B and C kinds warn when the unit reports IF output. This is only a warning;
    // open still succeeds.
    if (kind == DeviceName::MZ860B || kind == DeviceName::MZ860C) {
        mzHasIFOutput(handle, &hasIf);
        if (hasIf != 0)
            prompts().warning(QApplication::activeWindow(), QStringLiteral("Warning"),
                              QStringLiteral("MZ860 Option: IF Output connected. Open a new "
                                             "session by selecting this device from Start New "
                                             "Test menu."));
    } else if (kind == DeviceName::MZ860BOptIF || kind == DeviceName::MZ860COptIF) {
        // The option kinds warn on the opposite case: the unit reports no IF output.
        mzHasIFOutput(handle, &hasIf);
        if (hasIf == 0)
            prompts().warning(QApplication::activeWindow(), QStringLiteral("Warning"),
                              QStringLiteral("MZ860 Standard (non-Option: IF Output) connected. "
                                             "Open a new session by selecting this device from "
                                             "Start New Test menu."));
    }
    setOpenFailure(QString());
    opened = true;
    return true;
}

void MZDevice::abortIfOpen()
{
    // Without an open session handle is not used.
    if (opened)
        mzAbort(handle);
}

std::pair<double, double> MZDevice::sweepPeak(double centre, double span, double rbw, double vbw,
                                              double referenceLevel, int speed, int window,
                                              int detector, int videoUnits, int scale,
                                              int spurRejection)
{
    // A handle of 0 is not logged.
    if (handle != 0)
        qCDebug(lcInstruments).noquote() << QStringLiteral("MZ ID: %1").arg(handle);
    // The braces fill the settings struct by member order, so this list must follow it exactly.
    return AnalyzerDevice::sweepPeak({centre, span, rbw, vbw, referenceLevel, speed, window,
                                      detector, videoUnits, scale, spurRejection});
}

double* MZDevice::sweepTrace(double centre, double span, double rbw, double vbw,
                             double referenceLevel, int speed, int window, int detector,
                             int videoUnits, int scale, int spurRejection)
{
    return AnalyzerDevice::sweepTrace({centre, span, rbw, vbw, referenceLevel, speed, window,
                                       detector, videoUnits, scale, spurRejection});
}

double MZDevice::sweepLevelAtCentre(double centre, double span, double rbw, double vbw,
                                    double referenceLevel, int speed, int window, int detector,
                                    int videoUnits, int scale, int spurRejection)
{
    return AnalyzerDevice::sweepLevelAtCentre({centre, span, rbw, vbw, referenceLevel, speed,
                                               window, detector, videoUnits, scale, spurRejection});
}

void MZDevice::configureIq(double centre, int rateCode, int softwareFilter, double bandwidth)
{
    // Each set-up status goes through check, but the status of mode 3 below is handled apart.
    check(mzSetIQCenterFreq(handle, centre));
    check(mzSetIQSampleRate(handle, rateCode));
    check(mzSetIQBandwidth(handle, softwareFilter, bandwidth));
    const int32_t status = mzConfigure(handle, 3);
    // Any non-zero status from the configure step is shown to the operator instead of going
    // through check.
    if (status != 0)
        warnRejectedIq(status);
}

double* MZDevice::phaseNoiseSpectrum(double centre, double referenceLevel, int order, int rateCode,
                                     double bandwidth, double span)
{
    return AnalyzerDevice::phaseNoiseSpectrum(order, centre, span, [&] {
        const int32_t type = deviceType();
        // Types 2 and 4 take the code times 4; for example, rate code 3 becomes 12. Other types
        // take it unchanged.
        const int libraryCode = type == 2 || type == 4 ? rateCode * 4 : rateCode;
        check(mzSetRefLevel(handle, referenceLevel));
        configureIq(centre, libraryCode, 1, bandwidth);
    });
}

void MZDevice::setRefLevel(double level)
{
    // This and the setters below ignore the library's status.
    mzSetRefLevel(handle, level);
}

void MZDevice::setTimebaseReference(uint8_t code)
{
    mzSetReference(handle, code);
}

void MZDevice::setPreselector(bool on)
{
    mzSetPreselector(handle, on ? 1 : 0);
}

void MZDevice::setIfOutput(double frequency)
{
    mzSetIFOutput(handle, frequency);
}

int32_t MZDevice::loadFlashTimebaseCal()
{
    // Returns the library status unchanged, for the caller to judge.
    return mzAdminLoadFlashTimebaseCal(handle);
}

int32_t MZDevice::writeNewTimebaseCal(uint16_t value)
{
    return mzAdminWriteNewTimebaseCal(handle, value);
}

bool MZDevice::usesHmc862()
{
    unsigned char uses = 0;
    // uses stays 0, giving false, when the call writes nothing.
    mzAdmin700GetUsesHMC862(handle, &uses);
    return uses != 0;
}

bool MZDevice::fullMemoryCheck()
{
    // Types 0 and -1 (no open) return false without a call, as does any type above 4.
    if (typeCode < 1 || typeCode > 4)
        return false;
    int passed = 0;
    mzAdminFullDDRMemoryCheck(handle, &passed);
    return passed != 0;
}

QString MZDevice::modelName() const
{
    static const char* const models[] = {"MZ700A", "MZ700B", "MZ700C", "MZ860B", "MZ860C"};
    // typeCode -1 before an open, or any code of 5 or more, gives the fallback text.
    if (typeCode < 0 || typeCode >= static_cast<int32_t>(std::size(models)))
        return QStringLiteral("No Device Attached");
    return QString::fromLatin1(models[typeCode]);
}

bool MZDevice::isIp2ExceptionSerial() const
{
    const auto s = static_cast<uint32_t>(serial);
    // Unsigned subtraction makes a serial below a block's start wrap to a huge value, so each test
    // is one compare. For example, 22104500 - 22104000 = 500 < 1000 is true, while 22103999 wraps
    // and fails.
    return s - 22104000u < 1000u || s - 22227000u < 1000u || s - 22217000u < 1000u;
}

bool MZDevice::connectAsEquipment()
{
    int device = -1;
    // Always the USB open, without admitOpen or the IF-option checks of open.
    if (mzOpenDevice(&device) < 0)
        return false;
    // handle is set directly, since admitOpen is not used on this path.
    handle = device;
    readIdentity();
    opened = true;
    // Types 3 and 4 are checked under the MZ860 label; all others under MZ700.
    return acceptCalDueDate(typeCode == 3 || typeCode == 4 ? QStringLiteral("MZ860")
                                                           : QStringLiteral("MZ700"));
}

void MZDevice::changeCalDueDate()
{
    // The serial is passed as text. calDue takes whatever date askNewCalDueDate returns.
    calDue = askNewCalDueDate(QStringLiteral("MZ700"), calDue, QString::number(serialNumber()));
}
