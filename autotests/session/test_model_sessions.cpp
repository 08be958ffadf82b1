// The sessions built from the catalogue: the tests of every kind in tab order with their
// constructor facts, the raw results record, the KR80C pair, every tab built from its own
// registered class, and the constructor choice for a registered test class.
#include "ScriptedTest.h"

#include "core/Preferences.h"
#include "session/ModelSession.h"
#include "session/SessionCatalogue.h"
#include "session/TestFactory.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

DeviceName kindOf(int value)
{
    return static_cast<DeviceName>(value);
}

// Forwards to ModelSession::build and adds a non-fatal check that a session came back, tagging any
// failure with the kind's number; the caller gets the pointer either way.
std::unique_ptr<ModelSession> build(DeviceName kind, Preferences* prefs)
{
    std::unique_ptr<ModelSession> session = ModelSession::build(kind, prefs);
    EXPECT_NE(session, nullptr) << static_cast<int>(kind);
    return session;
}

} // namespace

TEST(ModelSessions, EveryKindHasItsTestsInTabOrderWithTheirFacts)
{
    // One expected tab count per kind, in DeviceName order, 33 in all; for example counts[1] is
    // 10, the same ten tabs the KR80C test below asserts.
    const int counts[kDeviceNameCount] = {8, 10, 11, 34, 6,  2,  4,  8,  4,  7,  7,
                                          8, 8,  12, 13, 12, 15, 17, 14, 16, 11, 2,
                                          2, 11, 5,  11, 11, 16, 16, 6,  6,  6,  6};
    // One Preferences object is shared by every session, so the loop can check that each session
    // and each test holds this exact pointer.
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
        // Asserting the count first keeps the tab loop's indexing of the catalogue entries tied to
        // the session's own tab count, so tab n must match catalogue row n.
        ASSERT_EQ(session->tests.size(), counts[value]);

        const std::vector<SessionTestEntry> entries = SessionCatalogue::testEntries(kind);
        for (int tab = 0; tab < session->tests.size(); ++tab) {
            const SessionTestEntry& entry = entries[size_t(tab)];
            SCOPED_TRACE(entry.title.toStdString());
            const CalTest* test = session->tests[tab];
            ASSERT_NE(test, nullptr);
            EXPECT_EQ(test->name, entry.title);
            EXPECT_EQ(test->limitsName, entry.limitsKey);
            EXPECT_EQ(test->nLimits, entry.limitCount);
            EXPECT_EQ(test->isInternal, entry.isInternal);
            EXPECT_EQ(test->reviewOnFail, entry.reviewOnFail);
            EXPECT_EQ(test->isFrequencyLimited, entry.isFrequencyLimited);
            EXPECT_EQ(test->frequencyLimit, entry.frequencyLimit);
            EXPECT_EQ(test->required, entry.required);
            // Each test must point at its own session's bench and at the shared preferences, not
            // at copies.
            EXPECT_EQ(test->bench, &session->bench);
            EXPECT_EQ(test->prefs, &prefs);
            // A freshly built test has loaded no limits and has not yet been performed.
            EXPECT_TRUE(test->limits.isEmpty());
            EXPECT_FALSE(test->testPerformed);
        }
    }
}

TEST(ModelSessions, RecordFamiliesHoldTheirRecordAndOthersNone)
{
    Preferences prefs;
    // The kinds whose session owns a raw results record, each paired with its family; several
    // kinds share a family, such as the three MZ700 models and the four MZ860 variants.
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
    // Counting the sessions that matched a row confirms that all rows name real kinds; the total
    // must reach the row count, 14.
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
        // A fresh record must match, byte for byte, a record newly constructed for the same
        // family.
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
    // The KR80C session has ten tabs, and its spurious pair sits at tabs 5 and 6.
    ASSERT_EQ(kr80c->tests.size(), 10);
    EXPECT_EQ(kr80c->sfdrTest, kr80c->tests[5]);
    EXPECT_EQ(kr80c->toiTest, kr80c->tests[6]);
    // Each pointer appears exactly once in the list, so the pair are tabs of the list itself
    // rather than extra objects held beside it.
    EXPECT_EQ(kr80c->tests.count(kr80c->sfdrTest), 1);
    EXPECT_EQ(kr80c->tests.count(kr80c->toiTest), 1);
    // The session page connects the pair by the signal's name.
    for (const CalTest* test : {kr80c->sfdrTest, kr80c->toiTest})
        EXPECT_GE(test->metaObject()->indexOfSignal("KR80CSpuriousFinished(bool)"), 0);
    // Every other kind must leave both pair pointers null; value 1 is skipped because it is the
    // kind built above as KR80C.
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
    // 33 is one past the last kind counted by the table above, and -1 is below the first; neither
    // must produce a session.
    EXPECT_EQ(ModelSession::build(kindOf(33), &prefs), nullptr);
    EXPECT_EQ(ModelSession::build(kindOf(-1), &prefs), nullptr);
}

