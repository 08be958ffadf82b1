/*
 * Checks the core's fixed text tables. It covers the model text of each DeviceName, and the
 * display name, settings key and list key of each StandardType. It also covers the
 * frequency-suffix lookup and the program's title texts. Each table test walks its values by index
 * and compares them with literal expectations, printing the value on failure.
 */
#include "core/DeviceName.h"
#include "core/StandardType.h"
#include "core/TextConstants.h"

#include <gtest/gtest.h>

TEST(DeviceNameTable, ModelTextsOfEveryValue)
{
    // Indexed by DeviceName value. Several values share one text (the two MZ860B and two SP6T
    // entries), so the table is not one-to-one and a text does not identify a value.
    const char* expected[kDeviceNameCount] = {
        "KR80A",         "KR80C",
        "KR80D",         "QDX7800",
        "ZD600",         "Phase Noise Test System",
        "JDLT-7",        "TWX3",
        "TWX70",         "LT12A",
        "LT12B",         "LT390A",
        "LT390B",        "MZ700A",
        "MZ700B",        "MZ700C",
        "MZ860B",        "MZ860B",
        "MZ860C",        "MZ860C",
        "NV290",         "HW17A",
        "HW380A",        "YLM700",
        "XKD37A",        "XKD80A",
        "XKD900A",       "VORTA Forward",
        "VORTA Reverse", "SP6T",
        "Agilent 8769M", "Agilent 8769M for MZ700s (<= 20 GHz)",
        "SP6T"};
    // Casting each index to DeviceName relies on the enumerators running from 0 to
    // kDeviceNameCount - 1 without gaps.
    for (int v = 0; v < kDeviceNameCount; ++v)
        EXPECT_EQ(deviceModelName(static_cast<DeviceName>(v)), QString::fromUtf8(expected[v]))
            << "DeviceName " << v;
}

TEST(DeviceNameTable, OutOfRangeValuesGiveTheEmptyText)
{
    // 33 is one past the 33 texts listed above, and -1 is below the first. Both fall outside the
    // table and give an empty QString rather than a failure.
    EXPECT_TRUE(deviceModelName(static_cast<DeviceName>(33)).isEmpty());
    EXPECT_TRUE(deviceModelName(static_cast<DeviceName>(-1)).isEmpty());
    // A variant that shares its base model's text is still in range; its text is the base model's.
    EXPECT_EQ(deviceModelName(DeviceName::MZ860BOptIF), QStringLiteral("MZ860B"));
    EXPECT_EQ(deviceModelName(DeviceName::SP6TXKD900), QStringLiteral("SP6T"));
}

struct StandardRow
{
    int value;
    const char* name;
    const char* key;
    const char* listKey;
};

TEST(StandardTypeTable, TextsKeysAndListKeys)
{
    // The list key is the key with an s appended (usbPowSens gives usbPowSenss), except for the
    // three banded power sensors, which share powerSensors. Past the last value (22) and below the
    // first (-1) the key is empty, so the list key is just s.
    const StandardRow rows[] = {
        {0, "Signal Generator", "sigGen", "sigGens"},
        {1, "Signal Generator 2", "sigGen2", "sigGen2s"},
        {2, "Function Generator", "funcGen", "funcGens"},
        {3, "Power Meter", "powMet", "powMets"},
        {4, "USB Power Sensor", "usbPowSens", "usbPowSenss"},
        {5, "USB Power Sensor 2", "usbPowSens2", "usbPowSens2s"},
        {6, "Spectrum Analyzer", "specAn", "specAns"},
        {7, "Vector Network Analyzer", "vna", "vnas"},
        {8, "Phase Noise Analyzer", "pna", "pnas"},
        {9, "Multimeter", "mm", "mms"},
        {10, "Power Sensor", "powerSensor", "powerSensors"},
        {11, "Power Sensor (Full)", "powerSensorFull", "powerSensors"},
        {12, "Power Sensor (Lo)", "powerSensorLo", "powerSensors"},
        {13, "Power Sensor (Hi)", "powerSensorHi", "powerSensors"},
        {14, "Power Splitter", "splitter", "splitters"},
        {15, "Attenuator", "attenuator", "attenuators"},
        {16, "Phase Noise Standard", "phaseNoiseStandard", "phaseNoiseStandards"},
        {17, "Directional Coupler (Lo)", "directionalCouplerLo", "directionalCouplerLos"},
        {18, "Directional Coupler (Hi)", "directionalCouplerHi", "directionalCouplerHis"},
        {19, "Power Divider", "powerDivider", "powerDividers"},
        {20, "Calibration Kit", "calibrationKit", "calibrationKits"},
        {21, "Connector Gage", "connectorGage", "connectorGages"},
        {22, "", "", "s"},
        {-1, "", "", "s"},
    };
    for (const StandardRow& r : rows) {
        const auto t = static_cast<StandardType>(r.value);
        EXPECT_EQ(standardTypeName(t), QString::fromUtf8(r.name)) << r.value;
        EXPECT_EQ(standardTypeKey(t), QString::fromUtf8(r.key)) << r.value;
        EXPECT_EQ(standardTypeListKey(t), QString::fromUtf8(r.listKey)) << r.value;
    }
}

TEST(TextConstantsTable, FrequencySuffixesMatchLowerCasedUnits)
{
    using namespace TextConstants;
    const struct
    {
        const char* unit;
        FrequencyUnit expected;
        double multiplier;
    } rows[] = {{"MHz", MHz, 1e6}, {"Hz", Hz, 1.0},  {"k", KHz, 1e3}, {"KH", KHz, 1e3},
                {"GHZ", GHz, 1e9}, {"gh", GHz, 1e9}, {"m", MHz, 1e6}};
    for (const auto& r : rows) {
        // The lookup ignores case and accepts a leading part of a unit: GHZ and gh both find GHz,
        // k and KH find KHz, and a lone m finds MHz with multiplier 1e6, not a milli unit.
        const FrequencySuffix* s = findFrequencySuffix(QString::fromUtf8(r.unit));
        ASSERT_NE(s, nullptr) << r.unit;
        EXPECT_EQ(s->unit, r.expected) << r.unit;
        // Exact comparison holds because each multiplier is a power of ten that a double stores
        // exactly.
        EXPECT_EQ(s->multiplier, r.multiplier) << r.unit;
    }
    EXPECT_EQ(findFrequencySuffix(QStringLiteral("thz")), nullptr);
    EXPECT_EQ(findFrequencySuffix(QString()), nullptr);
    // Pins the table size, so adding or removing a suffix shows up here.
    EXPECT_EQ(kFrequencySuffixes.size(), 11u);
}

TEST(TextConstantsTable, TitlesAndCompletedStatus)
{
    using namespace TextConstants;
    EXPECT_EQ(kSoftwareName, QStringLiteral("Veltrace Calibration Software"));
    EXPECT_EQ(kProductionSoftwareName, QStringLiteral("Veltrace Production Calibration Software"));
    EXPECT_EQ(kProductionReportTitle, QStringLiteral("Production Calibration Report"));
    // The completed status is rich text: the word wrapped in HTML font markup that colours it
    // green.
    EXPECT_EQ(completedStatus(), QStringLiteral("<font color=Green>Complete</font>"));
}
