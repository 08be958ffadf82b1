/*
 * Holds one fixed table of sections per record family and derives the record's geometry from it.
 * Each layout names its family, header form, sections, folder and file extension. The header is
 * made of optional 4-byte words plus one kEntryBytes entry per declared section, and data starts
 * at the next multiple of 8. Each section's doubles then follow the section before it.
 * rizovOziLayout picks a layout by the family's enum value, so kLayouts must list the families in
 * enum order.
 */
#include "session/RizovOziLayout.h"

#include <cstring>
#include <iterator>

namespace {

// Each row gives a name, the two counts whose product sectionValueCount takes as the section's
// number of doubles, and the declared flag. QDX7800 Amplitude Accuracy, for one, holds 240 × 84 =
// 20160 doubles, or 161280 bytes.
const RizovOziSectionLayout kQDX7800[] = {
    {"Timebase", 1, 1, true},
    {"Amplitude Accuracy", 240, 84, true}, // [channel 4][attenuation 7] of triples
    {"Phase Noise", 6, 2, true},
    {"Spurious", 220, 12, true}, // [channel 4] of triples
    {"IP2", 126, 8, true},       // [channel 4] of pairs, as the next five
    {"IP3", 227, 8, true},
    {"DANL", 2000, 8, true},
    {"Residuals", 4, 8, true},
    {"LO Leakage", 510, 8, true},
    {"VSG Amplitude Accuracy", 240, 21, true}, // [level 7] of triples
    {"VSG IQ Imbalance", 200, 2, true},
    {"VSG LO FT", 200, 2, true},
};

const RizovOziSectionLayout kMZ700[] = {
    {"Timebase", 1, 1, true},
    {"Amplitude Accuracy (Low)", 6, 42, true},    // [sweep mode 2][attenuator 7] of triples
    {"Amplitude Accuracy (High)", 241, 42, true}, // as the low band
    {"Phase Noise", 6, 2, true},
    {"Spurious", 226, 3, true},
    {"IP2", 128, 2, true},
    {"IP3", 227, 2, true},
    {"DANL", 2001, 2, true},
    {"Residuals", 4, 2, true},
    {"LO Leakage", 127, 2, true},
    {"Phase Noise Shape (Internal)", 428, 5, true},
    {"Preselector Accuracy", 129, 21, true}, // [attenuator 7] of triples
};

const RizovOziSectionLayout kMZ860[] = {
    {"Timebase", 1, 1, true},
    {"Amplitude Accuracy (Low)", 6, 42, true},
    {"Amplitude Accuracy (High)", 476, 42, true},
    {"Preselector Accuracy", 129, 21, true},
    {"Phase Noise (Low)", 6, 2, true},
    {"Phase Noise (High)", 2, 2, true},
    {"DANL", 4350, 2, true},
    {"Residuals", 3, 2, true},
    {"Spurious", 435, 3, true},
    {"IP2", 244, 2, true},
    {"IP3", 434, 2, true},
    {"LO Leakage", 277, 2, true},
    {"VSWR", 801, 2, true},
    {"IF Output Amplitude", 79, 2, true},
    {"IF Output Image Response", 79, 2, true},
};

const RizovOziSectionLayout kNV290[] = {
    {"Timebase", 1, 1, true},
    {"Amplitude Accuracy (Low)", 6, 21, true}, // [attenuator 7] of triples
    {"Amplitude Accuracy (High)", 186, 21, true},
    {"Phase Noise", 6, 2, true},
    {"Spurious", 171, 5, true},
    {"IP2", 100, 2, true},
    {"IP3", 173, 2, true},
    {"DANL", 1451, 2, true},
    {"Residuals", 1, 2, true},
    {"LO Leakage", 92, 2, true},
};

// Dynamic Range is the only row in these tables whose flag is false: it gets no header entry and
// is left out of the count, yet its 800 × 2 doubles still take room after Harmonics.
const RizovOziSectionLayout kYLM700[] = {
    {"Gage Connector", 2, 1, true},
    {"Timebase", 1, 1, true},
    {"Spurious", 100, 4, true},      // [port 2] of pairs
    {"Source Power", 301, 24, true}, // [port 2][power setting 4] of triples
    {"Trace Noise", 1, 1, true},
    {"Uncorrected Error Terms", 1601, 12, true}, // [term 6] of pairs
    {"Harmonics", 100, 40, true},                // [port 2][block 10] of pairs
    {"Dynamic Range", 800, 2, false},
};

// XKD900A and XKD80A share their section names while their counts differ, for example Amplitude at
// 400 × 15 against 120 × 15.
const RizovOziSectionLayout kXKD900A[] = {
    {"Timebase", 1, 1, true},
    {"Amplitude", 400, 15, true}, // [level slot 5] of triples
    {"IF Flatness", 21, 2, true},
    {"Harmonics", 136, 2, true},
    {"Image Response 20 MHz", 400, 2, true},
    {"Image Response 40 MHz", 400, 2, true},
    {"Carrier Feedthrough", 400, 2, true},
    {"Other Spurious - Mod On", 400, 2, true},
    {"Phase Noise", 2, 2, true},
    {"EVM", 200, 4, true}, // QAM16 pairs, then QPSK pairs
    {"EVM (1 GHz)", 1, 2, true},
    {"ACPR", 400, 2, true},
};

const RizovOziSectionLayout kXKD80A[] = {
    {"Timebase", 1, 1, true},
    {"Amplitude", 120, 15, true},
    {"IF Flatness", 21, 2, true},
    {"Harmonics", 136, 2, true},
    {"Image Response 20 MHz", 120, 2, true},
    {"Image Response 40 MHz", 120, 2, true},
    {"Carrier Feedthrough", 120, 2, true},
    {"Other Spurious - Mod On", 120, 2, true},
    {"Phase Noise", 2, 2, true},
    {"EVM", 60, 4, true},
    {"EVM (1 GHz)", 1, 2, true},
    {"ACPR", 120, 2, true},
};

// [port] of pairs: 8 ports on the TWX3, 4 on the TWX70.
const RizovOziSectionLayout kTWX3[] = {
    {"Insertion Loss", 160, 16, true},
    {"VSWR", 160, 16, true},
    {"Adjacent Channel Isolation", 160, 16, true},
};

// Each TWX70 section holds 176 × 8 = 1408 doubles, so its data area is 3 × 1408 × 8 = 33792 bytes
// after dataStart.
const RizovOziSectionLayout kTWX70[] = {
    {"Insertion Loss", 176, 8, true},
    {"VSWR", 176, 8, true},
    {"Adjacent Channel Isolation", 176, 8, true},
};

// Taking the array by reference lets N, its element count, become sectionCount without being
// written out by hand.
template <std::size_t N>
constexpr RizovOziLayout layout(RizovOziFamily family, const char* name, RizovOziHeaderForm form,
                                const RizovOziSectionLayout (&sections)[N], const char* folder,
                                const char* extension)
{
    return {family, name, form, sections, int(N), folder, extension};
}

// In the order of RizovOziFamily.
const RizovOziLayout kLayouts[] = {
    layout(RizovOziFamily::QDX7800, "QDX7800", RizovOziHeaderForm::Counted, kQDX7800, "qdx7800",
           "qdxcal"),
    layout(RizovOziFamily::MZ700, "MZ700", RizovOziHeaderForm::Counted, kMZ700, "mz700", "mzcal"),
    layout(RizovOziFamily::MZ860, "MZ860", RizovOziHeaderForm::Counted, kMZ860, "mz860",
           "mz860cal"),
    layout(RizovOziFamily::NV290, "NV290", RizovOziHeaderForm::Counted, kNV290, "nv290",
           "nv290cal"),
    layout(RizovOziFamily::YLM700, "YLM700", RizovOziHeaderForm::Counted, kYLM700, "ylm700",
           "ylm700cal"),
    layout(RizovOziFamily::XKD80A, "XKD80A", RizovOziHeaderForm::CountedAfterLeadingWord, kXKD80A,
           "xkd80", "xkd80cal"),
    layout(RizovOziFamily::XKD900A, "XKD900A", RizovOziHeaderForm::CountedAfterLeadingWord,
           kXKD900A, "xkd900", "xkd900cal"),
    layout(RizovOziFamily::TWX3, "TWX3", RizovOziHeaderForm::Uncounted, kTWX3, "twx3", "twx3cal"),
    layout(RizovOziFamily::TWX70, "TWX70", RizovOziHeaderForm::Uncounted, kTWX70, "twx70",
           "twx70cal"),
};

// This checks only the number of entries, not their order.
static_assert(std::size(kLayouts) == kRizovOziFamilyCount, "one layout per family");

} // namespace

