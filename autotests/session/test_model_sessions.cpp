// The sessions built from the catalogue: the tests of every kind in tab order with their
// constructor facts, the raw results record, the KR80C pair, the stand-in of a test whose
// measurement this build lacks, and the constructor choice for a registered test class.
#include "ScriptedTest.h"
#include "TestPage.h"

#include "core/Preferences.h"
#include "session/ModelSession.h"
#include "session/SessionCatalogue.h"
#include "session/TestFactory.h"
#include "session/UnavailableTest.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

DeviceName kindOf(int value)
{
    return static_cast<DeviceName>(value);
}

std::unique_ptr<ModelSession> build(DeviceName kind, Preferences* prefs)
{
    std::unique_ptr<ModelSession> session = ModelSession::build(kind, prefs);
    EXPECT_NE(session, nullptr) << static_cast<int>(kind);
    return session;
}

} // namespace

TEST(ModelSessions, EveryKindHasItsTestsInTabOrderWithTheirFacts)
{
    const int counts[kDeviceNameCount] = {8, 10, 11, 34, 6,  2,  4,  8,  4,  7,  7,
                                          8, 8,  12, 13, 12, 15, 17, 14, 16, 11, 2,
                                          2, 11, 5,  11, 11, 16, 16, 6,  6,  6,  6};
    Preferences prefs;
    for (int value = 0; value < kDeviceNameCount; ++value) {
        const DeviceName kind = kindOf(value);
        SCOPED_TRACE(value);
        std::unique_ptr<ModelSession> session = build(kind, &prefs);
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->deviceName, kind);
        EXPECT_EQ(session->preferences, &prefs);
        EXPECT_EQ(session->className(),
                  QString::fromLatin1(SessionCatalogue::find(kind)->className));
        ASSERT_EQ(session->tests.size(), counts[value]);

        const std::vector<SessionTestEntry> entries = SessionCatalogue::testEntries(kind);
        for (int tab = 0; tab < session->tests.size(); ++tab) {
            const SessionTestEntry& entry = entries[size_t(tab)];
            SCOPED_TRACE(entry.title.toStdString());
            // A placeholder stands for its catalogue class; a measuring class carries the
            // same facts.
            const CalTest* test = session->tests[tab];
            ASSERT_NE(test, nullptr);
            if (const auto* placeholder = qobject_cast<const UnavailableTest*>(test)) {
                EXPECT_EQ(&placeholder->testClass(), entry.testClass);
                EXPECT_EQ(placeholder->setupPicture(), entry.setupPicture);
            }
            EXPECT_EQ(test->name, entry.title);
            EXPECT_EQ(test->limitsName, entry.limitsKey);
            EXPECT_EQ(test->nLimits, entry.limitCount);
            EXPECT_EQ(test->isInternal, entry.isInternal);
            EXPECT_EQ(test->reviewOnFail, entry.reviewOnFail);
            EXPECT_EQ(test->isFrequencyLimited, entry.isFrequencyLimited);
            EXPECT_EQ(test->frequencyLimit, entry.frequencyLimit);
            EXPECT_EQ(test->required, entry.required);
            EXPECT_EQ(test->bench, &session->bench);
            EXPECT_EQ(test->prefs, &prefs);
            EXPECT_TRUE(test->limits.isEmpty());
            EXPECT_FALSE(test->testPerformed);
        }
    }
}

