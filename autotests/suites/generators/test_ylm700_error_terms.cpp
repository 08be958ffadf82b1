// The YLM700's uncorrected error terms run as the program runs them on the simulated bench:
// the equipment lines, the twelve points against the unit's own terms, the record's blocks and
// file, the report, the session file, and the runs a fault ends or fails.
#include "YlmCalibrationBench.h"

#include "SimBench.h"

#include "instruments/dut/YLM700Device.h"
#include "session/ModelSession.h"
#include "suites/generators/TestUncorrectedErrorTerms_YLM700.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <memory>

namespace {

using namespace ylmcal;
using vtsim::SimBench;

// Byte offset where the six error-term blocks begin in the 260000-byte record; they end at 61504 +
// 6·25616 = 215200.
constexpr int kErrorTermsAt = 61504;
// One block is 1601 entries of 16 bytes each, a frequency double then a term double: 1601·16 =
// 25616.
constexpr int kErrorTermBlock = 25616;

TEST_F(YlmCalibrationRuns, ErrorTermsMissTheAnalyzerAndTheKitWhenNothingIsEntered)
{
    const BareSession bare(DeviceName::YLM700);
    CalTest* test = bare.test(kErrorTerms);
    ASSERT_NE(dynamic_cast<TestUncorrectedErrorTerms_YLM700*>(test), nullptr);
    // As in the dynamic range test, only the DUT and the calibration kit are listed missing.
    EXPECT_EQ(bare.missing(kErrorTerms), QStringLiteral("Missing DUT\nMissing Calibration Kit\n"));
}

double modelTermDb(const vtsim::VnaModel& m, int termIndex, double f)
{
    using V = vtsim::VnaModel;
    // Terms 0 to 2 belong to port 0 and terms 3 to 5 to port 1. Within a port they are
    // directivity, source match, then the port match of the other port, so term 5 reads
    // portMatch[0].
    const int port = termIndex / 3;
    const V::Term& term = termIndex % 3 == 0   ? m.receivers[V::Main][port].directivity
                          : termIndex % 3 == 1 ? m.receivers[V::Main][port].sourceMatch
                                               : m.portMatch[1 - port];
    // The term's magnitude in dB; each point's reading must agree with it within 0.05 dB.
    return 20.0 * std::log10(std::abs(term.at(f)));
}

TEST_F(YlmCalibrationRuns, ErrorTermsOfAGoodUnitPassAndFillTheirBlocksOfTheRecord)
{
    SuiteRun run(DeviceName::YLM700);
    auto* test = dynamic_cast<TestUncorrectedErrorTerms_YLM700*>(run.test(kErrorTerms));
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    // Twelve points, two per term: even ones at 23.991 GHz against -8 dB, odd ones at 40 GHz
    // against -5 dB, so point i belongs to term i/2.
    ASSERT_EQ(test->testPoints.size(), 12);
    const auto model = SimBench::instance().vnaModel(kUnit);
    ASSERT_TRUE(model.has_value());
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const TestPoint& p = test->testPoints[i];
        EXPECT_TRUE(p.pass);
        EXPECT_TRUE(p.uses_max);
        EXPECT_EQ(p.max_val, i % 2 == 0 ? -8.0 : -5.0);
        EXPECT_EQ(QString::asprintf("%.4f", p.frequency / 1e9), i % 2 == 0 ? "23.9910" : "40.0000");
        EXPECT_NEAR(p.actual_val, modelTermDb(*model, i / 2, p.frequency), 0.05);
    }
    EXPECT_NEAR(test->testPoints[0].actual_val, -25.32, 0.05);
    EXPECT_NEAR(test->testPoints[1].actual_val, -22.00, 0.05);
    EXPECT_EQ(run.output(test).first(),
              QString::asprintf("port 1 directivity, band 0: %.2f dBm @23.99 GHz, spec -8 pass",
                                test->testPoints[0].actual_val));

    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), 260000);
    // The header is a little-endian count of 7, then seven 68-byte entries, each a 64-byte name
    // and an int32 count, ending at 4 + 7·68 = 480.
    EXPECT_EQ(qFromLittleEndian<qint32>(file.constData()), 7);
    const char* names[7] = {"Gage Connector", "Timebase", "Spurious", "Source Power",
                            "Trace Noise", "Uncorrected Error Terms", "Harmonics"};
    const int counts[7] = {2, 1, 100, 301, 1, 1601, 100};
    for (int s = 0; s < 7; ++s) {
        EXPECT_STREQ(file.constData() + 4 + 68 * s, names[s]);
        EXPECT_EQ(qFromLittleEndian<qint32>(file.constData() + 4 + 68 * s + 64), counts[s]);
    }
    const QVector<double>* terms[6] = {&test->p1dir, &test->p1src, &test->p1load,
                                       &test->p2dir, &test->p2src, &test->p2load};
    ASSERT_EQ(test->freqs.size(), 1601);
    for (int b = 0; b < 6; ++b) {
        ASSERT_EQ(terms[b]->size(), 1601);
        // Every 200th entry of each block is checked; entry j of block b sits at 61504 + 25616·b +
        // 16·j.
        for (int j = 0; j < 1601; j += 200) {
            const int at = kErrorTermsAt + kErrorTermBlock * b + 16 * j;
            EXPECT_EQ(doubleAt(file, at), test->freqs[j]) << b << " " << j;
            EXPECT_EQ(doubleAt(file, at + 8), (*terms[b])[j]) << b << " " << j;
        }
    }
    // The last entry of block 5 ends at 215200 and holds 40 GHz with the final port-2 load value.
    EXPECT_EQ(doubleAt(file, 215200 - 16), 40e9);
    EXPECT_EQ(doubleAt(file, 215200 - 8), test->p2load.last());
    // Everything outside the headers and the six blocks is zero.
    const QByteArray before = file.mid(480, kErrorTermsAt - 480);
    const QByteArray after = file.mid(215200);
    EXPECT_EQ(before, QByteArray(before.size(), '\0'));
    EXPECT_EQ(after, QByteArray(after.size(), '\0'));

    EXPECT_EQ(run.reportRows(test).size(), 12);
    // Row 3 is point 3, the upper band of term 1, port 0's source match; the report numbers ports
    // from 1.
    EXPECT_EQ(run.reportRows(test).at(3),
              (QStringList{"1", "source match", "24 GHz - 40 GHz", "40.0000",
                           QString::asprintf("%.2f", test->testPoints[3].actual_val), "-5.00",
                           "Pass"}));
    EXPECT_EQ(imageCount(test), 6);
}

