/*
 * Exercises CVectorNetworkAnalyzer against the simulated bench, checking both the results it
 * returns and the exact command strings the bench logs for its resource. The fixture can swap the
 * bench's cal sets before connecting. It then opens analyzer 16 and clears the command log, so
 * commandsAt shows only the commands each test step sends. The tests cover the reasons a cal-set
 * check gives, the deprecate-and-save cycle, reading sweeps over a cable the bench connects, and
 * the refusal to send commands longer than the analyzer's buffer.
 */
#include "instruments/lab/CVectorNetworkAnalyzer.h"

#include "BenchFile.h"
#include "LabBenchFixture.h"
#include "core/TextConstants.h"

#include <nlohmann/json.hpp>

using vtsim::SimBench;

namespace {

// Resource string that commandsAt filters on; it names the same GPIB address 16 that connectVna
// opens.
constexpr const char* kVna = "GPIB0::16::INSTR";
const QString kSet = TextConstants::kMz860VswrCalSet;

class NetworkAnalyzerTest : public LabBenchTest
{
protected:
    // The default bench with these cal sets in the analyzer.
    static void loadCalSets(const nlohmann::json& sets)
    {
        // Starts from the built-in bench text, replaces its whole vnaCalSets array and reloads it,
        // so only the given sets exist.
        nlohmann::json bench = nlohmann::json::parse(vtsim::BenchFile::builtInText());
        bench["vnaCalSets"] = sets;
        ASSERT_TRUE(SimBench::instance().load(bench.dump()));
    }

    std::unique_ptr<CVectorNetworkAnalyzer> connectVna()
    {
        auto vna =
            std::make_unique<CVectorNetworkAnalyzer>(16, QStringLiteral("Vector Network Analyzer"));
        // EXPECT rather than ASSERT, so the caller still receives the analyzer object.
        EXPECT_TRUE(vna->connected);
        // Clears the commands logged while connecting, so each test sees only the commands its own
        // steps send.
        SimBench::instance().clearCommands();
        return vna;
    }
};

} // namespace

TEST_F(NetworkAnalyzerTest, CalSetChecksGiveTheirReasons)
{
    // The base set covers exactly the span the checks below ask for: 45 MHz to 43.5 GHz.
    const nlohmann::json set = {{"startHz", 45e6}, {"stopHz", 43.5e9}, {"points", 801}};
    // Copies the base set, names it, derives a braced guid from the name, then lets extra override
    // any key; StartNear's startHz, for example, replaces the base value.
    const auto make = [&set](const char* name, nlohmann::json extra) {
        nlohmann::json s = set;
        s["name"] = name;
        s["guid"] = std::string("{") + name + "}";
        s.update(extra);
        return s;
    };
    loadCalSets(nlohmann::json::array({
        make("NoDate", {{"description", "made by hand"}}),
        make("BadDate", {{"description", "cal 13-45-2024"}}),
        make("InText", {{"description", "SOLT 3-7-2024 port 1"}}),
        make("Future", {{"ageDays", -1}}),
        make("Old", {{"ageDays", 8}}),
        make("Week", {{"ageDays", 7}}),
        make("Today", {{"ageDays", 0}}),
        make("StartNear", {{"ageDays", 1}, {"startHz", 45e6 + 0.5}}),
        make("StartFar", {{"ageDays", 1}, {"startHz", 45e6 + 2}}),
        make("StopFar", {{"ageDays", 1}, {"stopHz", 43.5e9 + 2}}),
    }));
    const auto vna = connectVna();
    const QDate today = QDate::currentDate();

    struct Case
    {
        const char* name;
        bool passes;
        QString reason;
        QDate expired;
    };
    // The date is read as month-day-year: "3-7-2024" in InText gives 7 March 2024. Month 13 in
    // BadDate is invalid. Week passes and Old fails, so the age limit of 7 days is inclusive. A
    // start 0.5 Hz off passes and 2 Hz off fails. expired is set only for "Cal expired".
    const Case cases[] = {
        {"NoDate", false, "Date not found", {}},
        {"BadDate", false, "Date format invalid", {}},
        {"InText", false, "Cal expired", QDate(2024, 3, 7)},
        {"Future", false, "Invalid future date", {}},
        {"Old", false, "Cal expired", today.addDays(-8)},
        {"Week", true, {}, {}},
        {"Today", true, {}, {}},
        {"StartNear", true, {}, {}},
        {"StartFar", false, "Start freqs do not match", {}},
        {"StopFar", false, "Stop freqs do not match", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vna->activateCalSet(QString::fromLatin1(c.name)));
        QDate expired;
        // Seeded with a sentinel to show that a passing check leaves reason unwritten.
        QString reason = QStringLiteral("untouched");
        // The arguments are the span wanted and the maximum age in days.
        EXPECT_EQ(vna->checkCalSet(45e6, 43.5e9, 7, expired, reason), c.passes);
        EXPECT_EQ(reason, c.passes ? QStringLiteral("untouched") : c.reason);
        EXPECT_EQ(expired, c.expired);
    }

    // No set active (a preset leaves none); a set that is not there does not activate.
    vna->preset();
    EXPECT_EQ(vna->activeCalSetName(), "No Cal Set selected");
    QDate expired;
    QString reason;
    EXPECT_FALSE(vna->checkCalSet(45e6, 43.5e9, 7, expired, reason));
    EXPECT_EQ(reason, "Cal unloaded");
    EXPECT_FALSE(vna->activateCalSet(QStringLiteral("Nowhere")));
}

