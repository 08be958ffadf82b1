/*
 * Builds the session of one DUT kind from its catalogue entry. The constructor takes the class
 * name and, when the entry's record family maps to one, an empty raw results record. build then
 * asks TestFactory for each test of the kind's list, handing each the session's bench, the
 * preferences, the record and a shared start time. It appends each test in list order, so a test's
 * index is its tab, and calls testsCreated only once every test exists.
 */
#include "session/ModelSession.h"

#include "core/PromptService.h"
#include "session/SessionCatalogue.h"
#include "session/TestFactory.h"

#include <QApplication>
#include <QDateTime>

namespace {

// Maps the catalogue's record family onto the record's own enum one to one; None, and any value
// outside the listed enumerators, gives no record.
std::optional<RizovOziFamily> recordFamily(ResultsRecordFamily family)
{
    switch (family) {
    case ResultsRecordFamily::None:
        return std::nullopt;
    case ResultsRecordFamily::QDX7800:
        return RizovOziFamily::QDX7800;
    case ResultsRecordFamily::MZ700:
        return RizovOziFamily::MZ700;
    case ResultsRecordFamily::MZ860:
        return RizovOziFamily::MZ860;
    case ResultsRecordFamily::NV290:
        return RizovOziFamily::NV290;
    case ResultsRecordFamily::YLM700:
        return RizovOziFamily::YLM700;
    case ResultsRecordFamily::XKD80A:
        return RizovOziFamily::XKD80A;
    case ResultsRecordFamily::XKD900A:
        return RizovOziFamily::XKD900A;
    case ResultsRecordFamily::TWX3:
        return RizovOziFamily::TWX3;
    case ResultsRecordFamily::TWX70:
        return RizovOziFamily::TWX70;
    }
    return std::nullopt;
}

} // namespace

ModelSession::ModelSession(DeviceName kind, Preferences* prefs) : CalibrationSession(kind, prefs)
{
    if (const SessionInfo* info = SessionCatalogue::find(kind)) {
        sessionClassName = QString::fromLatin1(info->className);
        if (const auto family = recordFamily(info->record))
            record.emplace(*family);
    }
}

ModelSession::~ModelSession()
{
    // Members are destroyed after this body runs, so the record still exists while the running
    // tests are stopped.
    stopTests();
}

std::unique_ptr<ModelSession> ModelSession::build(DeviceName kind, Preferences* prefs)
{
    const SessionInfo* info = SessionCatalogue::find(kind);
    // An unknown kind returns before any session is constructed.
    if (info == nullptr)
        return nullptr;
    auto session = std::make_unique<ModelSession>(kind, prefs);

    // Every line test of a chamber-line session carries the same start time.
    const QDateTime start = info->takesStartTime ? QDateTime::currentDateTime() : QDateTime();
    const std::pair<int, int> pairTabs = SessionCatalogue::kr80cSpuriousPairTabs(kind);
    const std::vector<SessionTestEntry> entries = SessionCatalogue::testEntries(kind);
    for (const SessionTestEntry& entry : entries) {
        TestConstruction construction;
        construction.bench = &session->bench;
        construction.prefs = prefs;
        construction.entry = &entry;
        construction.kind = kind;
        // Null when the kind's family keeps no record; every test gets the same pointer into the
        // session's optional.
        construction.record = session->rawResults();
        construction.start = start;
        // Appended at once, so that a later constructor that fails leaves it to the session.
        CalTest* test = TestFactory::create(construction);
        // Taken before the append, so the first test is tab 0. A tab equal to the first of the
        // pair becomes sfdrTest and one equal to the second becomes toiTest; tests still owns
        // both.
        const int tab = session->tests.size();
        session->tests.append(test);
        if (tab == pairTabs.first)
            session->sfdrTest = test;
        else if (tab == pairTabs.second)
            session->toiTest = test;
    }

    // From here on the record is written after each test, and the LT and HW sessions remove the
    // calibration files an earlier unit left behind.
    session->testsCreated();
    return session;
}
