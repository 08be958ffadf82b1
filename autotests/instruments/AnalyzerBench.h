// A bench for the analyzer wrapper tests: the built-in bench with its analyzer units on one port,
// with edits, a generator tone at that port through the lab generator's driver, a short time
// scale, scripted prompts.
#pragma once

#include "ScriptedPrompts.h"
#include "core/AppSettings.h"
#include "instruments/EquipmentRequirement.h"
#include "instruments/lab/CSignalGenerator.h"

#include "BenchFile.h"
#include "SimBench.h"
#include "vt_os.h"

#include <QDate>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class AnalyzerBench : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedScale = vtos::timeScale();
        vtos::setTimeScale(0.01);
        useBench();
    }
    void TearDown() override
    {
        vtsim::SimBench::instance().reset();
        vtos::setTimeScale(savedScale);
    }

    // The built-in bench with the analyzer families of the wrapper tests on the DUT port "dut",
    // as a bench file without ports has them, so that the generator tone reaches every one.
    static void useBench()
    {
        loadBench([](nlohmann::json&) {});
    }
    // That bench after an edit of its JSON.
    static void loadBench(const std::function<void(nlohmann::json&)>& edit)
    {
        nlohmann::json doc = nlohmann::json::parse(vtsim::BenchFile::builtInText());
        for (const char* family : {"KR", "QDX", "LT", "MZ", "NV"}) {
            for (nlohmann::json& unit : doc["duts"][family])
                unit["port"] = "dut";
        }
        edit(doc);
        std::string error;
        ASSERT_TRUE(vtsim::SimBench::instance().load(doc.dump(), &error)) << error;
    }
    // The bench with one unit of a family, its first, changed (the rack's other models left out).
    static void editUnit(const char* family, const std::function<void(nlohmann::json&)>& edit)
    {
        loadBench([&](nlohmann::json& doc) {
            nlohmann::json& units = doc["duts"][family];
            units = nlohmann::json::array({units[0]});
            edit(units[0]);
        });
    }

    // The lab generator (GPIB 19) cabled to the DUT (the "direct" set-up's second step), putting
    // out a carrier.
    void generatorTone(double hz, double dbm)
    {
        vtsim::SimBench::instance().useSetup("direct#2");
        if (!generator) {
            DueDateSettings().setValue(QStringLiteral("MY48180415"),
                                       QDate::currentDate().addYears(1));
            generator = std::make_unique<CSignalGenerator>(EquipmentModelId::AgilentMxg, 19,
                                                           QStringLiteral("MY48180415"),
                                                           QStringLiteral("Signal Generator"));
            ASSERT_TRUE(generator->connected);
        }
        ASSERT_TRUE(
            generator->setFrequencyAndLevel(static_cast<float>(hz), static_cast<float>(dbm)));
    }
    // The status a library call of a family's units returns (firstCalls 0: every call).
    static void statusFault(const char* function, const char* target, double status,
                            long long firstCalls = 0)
    {
        vtsim::Fault fault;
        fault.name = "status";
        fault.function = function;
        fault.target = target;
        fault.value = status;
        fault.firstCalls = firstCalls;
        vtsim::SimBench::instance().setFault(fault);
    }
    // The status the next calls of a function return; the bench's other faults are cleared, so
    // that its call counts start afresh.
    static void failNext(const char* function, const char* target, double status,
                         long long calls = 1)
    {
        vtsim::SimBench::instance().clearFaults();
        statusFault(function, target, status, calls);
    }
    static double pathLoss(double hz)
    {
        return vtsim::SimBench::instance().pathLossDb("sigGen", "dut", hz).value_or(1000.0);
    }

    ScriptedPrompts prompts;
    std::unique_ptr<CSignalGenerator> generator;
    double savedScale = 1.0;
};
