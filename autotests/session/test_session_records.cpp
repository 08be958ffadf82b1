// Test points and a test's object in a session file, limit loading, and the bench and session
// that hold the tests.
#include "CaseName.h"
#include "ScriptedTest.h"
#include "TestPage.h"

#include "core/Preferences.h"
#include "instruments/Bench.h"
#include "session/CalibrationSession.h"

#include "WarningLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

using Step = ScriptedTest::Step;

namespace {

// Every value here is exact in binary floating point (whole numbers, halves, quarters, an eighth),
// so it comes back unchanged through JSON text and the exact EXPECT_EQ comparisons can hold.
// uses_min and uses_max differ, so a swapped key would show.
TestPoint samplePoint()
{
    TestPoint p;
    p.frequency = 1.25e9;
    p.min_val = -3.5;
    p.max_val = 2.25;
    p.actual_val = 0.125;
    p.pass = true;
    p.uses_min = true;
    p.uses_max = false;
    p.range = {1.2e9, 1.3e9};
    return p;
}

// Compares all nine values exactly, the range as its lo and hi. It uses EXPECT rather than ASSERT,
// so one call reports every field that differs.
void expectSamePoint(const TestPoint& a, const TestPoint& b)
{
    EXPECT_EQ(a.frequency, b.frequency);
    EXPECT_EQ(a.min_val, b.min_val);
    EXPECT_EQ(a.max_val, b.max_val);
    EXPECT_EQ(a.actual_val, b.actual_val);
    EXPECT_EQ(a.pass, b.pass);
    EXPECT_EQ(a.uses_min, b.uses_min);
    EXPECT_EQ(a.uses_max, b.uses_max);
    EXPECT_EQ(a.range.lo, b.range.lo);
    EXPECT_EQ(a.range.hi, b.range.hi);
}

// Writes the object out as JSON text and parses it back. The reading side then sees the values as
// a file on disk would give them, not as the writer put them in.
QJsonObject reparsed(const QJsonObject& object)
{
    return QJsonDocument::fromJson(QJsonDocument(object).toJson()).object();
}

// Fixture for tests that drive one ScriptedTest against a shared bench and preferences.
class RecordsTest : public ::testing::Test
{
protected:
    // Each call replaces any earlier test object. It sets tabId to 3, the value the signal
    // expectations below look for.
    ScriptedTest* make(bool reviewOnFail = false)
    {
        test = std::make_unique<ScriptedTest>(&bench, &prefs, QVector<Step>{}, reviewOnFail);
        test->tabId = 3;
        return test.get();
    }

    // bench and prefs are declared before test, so members are destroyed in reverse order and the
    // test object goes first, while the bench and preferences it points at still exist.
    Bench bench;
    Preferences prefs;
    std::unique_ptr<ScriptedTest> test;
};

// A CalibrationSession whose two print hooks do nothing, so a session can be built and destroyed
// here without producing a report or certificate.
class TestSession : public CalibrationSession
{
public:
    explicit TestSession(Preferences* prefs) : CalibrationSession(DeviceName::NV290, prefs) {}
    void printCalibrationReport(FacilityInfo*, bool, bool) override {}
    void printCalibrationCert(FacilityInfo*) override {}
};

} // namespace

TEST(TestPointJson, RoundTripKeepsAllNineValues)
{
    QJsonObject object;
    samplePoint().toJson(object);
    // QJsonObject::keys() comes back sorted, and range is one nested key, so the nine values fill
    // eight keys.
    EXPECT_EQ(object.keys(), QStringList({"actual_val", "frequency", "max_val", "min_val", "pass",
                                          "range", "uses_max", "uses_min"}));
    TestPoint back;
    back.fromJson(reparsed(object));
    expectSamePoint(back, samplePoint());
}

TEST(TestPointJson, MissingOrMistypedKeysReadAsZero)
{
    TestPoint p = samplePoint();
    // A string frequency, an integer pass and a non-object range are each read as the default.
    // Every key not given is also reset, so nothing of samplePoint's values survives the call.
    p.fromJson(QJsonObject{{"frequency", "10"}, {"pass", 1}, {"range", 5}});
    expectSamePoint(p, TestPoint());
}

