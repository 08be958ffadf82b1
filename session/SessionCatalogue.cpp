/*
 * Builds, once, the table of every calibration session. Each entry pairs a DeviceName with its
 * session class, raw results record family, construction flags and its test slots in tab order.
 * Small helpers assemble slot lists so that repeated tests with channel, port, line or option
 * arguments stay short, and further helpers switch single flags on. The public functions look up a
 * kind in that table and derive from its slots the constructible test entries, the distinct limit
 * needs, the limits file name and the KR80C SFDR/TOI tab pair.
 */
#include "session/SessionCatalogue.h"

#include <algorithm>
#include <initializer_list>

namespace {

using Slots = std::vector<SessionTestSlot>;
using R = ResultsRecordFamily;

// Stored as the argument of slots whose class takes none; testEntries copies it into
// SessionTestEntry unchanged.
constexpr int kNoArgument = -1;

// Tests that take no channel, port, line or option.
Slots plain(std::initializer_list<const char*> classNames)
{
    Slots list;
    for (const char* name : classNames)
        list.push_back({name, kNoArgument});
    return list;
}

// One test class once per argument, in the order given.
Slots each(const char* className, std::initializer_list<int> arguments)
{
    Slots list;
    for (int argument : arguments)
        list.push_back({className, argument});
    return list;
}

// The line tests of a chamber-line session: line 0, 1, ... count - 1.
Slots lines(const char* className, int count)
{
    Slots list;
    // A count of 6 gives arguments 0 through 5; a count of 0 or less gives no slots.
    for (int line = 0; line < count; ++line)
        list.push_back({className, line});
    return list;
}

// Concatenates the parts in the order listed and keeps duplicates, so a class may appear more than
// once in a session.
Slots join(std::initializer_list<Slots> parts)
{
    Slots list;
    for (const Slots& part : parts)
        list.insert(list.end(), part.begin(), part.end());
    return list;
}

Slots qdx7800Tests()
{
    Slots danlAndResiduals;
    // DANL and Residuals alternate per channel (DANL 0, Residuals 0, DANL 1, ... Residuals 3),
    // eight slots in all.
    for (int channel = 0; channel < 4; ++channel) {
        danlAndResiduals.push_back({"TestDANL_QDX7800", channel});
        danlAndResiduals.push_back({"TestResiduals_QDX7800", channel});
    }
    // A std::initializer_list<int> reused by every each() call below. The QDX7800 list totals 1 +
    // 8 + 1 + 5×4 + 4 = 34 slots.
    const auto channels = {0, 1, 2, 3};
    return join({plain({"TestPhaseNoise_QDX7800"}), danlAndResiduals,
                 plain({"TestTimebase_QDX7800"}), each("TestSpurious_QDX7800", channels),
                 each("TestAmplitude_QDX7800", channels), each("TestIP2_QDX7800", channels),
                 each("TestIP3_QDX7800", channels), each("TestLOLeakage_QDX7800", channels),
                 plain({"TestGPS_QDX7800", "TestVSGAmplitude_QDX7800", "TestVSGIQImbalance_QDX7800",
                        "TestVSGCarrierFT_QDX7800"})});
}

Slots mz700Tests()
{
    // Shared by the three MZ700 sessions: twelve slots, none with an argument. MZ700B appends its
    // memory test after them.
    return plain({"TestTimebase_MZ700", "TestAmplitudeLo_MZ700", "TestAmplitudeHi_MZ700",
                  "TestPreselectorAccuracy_MZ700", "TestPhaseNoise_MZ700", "TestSpurious_MZ700",
                  "TestIP2_MZ700", "TestIP3_MZ700", "TestDANL_MZ700", "TestResiduals_MZ700",
                  "TestLOLeakage_MZ700", "TestGPS_MZ700"});
}

// The list the four MZ860 kinds share; the classes with the option flag receive it.
Slots mz860Tests(bool ifOption)
{
    // The flag becomes argument 0 or 1 for the eight option-aware classes. The other five keep -1,
    // giving thirteen slots before each kind's additions.
    const int option = ifOption ? 1 : 0;
    return join({plain({"TestTimebase_MZ860", "TestAmplitudeLo_MZ860"}),
                 each("TestAmplitudeHi_MZ860", {option}),
                 plain({"TestPreselectorAccuracy_MZ860", "TestPhaseNoiseLow_MZ860",
                        "TestPhaseNoiseHigh_MZ860"}),
                 each("TestDANL_MZ860", {option}), each("TestResiduals_MZ860", {option}),
                 each("TestSpurious_MZ860", {option}), each("TestIP2_MZ860", {option}),
                 each("TestIP3_MZ860", {option}), each("TestLOLeakage_MZ860", {option}),
                 each("TestVSWR_MZ860", {option})});
}

SessionInfo session(DeviceName kind, const char* className, R record, Slots tests)
{
    // Every flag starts false and the session's own constructor is the builder. The helpers below
    // each change one field on a copy, so they can be nested in either order.
    return SessionInfo{
        kind, className, record, false, false, false, SessionBuiltBy::Session, std::move(tests)};
}

SessionInfo withCleanup(SessionInfo info)
{
    info.runsCalFileCleanup = true;
    return info;
}

SessionInfo builtByPage(SessionInfo info)
{
    info.builtBy = SessionBuiltBy::SessionPage;
    return info;
}

SessionInfo chamberLine(DeviceName kind, const char* className, const char* testClass, int count)
{
    SessionInfo info = builtByPage(session(kind, className, R::None, lines(testClass, count)));
    info.takesStartTime = true;
    return info;
}

std::vector<SessionInfo> buildSessions()
{
    using D = DeviceName;
    // Built apart from the returned list so its SFDR/TOI flag can be set before it is copied into
    // the table.
    SessionInfo kr80c = session(
        D::KR80C, "Session_KR80C", R::None,
        plain({"TestTimebase_KR80C", "TestAmplitudeLo_KR80C", "TestAmplitudeHi_KR80C",
               "TestCompression_KR80C", "TestPhaseNoise_KR80C", "TestSFDR_KR80C", "TestTOI_KR80C",
               "TestDANL_KR80C", "TestResiduals_KR80C", "TestLOLeakage_KR80C"}));
    kr80c.keepsKR80CSpuriousPair = true;

    // The 33 entries name 33 different kinds, so find() meets exactly one entry for each kind
    // listed here.
    return {
        session(D::KR80A, "Session_KR80A", R::None,
                plain({"TestTimebase_KR80A", "TestAmplitudeLo_KR80A", "TestAmplitudeHi_KR80A",
                       "TestCompression_KR80A", "TestPhaseNoise_KR80A", "TestDANL_KR80A",
                       "TestResiduals_KR80A", "TestLOLeakage_KR80A"})),
        kr80c,
        session(D::KR80D, "Session_KR80D", R::None,
                plain({"TestTimebase_KR80D", "TestAmplitudeLo_KR80D", "TestAmplitudeHi_KR80D",
                       "TestCompression_KR80D", "TestPhaseNoise_KR80D", "TestSFDR_KR80D",
                       "TestIP2_KR80D", "TestIP3_KR80D", "TestDANL_KR80D", "TestResiduals_KR80D",
                       "TestLOLeakage_KR80D"})),
        session(D::QDX7800, "Session_QDX7800", R::QDX7800, qdx7800Tests()),
        session(D::ZD600, "Session_ZD600", R::None,
                join({plain({"TestSupplyVoltage_ZD600", "TestTuneVoltage_ZD600",
                             "TestVoltageReadback_ZD600", "TestCurrentReadback_ZD600"}),
                      each("TestPort_ZD600", {1, 2})})),
        builtByPage(session(
            D::PhaseNoiseTestSystem, "Session_PhaseNoiseTestSystem", R::None,
            plain({"TestAccuracy_PhaseNoiseTestSystem", "TestSensitivity_PhaseNoiseTestSystem"}))),
        session(D::JDLT7, "Session_JDLT7", R::None,
                plain({"TestFrequency_JDLT7", "TestOutputPower_JDLT7", "TestPhaseNoise_JDLT7",
                       "TestSpectralPurity_JDLT7"})),
        // The TWX3 tabs run through the odd ports first.
        session(D::TWX3, "Session_TWX3", R::TWX3, each("TestPort_TWX3", {1, 3, 5, 7, 2, 4, 6, 8})),
        session(D::TWX70, "Session_TWX70", R::TWX70, each("TestPort_TWX70", {1, 2, 3, 4})),
        withCleanup(
            session(D::LT12A, "Session_LT12A", R::None,
                    plain({"TestTimebase_LT12A", "TestAmplitudeLo_LT12A", "TestAmplitudeHi_LT12A",
                           "TestCompression_LT12A", "TestPhaseNoise_LT12A", "TestDANL_LT12A",
                           "TestResiduals_LT12A"}))),
        withCleanup(
            session(D::LT12B, "Session_LT12B", R::None,
                    plain({"TestTimebase_LT12B", "TestAmplitudeLo_LT12B", "TestAmplitudeHi_LT12B",
                           "TestCompression_LT12B", "TestPhaseNoise_LT12B", "TestDANL_LT12B",
                           "TestResiduals_LT12B"}))),
        withCleanup(session(
            D::LT390A, "Session_LT390A", R::None,
            plain({"TestTimebase_LT390A", "TestAmplitudeLo_LT390A", "TestAmplitudeHi_LT390A",
                   "TestAmplitudeBroadband_LT390A", "TestAmplitudeVsIF_LT390A",
                   "TestPhaseNoise_LT390A", "TestDANL_LT390A", "TestResiduals_LT390A"}))),
        withCleanup(session(
            D::LT390B, "Session_LT390B", R::None,
            plain({"TestTimebase_LT390B", "TestAmplitudeLo_LT390B", "TestAmplitudeHi_LT390B",
                   "TestAmplitudeBroadband_LT390B", "TestAmplitudeVsIF_LT390B",
                   "TestPhaseNoise_LT390B", "TestDANL_LT390B", "TestResiduals_LT390B"}))),
        session(D::MZ700A, "Session_MZ700A", R::MZ700, mz700Tests()),
        session(D::MZ700B, "Session_MZ700B", R::MZ700,
                join({mz700Tests(), plain({"TestDDRMemory_MZ700"})})),
        session(D::MZ700C, "Session_MZ700C", R::MZ700, mz700Tests()),
        session(D::MZ860B, "Session_MZ860B", R::MZ860,
                join({mz860Tests(false), plain({"TestGPS_MZ860", "TestDDRMemory_MZ860"})})),
        session(D::MZ860BOptIF, "Session_MZ860B_Opt_IF_Output", R::MZ860,
                join({mz860Tests(true),
                      plain({"TestIFOutputAmplitude_MZ860", "TestIFOutputImageResponse_MZ860",
                             "TestGPS_MZ860", "TestDDRMemory_MZ860"})})),
        session(D::MZ860C, "Session_MZ860C", R::MZ860,
                join({mz860Tests(false), plain({"TestGPS_MZ860"})})),
        session(
            D::MZ860COptIF, "Session_MZ860C_Opt_IF_Output", R::MZ860,
            join({mz860Tests(true), plain({"TestIFOutputAmplitude_MZ860",
                                           "TestIFOutputImageResponse_MZ860", "TestGPS_MZ860"})})),
        session(D::NV290, "Session_NV290", R::NV290,
                plain({"TestTimebase_NV290", "TestAmplitudeLo_NV290", "TestAmplitudeHi_NV290",
                       "TestPhaseNoise_NV290", "TestSpurious_NV290", "TestIP2_NV290",
                       "TestIP3_NV290", "TestDANL_NV290", "TestResiduals_NV290",
                       "TestLOLeakage_NV290", "TestGPS_NV290"})),
        withCleanup(builtByPage(session(D::HW17A, "Session_HW17A", R::None,
                                        plain({"TestTimebase_HW17A", "TestAmplitude_HW17A"})))),
        withCleanup(builtByPage(session(D::HW380A, "Session_HW380A", R::None,
                                        plain({"TestTimebase_HW380A", "TestAmplitude_HW380A"})))),
        // Spurious and harmonic data interleave per port, then source power per port.
        session(D::YLM700, "Session_YLM700", R::YLM700,
                join({plain({"TestUncorrectedErrorTerms_YLM700", "TestTimebase_YLM700"}),
                      each("TestSpurious_YLM700", {1}), each("CollectHarmonicData_YLM700", {1}),
                      each("TestSpurious_YLM700", {2}), each("CollectHarmonicData_YLM700", {2}),
                      each("TestSourcePower_YLM700", {1, 2}),
                      plain({"TestTraceNoise_YLM700", "TestDynamicRange_YLM700",
                             "TestGageConnector_YLM700"})})),
        session(D::XKD37A, "Session_XKD37A", R::None,
                plain({"TestTimebase_XKD37A", "TestAmplitude_XKD37A", "TestModRelAmplitude_XKD37A",
                       "TestTHD_XKD37A", "TestPulseRatio_XKD37A"})),
        session(D::XKD80A, "Session_XKD80A", R::XKD80A,
                plain({"TestTimebase_XKD80A", "TestAmplitude_XKD80A", "TestIFFlatness_XKD80A",
                       "TestHarmonics_XKD80A", "TestImageResponseNarrow_XKD80A",
                       "TestImageResponseFull_XKD80A", "TestCarrierFeedthrough_XKD80A",
                       "TestSpurious_XKD80A", "TestPhaseNoise_XKD80A", "TestEVM_XKD80A",
                       "TestACPR_XKD80A"})),
        // The XKD900A starts with IF flatness and amplitude; its timebase test is third.
        session(D::XKD900A, "Session_XKD900A", R::XKD900A,
                plain({"TestIFFlatness_XKD900A", "TestAmplitude_XKD900A", "TestTimebase_XKD900A",
                       "TestHarmonics_XKD900A", "TestImageResponseNarrow_XKD900A",
                       "TestImageResponseFull_XKD900A", "TestCarrierFeedthrough_XKD900A",
                       "TestSpurious_XKD900A", "TestPhaseNoise_XKD900A", "TestEVM_XKD900A",
                       "TestACPR_XKD900A"})),
        chamberLine(D::VortaForward, "Session_VORTA_Fwd", "TestLine_VORTA_Fwd", 16),
        chamberLine(D::VortaReverse, "Session_VORTA_Rev", "TestLine_VORTA_Rev", 16),
        chamberLine(D::SP6TMZ700, "Session_SP6T_20G", "TestLine_SP6T_20G", 6),
        chamberLine(D::Agilent8769MMZ860, "Session_SP6T_44G", "TestLine_SP6T_44G", 6),
        chamberLine(D::Agilent8769MMZ700, "Session_SP6T_44G_20G", "TestLine_SP6T_44G_20G", 6),
        chamberLine(D::SP6TXKD900, "Session_SP6T_20G_XKD", "TestLine_SP6T_20G_XKD", 6),
    };
}

const std::vector<SessionInfo>& sessions()
{
    // Made on the first call and kept for the program's lifetime. C++ initialises a function-local
    // static only once, even with concurrent first calls.
    static const std::vector<SessionInfo> table = buildSessions();
    return table;
}

} // namespace