TEST_F(NetworkAnalyzerTest, AnExpiredSetIsDeprecatedAndTheOperatorsCalibrationSavedUnderItsName)
{
    const auto vna = connectVna();
    // The default bench's sets are a day old, at their tests' spans.
    ASSERT_TRUE(vna->activateCalSet(kSet));
    QDate expired;
    QString reason;
    EXPECT_TRUE(vna->checkCalSet(45e6, 43.5e9, 7, expired, reason));
    // The analyzer's range must enclose the test span.
    EXPECT_GT(vna->maxStopFrequency(), 43.5e9);
    EXPECT_LT(vna->minStartFrequency(), 45e6);

    SimBench::instance().clearCommands();
    // The log name adds _LOG_ and the date as M-d-yyyy without leading zeros, so 2025-01-05
    // becomes 1-5-2025. Afterwards the original name is tried again and fails, because the set now
    // bears the log name.
    vna->deprecateCalSet(kSet, QDate(2025, 1, 5));
    const std::vector<std::string> sent = commandsAt(kVna);
    const std::vector<std::string> expected = {
        "SENS:CORR:CSET:ACT 'MZ860_FC_VSWR_Test',1",
        "SENS:CORR:CSET:ACT? NAME",
        "SENS:CORR:CSET:NAME 'MZ860_FC_VSWR_Test_LOG_1-5-2025'",
        "SENS:CORR:CSET:DESC 'DEPRECATED'",
        // Nothing is deleted: the set now bears its log name.
        "SENS:CORR:CSET:ACT 'MZ860_FC_VSWR_Test',1",
        "SENS:CORR:CSET:ACT? NAME",
    };
    EXPECT_EQ(sent, expected);
    EXPECT_FALSE(vna->activateCalSet(kSet));
    ASSERT_TRUE(vna->activateCalSet(kSet + QStringLiteral("_LOG_1-5-2025")));
    EXPECT_FALSE(vna->checkCalSet(45e6, 43.5e9, 7, expired, reason));
    EXPECT_EQ(reason, "Date not found"); // "DEPRECATED"

    // Preset, span and points set the state that calibrateVna measures and saveCalSet stores.
    EXPECT_EQ(vna->preset(), VI_SUCCESS);
    EXPECT_EQ(vna->setFrequencyRange(45e6, 43.5e9), VI_SUCCESS);
    EXPECT_EQ(vna->setSweepPoints(801), VI_SUCCESS);
    EXPECT_EQ(commandsAt(kVna).back(), "SENS:SWEEP:POIN 801");
    ASSERT_TRUE(SimBench::instance().calibrateVna(kVna));
    // Saving writes today's date as the description, so the check that follows passes at age 0.
    vna->saveCalSet(kSet);
    EXPECT_EQ(commandsAt(kVna).back(),
              "SENS:CORR:CSET:DESC '" +
                  QDate::currentDate().toString(QStringLiteral("M-d-yyyy")).toStdString() + "'");
    // Cleared so that the streamed message shows only a reason from this check.
    reason.clear();
    EXPECT_TRUE(vna->checkCalSet(45e6, 43.5e9, 7, expired, reason)) << reason.toStdString();

    // The sets outlive the session: a new connection finds the new one under the name.
    const auto again = connectVna();
    EXPECT_TRUE(again->activateCalSet(kSet));
    EXPECT_TRUE(again->checkCalSet(45e6, 43.5e9, 7, expired, reason));
}

