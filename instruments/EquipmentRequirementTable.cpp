/*
 * Looks up, from two fixed tables, the lab equipment each kind of device under test needs in each
 * role. A DeviceName picks one of 25 role maps through kMapOfDevice. The map gives a requirement
 * id per role, with 0 meaning none, and the id picks one of 41 records whose texts become an
 * EquipmentRequirement. requirementFor chains these lookups, and modelSharedByTheRole repeats them
 * for every kind to find a model that one instrument could fill in all sessions. Nothing is
 * cached: each call builds new QStrings from the records.
 */
#include "instruments/EquipmentRequirementTable.h"

#include <array>
#include <initializer_list>

namespace {

using Id = EquipmentModelId;

// Row count of kMaps; the map numbers in kMapOfDevice are 1-based, so each must lie between 1 and
// this value.
constexpr int kMapCount = 25;
// Number of records; requirement ids run from 1 to this value, and requirementInfo rejects any
// other id.
constexpr int kRequirementCount = 41;

// The requirement map each DeviceName reads (1-25); kinds of one family share a map.
constexpr std::array<int, kDeviceNameCount> kMapOfDevice = {
    1,  1,  2,  3,  4,  5,  6,  7,  8,  9,  9,  10, 10, 11, 11, 11, 12,
    12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
};

// Requirement id per role (StandardType 0-21) of each map; 0: the role is not needed.
//                                        0  1  2  3   4   5   6   7   8   9  10  11  12  13  14  15
//                                        16  17  18  19  20  21
constexpr int kMaps[kMapCount][kStandardTypeCount] = {
    /*  1 KR80A/C  */ {1, 2, 7, 8, 0, 0, 11, 0, 0, 0, 23, 0, 0, 0, 30, 33, 0, 0, 0, 0, 0, 0},
    /*  2 KR80D    */ {1, 2, 7, 8, 0, 0, 11, 0, 0, 0, 23, 0, 0, 0, 30, 33, 0, 37, 38, 0, 0, 0},
    /*  3 QDX7800  */ {3, 3, 0, 0, 9, 0, 14, 0, 0, 0, 0, 0, 0, 0, 31, 33, 35, 37, 38, 0, 0, 0},
    /*  4 ZD600    */ {0, 0, 0, 0, 0, 0, 0, 20, 0, 22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /*  5 PN system*/ {6, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 36, 0, 0, 0, 0, 0},
    /*  6 JDLT-7   */ {0, 0, 0, 8, 0, 0, 19, 0, 21, 0, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /*  7 TWX3     */ {0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /*  8 TWX70    */ {0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /*  9 LT12     */ {1, 0, 7, 8, 0, 0, 0, 0, 0, 0, 23, 0, 0, 0, 30, 33, 0, 0, 0, 0, 0, 0},
    /* 10 LT390    */ {1, 0, 7, 8, 0, 0, 0, 0, 0, 0, 0, 24, 25, 26, 30, 33, 0, 0, 0, 0, 0, 0},
    /* 11 MZ700    */ {3, 3, 7, 8, 9, 0, 16, 0, 0, 0, 25, 0, 0, 0, 31, 33, 35, 37, 38, 0, 0, 0},
    /* 12 MZ860    */ {5, 5, 7, 8, 10, 0, 17, 20, 0, 0, 25, 0, 0, 0, 32, 0, 35, 37, 0, 39, 0, 0},
    /* 13 NV290    */ {3, 3, 7, 8, 9, 0, 16, 0, 0, 0, 25, 0, 0, 0, 31, 33, 35, 37, 38, 0, 0, 0},
    /* 14 HW17A    */ {0, 0, 0, 8, 0, 0, 14, 0, 0, 0, 0, 0, 27, 29, 0, 34, 0, 0, 0, 0, 0, 0},
    /* 15 HW380A   */ {0, 0, 0, 8, 0, 0, 14, 0, 0, 0, 0, 0, 28, 29, 0, 34, 0, 0, 0, 0, 0, 0},
    /* 16 YLM700   */ {0, 0, 0, 0, 10, 0, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 41},
    /* 17 XKD37A   */ {0, 0, 0, 8, 0, 0, 12, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 18 XKD80A   */ {0, 0, 0, 8, 0, 0, 15, 0, 0, 0, 23, 0, 0, 0, 0, 33, 0, 0, 0, 0, 0, 0},
    /* 19 XKD900A  */ {0, 0, 0, 0, 9, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 33, 0, 0, 0, 0, 0, 0},
    /* 20 VORTA F  */ {4, 0, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 21 VORTA R  */ {4, 0, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 31, 0, 0, 0, 0, 0, 0, 0},
    /* 22 SP6T MZ7 */ {4, 0, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 31, 0, 0, 0, 0, 0, 0, 0},
    /* 23 8769 MZ8 */ {5, 0, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0},
    /* 24 8769 MZ7 */ {5, 0, 0, 0, 10, 9, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0},
    /* 25 SP6T XKD */ {4, 0, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 31, 0, 0, 0, 0, 0, 0, 0},
};

// One requirement held as plain C strings so the table can be laid out statically; requirementInfo
// converts it to Qt types on each call.
struct Record
{
    const char* category;
    const char* rangeText;
    // Each pair is the model text shown and its EquipmentModelId; a model with no driver carries
    // None.
    std::initializer_list<std::pair<const char*, int>> suggestions;
};

// These texts are used by several records and are kept once so their spelling stays identical.
// modelSharedByTheRole matches on text as well as id, so a single differing character would make
// two otherwise equal models unequal.
const char* const kMxg = "Agilent MXG Series (N518x) or compatible (SCPI)";
const char* const kSpectrum = "Spectrum Analyzer";
const char* const kSplitter = "Agilent 11667B or equivalent";

// Requirement records 1-41, in id order.
const Record kRecords[kRequirementCount] = {
    {"Signal Generator",
     "10 MHz - 6 GHz (See manual for additional specs)",
     {{kMxg, Id::AgilentMxg}}},
    {"Signal Generator",
     "10 MHz - 6 GHz",
     {{kMxg, Id::AgilentMxg},
      {"Agilent 8340/8341 or compatible (HP BASIC)", Id::Agilent8340},
      {"Agilent 8665B or compatible (HP-SL)", Id::Agilent8665B}}},
    {"Signal Generator",
     "10 MHz - 20 GHz (See manual for additional specs)",
     {{kMxg, Id::AgilentMxg}, {"HP 83650B", Id::Hp83650B}}},
    {"Signal Generator", "", {{"HP 8360L", Id::Hp83650B}}},
    {"Signal Generator", "10 MHz - 50 GHz", {{"HP 83650B", Id::Hp83650B}}},
    {"Signal Generator", "50 MHz - 6 GHz", {{"Veltrace XKD80A", Id::VeltraceXkd80A}}},
    {"Function Generator", "9 kHz - 10 MHz", {{"Agilent 33120A or compatible", Id::Agilent33120A}}},
    {"Power Meter", "N/A", {{"Agilent EPM Series", Id::None}}},
    {"USB Power Sensor",
     "10 MHz - 26.5 GHz",
     {{"Keysight U2002A H26 (0x2A8D)", Id::KeysightU2002A},
      {"Agilent U2002A H26 (0x0957)", Id::AgilentU2002A},
      {"Keysight U2055XA", Id::KeysightU2055XA},
      {"Keysight U2066XA", Id::KeysightU2066XA}}},
    {"USB Power Sensor",
     "10 MHz - 50 GHz",
     {{"Keysight U2055XA", Id::KeysightU2055XA}, {"Keysight U2066XA", Id::KeysightU2066XA}}},
    {kSpectrum, "2 GHz - 7.5 GHz", {{"Agilent 8562E-8565EC", Id::None}}},
    {kSpectrum, "100 MHz - 2.5 GHz", {{"Veltrace KR80C", Id::VeltraceKr80C}}},
    {kSpectrum, "10 Hz - 26 GHz", {{"Agilent 8565E", Id::None}}},
    {kSpectrum,
     "100 KHz - 20 GHz",
     {{"Veltrace MZ700A/B/860B", Id::VeltraceMz}, {"Agilent 8565E", Id::None}}},
    {kSpectrum, "50 MHz - 20 GHz", {{"Veltrace MZ700A/B/860B", Id::VeltraceMz}}},
    {kSpectrum, "100 KHz - 26 GHz", {{"Agilent 8565E", Id::None}}},
    {kSpectrum, "9 KHz - 50 GHz", {{"Agilent 8565E", Id::None}}},
    {kSpectrum, "40 MHz - 40 GHz", {{"Veltrace MZ860", Id::VeltraceMz}}},
    {kSpectrum, "1 GHz", {{"Veltrace MZ700A/B/860B", Id::VeltraceMz}}},
    {"Vector Network Analyzer", "50 GHz", {{"Agilent E8364A", Id::None}}},
    {"Phase Noise Analyzer",
     "1 GHz - 1 GHz",
     {{"Keysight E5055A", Id::KeysightE5055A},
      {"Agilent E5052B", Id::AgilentE5052B},
      {"Holzworth HA7402", Id::HolzworthHA7402}}},
    {"Multimeter", "-1 V - 28 V", {{"HP 34401A", Id::None}}},
    {"Power Sensor", "9 kHz - 6 GHz", {{"Agilent E9304A", Id::None}}},
    {"Power Sensor (Full Frequency Range)",
     "100 kHz - 12.4 GHz",
     {{"Agilent E9304A Option H18", Id::None}}},
    {"Power Sensor (Low Frequency Range)", "100 kHz - 10 MHz", {{"Agilent E9304A", Id::None}}},
    {"Power Sensor (High Frequency Range)", "10 MHz - 12.4 GHz", {{"Agilent E9300A", Id::None}}},
    {"Power Sensor (Low Frequency Range)", "9 kHz - 25 MHz", {{"Agilent E9304A", Id::None}}},
    {"Power Sensor (Low Frequency Range)", "100 kHz - 25 MHz", {{"Agilent 9304A", Id::None}}},
    {"Power Sensor (High Frequency Range)",
     "100 MHz - 26 GHz (Manually calibrated with 11708A attenuator)",
     {{"Agilent 8485D/8487D", Id::None}}},
    {"Power Splitter", "9 kHz - 6 GHz", {{kSplitter, Id::None}}},
    {"Power Splitter", "0 Hz - 26.5 GHz", {{kSplitter, Id::None}}},
    {"Power Splitter", "0 Hz - 50 GHz", {{"Keysight 11667C or equivalent", Id::None}}},
    {"Attenuator", "10 dB", {{"Agilent 8493C", Id::None}}},
    {"Attenuator", "20 dB", {{"Agilent 33340C", Id::None}}},
    {"Phase Noise Standard", "10 dBm @ 1 GHz", {{"Veltrace JDLT-7", Id::None}}},
    {"Phase Noise Standard", "10 dBm @ 100 MHz", {{"Veltrace JDLT-7, Custom 100 MHz", Id::None}}},
    {"Directional Coupler (Low Frequency Range)",
     "1 MHz - 2 GHz",
     {{"Mini-Circuits ZFDC-10-5-S+", Id::None}}},
    {"Directional Coupler (High Frequency Range)",
     "2 GHz - 20 GHz",
     {{"Agilent 87300B", Id::None}}},
    {"Power Divider", "1 GHz - 50 GHz", {{"Mini-Circuits ZC2PD-V154+", Id::None}}},
    {"Calibration Kit", "2.92mm", {{"8770CK", Id::None}}},
    {"Connector Gage", "2.92/3.5mm", {{"Maury A034E", Id::None}}},
};

} // namespace

// Works in two steps: kind to map, then role to id within that map. For example, a kind whose
// kMapOfDevice entry is 1 (the KR80A/C row), asked for role 2, reads kMaps[0][2], which is 7, the
// function-generator record.
int EquipmentRequirementTable::requirementId(DeviceName name, StandardType role) const
{
    const int kind = static_cast<int>(name);
    const int r = static_cast<int>(role);
    // A kind or role out of range reads as "not needed" instead of indexing past either table.
    if (!isValidDeviceName(kind) || r < 0 || r >= kStandardTypeCount)
        return 0;
    // Map numbers are 1-based in kMapOfDevice, hence the minus one.
    return kMaps[kMapOfDevice[static_cast<size_t>(kind)] - 1][r];
}

EquipmentRequirement EquipmentRequirementTable::requirementInfo(int id) const
{
    EquipmentRequirement requirement;
    // Id 0, which requirementId returns for an unneeded role, ends here too and yields an empty
    // category, range and suggestion list.
    if (id < 1 || id > kRequirementCount)
        return requirement;
    // Ids are 1-based and kRecords is in id order, so id 1 is the first record.
    const Record& record = kRecords[id - 1];
    requirement.category = QString::fromUtf8(record.category);
    requirement.rangeText = QString::fromUtf8(record.rangeText);
    // Suggestion order is kept; modelSharedByTheRole relies on it, since the first model that
    // qualifies wins.
    for (const auto& [text, modelId] : record.suggestions)
        requirement.suggestions.push_back({QString::fromUtf8(text), modelId});
    return requirement;
}

EquipmentRequirement EquipmentRequirementTable::requirementFor(DeviceName name,
                                                               StandardType role) const
{
    // A role the kind does not need (id 0) gives the empty requirement from requirementInfo.
    return requirementInfo(requirementId(name, role));
}

// Takes each suggestion of id in list order and checks it against every kind's requirement for the
// same role, skipping kinds that do not need the role. Example for role 4, whose maps use only ids
// 9 and 10: starting from id 9, Keysight U2002A and Agilent U2002A are missing from record 10,
// while Keysight U2055XA appears in both, so KeysightU2055XA is returned.
int EquipmentRequirementTable::modelSharedByTheRole(int id, StandardType role) const
{
    for (const SuggestedModel& model : requirementInfo(id).suggestions) {
        bool everywhere = true;
        for (int kind = 0; kind < kDeviceNameCount && everywhere; ++kind) {
            // A kind whose own requirement is id itself always contains the model, so it never
            // clears the flag.
            const int other = requirementId(static_cast<DeviceName>(kind), role);
            // Matching uses operator== on text and id, so "HP 8360L" and "HP 83650B" count as
            // different even though both carry Hp83650B.
            if (other != 0 && !requirementInfo(other).suggestions.contains(model))
                everywhere = false;
        }
        // A shared model whose id is None comes back as None, the same value as finding no shared
        // model.
        if (everywhere)
            return model.modelId;
    }
    // Also reached when id is 0 or out of range, because its suggestion list is then empty.
    return EquipmentModelId::None;
}
