// Checks the LT suite tests share: a bench whose signal generator tops out lower, and an abort
// in the middle of a second run that must leave the first run's points.
#pragma once

#include "SuiteRun.h"

#include "session/CalTest.h"

#include "BenchFile.h"
#include "SimBench.h"
#include "vt_os.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// The signal generator of the suite runs' role.
constexpr const char* kLtRunSigGen = "GPIB0::20::INSTR";

// Loads the built-in bench with that generator reporting (and reaching) maxHz.
inline bool loadBenchWithGeneratorTop(double maxHz)
{
    QJsonObject bench = QJsonDocument::fromJson(vtsim::BenchFile::builtInText()).object();
    QJsonArray instruments = bench.value(QStringLiteral("instruments")).toArray();
    for (int i = 0; i < instruments.size(); ++i) {
        QJsonObject instrument = instruments.at(i).toObject();
        if (instrument.value(QStringLiteral("address")).toString() == QLatin1String(kLtRunSigGen)) {
            instrument.insert(QStringLiteral("maxFrequencyHz"), maxHz);
            instruments.replace(i, instrument);
        }
    }
    bench.insert(QStringLiteral("instruments"), instruments);
    return vtsim::SimBench::instance().load(QJsonDocument(bench).toJson().toStdString());
}

// Runs the class once, then aborts its second run among its own lines (at a time scale that
// keeps it running until then): nothing is reported finished and the first run's points stay.
inline void expectAbortKeepsPreviousPoints(DeviceName kind, const char* className)
{
    SCOPED_TRACE(className);
    SuiteRun run(kind);
    CalTest* test = run.test(className);
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(run.run(test));
    const QVector<TestPoint> before = test->testPoints;
    bool finished = false;
    QObject::connect(test, &CalTest::testJustFinished, [&finished] { finished = true; });
    const int firstRunLines = run.output(test).size();
    const double scale = vtos::timeScale();
    vtos::setTimeScale(0.05);
    const bool aborted =
        run.abortWhen(test, [&] { return run.output(test).size() > firstRunLines + 5; });
    vtos::setTimeScale(scale);
    ASSERT_TRUE(aborted);
    EXPECT_FALSE(finished);
    ASSERT_EQ(test->testPoints.size(), before.size());
    EXPECT_EQ(test->testPoints.last().actual_val, before.last().actual_val);
}
