/*
 * Implements the HW tracking-generator library calls on the simulated bench, with the device
 * number serving as both the bench unit's index and its table handle. The UnitTable holds each
 * open unit together with its set frequency and amplitude as named values. The timebase correction
 * lives in bench state under the unit's id, so it survives a close and a later open. Each change
 * of frequency, amplitude or correction republishes the source through publish, which scales the
 * set frequency by the correction and adds the unit's spurious tones. hwCloseDevice removes the
 * source.
 */
#include "hw_api.h"

#include "SimBench.h"
#include "UnitTable.h"

#include <exception>
#include <string>

namespace {

constexpr const char* kFamily = "HW";
// Key in bench state, not in the table, so the correction outlives the handle.
constexpr const char* kCorrectionKey = "hwTimebaseCorrection";
constexpr const char* kFrequency = "frequencyHz";
constexpr const char* kAmplitude = "amplitudeDbm";

vtdev::UnitTable& table()
{
    static vtdev::UnitTable t("hw_api");
    return t;
}

vtsim::SimBench& bench()
{
    return vtsim::SimBench::instance();
}

double correctionOf(const vtsim::DutUnit& unit)
{
    // The default is 1.0 until hwAdjustTimebase stores a value, so a unit never adjusted leaves
    // frequencies unchanged.
    return bench().state().number(vtdev::unitId(unit), kCorrectionKey, 1.0);
}

double propertyOf(const vtsim::DutUnit& unit, const char* key, double fallback)
{
    const auto it = unit.properties.find(key);
    if (it == unit.properties.end())
        return fallback;
    try {
        return std::stod(it->second);
    } catch (const std::exception&) {
        return fallback;
    }
}

// What the unit's synthesis puts out besides the carrier: the HW380A (type 2) makes carriers
// from 4 GHz from their half and from 7.5 GHz from their third, and that fundamental's other
// multiples up to the sixth leak out ("subHarmonicDbc"); both models put out the carrier's
// second and third harmonics ("harmonicDbc").
void addSpurious(vtsim::Source& s, const vtsim::DutUnit& unit, double setHz)
{
    const double harmonicDbc = propertyOf(unit, "harmonicDbc", -35.0);
    const double subHarmonicDbc = propertyOf(unit, "subHarmonicDbc", -45.0);
    // Only type 2 divides, and the choice uses the set frequency before correction. For example,
    // 5e9 Hz gives 2 and adds tones at 0.5, 1.5 and 2.5 times the carrier; 8e9 Hz gives 3 and adds
    // 1/3, 2/3, 4/3 and 5/3.
    const int divider = unit.type != 2 ? 1 : setHz >= 7.5e9 ? 3 : setHz >= 4e9 ? 2 : 1;
    for (int m = 1; m <= 6 && divider > 1; ++m) {
        // Multiples that are whole harmonics of the carrier are skipped here, because the loop
        // below adds harmonics 2 and 3 separately.
        if (m % divider != 0)
            s.harmonics.push_back({double(m) / divider, subHarmonicDbc});
    }
    for (int h = 2; h <= 3; ++h)
        s.harmonics.push_back({double(h), harmonicDbc});
}

// The unit's tone on the bench, from what was set and its correction now.
void publish(int deviceNumber, const vtsim::DutUnit& unit)
{
    // A frequency of 0 means hwSetFreqAmp has not run since the open, so nothing is published.
    const double f = table().value(deviceNumber, kFrequency, 0.0);
    if (f <= 0.0)
        return;
    vtsim::Source s;
    s.id = vtdev::unitId(unit);
    s.port = unit.port;
    // For example, 10 MHz set with a correction of 1.000001 is published at 10.00001 MHz.
    s.frequencyHz = f * correctionOf(unit);
    s.levelDbm = table().value(deviceNumber, kAmplitude, -200.0);
    addSpurious(s, unit, f);
    bench().setSource(s);
}

} // namespace

const char* hwGetAPIVersion(void)
{
    return "3.1.0-sim";
}

