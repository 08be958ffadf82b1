// The per-model session table and the test constructor table, checked against the model lists,
// and the shipped test-limit files checked against what the sessions need.
#include "session/SessionCatalogue.h"
#include "session/TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A plain cast, so values outside the enum, as in the unknown-kind test, reach the catalogue
// unchanged.
DeviceName kindOf(int value)
{
    return static_cast<DeviceName>(value);
}

// Builds the tab order as class names. ":argument" is appended when the entry's argument is 0 or
// more, and a negative argument means none. For example, TWX3's second tab gives TestPort_TWX3:3,
// and KR80A's first gives TestTimebase_KR80A.
std::vector<QString> classNames(DeviceName kind)
{
    std::vector<QString> names;
    for (const SessionTestEntry& entry : SessionCatalogue::testEntries(kind)) {
        QString name = QString::fromLatin1(entry.testClass->className);
        if (entry.argument >= 0)
            name += QLatin1Char(':') + QString::number(entry.argument);
        names.push_back(name);
    }
    return names;
}

// "Timebase AmplitudeLo Port:3" with suffix "_TWX3" -> TestTimebase_TWX3, TestAmplitudeLo_TWX3,
// TestPort_TWX3:3. A stem that starts with "Collect" keeps its own prefix.
std::vector<QString> expand(const char* stems, const char* suffix)
{
    std::vector<QString> names;
    for (const QString& token :
         QString::fromLatin1(stems).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = token.split(QLatin1Char(':'));
        // Only the stem before the colon gets the prefix. For example, CollectHarmonicData:1 with
        // suffix _YLM700 becomes CollectHarmonicData_YLM700:1.
        QString name = parts[0].startsWith(QLatin1String("Collect"))
                           ? parts[0]
                           : QLatin1String("Test") + parts[0];
        name += QLatin1String(suffix);
        // The colon and argument go after the suffix, in the same form classNames writes.
        if (parts.size() > 1)
            name += QLatin1Char(':') + parts[1];
        names.push_back(name);
    }
    return names;
}

// Expected catalogue facts for one kind, keyed by the enum's integer value.
struct SessionRow
{
    int kind;
    const char* className;
    int testCount;
    ResultsRecordFamily record;
    bool cleanup;
    SessionBuiltBy builtBy;
};

using R = ResultsRecordFamily;
// Short names for the two construction values used in the table's last column.
constexpr auto Self = SessionBuiltBy::Session;
constexpr auto Page = SessionBuiltBy::SessionPage;

// Rows run in enum order, 0 to 32. Each row's test count is checked against both the session info
// and testEntries, so the two must agree.
const SessionRow kSessions[] = {
    {0, "Session_KR80A", 8, R::None, false, Self},
    {1, "Session_KR80C", 10, R::None, false, Self},
    {2, "Session_KR80D", 11, R::None, false, Self},
    {3, "Session_QDX7800", 34, R::QDX7800, false, Self},
    {4, "Session_ZD600", 6, R::None, false, Self},
    {5, "Session_PhaseNoiseTestSystem", 2, R::None, false, Page},
    {6, "Session_JDLT7", 4, R::None, false, Self},
    {7, "Session_TWX3", 8, R::TWX3, false, Self},
    {8, "Session_TWX70", 4, R::TWX70, false, Self},
    {9, "Session_LT12A", 7, R::None, true, Self},
    {10, "Session_LT12B", 7, R::None, true, Self},
    {11, "Session_LT390A", 8, R::None, true, Self},
    {12, "Session_LT390B", 8, R::None, true, Self},
    {13, "Session_MZ700A", 12, R::MZ700, false, Self},
    {14, "Session_MZ700B", 13, R::MZ700, false, Self},
    {15, "Session_MZ700C", 12, R::MZ700, false, Self},
    {16, "Session_MZ860B", 15, R::MZ860, false, Self},
    {17, "Session_MZ860B_Opt_IF_Output", 17, R::MZ860, false, Self},
    {18, "Session_MZ860C", 14, R::MZ860, false, Self},
    {19, "Session_MZ860C_Opt_IF_Output", 16, R::MZ860, false, Self},
    {20, "Session_NV290", 11, R::NV290, false, Self},
    {21, "Session_HW17A", 2, R::None, true, Page},
    {22, "Session_HW380A", 2, R::None, true, Page},
    {23, "Session_YLM700", 11, R::YLM700, false, Self},
    {24, "Session_XKD37A", 5, R::None, false, Self},
    {25, "Session_XKD80A", 11, R::XKD80A, false, Self},
    {26, "Session_XKD900A", 11, R::XKD900A, false, Self},
    {27, "Session_VORTA_Fwd", 16, R::None, false, Page},
    {28, "Session_VORTA_Rev", 16, R::None, false, Page},
    {29, "Session_SP6T_20G", 6, R::None, false, Page},
    {30, "Session_SP6T_44G", 6, R::None, false, Page},
    {31, "Session_SP6T_44G_20G", 6, R::None, false, Page},
    {32, "Session_SP6T_20G_XKD", 6, R::None, false, Page},
};