const SessionInfo* SessionCatalogue::find(DeviceName kind)
{
    const auto& table = sessions();
    // Linear search. The returned pointer stays valid because the table is never changed after it
    // is built.
    const auto it = std::find_if(table.begin(), table.end(),
                                 [kind](const SessionInfo& info) { return info.kind == kind; });
    return it == table.end() ? nullptr : &*it;
}

std::vector<SessionTestEntry> SessionCatalogue::testEntries(DeviceName kind)
{
    std::vector<SessionTestEntry> entries;
    const SessionInfo* info = find(kind);
    if (!info)
        return entries;
    // One entry is reserved per slot. A slot whose class TestCatalogue does not know stops a debug
    // build at the assertion and is skipped in a release build, so the result can be shorter than
    // the slot list.
    entries.reserve(info->tests.size());
    for (const SessionTestSlot& slot : info->tests) {
        const TestClassInfo* test = TestCatalogue::find(QString::fromLatin1(slot.className));
        Q_ASSERT_X(test, "SessionCatalogue::testEntries", slot.className);
        if (!test)
            continue;
        // Title, setup picture and description are resolved with the slot's argument, so each
        // channel or port of a repeated class gets its own texts; the other fields come straight
        // from the class record.
        entries.push_back(SessionTestEntry{
            test, slot.argument, TestCatalogue::title(*test, slot.argument),
            QString::fromUtf8(test->limitsKey), test->limitCount, test->isInternal,
            test->reviewOnFail, test->isFrequencyLimited, test->required, test->frequencyLimit,
            TestCatalogue::setupPicture(*test, slot.argument),
            QString::fromUtf8(test->estimatedTime),
            TestCatalogue::description(*test, slot.argument)});
    }
    return entries;
}