TEST_F(RecordsTest, TestObjectRoundTrip)
{
    ScriptedTest* t = make();
    t->name = QStringLiteral("Renamed");
    t->testPerformed = true;
    t->passed = true;
    t->isFrequencyLimited = true;
    t->frequencyLimit = 4.3e9;
    t->notApplicable = true;
    TestPoint failing = samplePoint();
    failing.pass = false;
    // failing is kept for the second object below; the saved test holds two passing points.
    t->testPoints = {samplePoint(), samplePoint()};
    QJsonObject object;
    t->toJson(object);
    EXPECT_EQ(object.value("tabID").toInt(), 3);
    EXPECT_EQ(object.value("testPoints").toArray().size(), 2);

    ScriptedTest other(&bench, &prefs, {});
    other.tabId = 3;
    // The target starts with three failing points. The size check at the end proves the loaded
    // points replace the old list and are not appended to it.
    other.testPoints = {failing, failing, failing};
    QSignalSpy status(&other, &CalTest::updateButtonStatus);
    other.fromJson(reparsed(object));

    EXPECT_EQ(other.name, QStringLiteral("Renamed"));
    EXPECT_TRUE(other.testPerformed);
    EXPECT_TRUE(other.passed);
    EXPECT_TRUE(other.isFrequencyLimited);
    EXPECT_EQ(other.frequencyLimit, 4.3e9);
    EXPECT_TRUE(other.notApplicable);
    ASSERT_EQ(other.testPoints.size(), 2);
    expectSamePoint(other.testPoints[1], samplePoint());
    EXPECT_EQ(TestPage{other.page}.status(), QStringLiteral("Passed"));
    // One load emits one status signal. Across the cases in this file its arguments read as the
    // tab id, passed, performed, and a flag set only when a review-on-fail test restores with a
    // failing point.
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0), QVariantList({3, true, true, false}));
}

TEST_F(RecordsTest, RestoredVerdictFollowsThePointsAndTheFileCannotMoveOrHideTheTest)
{
    ScriptedTest* t = make();
    TestPoint failing = samplePoint();
    failing.pass = false;
    QJsonObject pointObject;
    failing.toJson(pointObject);
    // The file claims a pass, a different tabID and isInternal. The checks show the verdict is
    // taken from the failing point, while the tab id and internal flag stay as the program set
    // them.
    const QJsonObject object{{"name", "Scripted"},
                             {"tabID", 7},
                             {"passed", true},
                             {"testPerformed", true},
                             {"isInternal", true},
                             {"notApplicable", false},
                             {"testPoints", QJsonArray{pointObject}}};
    QSignalSpy status(t, &CalTest::updateButtonStatus);
    WarningLog log;
    t->fromJson(object);

    EXPECT_FALSE(t->passed);
    EXPECT_EQ(t->tabId, 3);
    EXPECT_FALSE(t->isInternal);
    EXPECT_EQ(TestPage{t->page}.status(), QStringLiteral("Failed"));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0), QVariantList({3, false, true, false}));
    // Three warning lines are expected; on a mismatch the message prints them all.
    EXPECT_EQ(log.lines.size(), 3) << log.lines.join('\n').toStdString();
}

TEST_F(RecordsTest, PerformedWithoutPointsRestoresAsFailed)
{
    ScriptedTest* t = make();
    // A performed test with no points has nothing to pass on, so the stored passed flag is
    // overridden to false.
    t->fromJson(
        QJsonObject{{"name", "Scripted"}, {"tabID", 3}, {"passed", true}, {"testPerformed", true}});
    EXPECT_FALSE(t->passed);
    EXPECT_TRUE(t->testPoints.isEmpty());
}

TEST_F(RecordsTest, NotPerformedShowsThePageAsNeverRunAndResetsTheTab)
{
    ScriptedTest* t = make();
    t->testPoints = {samplePoint()};
    // Puts a result on the page first, so the check below proves the load clears it.
    t->page->setResult(true, false);
    QSignalSpy status(t, &CalTest::updateButtonStatus);
    t->fromJson(QJsonObject{{"name", "Scripted"}, {"tabID", 3}, {"testPerformed", false}});

    EXPECT_TRUE(t->testPoints.isEmpty());
    // The result shown before belongs to no run the loaded session holds.
    EXPECT_EQ(TestPage{t->page}.status(), QStringLiteral("Not yet performed"));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0), QVariantList({3, false, false, false}));
}