TEST(SessionCatalogue, EveryKindHasItsSessionTestCountRecordAndConstruction)
{
    for (const SessionRow& row : kSessions) {
        SCOPED_TRACE(row.className);
        // Every listed kind must be found, and the row it gives must carry the same kind back.
        const SessionInfo* info = SessionCatalogue::find(kindOf(row.kind));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(static_cast<int>(info->kind), row.kind);
        EXPECT_STREQ(info->className, row.className);
        EXPECT_EQ(static_cast<int>(info->tests.size()), row.testCount);
        EXPECT_EQ(static_cast<int>(SessionCatalogue::testEntries(kindOf(row.kind)).size()),
                  row.testCount);
        EXPECT_EQ(info->record, row.record);
        EXPECT_EQ(info->runsCalFileCleanup, row.cleanup);
        EXPECT_EQ(info->builtBy, row.builtBy);
        // By the class names above, only the VORTA and SP6T kinds, 27 on, take a start time, and
        // only kind 1, KR80C, keeps its spurious pair.
        EXPECT_EQ(info->takesStartTime, row.kind >= 27);
        EXPECT_EQ(info->keepsKR80CSpuriousPair, row.kind == 1);
    }
}

TEST(SessionCatalogue, UnknownKindsHaveNoSession)
{
    // -1 lies below the kinds, and 33 is one past the last (the tab-order table has one row per
    // kind). Every lookup must come back empty.
    for (int value : {-1, 33, 100}) {
        EXPECT_EQ(SessionCatalogue::find(kindOf(value)), nullptr);
        EXPECT_TRUE(SessionCatalogue::testEntries(kindOf(value)).empty());
        EXPECT_TRUE(SessionCatalogue::limitRequirements(kindOf(value)).empty());
        EXPECT_TRUE(SessionCatalogue::limitsFileName(kindOf(value)).isEmpty());
    }
}

struct TabOrderRow
{
    int kind;
    const char* suffix;
    const char* stems;
};

// The MZ860 order shared by its four kinds. %1 is filled with 0 or 1, the argument that the
// IF-output sessions set to 1 (see the option test below).
const char* const kMz860Common = "Timebase AmplitudeLo AmplitudeHi:%1 PreselectorAccuracy "
                                 "PhaseNoiseLow PhaseNoiseHigh DANL:%1 Residuals:%1 Spurious:%1 "
                                 "IP2:%1 IP3:%1 LOLeakage:%1 VSWR:%1";

