// What the tests of the receiver suites share: a fixture at time scale 0 on the default bench (or
// a variant of it), the raw results file's doubles, the failed points of a run, whether a unit is
// back at its automatic attenuation, and what an aborted run must keep.
#pragma once

#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "instruments/Bench.h"
#include "session/CalTest.h"
#include "suites/receivers/ReceiverDut.h"

#include "BenchFile.h"
#include "SimBench.h"
#include "vt_os.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

// Loads a limit file holding `value` for each of the class's limits (and the `more` keys);
// true when the class takes it.
inline bool loadEvenLimits(CalTest* test, const QString& name, double value,
                           QJsonObject more = {})
{
    QJsonArray limits;
    for (int i = 0; i < test->nLimits; ++i)
        limits.append(value);
    more.insert(QStringLiteral("name"), name);
    more.insert(QStringLiteral("limits"), limits);
    return test->loadLimits(more);
}

class ReceiverBench : public SuiteBenchTest
{
protected:
    // The session's run on the default bench, changed by `change` when given (the built-in
    // bench file as JSON).
    static std::unique_ptr<SuiteRun> suite(DeviceName kind, bool production = false,
                                           const std::function<void(nlohmann::json&)>& change = {})
    {
        vtsim::SimBench::instance().reset();
        if (change) {
            nlohmann::json bench = nlohmann::json::parse(vtsim::BenchFile::builtInText());
            change(bench);
            std::string error;
            EXPECT_TRUE(vtsim::SimBench::instance().load(bench.dump(), &error)) << error;
        }
        return std::make_unique<SuiteRun>(kind, production);
    }

    // The receiver model of the first unit of a family in the bench file.
    static nlohmann::json& firstUnit(nlohmann::json& bench, const char* family)
    {
        return bench["duts"][family][0];
    }

    static double recordDouble(const QByteArray& bytes, int offset)
    {
        const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + offset);
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    static int failedPoints(const CalTest* test) { return SuiteRun::failedPoints(test); }

    // A tone put straight onto the unit's input reads the same when the unit's every stepped
    // attenuation setting is made to read it 20 dB high: the unit is at automatic attenuation.
    static void expectAutomaticAttenuation(SuiteRun& run, ReceiverDut::Family family,
                                           const std::string& unitId)
    {
        vtsim::SimBench& bench = vtsim::SimBench::instance();
        vtsim::Source tone;
        tone.id = "attenuation-probe";
        tone.port = bench.unitPort(unitId).value_or(std::string());
        tone.frequencyHz = 1e9;
        tone.levelDbm = -30.0;
        bench.setSource(tone);
        ReceiverDut unit(run.session().bench, family);
        AnalyzerDevice::SweepRequest sweep{1e9, 100e3, 1e3, 1e3, -10.0, 1, 0, 1, 2, 0, 0};
        const double before = unit.sweepPeakLevel(sweep);
        ASSERT_GT(before, -40.0);
        for (int a = 0; a < 7; ++a) {
            vtsim::Fault f;
            f.name = "gainError";
            f.target = unitId;
            f.value = 20.0;
            f.attenuation = a;
            bench.setFault(f);
        }
        EXPECT_NEAR(unit.sweepPeakLevel(sweep), before, 1.0);
        bench.removeSource(tone.id);
    }

    // A reading equal to its limit fails: the class runs once, then again with its one limit at
    // the first run's highest reading. The bench's noise starts afresh with each reset, so the
    // second run reads what the first read.
    void expectAReadingAtItsLimitFails(DeviceName kind, const char* className)
    {
        double highest = -1000.0;
        {
            const auto run = suite(kind);
            CalTest* test = run->test(className);
            ASSERT_TRUE(run->run(test));
            for (const TestPoint& p : test->testPoints)
                highest = std::max(highest, p.actual_val);
        }
        const auto run = suite(kind);
        CalTest* test = run->test(className);
        test->limits = {highest};
        ASSERT_TRUE(run->run(test));
        EXPECT_GE(failedPoints(test), 1);
        for (const TestPoint& p : test->testPoints)
            EXPECT_EQ(p.pass, p.actual_val < highest);
    }

    // What a run left for the operator: its points and verdict, the results record and file, and
    // how many lines it showed.
    struct KeptRun
    {
        QVector<TestPoint> points;
        bool passed = false;
        QByteArray record;
        QByteArray file;
        int lines = 0;
    };

    static KeptRun keptRun(SuiteRun& run, CalTest* test)
    {
        return {test->testPoints, test->passed, run.record().bytes(), run.resultsFile(),
                int(run.output(test).size())};
    }

    // Runs the test again and presses Abort once that run has shown `lines` lines: it ends
    // without finishing, and the points, verdict, record and file of `kept` stay as they were.
    static void expectAbortKeeps(SuiteRun& run, CalTest* test, const KeptRun& kept, int lines)
    {
        bool finished = false;
        const QMetaObject::Connection seen =
            QObject::connect(test, &CalTest::testJustFinished, [&finished] { finished = true; });
        EXPECT_TRUE(
            run.abortWhen(test, [&] { return run.output(test).size() >= kept.lines + lines; }));
        QObject::disconnect(seen);
        EXPECT_FALSE(finished) << test->name.toStdString();
        EXPECT_FALSE(test->isRunning());
        EXPECT_EQ(test->passed, kept.passed);
        ASSERT_EQ(test->testPoints.size(), kept.points.size());
        for (int i = 0; i < kept.points.size(); ++i)
            EXPECT_EQ(test->testPoints[i].actual_val, kept.points[i].actual_val) << i;
        EXPECT_EQ(run.record().bytes(), kept.record);
        EXPECT_EQ(run.resultsFile(), kept.file);
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

// A table of cases over sessions built with nothing connected: the catalogue's facts and the
// missing lists.
template <class Case>
class BareSessionCases : public ::testing::TestWithParam<Case>
{
protected:
    TestLimitsFolder limitsFolder;
};

// A table of cases over the fixture.
template <class Case>
class ReceiverBenchCases : public ReceiverBench, public ::testing::WithParamInterface<Case>
{
};