TEST_F(RecordsTest, FailedWithReviewOnFailRestoresAsReview)
{
    ScriptedTest* t = make(true);
    QSignalSpy status(t, &CalTest::updateButtonStatus);
    // A default TestPoint has pass false (see MissingOrMistypedKeysReadAsZero), so this is a
    // failing point. The object also carries no passed key.
    TestPoint failing;
    QJsonObject p;
    failing.toJson(p);
    t->fromJson(QJsonObject{{"name", "Scripted"},
                            {"tabID", 3},
                            {"testPerformed", true},
                            {"testPoints", QJsonArray{p}}});
    EXPECT_EQ(TestPage{t->page}.status(), QStringLiteral("Review"));
    // After the restore the operator can start the test again, and there is nothing running to
    // abort.
    EXPECT_TRUE(TestPage{t->page}.startButton()->isEnabled());
    EXPECT_FALSE(TestPage{t->page}.abortButton()->isEnabled());
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0), QVariantList({3, false, true, true}));
}

// A test whose production limits are 80 % of the file's.
class DerivingTest : public ScriptedTest
{
public:
    using ScriptedTest::ScriptedTest;
    // Scales each file limit by 0.8, so a file value of 1.5 becomes 1.2 and -2 becomes -1.6.
    double deriveTestLimit(double fileLimit) override { return fileLimit * 0.8; }
};

// One row of the limit-loading table: the case name, the JSON entry given to loadLimits, whether
// production mode is on, whether the entry should be taken, and the limits expected if it is.
struct LimitCase
{
    const char* what;
    QJsonObject entry;
    bool production;
    bool loaded;
    QVector<double> limits;
};

// gtest prints a failing parameter through this overload, so a failure names the case instead of
// dumping bytes.
void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.what;
}

class LimitLoading : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P(LimitLoading, TakesExactlyItsEntry)
{
    const LimitCase& c = GetParam();
    Bench bench;
    Preferences prefs;
    prefs.isProduction = c.production;
    ScriptedTest plain(&bench, &prefs, {}); // limits key "scripted", 2 limits
    DerivingTest deriving(&bench, &prefs, {});
    // Both tests start from a single 9.0, so a rejected entry is seen to leave the old limits
    // untouched rather than clearing them.
    plain.limits = deriving.limits = {9.0};

    EXPECT_EQ(plain.loadLimits(c.entry), c.loaded) << c.what;
    EXPECT_EQ(plain.limits, c.loaded ? c.limits : QVector<double>{9.0}) << c.what;
    deriving.loadLimits(c.entry);
    // The derived values are checked only when production is on and the entry loads. With the
    // "exact" entry each file limit is multiplied by 0.8, giving 1.2 and -1.6.
    if (c.loaded && c.production) {
        ASSERT_EQ(deriving.limits.size(), c.limits.size());
        for (int i = 0; i < c.limits.size(); ++i)
            EXPECT_DOUBLE_EQ(deriving.limits[i], c.limits[i] * 0.8) << c.what;
    }
}

// The entry must name "scripted" and hold exactly two limits. The counts one and three, another
// name, and a missing array are each refused. A non-numeric element does not refuse the entry; it
// loads as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitLoading,
    ::testing::Values(
        LimitCase{"exact",
                  {{"name", "scripted"}, {"limits", QJsonArray{1.5, -2}}},
                  false,
                  true,
                  {1.5, -2.0}},
        LimitCase{"production, base rule keeps the file's limits",
                  {{"name", "scripted"}, {"limits", QJsonArray{1.5, -2}}},
                  true,
                  true,
                  {1.5, -2.0}},
        LimitCase{"one too many",
                  {{"name", "scripted"}, {"limits", QJsonArray{1, 2, 3}}},
                  false,
                  false,
                  {}},
        LimitCase{
            "one too few", {{"name", "scripted"}, {"limits", QJsonArray{1}}}, false, false, {}},
        LimitCase{"another test's entry",
                  {{"name", "danl"}, {"limits", QJsonArray{1, 2}}},
                  false,
                  false,
                  {}},
        LimitCase{"no limits array", {{"name", "scripted"}}, false, false, {}},
        LimitCase{"an element that is no number reads as 0",
                  {{"name", "scripted"}, {"limits", QJsonArray{"x", 4}}},
                  false,
                  true,
                  {0.0, 4.0}}),
    caseName<LimitCase>);