TEST(SessionCatalogue, TabOrderOfEveryKind)
{
    const QByteArray mz860Off = QString::fromLatin1(kMz860Common).arg(0).toLatin1();
    const QByteArray mz860On = QString::fromLatin1(kMz860Common).arg(1).toLatin1();
    // The B models add DDRMemory after GPS. The IF-output variants also place their two IF tests
    // just before GPS.
    const QByteArray mz860B = mz860Off + " GPS DDRMemory";
    const QByteArray mz860BIf = mz860On + " IFOutputAmplitude IFOutputImageResponse GPS DDRMemory";
    const QByteArray mz860C = mz860Off + " GPS";
    const QByteArray mz860CIf = mz860On + " IFOutputAmplitude IFOutputImageResponse GPS";
    const char* mz700 = "Timebase AmplitudeLo AmplitudeHi PreselectorAccuracy PhaseNoise Spurious "
                        "IP2 IP3 DANL Residuals LOLeakage GPS";
    // Kind 14, MZ700B, is the one MZ700 kind with DDRMemory at the end.
    const QByteArray mz700B = QByteArray(mz700) + " DDRMemory";
    const char* qdx = "PhaseNoise DANL:0 Residuals:0 DANL:1 Residuals:1 DANL:2 Residuals:2 DANL:3 "
                      "Residuals:3 Timebase Spurious:0 Spurious:1 Spurious:2 Spurious:3 "
                      "Amplitude:0 Amplitude:1 Amplitude:2 Amplitude:3 IP2:0 IP2:1 IP2:2 IP2:3 "
                      "IP3:0 IP3:1 IP3:2 IP3:3 LOLeakage:0 LOLeakage:1 LOLeakage:2 LOLeakage:3 "
                      "GPS VSGAmplitude VSGIQImbalance VSGCarrierFT";
    const char* vorta = "Line:0 Line:1 Line:2 Line:3 Line:4 Line:5 Line:6 Line:7 Line:8 Line:9 "
                        "Line:10 Line:11 Line:12 Line:13 Line:14 Line:15";
    const char* sp6t = "Line:0 Line:1 Line:2 Line:3 Line:4 Line:5";
    const char* lt12 = "Timebase AmplitudeLo AmplitudeHi Compression PhaseNoise DANL Residuals";
    const char* lt390 = "Timebase AmplitudeLo AmplitudeHi AmplitudeBroadband AmplitudeVsIF "
                        "PhaseNoise DANL Residuals";
    const TabOrderRow rows[] = {
        {0, "_KR80A",
         "Timebase AmplitudeLo AmplitudeHi Compression PhaseNoise DANL Residuals LOLeakage"},
        {1, "_KR80C",
         "Timebase AmplitudeLo AmplitudeHi Compression PhaseNoise SFDR TOI DANL Residuals "
         "LOLeakage"},
        {2, "_KR80D",
         "Timebase AmplitudeLo AmplitudeHi Compression PhaseNoise SFDR IP2 IP3 DANL Residuals "
         "LOLeakage"},
        {3, "_QDX7800", qdx},
        {4, "_ZD600", "SupplyVoltage TuneVoltage VoltageReadback CurrentReadback Port:1 Port:2"},
        {5, "_PhaseNoiseTestSystem", "Accuracy Sensitivity"},
        {6, "_JDLT7", "Frequency OutputPower PhaseNoise SpectralPurity"},
        {7, "_TWX3", "Port:1 Port:3 Port:5 Port:7 Port:2 Port:4 Port:6 Port:8"},
        {8, "_TWX70", "Port:1 Port:2 Port:3 Port:4"},
        {9, "_LT12A", lt12},
        {10, "_LT12B", lt12},
        {11, "_LT390A", lt390},
        {12, "_LT390B", lt390},
        {13, "_MZ700", mz700},
        {14, "_MZ700", mz700B.constData()},
        {15, "_MZ700", mz700},
        {16, "_MZ860", mz860B.constData()},
        {17, "_MZ860", mz860BIf.constData()},
        {18, "_MZ860", mz860C.constData()},
        {19, "_MZ860", mz860CIf.constData()},
        {20, "_NV290",
         "Timebase AmplitudeLo AmplitudeHi PhaseNoise Spurious IP2 IP3 DANL Residuals LOLeakage "
         "GPS"},
        {21, "_HW17A", "Timebase Amplitude"},
        {22, "_HW380A", "Timebase Amplitude"},
        {23, "_YLM700",
         "UncorrectedErrorTerms Timebase Spurious:1 CollectHarmonicData:1 Spurious:2 "
         "CollectHarmonicData:2 SourcePower:1 SourcePower:2 TraceNoise DynamicRange "
         "GageConnector"},
        {24, "_XKD37A", "Timebase Amplitude ModRelAmplitude THD PulseRatio"},
        {25, "_XKD80A",
         "Timebase Amplitude IFFlatness Harmonics ImageResponseNarrow ImageResponseFull "
         "CarrierFeedthrough Spurious PhaseNoise EVM ACPR"},
        {26, "_XKD900A",
         "IFFlatness Amplitude Timebase Harmonics ImageResponseNarrow ImageResponseFull "
         "CarrierFeedthrough Spurious PhaseNoise EVM ACPR"},
        {27, "_VORTA_Fwd", vorta},
        {28, "_VORTA_Rev", vorta},
        {29, "_SP6T_20G", sp6t},
        {30, "_SP6T_44G", sp6t},
        {31, "_SP6T_44G_20G", sp6t},
        {32, "_SP6T_20G_XKD", sp6t},
    };
    // One row per kind, so a kind added to the enum fails here until its tab order is listed.
    ASSERT_EQ(std::size(rows), static_cast<size_t>(kDeviceNameCount));
    for (const TabOrderRow& row : rows) {
        SCOPED_TRACE(row.kind);
        // The whole lists are compared, so order, count and every argument must match.
        EXPECT_EQ(classNames(kindOf(row.kind)), expand(row.stems, row.suffix));
    }
}