// Counts the sections whose declared flag is set: the number the counted header forms write and
// the number of name entries.
int RizovOziLayout::declaredSectionCount() const
{
    int declared = 0;
    for (int i = 0; i < sectionCount; ++i) {
        if (sections[i].declared)
            ++declared;
    }
    return declared;
}

// Counted has one word (the declared count), CountedAfterLeadingWord has a leading word before it,
// and Uncounted has none. Each word is 4 bytes and is followed by one kEntryBytes entry per
// declared section.
int RizovOziLayout::headerSize() const
{
    int words = 0;
    switch (headerForm) {
    case RizovOziHeaderForm::Counted:
        words = 1;
        break;
    case RizovOziHeaderForm::CountedAfterLeadingWord:
        words = 2;
        break;
    case RizovOziHeaderForm::Uncounted:
        words = 0;
        break;
    }
    return 4 * words + kEntryBytes * declaredSectionCount();
}

int RizovOziLayout::dataStart() const
{
    // Rounds up to a multiple of 8 so the doubles start aligned: a 100-byte header gives 104,
    // while 104 stays 104. The bytes in between stay zero.
    return (headerSize() + 7) / 8 * 8;
}

int RizovOziLayout::sectionOffset(int section) const
{
    // Sums the sizes of all sections before the one asked for, undeclared ones included. The i <
    // sectionCount bound makes sectionOffset(sectionCount) the end of the data, which recordSize
    // relies on.
    int offset = dataStart();
    for (int i = 0; i < section && i < sectionCount; ++i)
        offset += 8 * sectionValueCount(i);
    return offset;
}

int RizovOziLayout::sectionValueCount(int section) const
{
    // An index outside the table has no values, so the -1 that sectionIndex returns for an unknown
    // name yields 0.
    if (section < 0 || section >= sectionCount)
        return 0;
    return sections[section].points * sections[section].doublesPerPoint;
}

int RizovOziLayout::recordSize() const
{
    // The offset just past the last section is the length of the whole record.
    return sectionOffset(sectionCount);
}

int RizovOziLayout::sectionIndex(const char* name) const
{
    // Needs an exact, case-sensitive match and returns the first section with that name, or -1
    // when none matches.
    for (int i = 0; i < sectionCount; ++i) {
        if (std::strcmp(sections[i].name, name) == 0)
            return i;
    }
    return -1;
}

const RizovOziLayout& rizovOziLayout(RizovOziFamily family)
{
    // The family's enum value is used directly as the index into kLayouts.
    return kLayouts[int(family)];
}