std::vector<LimitRequirement> SessionCatalogue::limitRequirements(DeviceName kind)
{
    std::vector<LimitRequirement> requirements;
    // Calls testEntries again, so its skips apply here too and an unknown kind yields an empty
    // list.
    for (const SessionTestEntry& entry : testEntries(kind)) {
        // Tests without limits (a count of 0 or below) add no requirement.
        if (entry.limitCount <= 0)
            continue;
        // Deduplicates by key with a linear scan and keeps the first test's count. For example,
        // entries with key K and counts 3 then 5 yield one requirement {K, 3}.
        const bool known =
            std::any_of(requirements.begin(), requirements.end(),
                        [&](const LimitRequirement& r) { return r.limitsKey == entry.limitsKey; });
        if (!known)
            requirements.push_back({entry.limitsKey, entry.limitCount});
    }
    return requirements;
}

QString SessionCatalogue::limitsFileName(DeviceName kind)
{
    const QString model = deviceModelName(kind);
    // An empty model text gives an empty name rather than a bare ".json".
    if (model.isEmpty())
        return {};
    // Only spaces are replaced, after lowering: a model text "Ab Cd 2" becomes "ab_cd_2.json".
    return model.toLower().replace(QLatin1Char(' '), QLatin1Char('_')) + QLatin1String(".json");
}

std::pair<int, int> SessionCatalogue::kr80cSpuriousPairTabs(DeviceName kind)
{
    const SessionInfo* info = find(kind);
    // Kinds without the flag, and unknown kinds, get {-1, -1} without any scan.
    if (!info || !info->keepsKR80CSpuriousPair)
        return {-1, -1};
    std::pair<int, int> tabs{-1, -1};
    // Indexes are slot positions in info->tests. In the KR80C list SFDR is sixth and TOI seventh,
    // giving {5, 6}. A name that never appears leaves its side at -1, and a repeated name keeps
    // its last position.
    for (int i = 0; i < static_cast<int>(info->tests.size()); ++i) {
        const QLatin1String name(info->tests[static_cast<size_t>(i)].className);
        if (name == QLatin1String("TestSFDR_KR80C"))
            tabs.first = i;
        else if (name == QLatin1String("TestTOI_KR80C"))
            tabs.second = i;
    }
    return tabs;
}