TEST(SessionCatalogue, RecordSessionsHandTheirRecordToEveryTest)
{
    for (int value = 0; value < kDeviceNameCount; ++value) {
        const SessionInfo* info = SessionCatalogue::find(kindOf(value));
        for (const SessionTestEntry& entry : SessionCatalogue::testEntries(kindOf(value))) {
            SCOPED_TRACE(entry.testClass->className);
            // A class takes a record exactly when its session keeps one. It takes an argument
            // exactly when its entry's argument is non-negative.
            EXPECT_EQ(TestCatalogue::takesRecord(entry.testClass->arguments),
                      info->record != ResultsRecordFamily::None);
            EXPECT_EQ(entry.argument >= 0,
                      TestCatalogue::takesArgument(entry.testClass->arguments));
        }
    }
}

TEST(SessionCatalogue, KR80CSpuriousPairSitsOnTabsSixAndSeven)
{
    // The pair is 0-based: tabs 5 and 6 are SFDR and TOI in the KR80C order above. Every other
    // kind gets -1, -1.
    EXPECT_EQ(SessionCatalogue::kr80cSpuriousPairTabs(DeviceName::KR80C), std::make_pair(5, 6));
    for (int value = 0; value < kDeviceNameCount; ++value) {
        if (value != static_cast<int>(DeviceName::KR80C)) {
            EXPECT_EQ(SessionCatalogue::kr80cSpuriousPairTabs(kindOf(value)),
                      std::make_pair(-1, -1));
        }
    }
}

struct TitleRow
{
    int kind;
    int tab; // 0-based
    const char* title;
    const char* picture;
    const char* description;
};