namespace {

// Holds until an abort, then stores one value into the session's record, as a run that writes
// its section point by point does before its next check.
class RecordWriter : public ScriptedTest
{
public:
    // Its script is a single hold-until-abort step; the session reference lets run() look at the
    // session's record after the hold ends.
    RecordWriter(ModelSession& session, Preferences* prefs)
        : ScriptedTest(&session.bench, prefs, {ScriptedTest::Step::HoldUntilAbort}),
          session(session)
    {
    }
    void run() override
    {
        // This blocks until the session aborts the run; only then is the record checked, just as a
        // point-by-point writer would touch it next.
        ScriptedTest::run();
        recordThereAtTheEnd = session.rawResults() != nullptr;
    }

    ModelSession& session;
    // Atomic because run() writes it on the test's own thread while the destroy callback reads it
    // elsewhere.
    std::atomic<bool> recordThereAtTheEnd{false};
};

} // namespace

TEST(ModelSessions, ARunningTestEndsBeforeTheRecordItWritesIsReleased)
{
    Preferences prefs;
    std::unique_ptr<ModelSession> session = build(DeviceName::NV290, &prefs);
    auto* writer = new RecordWriter(*session, &prefs);
    // Appending the writer hands it to the session, so tearing the session down also stops and
    // destroys it.
    session->tests.append(writer);
    // The state is kept in a shared_ptr of its own, so the holding flag stays readable even after
    // the writer is gone.
    const std::shared_ptr<ScriptedTest::State> state = writer->state;
    bool seen = false;
    // Runs when the writer is destroyed and captures whether its run found the record still in
    // place.
    writer->onDestroyed = [&] { seen = writer->recordThereAtTheEnd; };
    writer->startTest();
    QElapsedTimer timer;
    timer.start();
    // This polls for up to 5000 ms until the run reaches its hold; resetting before that would not
    // exercise a test that is actually running.
    while (!state->holding && timer.elapsed() < 5000)
        QThread::msleep(1);
    ASSERT_TRUE(state->holding.load());

    // Destroying the session must end the running test, and fire onDestroyed, while the record
    // still exists; seen is true only if that order was kept.
    session.reset();
    EXPECT_TRUE(seen);
}

namespace {

// Registered test classes of each constructor shape, recording what they received.
struct Received
{
    // Null and -100 are defaults that a constructor never reached would leave behind, so they show
    // whether an argument was passed through.
    RizovOziData* record = nullptr;
    int number = -100;
    QDateTime start;
};

class PlainClass : public ScriptedTest
{
public:
    // A constructor taking only the bench and preferences, used as a class that does not fit a row
    // carrying an argument.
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
        // The boolean option is stored as 1 or 0 so it can be compared through the same number
        // field.
        got.number = ifOption ? 1 : 0;
    }
    Received got;
};

class LineClass : public ScriptedTest
{
public:
    // Receives a line number and a start time but no record.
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
    // The entry is value-initialized, so only the class found by name and the argument are set;
    // every other field stays zero.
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
    // A fixed instant lets the start time passed through be compared exactly.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000);

    const SessionTestEntry channel = entryFor("TestDANL_QDX7800", 2);
    // The braced arguments are bench, preferences, catalogue row, kind, record and start time;
    // this channel row's argument 2 must arrive as the channel, with the record pointer unchanged.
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
    // Also refused: a line class given a channel row.
    EXPECT_EQ(makeTest<LineClass>({&bench, &prefs, &channel, DeviceName::QDX7800, &record, {}}),
              nullptr);
}

namespace {

// The name of the object's own class, as the catalogue writes it.
std::string classNameOf(const CalTest& test)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so the unique_ptr frees it with std::free.
    const std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(test).name(), nullptr, nullptr, &status), &std::free);
    // If demangling fails (status not zero, or no buffer), the raw typeid name is returned, so the
    // comparison fails instead of crashing.
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(test).name());
}

} // namespace

// Every tab of every session is built from the class its catalogue row names: a class missing
// from the factory's registry, or registered with another class's maker, fails here (building
// its session would stop the program).
TEST(RegisteredTestClass, EveryTabOfEverySessionIsItsOwnRegisteredClass)
{
    Preferences prefs;
    for (int value = 0; value < kDeviceNameCount; ++value) {
        const DeviceName kind = kindOf(value);
        SCOPED_TRACE(value);
        const std::vector<SessionTestEntry> entries = SessionCatalogue::testEntries(kind);
        // If any class on the kind's rows is unregistered, the session is not built, so a single
        // missing class yields a test failure rather than stopping the whole run.
        bool allRegistered = true;
        for (const SessionTestEntry& entry : entries) {
            const char* className = entry.testClass->className;
            const bool registered = TestFactory::makerFor(QLatin1String(className)) != nullptr;
            EXPECT_TRUE(registered) << className << " is not registered";
            allRegistered = allRegistered && registered;
        }
        if (!allRegistered)
            continue;
        std::unique_ptr<ModelSession> session = build(kind, &prefs);
        ASSERT_NE(session, nullptr);
        ASSERT_EQ(session->tests.size(), static_cast<int>(entries.size()));
        for (int tab = 0; tab < session->tests.size(); ++tab)
            EXPECT_EQ(classNameOf(*session->tests[tab]), entries[size_t(tab)].testClass->className);
    }
}
