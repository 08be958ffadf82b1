// What the XKD900A and XKD80A suites share: their rosters, the equipment each test asks for,
// the production limits and the results record every completed run writes whole.
#include "CaseName.h"
#include "XkdBench.h"

#include "session/ModelSession.h"
#include "session/SessionCatalogue.h"
#include "session/TestCatalogue.h"
#include "suites/analyzers/ProductionLimits.h"
#include "suites/generators/XkdGeneratorTest.h"

#include <memory>

namespace {

using namespace xkd;

using XkdFrame = XkdSuite;

// Each session's catalogue must list exactly its eleven classes in tab order, each named "Test" +
// kind + "_" + model; index 0 of XKD900A, for example, must be "TestIFFlatness_XKD900A". The two
// rosters differ only in the order of their first three tabs.
TEST_F(XkdFrame, BothSessionsHoldTheirElevenTestsInTheirTabOrder)
{
    const struct
    {
        DeviceName kind;
        std::vector<std::string> kinds;
    } sessions[] = {
        {DeviceName::XKD900A,
         {"IFFlatness", "Amplitude", "Timebase", "Harmonics", "ImageResponseNarrow",
          "ImageResponseFull", "CarrierFeedthrough", "Spurious", "PhaseNoise", "EVM", "ACPR"}},
        {DeviceName::XKD80A,
         {"Timebase", "Amplitude", "IFFlatness", "Harmonics", "ImageResponseNarrow",
          "ImageResponseFull", "CarrierFeedthrough", "Spurious", "PhaseNoise", "EVM", "ACPR"}},
    };
    for (const auto& s : sessions) {
        Preferences prefs;
        const std::unique_ptr<ModelSession> session = ModelSession::build(s.kind, &prefs);
        const std::vector<SessionTestEntry> entries = SessionCatalogue::testEntries(s.kind);
        ASSERT_EQ(entries.size(), s.kinds.size());
        // Any kind other than XKD900A takes the "XKD80A" suffix, so this test holds only while the
        // table names these two models.
        const std::string model = s.kind == DeviceName::XKD900A ? "XKD900A" : "XKD80A";
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].testClass->className, "Test" + s.kinds[i] + "_" + model);
    }
}

// The lookup goes by class name; an unknown model such as XKD37A gives null.
TEST_F(XkdFrame, TheModelTableKnowsBothModelsByTheirClassNames)
{
    const XkdModel* xkd900 = XkdGeneratorTest::modelOf("TestTimebase_XKD900A");
    const XkdModel* xkd80 = XkdGeneratorTest::modelOf("TestAmplitude_XKD80A");
    ASSERT_NE(xkd900, nullptr);
    ASSERT_NE(xkd80, nullptr);
    EXPECT_EQ(xkd900->points, 400);
    EXPECT_TRUE(xkd900->usbSensor);
    EXPECT_EQ(xkd80->points, 120);
    EXPECT_FALSE(xkd80->usbSensor);
    EXPECT_EQ(XkdGeneratorTest::modelOf("TestTimebase_XKD37A"), nullptr);
    // Point 399 is the 400th and last point of the XKD900A list, at 20 GHz.
    EXPECT_DOUBLE_EQ(XkdGeneratorTest::pointFrequency(399), 20e9);
}

// One test class, with the text its missing-equipment probe must produce and the first limit it
// must get in production.
struct EquipmentCase
{
    const char* what;
    const char* className;
    // Each missing item is on its own line, ending in a newline, with the DUT always first.
    const char* missing; // with nothing connected, probe false
    double productionLimit;
};