TEST(SessionCatalogue, ArgumentsShowInTitlesPicturesAndDescriptions)
{
    // Numbered titles show the entry's number. QDX7800 channels show the argument plus one: tab 14
    // is Amplitude:0, which gives Channel 1. Ports show the argument as it is: ZD600 tab 5 is
    // Port:2, which gives RF Out 2. The VORTA and SP6T lines start at Flex Cable 1.
    const TitleRow rows[] = {
        {3, 1, "Channel 1 DANL", ":/terminated-QDX7800.png", nullptr},
        {3, 8, "Channel 4 Residuals", nullptr, nullptr},
        {3, 14, "Channel 1 Amplitude Accuracy \n(10MHz - 20GHz)", nullptr, nullptr},
        {3, 29, "Channel 4 LO Leakage", nullptr, nullptr},
        {4, 5, "RF Out 2", ":/zd600_vna_p2.png", nullptr},
        {7, 1, "Port 3", ":/twx3_vna_p3.png", nullptr},
        {8, 3, "Port 4", ":/twx70_vna_p4.png", nullptr},
        {23, 2, "Nonharmonic Spurious - Port 1", ":/ylm-p1-mz860.png", nullptr},
        {23, 5, "Typical Harmonics - Port 2", ":/ylm-p2-mz860.png",
         "This collects typical harmonic data at port 2."},
        {23, 7, "Source Power - Port 2", ":/ylm-p2-pow-sens.png", nullptr},
        {27, 0, "Flex Cable 1", ":/vorta-fwd.png", nullptr},
        {28, 15, "Flex Cable 16", nullptr, nullptr},
        {32, 5, "Flex Cable 6", ":/mz700_chamber.png", nullptr},
    };
    for (const TitleRow& row : rows) {
        SCOPED_TRACE(row.title);
        const auto entries = SessionCatalogue::testEntries(kindOf(row.kind));
        // The index is checked before it is used.
        ASSERT_LT(row.tab, static_cast<int>(entries.size()));
        const SessionTestEntry& entry = entries[static_cast<size_t>(row.tab)];
        EXPECT_EQ(entry.title, QString::fromUtf8(row.title));
        // A null picture or description means the row does not check that field.
        if (row.picture) {
            EXPECT_EQ(entry.setupPicture, QString::fromUtf8(row.picture));
        }
        if (row.description) {
            EXPECT_EQ(entry.description, QString::fromUtf8(row.description));
        }
    }
}

TEST(SessionCatalogue, IfOptionSessionsPassTheOptionToTheFlaggedTests)
{
    // Kinds 16 to 19 are the MZ860B and MZ860C sessions. 17 and 19, the Opt_IF_Output ones, pass 1
    // to each RecordIfOption test, and the other two pass 0.
    for (int value = 16; value <= 19; ++value) {
        const bool withOption = value == 17 || value == 19;
        for (const SessionTestEntry& entry : SessionCatalogue::testEntries(kindOf(value))) {
            if (entry.testClass->arguments == TestArguments::RecordIfOption) {
                EXPECT_EQ(entry.argument, withOption ? 1 : 0) << entry.testClass->className;
            }
        }
    }
}

struct ClassRow
{
    const char* className;
    const char* title;
    const char* limitsKey;
    int limitCount;
    bool isInternal;
    bool reviewOnFail;
    bool required;
    TestArguments arguments;
    const char* picture;
    const char* time;
};

