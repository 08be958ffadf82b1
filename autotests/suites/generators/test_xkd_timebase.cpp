// The XKD900A and XKD80A timebase tests run as the program runs them, with the MZ700A serving as
// analyzer: the verdict and record of a good and of faulty units, the operator's question and
// the adjustment it leads to, a missing carrier and an abort.
#include "CaseName.h"
#include "XkdBench.h"

#include "SimXkdGenerator.h"
#include "SimXkdTruth.h"
#include "vt_os.h"

#include "instruments/Bench.h"
#include "instruments/dut/XKDDevice.h"

#include <QRegularExpression>

#include <cmath>

namespace {

using namespace xkd;

class XkdTimebase : public XkdSuite, public ::testing::WithParamInterface<XkdModelCase>
{
protected:
    CalTest* timebase(SuiteRun& run) const
    {
        return run.test(className("TestTimebase_", GetParam()).c_str());
    }
    static uint16_t trimWord(const XkdModelCase& model)
    {
        const long long serial = std::stoll(std::string(model.unit).substr(4));
        return vtsim::SimBench::instance().xkdGenerator(serial)->snapshot().trimDacWord;
    }
    // The lines of the output pane that match a pattern.
    static int linesMatching(const QStringList& lines, const QString& pattern)
    {
        return lines.filter(QRegularExpression(pattern)).size();
    }
};

TEST_P(XkdTimebase, AGoodUnitPassesStoresItsErrorAndIsAdvisedAgainstAdjusting)
{
    const XkdModelCase& m = GetParam();
    SuiteRun run(m.kind);
    prompts.clear(); // what the station asked while connecting
    CalTest* test = timebase(run);
    ASSERT_NE(test, nullptr);
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    ASSERT_EQ(test->testPoints.size(), 1);
    EXPECT_DOUBLE_EQ(test->testPoints.first().frequency, 1e9);
    EXPECT_DOUBLE_EQ(test->testPoints.first().max_val, 1.0);
    EXPECT_TRUE(run.output(test).contains(QStringLiteral("0.00 ppm Pass")));

    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Update Correction"));
    EXPECT_EQ(prompts.last().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(prompts.last().defaultButton, QMessageBox::No); // Enter writes nothing
    EXPECT_EQ(prompts.last().text,
              QStringLiteral("Would You like to adjust the 10MHz reference correction for your "
                             "%1?\n\nBased on your test results (passed), the adjustment is not "
                             "recommended.\n\nWARNING: If you choose to make the adjustment, the "
                             "software  must be manually restarted to ensure the device is using "
                             "the updated reference corrections.")
                  .arg(QString::fromLatin1(m.what)));

    const QByteArray file = run.resultsFile();
    ASSERT_EQ(file.size(), m.recordBytes);
    EXPECT_EQ(file, run.record().bytes());
    EXPECT_NEAR(doubleAt(file, 824), test->testPoints.first().actual_val, 1e-12);
    for (int offset = 832; offset < m.recordBytes; offset += 8)
        ASSERT_EQ(doubleAt(file, offset), 0.0) << "offset " << offset;
    const QString folder = m.kind == DeviceName::XKD900A ? "xkd900" : "xkd80";
    EXPECT_TRUE(run.resultsFileName().contains("/" + folder + "/"))
        << run.resultsFileName().toStdString();
    EXPECT_TRUE(run.resultsFileName().endsWith("." + folder + "cal"));
}

TEST_P(XkdTimebase, AnAdjustmentOnYesTrimsTheReferenceAndStoresItForTheNextStart)
{
    const XkdModelCase& m = GetParam();
    fault(m.unit, "timebaseError", 0.5);
    SuiteRun run(m.kind);
    prompts.clear(); // what the station asked while connecting
    CalTest* test = timebase(run);
    prompts.answer(QMessageBox::Yes);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed);
    const QStringList out = run.output(test);
    EXPECT_TRUE(out.contains(QStringLiteral("0.50 ppm Pass"))) << out.join('\n').toStdString();
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_FALSE(prompts.last().text.contains(QStringLiteral("not recommended")));
    EXPECT_NEAR(doubleAt(run.record().bytes(), 824), 0.5, 0.01);
    // The point and the file keep the error found before any trim.
    EXPECT_NEAR(test->testPoints.first().actual_val, 0.5, 0.01);
    EXPECT_EQ(linesMatching(out, QStringLiteral("^-?\\d+\\.\\d{10} ppm$")), 3);
    EXPECT_EQ(out.last(), QStringLiteral("Finished writing DAC to flash"));

    run.session().bench.xkdDevice.close();
    ASSERT_TRUE(run.session().bench.xkdDevice.open());
    const int expected =
        vtsim::SimXkdTruth::zeroPpmDacWord - vtsim::SimXkdTruth::dacStepsPerPpm / 2;
    EXPECT_NEAR(trimWord(m), expected, 25);
}

TEST_P(XkdTimebase, NoLeavesTheReferenceAsItWas)
{
    const XkdModelCase& m = GetParam();
    fault(m.unit, "timebaseError", 0.5);
    SuiteRun run(m.kind);
    prompts.clear(); // what the station asked while connecting
    const uint16_t before = trimWord(m);
    CalTest* test = timebase(run);
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(trimWord(m), before);
    EXPECT_EQ(run.output(test).last(), QStringLiteral("0.50 ppm Pass"));
}

struct RefusedAdjustmentCase
{
    const char* what;
    const char* faultName;
    double value;
    bool passes;
    const char* lastLine; // a prefix of the adjustment's last line
};

class XkdTimebaseRefusals : public XkdSuite,
                            public ::testing::WithParamInterface<RefusedAdjustmentCase>
{
};

TEST_P(XkdTimebaseRefusals, AnAdjustmentThatCannotBeStoredSaysSo)
{
    const RefusedAdjustmentCase& c = GetParam();
    fault(kXkd900A.unit, c.faultName, c.value);
    SuiteRun run(DeviceName::XKD900A);
    prompts.clear(); // what the station asked while connecting
    CalTest* test = run.test("TestTimebase_XKD900A");
    prompts.answer(QMessageBox::Yes);
    ASSERT_TRUE(run.run(test));
    EXPECT_EQ(test->passed, c.passes);
    const QStringList out = run.output(test);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_TRUE(out.last().startsWith(QString::fromLatin1(c.lastLine)))
        << out.join('\n').toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Finished writing DAC to flash")));
}

const RefusedAdjustmentCase kRefusals[] = {
    // The library keeps the trim within 2 ppm: the third step still finds about 1 ppm.
    {"beyond the trim range", "timebaseError", 3.0, false,
     "DAC not written to flash because updated timebase did not meet PPM threshold"},
    {"flash history full", "dacHistoryFull", 1.0, true, "DAC not written to flash: "},
};

INSTANTIATE_TEST_SUITE_P(Faults, XkdTimebaseRefusals, ::testing::ValuesIn(kRefusals),
                         caseName<RefusedAdjustmentCase>);

TEST_P(XkdTimebase, AnErrorBeyondTheLimitFails)
{
    const XkdModelCase& m = GetParam();
    fault(m.unit, "timebaseError", 2.0);
    SuiteRun run(m.kind);
    prompts.clear(); // what the station asked while connecting
    CalTest* test = timebase(run);
    prompts.answer(QMessageBox::No);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(run.output(test).contains(QStringLiteral("2.00 ppm Fail")));
}

TEST_P(XkdTimebase, NoCarrierAtTheAnalyzerEndsWithoutPointQuestionOrFile)
{
    const XkdModelCase& m = GetParam();
    fault(kMz, "disconnected", 1.0);
    SuiteRun run(m.kind);
    prompts.clear(); // what the station asked while connecting
    CalTest* test = timebase(run);
    prompts.answer(QMessageBox::Yes);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_EQ(run.output(test), QStringList{QStringLiteral("No RF input detected")});
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_TRUE(run.resultsFile().isEmpty());
}

TEST_P(XkdTimebase, AnAbortDuringTheMeasurementLeavesNoPointQuestionOrFile)
{
    const XkdModelCase& m = GetParam();
    SuiteRun run(m.kind);
    prompts.clear(); // what the station asked while connecting
    CalTest* test = timebase(run);
    prompts.answer(QMessageBox::Yes);
    // At full time scale the generator's output takes real time: the abort lands inside it.
    vtos::setTimeScale(1.0);
    ASSERT_TRUE(run.abortWhen(test, [] { return true; }));
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_TRUE(run.resultsFile().isEmpty());
    EXPECT_EQ(doubleAt(run.record().bytes(), 824), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Models, XkdTimebase, ::testing::ValuesIn(kXkdModels),
                         caseName<XkdModelCase>);

} // namespace
