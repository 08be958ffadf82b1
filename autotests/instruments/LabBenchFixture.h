// The default bench with every lab instrument's due date on file, so that drivers connect
// without a date dialog, and waits cut short the way a test's abort cuts them.
#pragma once

#include "ScriptedPrompts.h"
#include "SimBench.h"
#include "core/AppSettings.h"
#include "instruments/lab/CTestEquipment.h"
#include "vt_os.h"

#include <QDate>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

class LabBenchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vtsim::SimBench::instance().reset();
        vtsim::SimBench::instance().clearCommands();
        DueDateSettings settings;
        settings.clear();
        // The serials as the default bench's instruments give them (the multimeter's is "0"
        // from its identity when none is typed).
        for (const QString& serial :
             {QStringLiteral(" MY48180415"), QStringLiteral("3844A00476"), QStringLiteral("0"),
              QStringLiteral("GB43312240"), QStringLiteral("US43320318"),
              QStringLiteral("US41000231"), QStringLiteral("MY46000612"),
              QStringLiteral("MY55410001"), QStringLiteral("MY55410002")})
            settings.setValue(serial, QDate::currentDate().addYears(1));
    }
    void TearDown() override { vtsim::SimBench::instance().reset(); }

    static std::vector<std::string> commandsAt(const char* address)
    {
        return vtsim::SimBench::instance().commands(address);
    }

    // Runs the call on a thread whose waits a test abort ends 100 ms in, at real time; the
    // time from the abort to the call's return.
    static std::chrono::steady_clock::duration abortedAfter(const std::function<void()>& call)
    {
        const double scale = vtos::timeScale();
        vtos::setTimeScale(1.0);
        std::atomic<bool> abort{false};
        std::chrono::steady_clock::time_point returned;
        std::thread worker([&] {
            const vtos::ThreadCancelScope cancel([&abort] { return abort.load(); });
            call();
            returned = std::chrono::steady_clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto aborted = std::chrono::steady_clock::now();
        abort = true;
        worker.join();
        vtos::setTimeScale(scale);
        return returned - aborted;
    }

    ScriptedPrompts prompts;
};