TEST(TestCatalogue, ConstructorFactsOfSelectedClasses)
{
    using A = TestArguments;
    // A sample across the models. The %d titles belong to numbered classes, and an empty limits
    // key with a count of 0 marks a class that reads no limits.
    const ClassRow rows[] = {
        {"TestAmplitudeHi_KR80C", "Amplitude Accuracy \n(10MHz - 6GHz)", "amplitude_accuracy_hi", 1,
         false, false, true, A::None, ":/splitter_diagram_dc_block.png", "6 Minutes"},
        {"TestDANL_KR80A", "DANL", "danl", 4, false, false, true, A::None, ":/terminated.png",
         "<1 Minute"},
        {"TestTOI_KR80C", "Third-Order Intercept", "third_order_intercept", 1, false, false, true,
         A::None, ":/2sig-gens.png", "2 Minutes"},
        {"TestAmplitudeHi_LT12A", "Amplitude Accuracy \n(10MHz - 4.4GHz)", "amplitude_accuracy_hi",
         6, false, false, true, A::None, ":/splitter_diagram.png", "10 Minutes"},
        {"TestDANL_LT12B", "DANL", "danl", 11, false, false, true, A::None, ":/terminated.png",
         "2 Minutes"},
        {"TestAmplitude_QDX7800", "Channel %d Amplitude Accuracy \n(10MHz - 20GHz)",
         "amplitude_accuracy", 2, false, false, true, A::RecordChannel,
         ":/splitter_diagram-QDX7800.png", "5 Minutes"},
        {"TestGPS_QDX7800", "GPS", "gps", 0, false, false, true, A::Record, ":/gps-QDX7800.png",
         "4 Minutes"},
        {"TestVSGCarrierFT_QDX7800", "VSG Carrier Feedthrough", "carrier_feedthrough", 1, true,
         false, false, A::Record, ":/QDX7800-VSG-mz700.png", "5 Minutes"},
        {"TestDDRMemory_MZ860", "DDR Memory", "ddr", 0, false, false, true, A::Record, ":/mz.png",
         "<1 Minute"},
        {"TestPhaseNoiseLow_MZ860", "Phase Noise \n(10Hz - 1MHz)", "phase_noise_low", 6, false,
         false, true, A::Record, ":/jdlt7-mz700.png", "<1 Minute"},
        {"TestVSWR_MZ860", "VSWR", "vswr", 3, false, false, false, A::RecordIfOption,
         ":/mz860_vswr.png", "1 Minute"},
        {"CollectHarmonicData_YLM700", "Typical Harmonics - Port %d", "", 0, true, false, false,
         A::RecordPort, ":/ylm-p%d-mz860.png", "2 Minutes"},
        {"TestACPR_XKD80A", "Adjacent\n Channel Power Ratio", "adjacent_channel_power_ratio", 2,
         false, false, true, A::Record, ":/dut-mz700.png", "< 1 Minute"},
        {"TestIFFlatness_XKD900A", "IF Flatness", "if_flatness", 2, false, false, true, A::Record,
         ":/xkd900-pow-sens.png", "1 Minute"},
        {"TestImageResponseNarrow_XKD900A", "Image Response\n 20MHz", "image_response_narrow", 1,
         false, false, true, A::Record, ":/xkd900-mz.png", "2 Minutes"},
        {"TestTHD_XKD37A", "THD", "thd", 2, false, false, true, A::None, ":/xkd_kr.png",
         "<1 Minute"},
        {"TestAmplitude_HW17A", "Amplitude", "amplitude", 1, false, false, true, A::None,
         ":/4-process.png", "18 Minutes"},
        {"TestPort_ZD600", "RF Out %d", "rf_port", 4, false, false, true, A::Port,
         ":/zd600_vna_p%d.png", "<1 Minute"},
        {"TestPhaseNoise_JDLT7", "Phase Noise", "phase_noise", 6, false, false, true, A::None,
         ":/jdlt7-ssa.png", "4 Minutes"},
        {"TestPort_TWX3", "Port %d", "port", 5, false, false, true, A::RecordPort,
         ":/twx3_vna_p%d.png", "<1 Minute"},
        {"TestLine_SP6T_44G", "Flex Cable %d", "", 0, false, true, true, A::LineStart,
         ":/mz860_chamber.png", "<50 Minutes"},
        {"TestSensitivity_PhaseNoiseTestSystem", "Phase Noise Sensitivity",
         "phase_noise_sensitivity", 5, false, false, true, A::None, ":/phase_noise_test_system.png",
         "1 Minute"},
    };
    for (const ClassRow& row : rows) {
        SCOPED_TRACE(row.className);
        const TestClassInfo* info = TestCatalogue::find(QString::fromLatin1(row.className));
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->title, row.title);
        EXPECT_STREQ(info->limitsKey, row.limitsKey);
        EXPECT_EQ(info->limitCount, row.limitCount);
        EXPECT_EQ(info->isInternal, row.isInternal);
        EXPECT_EQ(info->reviewOnFail, row.reviewOnFail);
        // No class in this sample is frequency limited or has a frequency limit.
        EXPECT_FALSE(info->isFrequencyLimited);
        EXPECT_EQ(info->frequencyLimit, 0.0);
        EXPECT_EQ(info->required, row.required);
        EXPECT_EQ(info->arguments, row.arguments);
        EXPECT_STREQ(info->setupPicture, row.picture);
        EXPECT_STREQ(info->estimatedTime, row.time);
    }
    // Lookup needs the exact name: an unknown name and a wrongly cased name both give null.
    EXPECT_EQ(TestCatalogue::find(QStringLiteral("TestNothing_KR80A")), nullptr);
    EXPECT_EQ(TestCatalogue::find(QStringLiteral("testtimebase_kr80a")), nullptr);
}

