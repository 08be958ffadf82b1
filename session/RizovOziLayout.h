// The fixed layouts of the raw results records: per family the header form, the sections with
// their point counts and doubles per point, and the folder and extension of the results file.
// Every offset and size is derived from these tables, so one implementation serves all families.
#pragma once

#include <cstdint>

enum class RizovOziFamily
{
    QDX7800,
    MZ700,
    MZ860,
    NV290,
    YLM700,
    XKD80A,
    XKD900A,
    TWX3,
    TWX70,
};

constexpr int kRizovOziFamilyCount = 9;

// How a record's header begins.
enum class RizovOziHeaderForm
{
    Counted,                 // int32 count, then the entries
    CountedAfterLeadingWord, // int32 3, int32 count, then the entries
    Uncounted,               // the entries from offset 0, no count
};

// One section: its name in the header, the point count stored with it, the doubles of one point
// (not stored in the file) and whether the header lists it at all.
struct RizovOziSectionLayout
{
    const char* name;
    int points;
    int doublesPerPoint;
    bool declared;
};

struct RizovOziLayout
{
    RizovOziFamily family;
    const char* familyName;
    RizovOziHeaderForm headerForm;
    const RizovOziSectionLayout* sections;
    int sectionCount; // every section of the data area, declared or not
    const char* folder;
    const char* extension;

    static constexpr int kNameBytes = 64;
    static constexpr int kEntryBytes = kNameBytes + 4;
    static constexpr int32_t kLeadingWord = 3;

    int declaredSectionCount() const;
    // End of the header: count word(s) and entries.
    int headerSize() const;
    // First multiple of 8 at or after the end of the header.
    int dataStart() const;
    int sectionOffset(int section) const;
    int sectionValueCount(int section) const;
    int recordSize() const;
    // Index of the section with this name, -1 when the family has none.
    int sectionIndex(const char* name) const;
};

const RizovOziLayout& rizovOziLayout(RizovOziFamily family);

// Sections of each family in record order, for the tests that fill them.
enum class QDX7800Section
{
    Timebase,
    AmplitudeAccuracy,
    PhaseNoise,
    Spurious,
    IP2,
    IP3,
    DANL,
    Residuals,
    LOLeakage,
    VSGAmplitudeAccuracy,
    VSGIQImbalance,
    VSGLOFT,
};

enum class MZ700Section
{
    Timebase,
    AmplitudeAccuracyLow,
    AmplitudeAccuracyHigh,
    PhaseNoise,
    Spurious,
    IP2,
    IP3,
    DANL,
    Residuals,
    LOLeakage,
    PhaseNoiseShapeInternal,
    PreselectorAccuracy,
};

enum class MZ860Section
{
    Timebase,
    AmplitudeAccuracyLow,
    AmplitudeAccuracyHigh,
    PreselectorAccuracy,
    PhaseNoiseLow,
    PhaseNoiseHigh,
    DANL,
    Residuals,
    Spurious,
    IP2,
    IP3,
    LOLeakage,
    VSWR,
    IFOutputAmplitude,
    IFOutputImageResponse,
};

enum class NV290Section
{
    Timebase,
    AmplitudeAccuracyLow,
    AmplitudeAccuracyHigh,
    PhaseNoise,
    Spurious,
    IP2,
    IP3,
    DANL,
    Residuals,
    LOLeakage,
};

enum class YLM700Section
{
    GageConnector,
    Timebase,
    Spurious,
    SourcePower,
    TraceNoise,
    UncorrectedErrorTerms,
    Harmonics,
    DynamicRange, // after the harmonics, without a header entry
};

// The XKD80A and XKD900A records share their sections; only the point counts differ.
enum class XKDSection
{
    Timebase,
    Amplitude,
    IFFlatness,
    Harmonics,
    ImageResponse20MHz,
    ImageResponse40MHz,
    CarrierFeedthrough,
    OtherSpuriousModOn,
    PhaseNoise,
    EVM,
    EVM1GHz,
    ACPR,
};

// The TWX3 and TWX70 records share their sections; only the port and point counts differ.
enum class TWXSection
{
    InsertionLoss,
    VSWR,
    AdjacentChannelIsolation,
};

// A section of one or more families: built from a family's section enum, or looked up by name in
// a record. A record refuses a section of another family.
class RizovOziSection
{
public:
    constexpr RizovOziSection(QDX7800Section s)
        : m_families(bit(RizovOziFamily::QDX7800)), m_index(int(s))
    {
    }
    constexpr RizovOziSection(MZ700Section s)
        : m_families(bit(RizovOziFamily::MZ700)), m_index(int(s))
    {
    }
    constexpr RizovOziSection(MZ860Section s)
        : m_families(bit(RizovOziFamily::MZ860)), m_index(int(s))
    {
    }
    constexpr RizovOziSection(NV290Section s)
        : m_families(bit(RizovOziFamily::NV290)), m_index(int(s))
    {
    }
    constexpr RizovOziSection(YLM700Section s)
        : m_families(bit(RizovOziFamily::YLM700)), m_index(int(s))
    {
    }
    constexpr RizovOziSection(XKDSection s)
        : m_families(bit(RizovOziFamily::XKD80A) | bit(RizovOziFamily::XKD900A)), m_index(int(s))
    {
    }
    constexpr RizovOziSection(TWXSection s)
        : m_families(bit(RizovOziFamily::TWX3) | bit(RizovOziFamily::TWX70)), m_index(int(s))
    {
    }
    constexpr RizovOziSection(RizovOziFamily family, int index)
        : m_families(bit(family)), m_index(index)
    {
    }

    constexpr bool belongsTo(RizovOziFamily family) const
    {
        return (m_families & bit(family)) != 0;
    }
    constexpr int index() const { return m_index; }

private:
    static constexpr unsigned bit(RizovOziFamily family) { return 1u << unsigned(family); }

    unsigned m_families;
    int m_index;
};