const char* hwGetErrorString(int status)
{
    switch (status) {
    case hwDeviceBusyErr:
        return "Device is open already";
    case hwUsbErr:
        return "USB transfer failed";
    case hwInvalidParameterErr:
        return "Invalid parameter";
    case hwNullPtrErr:
        return "Null pointer argument";
    case hwDeviceNotFoundErr:
        return "No HW device found";
    case hwDeviceNotOpenErr:
        return "Device not open";
    case hwUnknownErr:
        return "Unspecified error";
    case hwNoError:
        return "No error";
    }
    return "Unrecognised status code";
}

int hwOpenDevice(int deviceNumber)
{
    const auto units = bench().dutUnits(kFamily);
    // Device numbers index the bench's current HW unit list, so the same number can name another
    // unit if that list changes.
    if (deviceNumber < 0 || deviceNumber >= int(units.size()))
        return hwDeviceNotFoundErr;
    // A refusal fault on the open is reported as hwUsbErr, and a unit already held gives
    // hwDeviceBusyErr.
    return table().open(units[size_t(deviceNumber)], deviceNumber,
                        vtdev::callText("hwOpenDevice", {double(deviceNumber)}), hwUsbErr,
                        hwDeviceBusyErr);
}

int hwCloseDevice(int deviceNumber)
{
    vtsim::DutUnit unit;
    // The entry's status is returned, but it does not stop the release.
    const int status = table().enter(deviceNumber, "hwCloseDevice()", hwDeviceNotOpenErr, &unit);
    if (!table().close(deviceNumber))
        return hwDeviceNotOpenErr;
    // Released whatever the unit answered: its output goes off with it.
    bench().removeSource(vtdev::unitId(unit));
    return status;
}

int hwGetSerialNumber(int deviceNumber, int* serial)
{
    return table().fact(deviceNumber, "hwGetSerialNumber()", hwDeviceNotOpenErr, hwNullPtrErr,
                        serial, [](const vtsim::DutUnit& u) { return int(u.serial); });
}

int hwGetDeviceType(int deviceNumber, int* type)
{
    return table().fact(deviceNumber, "hwGetDeviceType()", hwDeviceNotOpenErr, hwNullPtrErr, type,
                        [](const vtsim::DutUnit& u) { return u.type; });
}

int hwStatusCheck(int deviceNumber)
{
    // Nothing beyond the table's entry step: a logged, counted call that reports faults or an
    // unknown device number.
    return table().enter(deviceNumber, "hwStatusCheck()", hwDeviceNotOpenErr);
}

int hwSetFreqAmp(int deviceNumber, double frequencyHz, double amplitudeDbm)
{
    vtsim::DutUnit unit;
    if (const int status = table().enter(
            deviceNumber, vtdev::callText("hwSetFreqAmp", {frequencyHz, amplitudeDbm}),
            hwDeviceNotOpenErr, &unit);
        status != 0)
        return status;
    if (!(frequencyHz > 0.0))
        return hwInvalidParameterErr;
    // Both values are stored before publish runs, because publish reads them back from the table.
    table().setValue(deviceNumber, kFrequency, frequencyHz);
    table().setValue(deviceNumber, kAmplitude, amplitudeDbm);
    publish(deviceNumber, unit);
    return hwNoError;
}

int hwGetTimebaseCorrection(int deviceNumber, double* correction)
{
    vtsim::DutUnit unit;
    if (const int status =
            table().enter(deviceNumber, "hwGetTimebaseCorrection()", hwDeviceNotOpenErr, &unit);
        status != 0)
        return status;
    if (correction == nullptr)
        return hwNullPtrErr;
    *correction = correctionOf(unit);
    return hwNoError;
}

int hwAdjustTimebase(int deviceNumber, double correction)
{
    vtsim::DutUnit unit;
    if (const int status =
            table().enter(deviceNumber, vtdev::callText("hwAdjustTimebase", {correction}),
                          hwDeviceNotOpenErr, &unit);
        status != 0)
        return status;
    if (!(correction > 0.0))
        return hwInvalidParameterErr;
    // A refused adjustment still returns after the entry and the argument check, leaving both the
    // stored correction and the published source unchanged.
    if (bench().hasFault("refuseAdjust", vtdev::unitId(unit)))
        return 0;
    // Stored in bench state, so a later open of the same unit still applies it.
    bench().state().setNumber(vtdev::unitId(unit), kCorrectionKey, correction);
    // Republished so the source moves to the new corrected frequency at once.
    publish(deviceNumber, unit);
    return 1;
}
