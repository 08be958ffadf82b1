// Every session as an operator runs a station: the model's session on the default bench as
// shipped, connected, then every tab in order with the answers an operator gives. Every tab must
// pass, and no analyzer overflows: a unit left playing, a cable that the set-up does not show or
// a reading that is not one shows up as a failed tab of a good unit.
#include "FreqAdjOperator.h"
#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"
#include "WarningLog.h"

#include "session/CalTest.h"
#include "suites/fixtures/TestFrequency_JDLT7.h"

#include <QMetaObject>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each tab's run may take a while on a loaded machine; a hang guard only.
constexpr int kTabTimeoutMs = 600000;

struct WalkCase
{
    DeviceName kind;
};

std::string kindName(const ::testing::TestParamInfo<WalkCase>& info)
{
    std::string name;
    for (const QChar c : deviceModelName(info.param.kind)) {
        if (c.isLetterOrNumber())
            name += c.toLatin1();
    }
    // The model texts repeat for the option and chamber kinds: the value keeps them apart.
    return name + "_" + std::to_string(int(info.param.kind));
}

class SessionWalk : public SuiteBenchTest, public ::testing::WithParamInterface<WalkCase>
{
protected:
    // What the operator does at a tab that asks for hands: the JDLT-7's screw turned down and
    // up through both adjustment points.
    void prepareOperator(CalTest* test)
    {
        if (auto* frequency = dynamic_cast<TestFrequency_JDLT7*>(test)) {
            m_screw = FreqAdjOperator{};
            m_screw.offsetsHz = {0, -500, -1100, -1200, -1150, 0, 1100, 1200, 1150, 0};
            prompts.answerDialog(m_screw.answer(frequency));
        }
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
    FreqAdjOperator m_screw;
};

TEST_P(SessionWalk, EveryTabPassesInTabOrder)
{
    // The analyzers' overflow lines, logged from the workers.
    WarningLog overflows(QtDebugMsg, QStringLiteral("overflow"));
    SuiteRun run(GetParam().kind);
    const QList<CalTest*> tabs = run.session().tests;
    ASSERT_FALSE(tabs.isEmpty());
    for (int tab = 0; tab < tabs.size(); ++tab) {
        CalTest* test = tabs[tab];
        SCOPED_TRACE(std::to_string(tab) + " " + test->metaObject()->className() + " \"" +
                     test->name.toStdString() + "\"");
        prompts.clear();
        prepareOperator(test);
        ASSERT_TRUE(test->checkEquipment(true)) << test->missingText.toStdString();
        EXPECT_TRUE(run.run(test, kTabTimeoutMs));
        EXPECT_TRUE(test->testPerformed);
        const QStringList output = run.output(test);
        EXPECT_TRUE(test->passed) << output.join('\n').toStdString();
        // The set-ups keep every analyzer below its converter's limit.
        EXPECT_EQ(overflows.take(), QStringList());
        EXPECT_EQ(output.filter(QStringLiteral("overflow"), Qt::CaseInsensitive), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SessionWalk,
    ::testing::Values(
        WalkCase{DeviceName::KR80A}, WalkCase{DeviceName::KR80C}, WalkCase{DeviceName::KR80D},
        WalkCase{DeviceName::QDX7800}, WalkCase{DeviceName::ZD600},
        WalkCase{DeviceName::PhaseNoiseTestSystem}, WalkCase{DeviceName::JDLT7},
        WalkCase{DeviceName::TWX3}, WalkCase{DeviceName::TWX70}, WalkCase{DeviceName::LT12A},
        WalkCase{DeviceName::LT12B}, WalkCase{DeviceName::LT390A}, WalkCase{DeviceName::LT390B},
        WalkCase{DeviceName::MZ700A}, WalkCase{DeviceName::MZ700B}, WalkCase{DeviceName::MZ700C},
        WalkCase{DeviceName::MZ860B}, WalkCase{DeviceName::MZ860BOptIF},
        WalkCase{DeviceName::MZ860C}, WalkCase{DeviceName::MZ860COptIF},
        WalkCase{DeviceName::NV290}, WalkCase{DeviceName::HW17A}, WalkCase{DeviceName::HW380A},
        WalkCase{DeviceName::YLM700}, WalkCase{DeviceName::XKD37A}, WalkCase{DeviceName::XKD80A},
        WalkCase{DeviceName::XKD900A}, WalkCase{DeviceName::VortaForward},
        WalkCase{DeviceName::VortaReverse}, WalkCase{DeviceName::SP6TMZ700},
        WalkCase{DeviceName::Agilent8769MMZ860}, WalkCase{DeviceName::Agilent8769MMZ700},
        WalkCase{DeviceName::SP6TXKD900}),
    kindName);

} // namespace