TEST(ModelSessions, RecordFamiliesHoldTheirRecordAndOthersNone)
{
    Preferences prefs;
    const std::pair<DeviceName, RizovOziFamily> withRecord[] = {
        {DeviceName::QDX7800, RizovOziFamily::QDX7800},
        {DeviceName::MZ700A, RizovOziFamily::MZ700},
        {DeviceName::MZ700B, RizovOziFamily::MZ700},
        {DeviceName::MZ700C, RizovOziFamily::MZ700},
        {DeviceName::MZ860B, RizovOziFamily::MZ860},
        {DeviceName::MZ860BOptIF, RizovOziFamily::MZ860},
        {DeviceName::MZ860C, RizovOziFamily::MZ860},
        {DeviceName::MZ860COptIF, RizovOziFamily::MZ860},
        {DeviceName::NV290, RizovOziFamily::NV290},
        {DeviceName::YLM700, RizovOziFamily::YLM700},
        {DeviceName::XKD80A, RizovOziFamily::XKD80A},
        {DeviceName::XKD900A, RizovOziFamily::XKD900A},
        {DeviceName::TWX3, RizovOziFamily::TWX3},
        {DeviceName::TWX70, RizovOziFamily::TWX70},
    };
    int recordSessions = 0;
    for (int value = 0; value < kDeviceNameCount; ++value) {
        std::unique_ptr<ModelSession> session = build(kindOf(value), &prefs);
        const auto* expected =
            std::find_if(std::begin(withRecord), std::end(withRecord),
                         [&](const auto& row) { return row.first == kindOf(value); });
        if (expected == std::end(withRecord)) {
            EXPECT_EQ(session->rawResults(), nullptr) << value;
            continue;
        }
        ++recordSessions;
        ASSERT_NE(session->rawResults(), nullptr) << value;
        EXPECT_EQ(session->rawResults()->family(), expected->second) << value;
        // A fresh record: its header and a zero data area, as its family writes it.
        EXPECT_EQ(session->rawResults()->bytes(), RizovOziData(expected->second).bytes());
    }
    EXPECT_EQ(recordSessions, 14);
}

TEST(ModelSessions, KR80CKeepsItsSpuriousPairWhichTheListOwns)
{
    Preferences prefs;
    std::unique_ptr<ModelSession> kr80c = build(DeviceName::KR80C, &prefs);
    ASSERT_EQ(kr80c->tests.size(), 10);
    EXPECT_EQ(kr80c->sfdrTest, kr80c->tests[5]);
    EXPECT_EQ(kr80c->toiTest, kr80c->tests[6]);
    EXPECT_EQ(kr80c->tests.count(kr80c->sfdrTest), 1);
    EXPECT_EQ(kr80c->tests.count(kr80c->toiTest), 1);
    for (int value = 0; value < kDeviceNameCount; ++value) {
        if (value == 1)
            continue;
        std::unique_ptr<ModelSession> other = build(kindOf(value), &prefs);
        EXPECT_EQ(other->sfdrTest, nullptr) << value;
        EXPECT_EQ(other->toiTest, nullptr) << value;
    }
}

TEST(ModelSessions, UnknownKindHasNoSession)
{
    Preferences prefs;
    EXPECT_EQ(ModelSession::build(kindOf(33), &prefs), nullptr);
    EXPECT_EQ(ModelSession::build(kindOf(-1), &prefs), nullptr);
}

namespace {

// Holds until an abort, then stores one value into the session's record, as a run that writes
// its section point by point does before its next check.
class RecordWriter : public ScriptedTest
{
public:
    RecordWriter(ModelSession& session, Preferences* prefs)
        : ScriptedTest(&session.bench, prefs, {ScriptedTest::Step::HoldUntilAbort}),
          session(session)
    {
    }
    void run() override
    {
        ScriptedTest::run();
        recordThereAtTheEnd = session.rawResults() != nullptr;
    }

    ModelSession& session;
    std::atomic<bool> recordThereAtTheEnd{false};
};

} // namespace