const EquipmentCase kEquipment[] = {
    {"XKD900A timebase", "TestTimebase_XKD900A",
     "Missing DUT\nMissing MZ700A Spectrum Analyzer\n", 0.15},
    {"XKD80A timebase", "TestTimebase_XKD80A", "Missing DUT\nMissing MZ700A Spectrum Analyzer\n",
     0.15},
    {"XKD900A phase noise", "TestPhaseNoise_XKD900A",
     "Missing DUT\nMissing MZ700A Spectrum Analyzer\n", -91.0},
    {"XKD80A phase noise", "TestPhaseNoise_XKD80A",
     "Missing DUT\nMissing MZ700A Spectrum Analyzer\n", -91.0},
    {"XKD900A amplitude", "TestAmplitude_XKD900A",
     "Missing DUT\nMissing USB Power Sensor\nMissing Attenuator\n", 1.7},
    {"XKD80A amplitude", "TestAmplitude_XKD80A",
     "Missing DUT\nMissing Power Meter\nMissing Power Sensor\nMissing Attenuator\n", 1.7},
    {"XKD900A IF flatness", "TestIFFlatness_XKD900A", "Missing DUT\nMissing USB Power Sensor\n",
     0.425},
    {"XKD80A IF flatness", "TestIFFlatness_XKD80A",
     "Missing DUT\nMissing Power Meter\nMissing Power Sensor\n", 0.425},
};

class XkdEquipment : public XkdSuite, public ::testing::WithParamInterface<EquipmentCase>
{
};

TEST_P(XkdEquipment, NothingConnectedMissesTheUnitAndTheTestsOwnEquipment)
{
    const EquipmentCase& c = GetParam();
    // Only the XKD900A row has a USB sensor, so the class's model row picks its session:
    // "TestAmplitude_XKD80A" builds an XKD80A one.
    const DeviceName kind = XkdGeneratorTest::modelOf(c.className)->usbSensor
                                ? DeviceName::XKD900A
                                : DeviceName::XKD80A;
    Preferences prefs;
    const std::unique_ptr<ModelSession> session = ModelSession::build(kind, &prefs);
    CalTest* test = SuiteRun::find(*session, c.className);
    ASSERT_NE(test, nullptr);
    ASSERT_NE(dynamic_cast<XkdGeneratorTest*>(test), nullptr);
    // A session built without a SuiteRun has nothing connected, so the probe fails and fills
    // missingText in the order the table gives.
    EXPECT_FALSE(test->checkEquipment(false));
    EXPECT_EQ(test->missingText, QString::fromLatin1(c.missing));
}

TEST_P(XkdEquipment, ProductionDerivesTheLimitByTheClassRuleAndTheBenchHasAllItNeeds)
{
    const EquipmentCase& c = GetParam();
    const DeviceName kind = XkdGeneratorTest::modelOf(c.className)->usbSensor
                                ? DeviceName::XKD900A
                                : DeviceName::XKD80A;
    // The second argument is true here and not in the other runs, and this test expects production
    // limits from it.
    SuiteRun run(kind, true);
    CalTest* test = run.test(c.className);
    ASSERT_NE(test, nullptr);
    ASSERT_FALSE(test->limits.isEmpty());
    // Only the first limit is checked, e.g. 0.15 for the timebase or -91.0 for phase noise.
    EXPECT_DOUBLE_EQ(test->limits.first(), c.productionLimit);
    // With the run's bench, each piece of equipment the class asks for must be present, or the
    // missing text is printed.
    EXPECT_TRUE(test->checkEquipment(true)) << test->missingText.toStdString();
}

TEST_F(XkdFrame, TheScaledProductionRulesKeepTheirFactors)
{
    // The rules scale a spec by fixed factors: 1.0 x 0.85 = 0.85, and 3.0 x 0.89 = 2.67.
    EXPECT_DOUBLE_EQ(deriveLimitScaled85(1.0), 0.85);
    EXPECT_DOUBLE_EQ(deriveLimitScaled89(3.0), 2.67);
}

INSTANTIATE_TEST_SUITE_P(Classes, XkdEquipment, ::testing::ValuesIn(kEquipment),
                         caseName<EquipmentCase>);

} // namespace