TEST_F(YlmCalibrationRuns, ErrorTermsSurviveASessionFileElementForElement)
{
    SuiteRun run(DeviceName::YLM700);
    auto* test = dynamic_cast<TestUncorrectedErrorTerms_YLM700*>(run.test(kErrorTerms));
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(run.run(test));
    QJsonObject saved;
    test->toJson(saved);
    test->saveErrorTerms(saved);
    // Writing the object out as JSON text and parsing it back makes the restore read what a
    // session file would hold.
    const QJsonObject object = QJsonDocument::fromJson(QJsonDocument(saved).toJson()).object();

    Preferences prefs;
    // A fresh session with its own preferences, so the restored test shares no state with the
    // measured one.
    const std::unique_ptr<ModelSession> later = ModelSession::build(DeviceName::YLM700, &prefs);
    auto* restored = dynamic_cast<TestUncorrectedErrorTerms_YLM700*>(
        SuiteRun::find(*later, kErrorTerms));
    ASSERT_NE(restored, nullptr);
    restored->fromJson(object);
    restored->loadErrorTerms(object);
    EXPECT_EQ(restored->freqs, test->freqs);
    EXPECT_EQ(restored->p1dir, test->p1dir);
    EXPECT_EQ(restored->p1src, test->p1src);
    EXPECT_EQ(restored->p1load, test->p1load);
    EXPECT_EQ(restored->p2dir, test->p2dir);
    EXPECT_EQ(restored->p2src, test->p2src);
    EXPECT_EQ(restored->p2load, test->p2load);
    EXPECT_EQ(run.reportText(restored), run.reportText(test));
    EXPECT_EQ(run.reportRows(restored), run.reportRows(test));
    EXPECT_EQ(imageCount(restored), 6);

    // A shorter term cuts every array to its length; a missing element reads as 0.
    restored->p2src.resize(100);
    QJsonObject cut;
    restored->saveErrorTerms(cut);
    for (const char* key : {"freqs", "p1dir", "p1src", "p1load", "p2dir", "p2src", "p2load"})
        EXPECT_EQ(cut.value(QLatin1String(key)).toArray().size(), 100) << key;
    QJsonObject partial;
    partial.insert(QStringLiteral("freqs"), QJsonArray{1.0, 2.0});
    partial.insert(QStringLiteral("p1dir"), QJsonArray{-30.0});
    // freqs here has two elements, and every array comes back two long: p1dir gets a 0 appended,
    // and the absent p2load reads as two zeros.
    restored->loadErrorTerms(partial);
    EXPECT_EQ(restored->freqs, (QVector<double>{1.0, 2.0}));
    EXPECT_EQ(restored->p1dir, (QVector<double>{-30.0, 0.0}));
    EXPECT_EQ(restored->p2load, (QVector<double>{0.0, 0.0}));
}

TEST_F(YlmCalibrationRuns, ADirectivityWorseFrom24GHzFailsTheUpperBandOfBothPorts)
{
    SimBench::instance().setFault(bandFault("directivityError", 20.0, 24e9, 0.0));
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kErrorTerms);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 12);
    // Worsening directivity from 24 GHz must fail points 1 and 7, the upper bands of terms 0 and
    // 3, the two ports' directivity, and no other point.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(test->testPoints[i].pass, i != 1 && i != 7) << i;
}

using ErrorTermsEarlyEnds = YlmCalibrationCases<EarlyEndCase>;

TEST_P(ErrorTermsEarlyEnds, EndWithTheirLineNoPointsAndNoFile)
{
    const EarlyEndCase& c = GetParam();
    expectEarlyEnd(kErrorTerms, c.fault, c.value, c.line);
}

// Here an offline unit ends with the factory calibration line, not the temperature line the
// dynamic range test prints.
INSTANTIATE_TEST_SUITE_P(
    Faults, ErrorTermsEarlyEnds,
    ::testing::Values(
        EarlyEndCase{"Cold", "temperature", 35.0, temperatureLine()},
        EarlyEndCase{"NoImage", "factoryCalMissing", 0.0,
                     QStringLiteral("Error reading factory calibration.")},
        EarlyEndCase{"Corrupt", "factoryCalCorrupt", 0.0,
                     QStringLiteral("Invalid factory calibration data, checksum failed.")},
        EarlyEndCase{"Offline", "offline", 0.0,
                     QStringLiteral("Error reading factory calibration.")}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(YlmCalibrationRuns, ErrorTermsAreMeasuredJustAbove35Degrees)
{
    // 35.01 degrees clears the bound that stops 35.0, and all twelve points are measured.
    SimBench::instance().setFault("temperature", kUnit, 35.01);
    SuiteRun run(DeviceName::YLM700);
    CalTest* test = run.test(kErrorTerms);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    EXPECT_EQ(test->testPoints.size(), 12);
}

} // namespace