TEST(ModelSessions, ARunningTestEndsBeforeTheRecordItWritesIsReleased)
{
    Preferences prefs;
    std::unique_ptr<ModelSession> session = build(DeviceName::NV290, &prefs);
    auto* writer = new RecordWriter(*session, &prefs);
    session->tests.append(writer);
    const std::shared_ptr<ScriptedTest::State> state = writer->state;
    bool seen = false;
    writer->onDestroyed = [&] { seen = writer->recordThereAtTheEnd; };
    writer->startTest();
    QElapsedTimer timer;
    timer.start();
    while (!state->holding && timer.elapsed() < 5000)
        QThread::msleep(1);
    ASSERT_TRUE(state->holding.load());

    session.reset();
    EXPECT_TRUE(seen);
}

TEST(UnavailableMeasurement, RequiresOnlyTheDut)
{
    Preferences prefs;
    for (DeviceName kind : {DeviceName::KR80A, DeviceName::QDX7800, DeviceName::JDLT7,
                            DeviceName::XKD900A, DeviceName::VortaForward}) {
        std::unique_ptr<ModelSession> session = build(kind, &prefs);
        // The session's first class that this build does not measure yet.
        CalTest* test = nullptr;
        for (CalTest* candidate : session->tests) {
            if (test == nullptr && dynamic_cast<UnavailableTest*>(candidate) != nullptr)
                test = candidate;
        }
        if (test == nullptr)
            continue;
        // The JDLT-7 always counts as connected; the other wrappers cannot connect yet.
        const bool dutPresent = kind == DeviceName::JDLT7;
        for (bool probe : {false, true}) {
            test->missingText = QStringLiteral("stale");
            EXPECT_EQ(test->checkEquipment(probe), dutPresent) << static_cast<int>(kind);
            EXPECT_EQ(test->missingText, dutPresent ? QString() : QStringLiteral("Missing DUT\n"));
        }
    }
}

TEST(UnavailableMeasurement, RunSaysSoAndFailsWithoutAPoint)
{
    Preferences prefs;
    std::unique_ptr<ModelSession> session = build(DeviceName::XKD900A, &prefs);
    // The stand-in the factory makes for a catalogue entry whose class this build lacks.
    const std::vector<SessionTestEntry> entries =
        SessionCatalogue::testEntries(DeviceName::XKD900A);
    ASSERT_FALSE(entries.empty());
    UnavailableTest stand(&session->bench, &prefs, entries.front(), DeviceName::XKD900A);
    CalTest* test = &stand;
    test->testPoints.append(TestPoint{});
    QSignalSpy finished(test, &CalTest::testJustFinished);
    QSignalSpy status(test, &CalTest::updateButtonStatus);

    // The run as the worker would do it; nothing in it needs a device.
    test->run();
    QCoreApplication::processEvents();

    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(test->testPoints.isEmpty());
    EXPECT_TRUE(test->testPerformed);
    EXPECT_FALSE(test->passed);
    EXPECT_EQ(TestPage{test->page}.output(), QStringList{UnavailableTest::notAvailableText()});
    EXPECT_EQ(TestPage{test->page}.status(), QStringLiteral("Failed"));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(1).toBool(), false);
}

TEST(UnavailableMeasurement, KR80CPairReportsItsRunLikeTheMeasuringTests)
{
    Preferences prefs;
    std::unique_ptr<ModelSession> session = build(DeviceName::KR80C, &prefs);
    QSignalSpy sfdr(session->sfdrTest, SIGNAL(KR80CSpuriousFinished(bool)));
    QSignalSpy toi(session->toiTest, SIGNAL(KR80CSpuriousFinished(bool)));
    session->sfdrTest->run();
    session->toiTest->run();
    ASSERT_EQ(sfdr.count(), 1);
    EXPECT_FALSE(sfdr.at(0).at(0).toBool());
    ASSERT_EQ(toi.count(), 1);
    EXPECT_TRUE(toi.at(0).at(0).toBool());
    QSignalSpy other(session->tests[0], SIGNAL(KR80CSpuriousFinished(bool)));
    session->tests[0]->run();
    EXPECT_EQ(other.count(), 0);
}