TEST(TestCatalogue, EveryClassIsUniqueCompleteAndUsedBySomeSession)
{
    // Collects every class that some session lists, over all kinds.
    QSet<QString> used;
    for (int value = 0; value < kDeviceNameCount; ++value)
        for (const SessionTestEntry& entry : SessionCatalogue::testEntries(kindOf(value)))
            used.insert(QString::fromLatin1(entry.testClass->className));

    QSet<QString> seen;
    for (const TestClassInfo& info : TestCatalogue::all()) {
        const QString name = QString::fromLatin1(info.className);
        SCOPED_TRACE(info.className);
        // Every class in all() must also be used. So equal set sizes at the end mean every used
        // class is also in all().
        EXPECT_FALSE(seen.contains(name)) << "listed twice";
        seen.insert(name);
        EXPECT_TRUE(used.contains(name)) << "in no session";
        // Every picture must be a resource path starting with ":/".
        EXPECT_TRUE(QString::fromUtf8(info.setupPicture).startsWith(QLatin1String(":/")));
        // The estimated time and the description must not be empty, and the limit count must not
        // be negative.
        EXPECT_GT(qstrlen(info.estimatedTime), 0u);
        EXPECT_GT(qstrlen(info.description), 0u);
        EXPECT_GE(info.limitCount, 0);
        // Only the numbered classes carry "%d", and every one of them shows it in the title.
        const bool numbered = TestCatalogue::shownNumber(info.arguments) != ShownNumber::None;
        EXPECT_EQ(QString::fromUtf8(info.title).contains(QLatin1String("%d")), numbered);
        if (!numbered) {
            EXPECT_FALSE(QString::fromUtf8(info.setupPicture).contains(QLatin1String("%d")));
            EXPECT_FALSE(QString::fromUtf8(info.description).contains(QLatin1String("%d")));
        }
    }
    EXPECT_EQ(seen.size(), used.size());
}

