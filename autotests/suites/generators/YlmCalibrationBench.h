// What the tests of the YLM700 classes that use the factory calibration share: the default
// bench afresh at time scale 0, the shipped limits, a scripted operator, the check that no run
// leaves its unpacked calibration behind, and readers of the report and the results file.
#pragma once

#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "SimBench.h"

#include "report/ReportDocument.h"
#include "session/CalTest.h"
#include "suites/generators/FactoryCalibration.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtEndian>

#include <cstring>
#include <ostream>

namespace ylmcal {

constexpr const char* kUnit = "YLM700:70015";
constexpr const char* kErrorTerms = "TestUncorrectedErrorTerms_YLM700";
constexpr const char* kDynamicRange = "TestDynamicRange_YLM700";

class YlmCalibrationRuns : public SuiteBenchTest
{
protected:
    // The runs unpack into a temporary folder of this case's own, so that what another
    // process leaves meanwhile does not count.
    void SetUp() override
    {
        SuiteBenchTest::SetUp();
        m_savedTmp = qgetenv("TMPDIR");
        ASSERT_TRUE(m_tmp.isValid());
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // No run leaves its unpacked calibration behind.
        EXPECT_EQ(leftoverCalibrationFiles(), QStringList());
        if (m_savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTmp);
        SuiteBenchTest::TearDown();
    }

    static QStringList leftoverCalibrationFiles()
    {
        const QFileInfo pattern(FactoryCalibration::fileTemplate());
        return QDir(pattern.path())
            .entryList({pattern.fileName().replace(QStringLiteral("XXXXXX"), QStringLiteral("*"))},
                       QDir::Files);
    }

    // The images (charts) of the test's report section.
    static int imageCount(CalTest* test)
    {
        ReportDocument document;
        test->writeReport(&document);
        int images = 0;
        for (QTextBlock b = document.document()->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it)
                images += it.fragment().charFormat().isImageFormat() ? 1 : 0;
        }
        return images;
    }

    static double doubleAt(const QByteArray& bytes, int offset)
    {
        double v = 0.0;
        const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + offset);
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    // The fault, set once the station is up, ends the class's run with its line: no points
    // (the last run's are gone), failed, and no results file.
    void expectEarlyEnd(const char* className, const char* fault, double value,
                        const QString& line)
    {
        SuiteRun run(DeviceName::YLM700);
        vtsim::SimBench::instance().setFault(fault, kUnit, value);
        CalTest* test = run.test(className);
        test->testPoints = {TestPoint()}; // a previous run's
        ASSERT_TRUE(run.run(test));
        EXPECT_FALSE(test->passed);
        EXPECT_TRUE(test->testPerformed);
        EXPECT_TRUE(test->testPoints.isEmpty());
        EXPECT_EQ(run.output(test).join(QLatin1Char('\n')), line);
        EXPECT_TRUE(run.resultsFile().isEmpty());
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;

private:
    QTemporaryDir m_tmp;
    QByteArray m_savedTmp;
};

// A fault of the unit limited to a band of frequencies (maxHz 0: no upper end).
inline vtsim::Fault bandFault(const char* name, double value, double minHz, double maxHz)
{
    vtsim::Fault fault;
    fault.name = name;
    fault.target = kUnit;
    fault.value = value;
    fault.minHz = minHz;
    fault.maxHz = maxHz;
    return fault;
}

inline QString temperatureLine()
{
    return QStringLiteral(
        "Instrument not at correct temperature.\nCurrent temp 35.00 C, (Must be over 35.0 C).");
}

// A fault of the unit and the line its run ends with.
struct EarlyEndCase
{
    const char* what;
    const char* fault;
    double value;
    QString line;
};

inline void PrintTo(const EarlyEndCase& c, std::ostream* os)
{
    *os << c.what;
}

template <class Case>
class YlmCalibrationCases : public YlmCalibrationRuns, public ::testing::WithParamInterface<Case>
{
};

} // namespace ylmcal
