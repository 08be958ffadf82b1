/*
 * Tests the VORTA and SP6T classes against the SimBench singleton. The checks cover initialisation
 * on the default bench, benches where a fixture is absent or given a named fault, a fault on one
 * fixture that is later cleared, and routing calls whose chosen throw the bench records. Every
 * test in the fixture resets the bench afterwards, so benches and faults loaded by one test never
 * reach the next.
 */
#include "SP6T.h"
#include "SimBench.h"
#include "VORTA.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vtsim::SimBench;

namespace {

class FixtureTest : public ::testing::Test
{
protected:
    // The SimBench instance is shared across tests; resetting it here stops a loaded bench or
    // fault from carrying over.
    void TearDown() override { SimBench::instance().reset(); }

    // Loads a JSON bench description; if the load fails, the bench's error text is attached to the
    // failure message.
    static void load(const char* json)
    {
        std::string error;
        ASSERT_TRUE(SimBench::instance().load(json, &error)) << error;
    }
};

} // namespace

TEST_F(FixtureTest, TheDefaultBenchsFixturesInitialiseAndGiveTheMatrixNumber)
{
    VORTA matrix;
    SP6T sixWay;
    // Before InitializeFTDI, neither object reports as initialised and the number reads 0.
    EXPECT_FALSE(matrix.FTDIInitialized());
    EXPECT_EQ(matrix.GetVORTANumber(), 0);
    EXPECT_FALSE(sixWay.FTDIInitialized());

    EXPECT_TRUE(matrix.InitializeFTDI());
    EXPECT_TRUE(matrix.FTDIInitialized());
    // The default bench reports number 4 once initialised.
    EXPECT_EQ(matrix.GetVORTANumber(), 4);
    EXPECT_TRUE(sixWay.Initialize());
    EXPECT_TRUE(sixWay.FTDIInitialized());
}

TEST_F(FixtureTest, AnAbsentOrFaultyFixtureDoesNotInitialise)
{
    struct Case
    {
        const char* what;
        const char* bench;
        // The same fault name is set on both fixtures.
        const char* fault; // on both fixtures; null: none
    };
    // Both fixtures are present with number 12, so under each fault the number must still read 0
    // after the failed initialisation.
    const char* const present = R"json({ "fixtures": {
        "vorta": { "present": true, "number": 12 }, "sp6t": { "present": true } } })json";
    const std::vector<Case> cases{
        {"listed as not present", R"json({ "fixtures": {
            "vorta": { "present": false, "number": 12 }, "sp6t": { "present": false } } })json",
         nullptr},
        {"not on the bench at all", R"json({ "fixtures": {} })json", nullptr},
        {"missing", present, "missing"},
        {"refusing", present, "refuse"},
        {"taking no commands", present, "offline"},
        {"never answering", present, "silent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.bench);
        if (c.fault != nullptr) {
            SimBench::instance().setFault(c.fault, "vorta");
            SimBench::instance().setFault(c.fault, "sp6t");
        }
        VORTA matrix;
        SP6T sixWay;
        EXPECT_FALSE(matrix.InitializeFTDI());
        EXPECT_FALSE(matrix.FTDIInitialized());
        EXPECT_EQ(matrix.GetVORTANumber(), 0);
        EXPECT_FALSE(sixWay.Initialize());
        EXPECT_FALSE(sixWay.FTDIInitialized());
    }
}

TEST_F(FixtureTest, AFaultOnOneFixtureLeavesTheOtherAndALaterInitialisationSeesTheBenchAsItIsThen)
{
    load(R"json({ "fixtures": {
        "vorta": { "present": true, "number": 7 }, "sp6t": { "present": true } } })json");
    VORTA matrix;
    SP6T sixWay;
    ASSERT_TRUE(matrix.InitializeFTDI());
    EXPECT_EQ(matrix.GetVORTANumber(), 7);

    // The fault is set on vorta only: sixWay still initialises, while re-initialising matrix fails
    // and drops both its initialised state and its number.
    SimBench::instance().setFault("refuse", "vorta");
    EXPECT_TRUE(sixWay.Initialize());
    EXPECT_FALSE(matrix.InitializeFTDI());
    EXPECT_FALSE(matrix.FTDIInitialized());
    EXPECT_EQ(matrix.GetVORTANumber(), 0);

    // Clearing the same fault name on the same fixture lets the next initialisation succeed and
    // read 7 again.
    SimBench::instance().clearFault("refuse", "vorta");
    EXPECT_TRUE(matrix.InitializeFTDI());
    EXPECT_EQ(matrix.GetVORTANumber(), 7);
}

TEST_F(FixtureTest, TheRoutingCallsSelectTheLineTheFixtureTakes)
{
    auto& bench = SimBench::instance();
    VORTA matrix;
    SP6T sixWay;
    // Before initialisation nothing is sent.
    EXPECT_EQ(matrix.SwitchDUT(2), -1);
    EXPECT_EQ(matrix.DeselectPMReference(), -1);
    EXPECT_FALSE(sixWay.Switch(2));
    EXPECT_EQ(sixWay.SwitchID(), -1);
    EXPECT_EQ(bench.selectedThrow("vorta"), 0);

    ASSERT_TRUE(matrix.InitializeFTDI());
    ASSERT_TRUE(sixWay.Initialize());
    EXPECT_EQ(sixWay.SwitchID(), 1);
    EXPECT_EQ(matrix.DeselectPMReference(), 0);
    EXPECT_EQ(matrix.SelectPowerSensorA(), 0);
    EXPECT_EQ(matrix.SwitchSource(0), 0);
    EXPECT_EQ(matrix.RouteDUTToPM(), 0);
    // Argument 15 selects throw 16, one higher, and 16 is refused; SP6T works the same way, with 5
    // selecting throw 6 and 6 refused.
    EXPECT_EQ(matrix.SwitchDUT(15), 0);
    EXPECT_EQ(bench.selectedThrow("vorta"), 16);
    EXPECT_EQ(matrix.SwitchDUT(16), -1); // the matrix has 16 lines
    EXPECT_TRUE(sixWay.Switch(5));
    EXPECT_EQ(bench.selectedThrow("sp6t"), 6);
    EXPECT_FALSE(sixWay.Switch(6));

    // A refused call returns the fault's status and routes nothing.
    bench.setFault("status:SwitchDUT", "vorta", -7);
    bench.setFault("status:Switch", "sp6t", -2);
    // A "status:<call>" fault makes the named call return the given status and leave the recorded
    // throw unchanged. DeselectPMReference has no such fault, so it still returns 0.
    EXPECT_EQ(matrix.SwitchDUT(3), -7);
    EXPECT_EQ(bench.selectedThrow("vorta"), 16);
    EXPECT_FALSE(sixWay.Switch(1));
    EXPECT_EQ(bench.selectedThrow("sp6t"), 6);
    EXPECT_EQ(matrix.DeselectPMReference(), 0);
}