TEST(SessionCatalogue, LimitsFileNamesFollowTheModelText)
{
    // Both MZ860B kinds share one file, and so do both MZ860C kinds and the SP6T kinds listed.
    const std::pair<int, const char*> rows[] = {
        {0, "kr80a.json"},   {5, "phase_noise_test_system.json"},
        {6, "jdlt-7.json"},  {16, "mz860b.json"},
        {17, "mz860b.json"}, {18, "mz860c.json"},
        {19, "mz860c.json"}, {29, "sp6t.json"},
        {32, "sp6t.json"},   {31, "agilent_8769m_for_mz700s_(<=_20_ghz).json"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SessionCatalogue::limitsFileName(kindOf(row.first)),
                  QString::fromLatin1(row.second))
            << row.first;
}

TEST(SessionCatalogue, LimitRequirementsAreDistinctNamesWithTheirCounts)
{
    // Four QDX7800 channels share one name; the GPS test takes no limits.
    const auto qdx = SessionCatalogue::limitRequirements(DeviceName::QDX7800);
    // 12 distinct names, although QDX7800 has 34 tests. The per-channel tests share names, and GPS
    // is left out.
    EXPECT_EQ(qdx.size(), 12u);
    // Names come in tab order by first appearance, so phase noise, on tab 0, comes first with its
    // 6 limits.
    EXPECT_EQ(qdx.front().limitsKey, QStringLiteral("phase_noise"));
    EXPECT_EQ(qdx.front().limitCount, 6);
    EXPECT_TRUE(std::none_of(qdx.begin(), qdx.end(), [](const LimitRequirement& r) {
        return r.limitsKey == QLatin1String("gps");
    }));
    // The eight TWX3 port tests share a single name.
    EXPECT_EQ(SessionCatalogue::limitRequirements(DeviceName::TWX3).size(), 1u);
    // The YLM700's harmonic data collection has an empty name and no limits.
    EXPECT_EQ(SessionCatalogue::limitRequirements(DeviceName::YLM700).size(), 7u);
    // The VORTA and SP6T kinds, 27 to 32, need no limits at all.
    for (int value = 27; value < kDeviceNameCount; ++value)
        EXPECT_TRUE(SessionCatalogue::limitRequirements(kindOf(value)).empty()) << value;
}

// --- The shipped test-limit files ------------------------------------------------------------

QJsonArray readLimitsFile(const QString& fileName, QString* error)
{
    // The directory comes from a build-time macro pasted in as a string literal.
    QFile file(QStringLiteral(VT_TEST_LIMITS_SOURCE_DIR "/") + fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open ") + file.fileName();
        // Callers test the error text rather than the array, since an empty array is also returned
        // when a step fails.
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A file that parses but is not a top-level array also counts as an error.
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        *error = fileName + QStringLiteral(" is not a JSON array: ") + parseError.errorString();
        return {};
    }
    return document.array();
}

TEST(TestLimitFiles, EveryKindFindsEveryNameWithTheExactCount)
{
    for (int value = 0; value < kDeviceNameCount; ++value) {
        const DeviceName kind = kindOf(value);
        const auto requirements = SessionCatalogue::limitRequirements(kind);
        if (requirements.empty())
            continue; // no file is opened
        const QString fileName = SessionCatalogue::limitsFileName(kind);
        SCOPED_TRACE(fileName.toStdString());
        QString error;
        const QJsonArray elements = readLimitsFile(fileName, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // At least one element per required name; extra elements are allowed.
        EXPECT_GE(elements.size(), static_cast<int>(requirements.size()));

        for (const LimitRequirement& requirement : requirements) {
            SCOPED_TRACE(requirement.limitsKey.toStdString());
            // The loader takes the first element of that name.
            const auto it =
                std::find_if(elements.begin(), elements.end(), [&](const QJsonValue& v) {
                    return v.toObject().value(QLatin1String("name")).toString() ==
                           requirement.limitsKey;
                });
            ASSERT_NE(it, elements.end());
            const QJsonObject element = (*it).toObject();
            const QJsonArray limits = element.value(QLatin1String("limits")).toArray();
            // The count must match exactly, and every limit must be a number.
            EXPECT_EQ(limits.size(), requirement.limitCount);
            for (const QJsonValue& limit : limits)
                EXPECT_TRUE(limit.isDouble());
            // The MZ700 DANL test also needs the limit of units with the HMC862 part.
            if (requirement.limitsKey == QLatin1String("danl") && value >= 13 && value <= 15) {
                EXPECT_TRUE(element.value(QLatin1String("post_rev_l")).isDouble());
            }
        }
    }
}

TEST(TestLimitFiles, EveryFileIsUsedAndNamesNoEntryTwice)
{
    QSet<QString> expected;
    for (int value = 0; value < kDeviceNameCount; ++value)
        if (!SessionCatalogue::limitRequirements(kindOf(value)).empty())
            expected.insert(SessionCatalogue::limitsFileName(kindOf(value)));
    // The expected set holds 25 distinct names, because kinds that share a file count once.
    EXPECT_EQ(expected.size(), 25);

    const QStringList present =
        QDir(QStringLiteral(VT_TEST_LIMITS_SOURCE_DIR)).entryList({QStringLiteral("*.json")});
    // The files on disk must equal this set exactly, so both an unused file and a missing one
    // fail.
    EXPECT_EQ(QSet<QString>(present.begin(), present.end()), expected);

    for (const QString& fileName : present) {
        QString error;
        const QJsonArray elements = readLimitsFile(fileName, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QSet<QString> names;
        for (const QJsonValue& element : elements) {
            const QString name = element.toObject().value(QLatin1String("name")).toString();
            // Names must be unique within a file, because the loader takes the first element of a
            // name and would never see a second.
            EXPECT_FALSE(names.contains(name))
                << fileName.toStdString() << ": " << name.toStdString();
            names.insert(name);
        }
    }
}

} // namespace