TEST_F(NetworkAnalyzerTest, SweepsReadWhatTheBenchCablesBetweenThePorts)
{
    // The cable's 3.0 reads back as about -3 dB in the insertion-loss sweep below.
    SimBench::instance().connect("vna.port1", "vna.port2", 3.0);
    const auto vna = connectVna();
    ASSERT_TRUE(vna->activateCalSet(kSet));

    SimBench::instance().clearCommands();
    EXPECT_EQ(vna->setupVswrMeasurement(), VI_SUCCESS);
    EXPECT_EQ(vna->setFormatSwr(), VI_SUCCESS);
    EXPECT_EQ(commandsAt(kVna),
              std::vector<std::string>({"DISPLAY:WINDOW:STATE?", "CALC:PAR:DEL:ALL",
                                        "CALC:PAR 'MZ860_VSWR_Meas',s11",
                                        "DISPLAY:WINDOW:TRACE:FEED 'MZ860_VSWR_Meas'",
                                        "CALC:PAR:SEL 'MZ860_VSWR_Meas'", "CALC:FORMAT SWR"}));
    SimBench::instance().clearCommands();
    // A fetch first asks for the point count, then stops continuous sweeping, runs one sweep and
    // waits for it, and reads FDATA.
    const std::vector<double> swr = vna->fetchFormattedData();
    // 801 is the point count of the active cal set.
    ASSERT_EQ(swr.size(), 801U);
    for (const double v : swr)
        ASSERT_NEAR(v, 1.0, 0.01); // a matched cable
    EXPECT_EQ(commandsAt(kVna), std::vector<std::string>({"SENS:SWEEP:POIN?", "INIT:CONT OFF",
                                                          "INIT:IMM;*wai", "CALC:DATA? FDATA"}));

    EXPECT_EQ(vna->setupInsertionLossMeasurement(), VI_SUCCESS);
    EXPECT_EQ(commandsAt(kVna).back(), "CALC:PAR:SEL 'TWX3_Insertion_Loss_Meas'");
    const std::vector<double> loss = vna->fetchFormattedData();
    ASSERT_EQ(loss.size(), 801U);
    EXPECT_NEAR(loss.front(), -3.0, 0.1);
    EXPECT_NEAR(loss.back(), -3.0, 0.1);

    // A reply cut short ends the data with the values read.
    SimBench::instance().setFault("shortReply", kVna, 100);
    EXPECT_EQ(vna->fetchFormattedData().size(), 100U);
    SimBench::instance().setFault("shortReply", kVna, 0);
    EXPECT_TRUE(std::isnan(vna->fetchFormattedData().at(0)));
    SimBench::instance().clearFaults();

    // A point count that does not read fetches nothing.
    SimBench::instance().setFault("garble", kVna);
    SimBench::instance().clearCommands();
    EXPECT_TRUE(vna->fetchFormattedData().empty());
    EXPECT_EQ(commandsAt(kVna), std::vector<std::string>({"SENS:SWEEP:POIN?"}));
}

TEST_F(NetworkAnalyzerTest, CommandsLongerThanTheAnalyzersBufferAreNotSent)
{
    const auto vna = connectVna();
    const QString longName(50, QLatin1Char('N'));
    EXPECT_FALSE(vna->activateCalSet(longName));
    vna->saveCalSet(longName);
    vna->deprecateCalSet(longName, QDate(2025, 1, 5));
    // None of the three calls sends anything: each of their commands would exceed the buffer.
    EXPECT_TRUE(commandsAt(kVna).empty());
    // 63 characters still go.
    const QString fits(63 - 23, QLatin1Char('F'));
    EXPECT_FALSE(vna->activateCalSet(fits));
    EXPECT_EQ(commandsAt(kVna).front().size(), 63U);
}
