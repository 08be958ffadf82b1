/*
 * Checks the requirement table against a catalogue written out in this file. For each device kind,
 * every role index maps either to a requirement id or to 0 for none. Kinds, roles and ids outside
 * their ranges yield 0 or an empty record instead of failing. requirementInfo looks records up by
 * id, and requirementFor goes from kind and role to the id and then to its record. The catalogue
 * holds plain ints converted by dev and role, so values that no enumerator names can be fed in on
 * purpose.
 */
#include "instruments/EquipmentRequirementTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

// Casts without any range check, so tests can build kinds such as -1 or 33 that lie outside the
// enum.
DeviceName dev(int v)
{
    return static_cast<DeviceName>(v);
}

StandardType role(int v)
{
    return static_cast<StandardType>(v);
}

// The needed roles of each kind as role -> requirement id, written the way the catalogue is
// documented (one entry per map, shared by the kinds listed with it).
struct KindMap
{
    // Kinds with identical role maps share one entry, but each kind listed is checked on its own.
    std::vector<int> kinds;
    // Role index to requirement id; any role absent from this map must give 0 from the table.
    std::map<int, int> roles;
};

// Kinds 0 to 32 each appear in exactly one entry, which the coverage check at the end of the first
// test relies on.
const std::vector<KindMap> kCatalogue = {
    {{0, 1}, {{0, 1}, {1, 2}, {2, 7}, {3, 8}, {6, 11}, {10, 23}, {14, 30}, {15, 33}}},
    {{2},
     {{0, 1}, {1, 2}, {2, 7}, {3, 8}, {6, 11}, {10, 23}, {14, 30}, {15, 33}, {17, 37}, {18, 38}}},
    {{3}, {{0, 3}, {1, 3}, {4, 9}, {6, 14}, {14, 31}, {15, 33}, {16, 35}, {17, 37}, {18, 38}}},
    {{4}, {{7, 20}, {9, 22}}},
    {{5}, {{0, 6}, {4, 9}, {16, 36}}},
    {{6}, {{3, 8}, {6, 19}, {8, 21}, {10, 23}}},
    {{7}, {{7, 20}}},
    {{8}, {{7, 20}}},
    {{9, 10}, {{0, 1}, {2, 7}, {3, 8}, {10, 23}, {14, 30}, {15, 33}}},
    {{11, 12}, {{0, 1}, {2, 7}, {3, 8}, {11, 24}, {12, 25}, {13, 26}, {14, 30}, {15, 33}}},
    {{13, 14, 15},
     {{0, 3},
      {1, 3},
      {2, 7},
      {3, 8},
      {4, 9},
      {6, 16},
      {10, 25},
      {14, 31},
      {15, 33},
      {16, 35},
      {17, 37},
      {18, 38}}},
    {{16, 17, 18, 19},
     {{0, 5},
      {1, 5},
      {2, 7},
      {3, 8},
      {4, 10},
      {6, 17},
      {7, 20},
      {10, 25},
      {14, 32},
      {16, 35},
      {17, 37},
      {19, 39}}},
    {{20},
     {{0, 3},
      {1, 3},
      {2, 7},
      {3, 8},
      {4, 9},
      {6, 16},
      {10, 25},
      {14, 31},
      {15, 33},
      {16, 35},
      {17, 37},
      {18, 38}}},
    {{21}, {{3, 8}, {6, 14}, {12, 27}, {13, 29}, {15, 34}}},
    {{22}, {{3, 8}, {6, 14}, {12, 28}, {13, 29}, {15, 34}}},
    {{23}, {{4, 10}, {6, 18}, {20, 40}, {21, 41}}},
    {{24}, {{3, 8}, {6, 12}, {10, 23}}},
    {{25}, {{3, 8}, {6, 15}, {10, 23}, {15, 33}}},
    {{26}, {{4, 9}, {6, 15}, {15, 33}}},
    {{27}, {{0, 4}, {4, 9}, {5, 9}}},
    {{28}, {{0, 4}, {4, 9}, {5, 9}, {14, 31}}},
    {{29}, {{0, 4}, {4, 9}, {5, 9}, {14, 31}}},
    {{30}, {{0, 5}, {4, 10}, {5, 10}, {14, 32}}},
    {{31}, {{0, 5}, {4, 10}, {5, 9}, {14, 32}}},
    {{32}, {{0, 4}, {4, 9}, {5, 9}, {14, 31}}},
};

} // namespace

TEST(EquipmentRequirementTable, EveryKindNeedsExactlyItsRoles)
{
    const EquipmentRequirementTable table;
    std::set<int> covered;
    for (const KindMap& m : kCatalogue) {
        for (int kind : m.kinds) {
            covered.insert(kind);
            // Every role index is queried, not only the mapped ones, so an extra entry in the
            // table fails as surely as a missing one.
            for (int r = 0; r < kStandardTypeCount; ++r) {
                const auto it = m.roles.find(r);
                EXPECT_EQ(table.requirementId(dev(kind), role(r)),
                          it == m.roles.end() ? 0 : it->second)
                    << "kind " << kind << " role " << r;
            }
        }
    }
    // The set's size reaches kDeviceNameCount only when every kind is listed at least once; a kind
    // listed twice would be absorbed by the set and not caught here.
    EXPECT_EQ(covered.size(), static_cast<size_t>(kDeviceNameCount));
}

