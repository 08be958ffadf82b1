// What the tracking-generator suites' tests share: device waits at time scale 0, the default
// bench afresh for each test, the sessions' unit ids, the lab analyzer's address, and the default
// bench with extra HW380A properties.
#pragma once

#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "BenchFile.h"
#include "SimBench.h"
#include "vt_os.h"

#include "session/CalTest.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace tracking {

constexpr const char* kAnalyzer = "GPIB0::18::INSTR";
constexpr const char* kMeter = "GPIB0::13::INSTR";

inline std::string unitOf(DeviceName kind)
{
    return kind == DeviceName::HW380A ? "HW:38009" : "HW:17005";
}

// The default bench (its MZ700A on a port of its own, so that it can serve as the analyzer) with
// extra HW380A properties.
inline void loadReceiverBench(const nlohmann::json& hw380aProperties = nlohmann::json::object())
{
    nlohmann::json bench = nlohmann::json::parse(vtsim::BenchFile::builtInText());
    for (nlohmann::json& unit : bench["duts"]["HW"]) {
        if (unit["model"] == "HW380A")
            unit["properties"] = hw380aProperties;
    }
    std::string error;
    ASSERT_TRUE(vtsim::SimBench::instance().load(bench.dump(), &error)) << error;
}

inline int countCommands(const char* address, const char* text)
{
    int n = 0;
    for (const std::string& c : vtsim::SimBench::instance().commands(address))
        n += c.find(text) != std::string::npos ? 1 : 0;
    return n;
}

class TrackingTest : public SuiteBenchTest
{
protected:
    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

// Holds the worker at the first output line that matches until Abort is pressed (abortWhen
// with reached()), so that what the worker does next meets a pending abort.
class HoldAtLine
{
public:
    HoldAtLine(CalTest* test, std::function<bool(const QString&)> match)
    {
        connection = QObject::connect(
            test, &CalTest::addText, test,
            [this, match](const QString& line) {
                if (held || !match(line))
                    return;
                held = true;
                QElapsedTimer timer;
                timer.start();
                while (!vtos::cancelled() && timer.elapsed() < 20000)
                    QThread::msleep(1);
            },
            Qt::DirectConnection);
    }
    ~HoldAtLine() { QObject::disconnect(connection); }
    HoldAtLine(const HoldAtLine&) = delete;
    HoldAtLine& operator=(const HoldAtLine&) = delete;

    bool reached() const { return held; }

private:
    std::atomic<bool> held{false};
    QMetaObject::Connection connection;
};

template <class Case>
class TrackingCases : public TrackingTest, public ::testing::WithParamInterface<Case>
{
};

} // namespace tracking