namespace {

// Registered test classes of each constructor shape, recording what they received.
struct Received
{
    RizovOziData* record = nullptr;
    int number = -100;
    QDateTime start;
};

class PlainClass : public ScriptedTest
{
public:
    PlainClass(Bench* bench, Preferences* prefs) : ScriptedTest(bench, prefs, {}) {}
};

class ChannelClass : public ScriptedTest
{
public:
    ChannelClass(Bench* bench, Preferences* prefs, RizovOziData* record, int channel)
        : ScriptedTest(bench, prefs, {})
    {
        got.record = record;
        got.number = channel;
    }
    Received got;
};

class OptionClass : public ScriptedTest
{
public:
    OptionClass(Bench* bench, Preferences* prefs, RizovOziData* record, bool ifOption)
        : ScriptedTest(bench, prefs, {})
    {
        got.record = record;
        got.number = ifOption ? 1 : 0;
    }
    Received got;
};

class LineClass : public ScriptedTest
{
public:
    LineClass(Bench* bench, Preferences* prefs, int line, QDateTime start)
        : ScriptedTest(bench, prefs, {})
    {
        got.number = line;
        got.start = start;
    }
    Received got;
};

SessionTestEntry entryFor(const char* className, int argument)
{
    SessionTestEntry entry{};
    entry.testClass = TestCatalogue::find(QString::fromLatin1(className));
    entry.argument = argument;
    return entry;
}

} // namespace

TEST(RegisteredTestClass, IsBuiltWithTheConstructorItsCatalogueRowGives)
{
    Bench bench;
    Preferences prefs;
    RizovOziData record(RizovOziFamily::QDX7800);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000);

    const SessionTestEntry channel = entryFor("TestDANL_QDX7800", 2);
    std::unique_ptr<CalTest> made(
        makeTest<ChannelClass>({&bench, &prefs, &channel, DeviceName::QDX7800, &record, {}}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<ChannelClass*>(made.get())->got.record, &record);
    EXPECT_EQ(static_cast<ChannelClass*>(made.get())->got.number, 2);

    const SessionTestEntry option = entryFor("TestDANL_MZ860", 1);
    made.reset(
        makeTest<OptionClass>({&bench, &prefs, &option, DeviceName::MZ860BOptIF, &record, {}}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<OptionClass*>(made.get())->got.number, 1);

    const SessionTestEntry line = entryFor("TestLine_VORTA_Fwd", 7);
    made.reset(
        makeTest<LineClass>({&bench, &prefs, &line, DeviceName::VortaForward, nullptr, start}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<LineClass*>(made.get())->got.number, 7);
    EXPECT_EQ(static_cast<LineClass*>(made.get())->got.start, start);

    // A class whose constructor does not fit its row is refused, not built half-way.
    EXPECT_EQ(
        makeTest<PlainClass>({&bench, &prefs, &line, DeviceName::VortaForward, nullptr, start}),
        nullptr);
    EXPECT_EQ(makeTest<LineClass>({&bench, &prefs, &channel, DeviceName::QDX7800, &record, {}}),
              nullptr);
}

TEST(RegisteredTestClass, UnregisteredClassesGetTheStandIn)
{
    Bench bench;
    Preferences prefs;
    // The first entry of any session whose class this build does not have yet.
    for (int value = 0; value < kDeviceNameCount; ++value) {
        const auto kind = static_cast<DeviceName>(value);
        const std::vector<SessionTestEntry> entries = SessionCatalogue::testEntries(kind);
        for (const SessionTestEntry& entry : entries) {
            if (TestFactory::makerFor(QString::fromLatin1(entry.testClass->className)) != nullptr)
                continue;
            std::unique_ptr<CalTest> test(
                TestFactory::create({&bench, &prefs, &entry, kind, nullptr, {}}));
            ASSERT_NE(qobject_cast<UnavailableTest*>(test.get()), nullptr);
            EXPECT_EQ(test->name, entry.title);
            return;
        }
    }
}