TEST(BenchRecord, NewBenchHasEveryDeviceClosedAndEverySlotEmpty)
{
    Bench bench;
    EXPECT_TRUE(bench.dutComponents.isEmpty());
    // A new bench owns no equipment: all 22 slots, equipment and passive devices together, start
    // null.
    EXPECT_EQ(bench.equipment.size() + bench.passiveDevices.size(), 22u);
    for (CTestEquipment* slot : bench.equipment)
        EXPECT_EQ(slot, nullptr);
    for (PassiveDevice* slot : bench.passiveDevices)
        EXPECT_EQ(slot, nullptr);

    // The JDLT-7 has no control interface and always counts as connected.
    EXPECT_TRUE(bench.jdltDevice.isConnected());
    EXPECT_EQ(bench.jdltDevice.serialNumber(), 0);
    Device* devices[] = {&bench.krDevice,     &bench.qdxDevice,   &bench.zdDevice,
                         &bench.twxDevice,    &bench.ltDevice,
                         &bench.mzDevice,     &bench.nvDevice,    &bench.hwDevice,
                         &bench.ylm700Device, &bench.xkd37Device, &bench.xkdDevice,
                         &bench.noDevice};
    for (Device* device : devices) {
        EXPECT_FALSE(device->isConnected());
        // The YLM700 wrapper holds -1 until a unit is open.
        EXPECT_EQ(device->serialNumber(), device == &bench.ylm700Device ? -1 : 0);
        // The MZ wrapper's type is -1 until a unit is open: 0 is the MZ700A.
        EXPECT_EQ(device->deviceType(), device == &bench.mzDevice ? -1 : 0);
    }
    // With no unit attached, opening fails and the MZ wrapper reports itself closed.
    EXPECT_FALSE(bench.noDevice.open());
    EXPECT_FALSE(bench.mzDevice.isOpen());

    // The fixtures are found only when the Equipment page initialises them.
    EXPECT_FALSE(bench.switchMatrix.FTDIInitialized());
    EXPECT_EQ(bench.switchMatrix.GetVORTANumber(), 0);
    EXPECT_FALSE(bench.sixWaySwitch.FTDIInitialized());
    // The AG8769M switch has no resource manager or session (-1 for both) until it is set up.
    EXPECT_EQ(bench.ag8769mSwitch.resourceManager, -1);
    EXPECT_EQ(bench.ag8769mSwitch.session, -1);
    EXPECT_FALSE(bench.ag8769mSwitch.ready);
}

// Checks that destroying a session deletes its tests in the order they were added and while its
// bench is still alive.
TEST(Session, DeletesItsTestsInOrderWhileTheBenchStillStands)
{
    Preferences prefs;
    auto session = std::make_unique<TestSession>(&prefs);
    EXPECT_EQ(session->deviceName, DeviceName::NV290);
    EXPECT_EQ(session->preferences, &prefs);
    session->bench.dutComponents.append({DeviceName::ZD600, 4242u});

    QStringList destroyed;
    QList<int> componentsSeen;
    for (const char* name : {"first", "second", "third"}) {
        auto* test = new ScriptedTest(&session->bench, &prefs, {}, false, false, name);
        // Each test records its name and the bench's component count as it is destroyed. The
        // single component appended above reads back as 1 only if the bench still exists at that
        // point.
        test->onDestroyed = [&destroyed, &componentsSeen, test] {
            destroyed.append(test->name);
            componentsSeen.append(test->bench->dutComponents.size());
        };
        session->tests.append(test);
    }
    // A null entry at the end must be passed over during teardown without a crash.
    session->tests.append(nullptr);
    session.reset();

    EXPECT_EQ(destroyed, QStringList({"first", "second", "third"}));
    EXPECT_EQ(componentsSeen, QList<int>({1, 1, 1}));
}