TEST(EquipmentRequirementTable, AbsentRolesAndOutOfRangeValuesNeedNothing)
{
    const EquipmentRequirementTable table;
    // Asking twice for an absent role still gives nothing.
    EXPECT_EQ(table.requirementId(DeviceName::KR80A, StandardType::Mm), 0);
    EXPECT_EQ(table.requirementId(DeviceName::KR80A, StandardType::Mm), 0);
    // The range runs from one below the first role to one past the last, for kind 33 (one past the
    // last catalogue kind) and kind -1.
    for (int r = -1; r <= kStandardTypeCount; ++r) {
        EXPECT_EQ(table.requirementId(dev(33), role(r)), 0);
        EXPECT_EQ(table.requirementId(dev(-1), role(r)), 0);
        EXPECT_TRUE(table.requirementFor(dev(-1), role(r)).category.isEmpty());
    }
    EXPECT_EQ(table.requirementId(DeviceName::KR80A, role(-1)), 0);
    // Role 22 lies beyond every role index the catalogue uses, the highest of which is 21.
    EXPECT_EQ(table.requirementId(DeviceName::KR80A, role(22)), 0);
    // Id 0 is what absent roles map to, 42 is one past the highest id checked in the last test,
    // and a negative id must give an empty record too.
    for (int id : {0, 42, -5}) {
        const EquipmentRequirement r = table.requirementInfo(id);
        EXPECT_TRUE(r.category.isEmpty());
        EXPECT_TRUE(r.rangeText.isEmpty());
        EXPECT_TRUE(r.suggestions.isEmpty());
    }
}

TEST(EquipmentRequirementTable, RecordsCarryTheirTextsAndModelsInListOrder)
{
    const EquipmentRequirementTable table;
    const struct
    {
        int id;
        const char* category;
        const char* range;
        std::vector<SuggestedModel> models;
    } cases[] = {
        {2,
         "Signal Generator",
         "10 MHz - 6 GHz",
         {{"Agilent MXG Series (N518x) or compatible (SCPI)", 100},
          {"Agilent 8340/8341 or compatible (HP BASIC)", 101},
          {"Agilent 8665B or compatible (HP-SL)", 102}}},
        {4, "Signal Generator", "", {{"HP 8360L", 104}}},
        {9,
         "USB Power Sensor",
         "10 MHz - 26.5 GHz",
         {{"Keysight U2002A H26 (0x2A8D)", 200},
          {"Agilent U2002A H26 (0x0957)", 202},
          {"Keysight U2055XA", 201},
          {"Keysight U2066XA", 203}}},
        {14,
         "Spectrum Analyzer",
         "100 KHz - 20 GHz",
         {{"Veltrace MZ700A/B/860B", 303}, {"Agilent 8565E", -1}}},
        {21,
         "Phase Noise Analyzer",
         "1 GHz - 1 GHz",
         {{"Keysight E5055A", 401}, {"Agilent E5052B", 400}, {"Holzworth HA7402", 402}}},
        {29,
         "Power Sensor (High Frequency Range)",
         "100 MHz - 26 GHz (Manually calibrated with 11708A attenuator)",
         {{"Agilent 8485D/8487D", -1}}},
        {41, "Connector Gage", "2.92/3.5mm", {{"Maury A034E", -1}}},
    };
    for (const auto& c : cases) {
        const EquipmentRequirement r = table.requirementInfo(c.id);
        EXPECT_EQ(r.category, c.category) << c.id;
        EXPECT_EQ(r.rangeText, c.range) << c.id;
        // Suggestions are compared as whole vectors, so their order matters as well as their
        // content.
        EXPECT_EQ(r.suggestions, QVector<SuggestedModel>(c.models.begin(), c.models.end())) << c.id;
    }
    // requirementFor is the record of the kind's id.
    const EquipmentRequirement usb2 =
        table.requirementFor(DeviceName::Agilent8769MMZ700, StandardType::UsbPowSens2);
    EXPECT_EQ(usb2.rangeText, "10 MHz - 26.5 GHz");
}

TEST(EquipmentRequirementTable, EveryRecordHasTextsAndModelsAndIdsFromTheCatalogue)
{
    const EquipmentRequirementTable table;
    // -1 counts as a known model id; ids 14, 29 and 41 above carry it.
    const std::set<int> knownIds = {-1,  100, 101, 102, 104, 105, 106, 200,
                                    201, 202, 203, 303, 305, 400, 401, 402};
    // Ids 1 to 41 must each have a category and at least one suggestion, though the range text may
    // be empty, as id 4 shows.
    for (int id = 1; id <= 41; ++id) {
        const EquipmentRequirement r = table.requirementInfo(id);
        EXPECT_FALSE(r.category.isEmpty()) << id;
        EXPECT_FALSE(r.suggestions.isEmpty()) << id;
        for (const SuggestedModel& m : r.suggestions) {
            EXPECT_FALSE(m.modelText.isEmpty()) << id;
            EXPECT_TRUE(knownIds.count(m.modelId)) << id << " " << m.modelId;
        }
    }
    EXPECT_EQ(table.requirementInfo(13).rangeText, "10 Hz - 26 GHz");
}
