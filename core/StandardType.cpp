/*
 * Maps each StandardType to a display name and a storage key through one constant table indexed by
 * the enum value. Out-of-range values find no row, and both lookups then return an empty string.
 * The list key folds the four power-sensor roles into one shared list.
 */
#include "core/StandardType.h"

#include <array>

namespace {

struct StandardTypeText
{
    const char* name;
    const char* key;
};

// Row i must describe enum value i. The size is fixed by kStandardTypeCount, so an extra row fails
// to compile. Adding a role means adding its enum value, raising the count and inserting the row
// at that index.
constexpr std::array<StandardTypeText, kStandardTypeCount> kTexts = {{
    {"Signal Generator", "sigGen"},
    {"Signal Generator 2", "sigGen2"},
    {"Function Generator", "funcGen"},
    {"Power Meter", "powMet"},
    {"USB Power Sensor", "usbPowSens"},
    {"USB Power Sensor 2", "usbPowSens2"},
    {"Spectrum Analyzer", "specAn"},
    {"Vector Network Analyzer", "vna"},
    {"Phase Noise Analyzer", "pna"},
    {"Multimeter", "mm"},
    {"Power Sensor", "powerSensor"},
    {"Power Sensor (Full)", "powerSensorFull"},
    {"Power Sensor (Lo)", "powerSensorLo"},
    {"Power Sensor (Hi)", "powerSensorHi"},
    {"Power Splitter", "splitter"},
    {"Attenuator", "attenuator"},
    {"Phase Noise Standard", "phaseNoiseStandard"},
    {"Directional Coupler (Lo)", "directionalCouplerLo"},
    {"Directional Coupler (Hi)", "directionalCouplerHi"},
    {"Power Divider", "powerDivider"},
    {"Calibration Kit", "calibrationKit"},
    {"Connector Gage", "connectorGage"},
}};

const StandardTypeText* textsOf(StandardType type)
{
    const int v = static_cast<int>(type);
    // Guards against values cast from stored integers, e.g. 22 or -1, which would otherwise index
    // past the table.
    if (v < 0 || v >= kStandardTypeCount)
        return nullptr;
    return &kTexts[static_cast<size_t>(v)];
}

} // namespace

QString standardTypeName(StandardType type)
{
    const StandardTypeText* t = textsOf(type);
    return t != nullptr ? QString::fromUtf8(t->name) : QString();
}

QString standardTypeKey(StandardType type)
{
    const StandardTypeText* t = textsOf(type);
    return t != nullptr ? QString::fromUtf8(t->key) : QString();
}

QString standardTypeListKey(StandardType type)
{
    // The four power-sensor roles share one stored list.
    const int v = static_cast<int>(type);
    // This relies on PowerSensor through PowerSensorHi being the contiguous values 10 to 13.
    // PowerSensorLo (12) gives "powerSensors", while Splitter (14) gives "splitters".
    if (v >= static_cast<int>(StandardType::PowerSensor) &&
        v <= static_cast<int>(StandardType::PowerSensorHi))
        return standardTypeKey(StandardType::PowerSensor) + QLatin1Char('s');
    // An out-of-range type has an empty key, so the result is just "s".
    return standardTypeKey(type) + QLatin1Char('s');
}
