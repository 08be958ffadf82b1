// Session files: saving and loading a session page's Information page and test results, the
// autosave name, the loader's checks and refusals (with a fuzzer), the raw results record after
// each test, and the clean-up of stale device calibration files.
#include "CaseName.h"
#include "CatalogueSession.h"
#include "ScriptedPrompts.h"
#include "ScriptedTest.h"
#include "TestEnvironment.h"
#include "TestPage.h"
#include "Wait.h"

#include "core/Paths.h"
#include "core/Preferences.h"
#include "session/DeltaTestJson.h"
#include "session/FacilityEntry.h"
#include "session/SessionCatalogue.h"
#include "session/SessionFile.h"
#include "session/StaleCalFiles.h"

#include "SimBench.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

using Step = ScriptedTest::Step;

namespace {

// A test with every kind of session-file extra, each kept the way its suite keeps it.
class ExtrasTest : public ScriptedTest
{
public:
    // The script holds a single Pass step; the values this test saves come from giveResults, which
    // sets the public fields directly, not from a run.
    ExtrasTest(Bench* bench, Preferences* prefs) : ScriptedTest(bench, prefs, {Step::Pass}) {}

    // Offsets are written as an array of number arrays, one per row. For example, {{0.5, -0.25},
    // {1.75}} becomes [[0.5, -0.25], [1.75]], and loadGrid reads the rows back in the same order.
    void saveGrid(QJsonObject& object) const override
    {
        QJsonArray rows;
        for (const std::vector<double>& row : offsets)
            rows.append(numbers(row));
        object.insert(QStringLiteral("offsets"), rows);
    }
    void loadGrid(const QJsonObject& object) override
    {
        // The list is cleared first so a load replaces the grid instead of appending to one
        // already held. A missing "offsets" key reads as an empty array and leaves the grid empty.
        offsets.clear();
        for (const QJsonValue& row : object.value(QStringLiteral("offsets")).toArray())
            offsets.push_back(values(row.toArray()));
    }
    // The frequencies go in as one flat number array under "freqs"; loadErrorTerms reads it back
    // whole.
    void saveErrorTerms(QJsonObject& object) const override
    {
        object.insert(QStringLiteral("freqs"), numbers(freqs));
    }
    void loadErrorTerms(const QJsonObject& object) override
    {
        freqs = values(object.value(QStringLiteral("freqs")).toArray());
    }
    void saveDeltaTest(QJsonObject& object) const override
    {
        // This goes through the shared delta-test writer, so the keys are the ones the delta-test
        // suites write. The save/load test then looks for "deltas" and "usingDeltaTest" in the
        // saved object.
        writeDeltaTestJson(object, deltas, deltaLimits, usingDeltaTest);
    }
    void loadDeltaTest(const QJsonObject& object) override
    {
        // This uses the reader that matches writeDeltaTestJson, so a saved object comes back into
        // the same three members.
        readDeltaTestJson(object, deltas, deltaLimits, usingDeltaTest);
    }

    // The members are public so giveResults can fill them and the tests can compare the written
    // session with the loaded one directly.
    std::vector<std::vector<double>> offsets;
    std::vector<double> freqs;
    std::vector<double> deltas;
    std::vector<double> deltaLimits;
    bool usingDeltaTest = false;

private:
    // This turns a vector into a JSON number array in the same order; an empty vector gives an
    // empty array.
    static QJsonArray numbers(const std::vector<double>& list)
    {
        QJsonArray array;
        for (double v : list)
            array.append(v);
        return array;
    }
    // This is the inverse of numbers. Any entry that is not a number becomes 0.
    static std::vector<double> values(const QJsonArray& array)
    {
        std::vector<double> list;
        for (const QJsonValue& v : array)
            list.push_back(v.toDouble());
        return list;
    }
};

// An NV290 session of two plain tests and one with extras.
class ExtrasSession : public CalibrationSession
{
public:
    // The extras test sits between two plain tests, so its hooks run for a test that is neither
    // first nor last in the file's "tests" array.
    explicit ExtrasSession(Preferences* prefs) : CalibrationSession(DeviceName::NV290, prefs)
    {
        tests = {new ScriptedTest(&bench, prefs, {Step::Pass}), new ExtrasTest(&bench, prefs),
                 new ScriptedTest(&bench, prefs, {Step::Pass})};
        // Each tabId is set to the test's index, so the tabID saved for each test matches its
        // position in the array.
        for (int i = 0; i < tests.size(); ++i)
            tests[i]->tabId = i;
    }
    // Both printing overrides do nothing; these tests only save and load files.
    void printCalibrationReport(FacilityInfo*, bool, bool) override {}
    void printCalibrationCert(FacilityInfo*) override {}
    // The static_cast depends on the constructor having put the ExtrasTest at index 1. Changing
    // the order of the test list would break it.
    ExtrasTest* extras() const { return static_cast<ExtrasTest*>(tests.at(1)); }
};

// Every text field gets the value "<key> of the unit", for example "customer_name of the unit".
// Each field therefore holds a distinct text that the tests can recognise after a load.
QJsonObject facilityValues()
{
    QJsonObject facility;
    for (const char* key : {"report_number",
                            "condition_received",
                            "options",
                            "customer_name",
                            "customer_address",
                            "customer_citystatezip",
                            "customer_email",
                            "customer_phone",
                            "facility_name",
                            "operator_name",
                            "address",
                            "city",
                            "state",
                            "zip",
                            "country",
                            "email",
                            "phone",
                            "celcius",
                            "relative_humidity",
                            "notes"})
        facility.insert(QLatin1String(key), QStringLiteral("%1 of the unit").arg(key));
    // The due date is stored as a Julian day number in a double. A round trip is checked by
    // comparing calibrationDueDate with the same QDate.
    facility.insert(QStringLiteral("cal_due"), double(QDate(2026, 3, 31).toJulianDay()));
    return facility;
}

// Distinct results for every test: flags, frequency limits and one to three points.
void giveResults(CalibrationSession& session)
{
    // The modulo patterns give neighbouring tests different flags. For i = 1: testPerformed is
    // true (1 % 3 is not 2), notApplicable is false, and isFrequencyLimited is true (1 % 4 == 1)
    // with limit 4.4e9 + 1. It gets 1 + 1 % 3 = 2 points, and point 1 has frequency 2e6 + 1 and
    // range.hi 2e6 + 501. These are the exact values the round-trip test checks on the loaded
    // second test.
    for (int i = 0; i < session.tests.size(); ++i) {
        CalTest* test = session.tests[i];
        test->testPerformed = i % 3 != 2;
        test->notApplicable = i % 5 == 4;
        test->isFrequencyLimited = i % 4 == 1;
        test->frequencyLimit = test->isFrequencyLimited ? 4.4e9 + i : 0.0;
        test->testPoints.clear();
        // Each test gets one to three points, set by i % 3, so arrays of different lengths are
        // saved. Each field is a different function of i and p, so a swapped or dropped field
        // changes the snapshot.
        for (int p = 0; p < 1 + i % 3; ++p) {
            TestPoint point;
            point.frequency = 1e6 * (i + 1) + p;
            point.min_val = -1.5 - i;
            point.max_val = 2.25 + p;
            point.actual_val = 0.125 * (p + 1) - i;
            point.pass = (i + p) % 4 != 3;
            point.uses_min = p % 2 == 0;
            point.uses_max = p != 1;
            point.range = {point.frequency - 500.0, point.frequency + 500.0};
            test->testPoints.append(point);
        }
        // A test counts as passed only if it was performed and CalTest::pointsPass accepts its
        // points. An unperformed test always reads as not passed.
        test->passed = test->testPerformed && CalTest::pointsPass(test->testPoints);
    }
    // The dynamic_cast means only an ExtrasSession gets extras values. Catalogue sessions keep
    // their tests' own extras untouched.
    if (auto* extras = dynamic_cast<ExtrasSession*>(&session)) {
        ExtrasTest* t = extras->extras();
        t->offsets = {{0.5, -0.25}, {1.75}};
        t->freqs = {1e9, 2e9, 3e9};
        t->deltas = {0.1, -0.2};
        t->deltaLimits = {0.5, 0.5};
        t->usingDeltaTest = true;
    }
}

// This builds the same bundle of model text, serial, Information page and tests that the session's
// own save writes, so test code can serialise or save a session directly.
SessionFile::Target targetOf(CalibrationSession& session, FacilityEntry& facility)
{
    return {deviceModelName(session.deviceName), session.dutSerialNumber(), facility,
            session.tests};
}

// Everything a session file can change, as the file would hold it.
QString snapshot(CalibrationSession& session, FacilityEntry& facility)
{
    // The comparison is made on the serialised text of everything a file carries. Equal snapshots
    // therefore mean every saved field agrees, extras and Information page included.
    return QString::fromUtf8(
        QJsonDocument(SessionFile::toJson(targetOf(session, facility))).toJson());
}

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    // EXPECT rather than ASSERT, because gtest allows ASSERT only in functions returning void. If
    // the open fails, the empty read parses to an empty object.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncate matters because the same broken.json and large.json paths are rewritten many times.
    // A shorter file must not keep the tail of a longer earlier one.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

void writeJson(const QString& path, const QJsonObject& root)
{
    writeBytes(path, QJsonDocument(root).toJson());
}

QStringList filesIn(const QString& folder)
{
    // The listing is sorted by name, so it can be compared with a QStringList literal in a fixed
    // order.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

class SessionFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test writes its files under the test environment's root, in a "files" folder
        // created on demand.
        folder = TestEnvironment::current().root() + QStringLiteral("/files");
        QDir().mkpath(folder);
    }
    // The clock is reset after every test, so a fixed time set by one test cannot change the
    // default file names in a later one.
    void TearDown() override { SessionFile::setClock(nullptr); }

    QString path(const char* name) const { return folder + QLatin1Char('/') + name; }

    // Writes a session of that kind with results and a filled Information page; returns the
    // file's root.
    QJsonObject savedFile(DeviceName kind, const QString& file)
    {
        // The caller chooses the session kind. The saved root is returned so the caller can edit
        // it and write it back as a variant file.
        CatalogueSession session(kind, &prefs);
        FacilityEntry facility;
        facility.readFacilityJson(facilityValues());
        giveResults(session);
        EXPECT_TRUE(session.saveSessionFile(&facility, file));
        return readJson(file);
    }

    // All sessions built by a test share these preferences. asked receives each prompt the code
    // raises, and its count is how the tests prove that no question or warning was shown.
    Preferences prefs;
    ScriptedPrompts asked;
    QString folder;
};

} // namespace

// --- Saving and loading -------------------------------------------------------------------------

class EveryFamily : public SessionFiles, public ::testing::WithParamInterface<DeviceName>
{
};

TEST_P(EveryFamily, SaveThenLoadRestoresEveryTestAndTheInformationPage)
{
    const DeviceName kind = GetParam();
    const QString file = path("round-trip.json");
    CatalogueSession written(kind, &prefs);
    FacilityEntry writtenFacility;
    writtenFacility.readFacilityJson(facilityValues());
    giveResults(written);
    ASSERT_TRUE(written.saveSessionFile(&writtenFacility, file));

    CatalogueSession loaded(kind, &prefs);
    FacilityEntry loadedFacility;
    // At least two tests are needed because the second test's values are read below. The
    // inequality then proves the fresh session starts out different, so the equality after the
    // load can only come from the file.
    ASSERT_GE(loaded.tests.size(), 2);
    ASSERT_NE(snapshot(loaded, loadedFacility), snapshot(written, writtenFacility));
    EXPECT_TRUE(loaded.loadSessionFile(&loadedFacility, file));
    // The serial and computer name stored in the file match this run, and no unit is connected, so
    // the loader has nothing to ask.
    EXPECT_EQ(asked.count(), 0) << "same unit, same computer: nothing to ask";

    EXPECT_EQ(snapshot(loaded, loadedFacility), snapshot(written, writtenFacility));
    EXPECT_EQ(loadedFacility.facilityInfo().reportNumber,
              QStringLiteral("report_number of the unit"));
    EXPECT_EQ(loadedFacility.facilityInfo().calibrationDueDate, QDate(2026, 3, 31));
    const CalTest* second = loaded.tests.at(1);
    EXPECT_TRUE(second->isFrequencyLimited);
    EXPECT_EQ(second->frequencyLimit, 4.4e9 + 1);
    ASSERT_EQ(second->testPoints.size(), 2);
    EXPECT_EQ(second->testPoints[1].range.hi, 2e6 + 1 + 500.0);
    // Each loaded test's page must show the status that matches its restored flags. A failed test
    // shows "Review" instead of "Failed" when it has reviewOnFail set.
    for (const CalTest* test : qAsConst(loaded.tests)) {
        const QString shown = TestPage{test->page}.status();
        if (!test->testPerformed)
            EXPECT_EQ(shown, QStringLiteral("Not yet performed"));
        else if (test->passed)
            EXPECT_EQ(shown, QStringLiteral("Passed"));
        else
            EXPECT_EQ(shown,
                      test->reviewOnFail ? QStringLiteral("Review") : QStringLiteral("Failed"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    RecordHoldingAndOthers, EveryFamily,
    ::testing::Values(DeviceName::QDX7800, DeviceName::MZ700A, DeviceName::MZ700B,
                      DeviceName::MZ860B, DeviceName::MZ860COptIF, DeviceName::NV290,
                      DeviceName::YLM700, DeviceName::XKD80A, DeviceName::XKD900A, DeviceName::TWX3,
                      DeviceName::TWX70, DeviceName::KR80C, DeviceName::HW17A,
                      DeviceName::VortaForward),
    [](const ::testing::TestParamInfo<DeviceName>& info) {
        // gtest parameter names may hold only letters, digits and underscores, so everything else
        // is stripped. The enum number is appended because two kinds can share a model text; both
        // MZ860B kinds, for example, write "MZ860B".
        return QString(deviceModelName(info.param) + QString::number(int(info.param)))
            .remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")))
            .toStdString();
    });

TEST_F(SessionFiles, TheFileHoldsTheKeysOfTheFormat)
{
    // The IF option kind is used because its file names the base model "MZ860B" and holds 17
    // tests, more than the plain MZ860B.
    const QJsonObject root = savedFile(DeviceName::MZ860BOptIF, path("format.json"));
    // QJsonObject::keys returns the keys sorted, so this literal lists the complete set of
    // top-level keys in alphabetical order. The version is the text "2", not a number, and the
    // serial is 0 because no unit is connected.
    EXPECT_EQ(root.keys(),
              QStringList({"computerName", "dut", "facility", "serial", "tests", "version"}));
    EXPECT_EQ(root.value("version"), QJsonValue(QStringLiteral("2")));
    EXPECT_EQ(root.value("computerName").toString(), SessionFile::localHostName());
    EXPECT_EQ(root.value("dut"), QJsonValue(QStringLiteral("MZ860B")));
    EXPECT_EQ(root.value("serial"), QJsonValue(0));
    EXPECT_EQ(root.value("facility").toObject(), facilityValues());
    const QJsonArray tests = root.value("tests").toArray();
    ASSERT_EQ(tests.size(), 17);
    EXPECT_EQ(tests.at(0).toObject().keys(),
              QStringList({"frequencyLimit", "isFrequencyLimited", "isInternal", "name",
                           "notApplicable", "passed", "tabID", "testPerformed", "testPoints"}));
    EXPECT_EQ(tests.at(16).toObject().value("tabID").toInt(), 16);

    QFile file(path("format.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Four spaces before "dut" show the file was written in QJsonDocument's indented form, not the
    // compact one.
    EXPECT_TRUE(file.readAll().contains("\n    \"dut\": \"MZ860B\"")) << "written indented";
}

TEST_F(SessionFiles, ASerialOfThirtyTwoBitsIsSignedInTheFileAndUnsignedInTheName)
{
    Bench bench;
    ScriptedTest test(&bench, &prefs, {});
    const QList<CalTest*> tests{&test};
    FacilityEntry facility;
    const SessionFile::Target unit{QStringLiteral("NV290"), 3000000000u, facility, tests};

    // 3000000000 does not fit a signed 32-bit int, so it is stored as 3000000000 - 4294967296 =
    // -1294967296. The default file name prints the unsigned value, and the pattern is
    // serial_yyyy-MM-dd_hh.mm.ss.json.
    EXPECT_EQ(SessionFile::toJson(unit).value("serial"), QJsonValue(-1294967296));
    EXPECT_EQ(
        SessionFile::defaultFileName(3000000000u, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
        QStringLiteral("3000000000_2024-03-05_14.07.09.json"));
    EXPECT_EQ(SessionFile::defaultFileName(12345, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
              QStringLiteral("12345_2024-03-05_14.07.09.json"));

    // Loading the saved file against the same target must read -1294967296 back as serial
    // 3000000000; otherwise the other-unit question would be asked.
    ASSERT_TRUE(SessionFile::save(unit, path("big-serial.json")));
    EXPECT_TRUE(SessionFile::load(unit, path("big-serial.json")));
    EXPECT_EQ(asked.count(), 0) << "the stored serial is the same unit's";
}

TEST_F(SessionFiles, EachTestsExtrasAreSavedAndLoadedThroughItsHooks)
{
    ExtrasSession written(&prefs);
    FacilityEntry facility;
    giveResults(written);
    ASSERT_TRUE(written.saveSessionFile(&facility, path("extras.json")));
    // The extras test is at index 1, so its hooks' keys must appear in the second object of
    // "tests" beside the common keys.
    const QJsonObject object = readJson(path("extras.json")).value("tests").toArray()[1].toObject();
    EXPECT_TRUE(object.contains("offsets"));
    EXPECT_TRUE(object.contains("freqs"));
    EXPECT_EQ(object.value("deltas").toArray().size(), 2);
    EXPECT_TRUE(object.value("usingDeltaTest").toBool());

    ExtrasSession loaded(&prefs);
    ASSERT_TRUE(loaded.loadSessionFile(&facility, path("extras.json")));
    EXPECT_EQ(loaded.extras()->offsets, written.extras()->offsets);
    EXPECT_EQ(loaded.extras()->freqs, written.extras()->freqs);
    EXPECT_EQ(loaded.extras()->deltas, written.extras()->deltas);
    EXPECT_EQ(loaded.extras()->deltaLimits, written.extras()->deltaLimits);
    EXPECT_TRUE(loaded.extras()->usingDeltaTest);
    EXPECT_EQ(snapshot(loaded, facility), snapshot(written, facility));
}

// --- Dialogs and autosave -----------------------------------------------------------------------

TEST_F(SessionFiles, ManualSaveAndLoadGoThroughTheFileDialogs)
{
    // With the clock fixed and no unit connected, the proposed name is predictable: serial 0
    // followed by that time.
    SessionFile::setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); });
    CatalogueSession session(DeviceName::XKD80A, &prefs);
    FacilityEntry facility;
    giveResults(session);
    // The answer is queued before the dialog is shown; the dialog returns this path as the chosen
    // file.
    asked.answerText(path("manual.json"));
    session.manualSaveSession(&facility);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.last().kind, ScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(asked.last().title, QStringLiteral("Save calibration session"));
    EXPECT_EQ(asked.last().proposed,
              Paths::sessionsFolder() + QStringLiteral("0_2024-03-05_14.07.09.json"));
    // The proposed folder must exist when the save dialog opens, so it is created if needed.
    EXPECT_TRUE(QFileInfo(Paths::sessionsFolder()).isDir()) << "the dialog starts in it";
    EXPECT_TRUE(QFileInfo::exists(path("manual.json")));

    CatalogueSession fresh(DeviceName::XKD80A, &prefs);
    asked.clear();
    asked.answerText(path("manual.json"));
    fresh.manualLoadSession(&facility);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.last().kind, ScriptedPrompts::Kind::OpenFile);
    EXPECT_EQ(asked.last().title, QStringLiteral("Open calibration session"));
    EXPECT_EQ(asked.last().proposed, Paths::sessionsFolder());
    EXPECT_EQ(snapshot(fresh, facility), snapshot(session, facility));
}

TEST_F(SessionFiles, CancelledDialogsWriteAndLoadNothingAndAskNothingMore)
{
    CatalogueSession session(DeviceName::XKD80A, &prefs);
    FacilityEntry facility;
    const QString before = snapshot(session, facility);
    // Two cancelled answers are queued, one for each dialog. A count of exactly two proves a
    // cancel brings up no warning afterwards.
    asked.answerText(QString(), false).answerText(QString(), false);
    session.manualSaveSession(&facility);
    session.manualLoadSession(&facility);
    EXPECT_EQ(asked.count(), 2) << "the two dialogs only";
    // A cancelled save writes nothing to the sessions folder, and a cancelled load leaves the
    // snapshot as it was.
    EXPECT_TRUE(filesIn(Paths::sessionsFolder()).isEmpty());
    EXPECT_EQ(snapshot(session, facility), before);
}

TEST_F(SessionFiles, AutosaveKeepsItsFirstNameAndANewSessionMakesItsOwn)
{
    // Autosave names come from this clock, so moving now changes the name a new session picks.
    QDateTime now(QDate(2024, 3, 5), QTime(14, 7, 9));
    SessionFile::setClock([&now] { return now; });
    FacilityEntry facility;
    const QString sessions = Paths::sessionsFolder();

    auto first = std::make_unique<CatalogueSession>(DeviceName::TWX70, &prefs);
    first->autoSaveSession(&facility);
    EXPECT_EQ(first->autosaveFileName(), QStringLiteral("0_2024-03-05_14.07.09.json"));
    // After 65 seconds the clock reads 14:08:14. The first session must still write to its first
    // name, replacing the file rather than adding a second one.
    now = now.addSecs(65);
    giveResults(*first);
    first->autoSaveSession(&facility);
    EXPECT_EQ(filesIn(sessions), QStringList({"0_2024-03-05_14.07.09.json"}));
    EXPECT_EQ(readJson(sessions + first->autosaveFileName()),
              SessionFile::toJson(targetOf(*first, facility)))
        << "the later autosave replaced the file";
    // Destroying the first session means the second starts without a name and takes one from the
    // current clock.
    first.reset();

    CatalogueSession second(DeviceName::TWX70, &prefs);
    second.autoSaveSession(&facility);
    EXPECT_EQ(second.autosaveFileName(), QStringLiteral("0_2024-03-05_14.08.14.json"));

    // A session whose first autosave falls in the same second for the same unit must not take
    // over the earlier session's file.
    CatalogueSession third(DeviceName::TWX70, &prefs);
    third.autoSaveSession(&facility);
    // The second session already holds the 14:08:14 name for serial 0, so the third gets "_2"
    // before the extension. That makes three files in all.
    EXPECT_EQ(third.autosaveFileName(), QStringLiteral("0_2024-03-05_14.08.14_2.json"));
    EXPECT_EQ(filesIn(sessions).size(), 3);
    EXPECT_EQ(asked.count(), 0);
}

TEST_F(SessionFiles, ACompletedTestAutosavesWhenThePreferenceIsOn)
{
    prefs.isAutosaveSessions = true;
    CatalogueSession session(DeviceName::NV290, &prefs);
    FacilityEntry facility;
    // Each test's saveSession signal is wired to autosave, so the test's own completion triggers
    // the write with the autosave preference on.
    for (CalTest* test : qAsConst(session.tests))
        QObject::connect(test, &CalTest::saveSession, test,
                         [&] { session.autoSaveSession(&facility); });
    session.tests[0]->startTest();
    // The run happens asynchronously, so the test waits until an autosave name exists before
    // reading the file.
    ASSERT_TRUE(waitUntil([&] { return !session.autosaveFileName().isEmpty(); }));
    const QJsonObject saved = readJson(Paths::sessionsFolder() + session.autosaveFileName());
    EXPECT_TRUE(saved.value("tests").toArray()[0].toObject().value("testPerformed").toBool());
}

TEST_F(SessionFiles, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept)
{
    CatalogueSession session(DeviceName::NV290, &prefs);
    FacilityEntry facility;
    const QString aFolder = path("a-folder.json");
    // A folder under the target name cannot be opened as a file, so the write fails without
    // touching anything.
    QDir().mkpath(aFolder);
    EXPECT_FALSE(session.saveSessionFile(&facility, aFolder));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.last().title, QStringLiteral("Warning"));
    EXPECT_TRUE(asked.last().text.startsWith(
        QStringLiteral("The session could not be saved to %1: ").arg(aFolder)))
        << asked.last().text.toStdString();
    // The folder survives and stays empty, so a failed save leaves no partial or temporary file
    // inside it.
    EXPECT_TRUE(QFileInfo(aFolder).isDir());
    EXPECT_TRUE(QDir(aFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(SessionFiles, NothingIsSavedOrLoadedWhileATestRuns)
{
    CatalogueSession session(DeviceName::NV290, &prefs);
    FacilityEntry facility;
    ASSERT_TRUE(session.saveSessionFile(&facility, path("before.json")));
    // HoldUntilAbort keeps test 1 running until stopped, so every save and load below happens
    // during a run.
    session.test(1)->script = {Step::HoldUntilAbort, Step::Pass};
    session.test(1)->startTest();
    ASSERT_TRUE(waitUntil([&] { return session.test(1)->state->holding.load(); }));

    session.autoSaveSession(&facility);
    EXPECT_TRUE(session.autosaveFileName().isEmpty()) << "left to the running test's completion";
    EXPECT_FALSE(session.saveSessionFile(&facility, path("during.json")));
    EXPECT_FALSE(QFileInfo::exists(path("during.json")));
    EXPECT_FALSE(session.loadSessionFile(&facility, path("before.json")));
    // The autosave is skipped silently; only the explicit save and the load raise a prompt, which
    // makes two.
    EXPECT_EQ(asked.count(), 2);
    for (const ScriptedPrompts::Prompt& prompt : asked.asked())
        EXPECT_TRUE(prompt.text.contains(QStringLiteral("A test is running")) ||
                    prompt.text.contains(QStringLiteral("a test is running")))
            << prompt.text.toStdString();
    // The run is stopped before the session is destroyed, so the holding test does not outlive it.
    session.stopTests();
}

// --- The loader's checks ------------------------------------------------------------------------

struct CheckCase
{
    // Each case describes one edit to a good file, the single answer to give if a question is
    // expected, the exact box expected, and whether the load succeeds.
    const char* what;
    std::function<void(QJsonObject&)> edit;
    QMessageBox::StandardButton answer; // NoButton: no question expected
    const char* title;
    const char* text; // whole text of the one box expected, empty: no box
    bool loads;
};

// gtest prints this case's what text in failure messages instead of a byte dump of the struct.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.what;
}

class LoaderChecks : public SessionFiles, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(LoaderChecks, AskOrRefuseAsTheFileSays)
{
    const CheckCase& c = GetParam();
    QJsonObject root = savedFile(DeviceName::NV290, path("check.json"));
    // 29011 is the serial the simulated NV290 opened below reports, so the unedited file matches
    // the connected unit.
    root.insert("serial", 29011); // the file of the unit connected below
    c.edit(root);
    writeJson(path("check.json"), root);

    // The simulator is reset so the state of a device opened by an earlier test does not carry
    // over.
    vtsim::SimBench::instance().reset();
    CatalogueSession session(DeviceName::NV290, &prefs);
    ASSERT_TRUE(session.bench.nvDevice.open());
    FacilityEntry facility;
    const QString before = snapshot(session, facility);
    if (c.answer != QMessageBox::NoButton)
        asked.answer(c.answer);
    EXPECT_EQ(session.loadSessionFile(&facility, path("check.json")), c.loads);

    // An empty text means no box at all. Otherwise exactly one box is expected, with its title and
    // full text compared.
    if (*c.text == '\0') {
        EXPECT_EQ(asked.count(), 0);
    } else {
        ASSERT_EQ(asked.count(), 1);
        EXPECT_EQ(asked.last().title, QString::fromUtf8(c.title));
        // Only the refusals name the file.
        EXPECT_EQ(asked.last().text,
                  QString::fromUtf8(c.text).replace(QStringLiteral("%1"), path("check.json")));
        // A question is asked with Yes and No buttons and Yes as the default.
        if (c.answer != QMessageBox::NoButton) {
            EXPECT_EQ(asked.last().buttons, QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(asked.last().defaultButton, QMessageBox::Yes);
        }
    }
    // A load proves itself by the file's customer name. A refusal must leave the whole snapshot as
    // it was before.
    if (c.loads)
        EXPECT_EQ(facility.facilityInfo().customerName,
                  QStringLiteral("customer_name of the unit"));
    else
        EXPECT_EQ(snapshot(session, facility), before);
}

// Sets one value of the first point of a test in a file's root.
void setFirstPoint(QJsonObject& root, int test, const char* key, const QJsonValue& value)
{
    // Qt JSON containers are values, so each level is copied, edited and inserted back outward to
    // the root. Editing only the inner point would leave root unchanged.
    QJsonArray tests = root.value("tests").toArray();
    QJsonObject object = tests[test].toObject();
    QJsonArray points = object.value("testPoints").toArray();
    QJsonObject point = points[0].toObject();
    point.insert(QLatin1String(key), value);
    points[0] = point;
    object.insert("testPoints", points);
    tests[test] = object;
    root.insert("tests", tests);
}

const char kOtherUnit[] = "The connected device is not the device from this session.\n\n"
                          "Load session?";
const char kOtherComputer[] =
    "You are resuming a session that was begun on a different computer.\n\nLoad session?";

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderChecks,
    ::testing::Values(
        CheckCase{"same unit and computer", [](QJsonObject&) {}, QMessageBox::NoButton, "", "",
                  true},
        CheckCase{"another model",
                  [](QJsonObject& r) { r.insert("dut", QStringLiteral("MZ700A")); },
                  QMessageBox::NoButton, "Error",
                  "This MZ700A session cannot be loaded in a NV290 context.", false},
        CheckCase{"another unit answered no", [](QJsonObject& r) { r.insert("serial", 5); },
                  QMessageBox::No, "Warning", kOtherUnit, false},
        CheckCase{"another unit answered yes", [](QJsonObject& r) { r.insert("serial", 5); },
                  QMessageBox::Yes, "Warning", kOtherUnit, true},
        CheckCase{"no serial reads as zero", [](QJsonObject& r) { r.remove("serial"); },
                  QMessageBox::Yes, "Warning", kOtherUnit, true},
        CheckCase{"another computer answered no",
                  [](QJsonObject& r) { r.insert("computerName", QStringLiteral("LAB-PC-7")); },
                  QMessageBox::No, "Warning", kOtherComputer, false},
        CheckCase{"another computer and unit show the computer",
                  [](QJsonObject& r) {
                      r.insert("computerName", QStringLiteral("LAB-PC-7"));
                      r.insert("serial", -17);
                  },
                  QMessageBox::Yes, "Warning", kOtherComputer, true},
        CheckCase{"a mistyped point",
                  [](QJsonObject& r) { setFirstPoint(r, 3, "pass", QStringLiteral("yes")); },
                  QMessageBox::NoButton, "Error",
                  "The session file %1 cannot be loaded: tests[3].testPoints[0].pass is a text, "
                  "not true or false.\n\nNothing was loaded.",
                  false},
        CheckCase{"a unit serial that is no text",
                  [](QJsonObject& r) { r.insert("dutSerial", 70342); }, QMessageBox::NoButton,
                  "Error",
                  "The session file %1 cannot be loaded: dutSerial is the number 70342, not a "
                  "text.\n\nNothing was loaded.",
                  false},
        CheckCase{"a value written for a non-finite number",
                  [](QJsonObject& r) { setFirstPoint(r, 0, "actual_val", QJsonValue::Null); },
                  QMessageBox::NoButton, "", "", true}),
    caseName<CheckCase>);

// A file with another number of tests (the option's page, an older program) restores the
// Information page and says why the tests were not restored; the tests stay as they were.
struct CountCase
{
    // The file is written by one kind and loaded into another, so option and non-option pages of
    // the same model can be paired.
    const char* what;
    DeviceName written;
    DeviceName loadedInto;
    std::function<void(QJsonObject&)> edit;
    QMessageBox::StandardButton answer; // to the other-computer question; NoButton: none asked
    const char* why;                    // empty: nothing is loaded
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.what;
}

class CountMismatch : public SessionFiles, public ::testing::WithParamInterface<CountCase>
{
};

TEST_P(CountMismatch, RestoresTheInformationPageAndSaysWhyTheTestsWereNot)
{
    const CountCase& c = GetParam();
    QJsonObject root = savedFile(c.written, path("count.json"));
    c.edit(root);
    writeJson(path("count.json"), root);

    CatalogueSession session(c.loadedInto, &prefs);
    FacilityEntry facility;
    const QString before = snapshot(session, facility);
    // The tests' serialised form is taken before the load, so it can be shown unchanged afterwards
    // whether or not the Information page loads.
    const QJsonValue testsBefore = SessionFile::toJson(targetOf(session, facility)).value("tests");
    if (c.answer != QMessageBox::NoButton)
        asked.answer(c.answer);
    // An empty why marks a refused load.
    const bool loads = *c.why != '\0';
    EXPECT_EQ(session.loadSessionFile(&facility, path("count.json")), loads);

    EXPECT_EQ(SessionFile::toJson(targetOf(session, facility)).value("tests"), testsBefore);
    // An other-computer question comes before the count warning, so a loaded file shows one prompt
    // more than the questions asked.
    const int questions = c.answer != QMessageBox::NoButton ? 1 : 0;
    // A refusal must change nothing: only the question, if any, was shown.
    if (!loads) {
        EXPECT_EQ(asked.count(), questions);
        EXPECT_EQ(snapshot(session, facility), before);
        return;
    }
    EXPECT_EQ(facility.facilityInfo().customerName, QStringLiteral("customer_name of the unit"));
    EXPECT_EQ(facility.facilityInfo().calibrationDueDate, QDate(2026, 3, 31));
    ASSERT_EQ(asked.count(), questions + 1);
    EXPECT_EQ(asked.last().title, QStringLiteral("Warning"));
    EXPECT_EQ(asked.last().text,
              QStringLiteral("The Information page was loaded from %1, but the tests were not "
                             "restored: %2.")
                  .arg(path("count.json"), QString::fromUtf8(c.why)));
}

// The last test is dropped and the computer name changed, so a file passes through the
// other-computer question first and reaches the count check only after a Yes.
QJsonObject fromAnotherComputer(QJsonObject root)
{
    QJsonArray tests = root.value("tests").toArray();
    tests.removeLast();
    root.insert("tests", tests);
    root.insert("computerName", QStringLiteral("LAB-PC-7"));
    return root;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountMismatch,
    ::testing::Values(
        CountCase{"an MZ860B file in the page of the MZ860B with the option", DeviceName::MZ860B,
                  DeviceName::MZ860BOptIF, [](QJsonObject&) {}, QMessageBox::NoButton,
                  "the file holds 15 tests and this MZ860B session has 17"},
        CountCase{"an MZ860C option file in the page without the option", DeviceName::MZ860COptIF,
                  DeviceName::MZ860C, [](QJsonObject&) {}, QMessageBox::NoButton,
                  "the file holds 16 tests and this MZ860C session has 14"},
        CountCase{"fewer tests", DeviceName::NV290, DeviceName::NV290,
                  [](QJsonObject& r) {
                      QJsonArray tests = r.value("tests").toArray();
                      tests.removeLast();
                      r.insert("tests", tests);
                  },
                  QMessageBox::NoButton, "the file holds 10 tests and this NV290 session has 11"},
        CountCase{"no tests", DeviceName::NV290, DeviceName::NV290,
                  [](QJsonObject& r) { r.remove("tests"); }, QMessageBox::NoButton,
                  "the file holds 0 tests and this NV290 session has 11"},
        CountCase{"another computer's file, loaded", DeviceName::NV290, DeviceName::NV290,
                  [](QJsonObject& r) { r = fromAnotherComputer(r); }, QMessageBox::Yes,
                  "the file holds 10 tests and this NV290 session has 11"},
        CountCase{"another computer's file, not loaded", DeviceName::NV290, DeviceName::NV290,
                  [](QJsonObject& r) { r = fromAnotherComputer(r); }, QMessageBox::No, ""}),
    caseName<CountCase>);

TEST_F(SessionFiles, AChamberLineFileHoldsSerialZeroAndNeverAsksAboutTheUnit)
{
    // This file is loaded into the other SP6T kind, which shares the model text and test count, so
    // no count mismatch arises.
    const QJsonObject root = savedFile(DeviceName::SP6TMZ700, path("line.json"));
    EXPECT_EQ(root.value("serial"), QJsonValue(0));
    EXPECT_EQ(root.value("dut"), QJsonValue(QStringLiteral("SP6T")));
    CatalogueSession session(DeviceName::SP6TXKD900, &prefs);
    FacilityEntry facility;
    EXPECT_TRUE(session.loadSessionFile(&facility, path("line.json")))
        << "the two SP6T kinds share their model text and test count";
    EXPECT_EQ(asked.count(), 0);
}

// With no unit connected there is no other device to warn of: the results keep naming the unit
// they were measured on.
TEST_F(SessionFiles, AReloadWithNothingConnectedAsksNothingAboutTheUnit)
{
    QJsonObject root = savedFile(DeviceName::NV290, path("unit.json"));
    // The file names unit 29011, but nothing is opened here, so the loader has no connected serial
    // to compare against.
    root.insert("serial", 29011);
    writeJson(path("unit.json"), root);
    CatalogueSession session(DeviceName::NV290, &prefs);
    FacilityEntry facility;
    EXPECT_TRUE(session.loadSessionFile(&facility, path("unit.json")));
    EXPECT_EQ(asked.count(), 0);
}

TEST_F(SessionFiles, AMissingFileIsReported)
{
    CatalogueSession session(DeviceName::NV290, &prefs);
    FacilityEntry facility;
    // Nothing exists at that path; the refusal names the file and adds the reason after the colon.
    EXPECT_FALSE(session.loadSessionFile(&facility, path("none.json")));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.last().title, QStringLiteral("Error"));
    EXPECT_TRUE(asked.last().text.startsWith(
        QStringLiteral("The session file %1 cannot be loaded: ").arg(path("none.json"))));
}

// Feeds the loader broken files of every kind: each is refused with one message and leaves the
// session as it was.
TEST_F(SessionFiles, BrokenFilesChangeNothingAndAreReportedEachTime)
{
    ExtrasSession written(&prefs);
    FacilityEntry writtenFacility;
    writtenFacility.readFacilityJson(facilityValues());
    giveResults(written);
    // A measured unit is set so the good file carries the dutModel, dutSerial and dutFirmware
    // keys, which the walk below then mistypes one at a time.
    written.measuredUnit = {QStringLiteral("NV290"), QStringLiteral("29011"),
                            QStringLiteral("3.4.1")};
    ASSERT_TRUE(written.saveSessionFile(&writtenFacility, path("good.json")));
    QFile good(path("good.json"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();

    std::vector<std::pair<QString, QByteArray>> files;
    // Truncated anywhere before the closing brace.
    const int closing = bytes.lastIndexOf('}');
    for (int length = 0; length < closing; length += 1 + length / 16)
        files.emplace_back(QStringLiteral("truncated to %1").arg(length), bytes.left(length));

    // Every value of the file, one at a time, replaced by one of another type.
    const std::function<QJsonValue(const QJsonValue&)> mistyped = [](const QJsonValue& v) {
        switch (v.type()) {
        case QJsonValue::Double:
            return QJsonValue(true);
        case QJsonValue::Bool:
            return QJsonValue(QStringLiteral("true"));
        case QJsonValue::String:
            return QJsonValue(5);
        case QJsonValue::Array:
            return QJsonValue(QJsonObject{{"0", 1}});
        default:
            return QJsonValue(QJsonArray{1, 2});
        }
    };
    // walk visits every value. rebuild receives a replacement for the current value and returns
    // the whole root with it put in place, with each nested lambda holding a copy of its parent
    // level. For example, the path ".tests[1].offsets[0]" rebuilds the row, then the offsets, the
    // test, the tests array and the root.
    std::function<void(const QJsonValue&, const QString&,
                       const std::function<QJsonValue(const QJsonValue&)>&)>
        walk = [&](const QJsonValue& value, const QString& where,
                   const std::function<QJsonValue(const QJsonValue&)>& rebuild) {
            // ".version" is the one path whose value is not replaced.
            if (where != QLatin1String(".version"))
                files.emplace_back(where,
                                   QJsonDocument(rebuild(mistyped(value)).toObject()).toJson());
            if (value.isObject()) {
                const QJsonObject object = value.toObject();
                for (const QString& key : object.keys())
                    walk(object.value(key), where + QLatin1Char('.') + key,
                         [&rebuild, object, key](const QJsonValue& replaced) {
                             QJsonObject copy = object;
                             copy.insert(key, replaced);
                             return rebuild(copy);
                         });
            } else if (value.isArray()) {
                const QJsonArray array = value.toArray();
                for (int i = 0; i < array.size(); ++i)
                    walk(array.at(i), QStringLiteral("%1[%2]").arg(where).arg(i),
                         [&rebuild, array, i](const QJsonValue& replaced) {
                             QJsonArray copy = array;
                             copy[i] = replaced;
                             return rebuild(copy);
                         });
            }
        };
    const QJsonObject rootCopy = root;
    for (const QString& key : rootCopy.keys())
        walk(rootCopy.value(key), QLatin1Char('.') + key, [rootCopy, key](const QJsonValue& v) {
            QJsonObject copy = rootCopy;
            copy.insert(key, v);
            return QJsonValue(copy);
        });

    // Random bytes, random JSON values, and the good file with random bytes flipped.
    std::mt19937 random(20240305);
    const auto byte = [&random] {
        return char(std::uniform_int_distribution<int>(0, 255)(random));
    };
    for (int n = 0; n < 40; ++n) {
        QByteArray noise;
        for (int i = std::uniform_int_distribution<int>(0, 400)(random); i > 0; --i)
            noise.append(byte());
        files.emplace_back(QStringLiteral("noise %1").arg(n), noise);
    }
    // Each small document is refused: empty, not an object, or with a key of the wrong type. The
    // two serial cases hold a fraction and a value beyond 32 bits.
    for (const char* json :
         {"", "{}", "[]", "null", "42", "\"NV290\"", "{\"dut\": null}",
          "{\"dut\": \"NV290\", \"tests\": {}}", "{\"dut\": [\"NV290\"]}", "[{\"dut\": \"NV290\"}]",
          "{\"dut\": \"NV290\", \"serial\": 1.5}", "{\"dut\": \"NV290\", \"serial\": 1e12}"})
        files.emplace_back(QString::fromUtf8(json), QByteArray(json));
    for (int n = 0; n < 60; ++n) {
        QByteArray flipped = bytes;
        for (int i = 0; i < 3; ++i)
            flipped[std::uniform_int_distribution<int>(0, closing)(random)] = byte();
        // A flipped file is kept only if it no longer parses. A flip inside a string could leave
        // valid JSON that should load.
        if (QJsonDocument::fromJson(flipped).isNull())
            files.emplace_back(QStringLiteral("flipped %1").arg(n), flipped);
    }

    ExtrasSession session(&prefs);
    FacilityEntry facility;
    facility.readFacilityJson(QJsonObject{{"report_number", "kept"}});
    // The target session is given its own distinct results, extras and report number, so any
    // partial load would show in the snapshot.
    session.tests[0]->testPerformed = true;
    session.tests[0]->testPoints = {TestPoint()};
    session.extras()->deltas = {9.0};
    session.extras()->deltaLimits = {9.5};
    const QString before = snapshot(session, facility);
    // The bound checks that the generators produced a large set of files before the loop relies on
    // them.
    ASSERT_GT(files.size(), 200u);
    for (const auto& [what, content] : files) {
        writeBytes(path("broken.json"), content);
        asked.clear();
        EXPECT_FALSE(session.loadSessionFile(&facility, path("broken.json"))) << what.toStdString();
        EXPECT_EQ(asked.count(), 1) << what.toStdString();
        EXPECT_EQ(snapshot(session, facility), before) << what.toStdString();
        // Every refusal must also leave the measured unit empty, even for files that carried
        // dutModel.
        EXPECT_TRUE(session.measuredUnit.model.isEmpty()) << what.toStdString();
    }
}

// Files and texts longer than anyone writes are refused whole, before the Information page lays
// them out (a 50 MB note once held the window for minutes): the message names the field and the
// bound, and the page and the tests stay as they were. Texts at their bounds still load.
TEST_F(SessionFiles, OversizedFilesAndTextsAreRefusedAndChangeNothing)
{
    const QJsonObject good = savedFile(DeviceName::NV290, path("good.json"));
    // The two fillers are exactly at their bounds. One character more gives 4,097 for a line and
    // 1,000,001 for the notes, as the messages below expect.
    const QString line = QString(SessionFile::maxTextLength, QLatin1Char('x'));
    const QString notes = QString(SessionFile::maxNotesLength, QLatin1Char('n'));
    const auto withFacility = [&good](const char* key, const QString& text) {
        QJsonObject root = good;
        QJsonObject facility = root.value("facility").toObject();
        facility.insert(QLatin1String(key), text);
        root.insert("facility", facility);
        return root;
    };
    // These keys sit at the top of the root, not in facility, so their messages name them without
    // a prefix.
    const auto withRoot = [&good](const char* key, const QString& text) {
        QJsonObject root = good;
        root.insert(QLatin1String(key), text);
        return root;
    };
    QJsonObject longTestName = good;
    {
        QJsonArray tests = longTestName.value("tests").toArray();
        QJsonObject test = tests[2].toObject();
        test.insert("name", line + QLatin1Char('x'));
        tests[2] = test;
        longTestName.insert("tests", tests);
    }
    // Notes and the operator name are both at their bounds, so this file loads.
    QJsonObject atBounds = withFacility("notes", notes);
    {
        QJsonObject facility = atBounds.value("facility").toObject();
        facility.insert("operator_name", line);
        atBounds.insert("facility", facility);
    }
    struct Case
    {
        const char* what;
        QByteArray file;
        const char* reason; // empty: the file loads
    };
    const auto json = [](const QJsonObject& root) { return QJsonDocument(root).toJson(); };
    const Case cases[] = {
        {"a 50 MB note on one line",
         json(withFacility("notes", QString(50 * 1024 * 1024, QLatin1Char('n')))),
         "the file is larger than 32 MB"},
        {"a file padded past its bound",
         json(good) + QByteArray(int(SessionFile::maxFileBytes), ' '),
         "the file is larger than 32 MB"},
        {"notes one past the bound", json(withFacility("notes", notes + QLatin1Char('n'))),
         "facility.notes holds 1,000,001 characters; at most 1,000,000 are read"},
        {"customer name", json(withFacility("customer_name", line + QLatin1Char('x'))),
         "facility.customer_name holds 4,097 characters; at most 4,096 are read"},
        {"temperature", json(withFacility("celcius", line + QLatin1Char('1'))),
         "facility.celcius holds 4,097 characters; at most 4,096 are read"},
        {"test name", json(longTestName),
         "tests[2].name holds 4,097 characters; at most 4,096 are read"},
        {"model", json(withRoot("dut", line + QLatin1Char('x'))),
         "dut holds 4,097 characters; at most 4,096 are read"},
        {"computer", json(withRoot("computerName", line + QLatin1Char('x'))),
         "computerName holds 4,097 characters; at most 4,096 are read"},
        {"measured unit's firmware", json(withRoot("dutFirmware", line + QLatin1Char('x'))),
         "dutFirmware holds 4,097 characters; at most 4,096 are read"},
        {"notes and a line at their bounds", json(atBounds), ""},
    };

    CatalogueSession session(DeviceName::NV290, &prefs);
    FacilityEntry facility;
    facility.readFacilityJson(QJsonObject{{"report_number", "kept"}, {"notes", "kept notes"}});
    giveResults(session);
    // The page is sized and shown so texts that are loaded really pass through the visible page's
    // layout.
    facility.resize(1024, 768);
    facility.show();
    const QString before = snapshot(session, facility);
    for (const Case& c : cases) {
        writeBytes(path("large.json"), c.file);
        asked.clear();
        const bool loaded = session.loadSessionFile(&facility, path("large.json"));
        // The one loading case must show no box and must put both bound-length texts on the page.
        if (*c.reason == '\0') {
            EXPECT_TRUE(loaded) << c.what;
            EXPECT_EQ(asked.count(), 0) << c.what;
            EXPECT_EQ(facility.facilityInfo().notes, notes) << c.what;
            EXPECT_EQ(facility.facilityInfo().operatorName, line) << c.what;
            continue;
        }
        EXPECT_FALSE(loaded) << c.what;
        ASSERT_EQ(asked.count(), 1) << c.what;
        EXPECT_EQ(asked.last().title, QStringLiteral("Error")) << c.what;
        // A refusal names the file and the reason, exactly as listed, followed by the "Nothing was
        // loaded" line, and leaves the snapshot unchanged.
        EXPECT_EQ(asked.last().text,
                  QStringLiteral("The session file %1 cannot be loaded: %2.\n\nNothing was loaded.")
                      .arg(path("large.json"), QLatin1String(c.reason)))
            << c.what;
        EXPECT_EQ(snapshot(session, facility), before) << c.what;
    }
}

// --- The unit the results were measured on ------------------------------------------------------

namespace {

void expectUnit(const DutTexts& unit, const char* model, const char* serial, const char* firmware)
{
    EXPECT_EQ(unit.model, QLatin1String(model));
    EXPECT_EQ(unit.serial, QLatin1String(serial));
    EXPECT_EQ(unit.firmware, QLatin1String(firmware));
}

} // namespace

TEST_F(SessionFiles, ARunNamesTheUnitItStartsOnEvenAfterTheUnitIsClosed)
{
    vtsim::SimBench::instance().reset();
    CatalogueSession session(DeviceName::MZ700A, &prefs);
    session.testsCreated();
    // No unit open: the wrapper names none, and neither does the run.
    session.test(0)->startTest();
    ASSERT_TRUE(waitUntil([&] { return session.test(0)->testPerformed; }));
    expectUnit(session.measuredUnit, "", "", "");

    session.bench.mzDevice.kind = DeviceName::MZ700A;
    ASSERT_TRUE(session.bench.mzDevice.open());
    session.test(1)->startTest();
    ASSERT_TRUE(waitUntil([&] { return session.test(1)->testPerformed; }));
    session.bench.closeAllDevices();
    expectUnit(session.measuredUnit, "MZ700A", "70342", "5.3.0");

    FacilityEntry facility;
    ASSERT_TRUE(session.saveSessionFile(&facility, path("measured.json")));
    const QJsonObject root = readJson(path("measured.json"));
    EXPECT_EQ(root.value("dutModel"), QJsonValue(QStringLiteral("MZ700A")));
    EXPECT_EQ(root.value("dutSerial"), QJsonValue(QStringLiteral("70342")));
    EXPECT_EQ(root.value("dutFirmware"), QJsonValue(QStringLiteral("5.3.0")));
    vtsim::SimBench::instance().reset();
}

TEST_F(SessionFiles, AReloadTakesTheUnitFromTheFileAndAnOlderFileLoadsAsBefore)
{
    CatalogueSession written(DeviceName::MZ700A, &prefs);
    FacilityEntry facility;
    facility.readFacilityJson(facilityValues());
    giveResults(written);
    written.measuredUnit = {QStringLiteral("MZ700A"), QStringLiteral("70342"),
                            QStringLiteral("5.3.0")};
    ASSERT_TRUE(written.saveSessionFile(&facility, path("unit.json")));
    const QJsonObject root = readJson(path("unit.json"));
    EXPECT_EQ(root.value("serial"), QJsonValue(0)) << "the DUT's serial when saved, as before";

    // A fresh page, nothing connected.
    CatalogueSession reloaded(DeviceName::MZ700A, &prefs);
    ASSERT_TRUE(reloaded.loadSessionFile(&facility, path("unit.json")));
    EXPECT_EQ(asked.count(), 0);
    expectUnit(reloaded.measuredUnit, "MZ700A", "70342", "5.3.0");

    // The same file as an older program wrote it.
    QJsonObject older = root;
    for (const char* key : {"dutModel", "dutSerial", "dutFirmware"})
        older.remove(QLatin1String(key));
    writeJson(path("older.json"), older);
    CatalogueSession olderPage(DeviceName::MZ700A, &prefs);
    // A unit of an earlier run on this page: the results loaded are not its own.
    olderPage.measuredUnit = {QStringLiteral("MZ700A"), QStringLiteral("1111"),
                              QStringLiteral("1.0.0")};
    FacilityEntry olderFacility;
    ASSERT_TRUE(olderPage.loadSessionFile(&olderFacility, path("older.json")));
    EXPECT_EQ(asked.count(), 0);
    EXPECT_EQ(snapshot(olderPage, olderFacility), snapshot(reloaded, facility));
    expectUnit(olderPage.measuredUnit, "", "", "");
    ASSERT_TRUE(olderPage.saveSessionFile(&olderFacility, path("older-again.json")));
    EXPECT_EQ(readJson(path("older-again.json")).keys(),
              QStringList({"computerName", "dut", "facility", "serial", "tests", "version"}));

    // Only the Information page of a file with another test list: the results stay, and so does
    // their unit.
    CatalogueSession infoOnly(DeviceName::MZ700A, &prefs);
    infoOnly.measuredUnit = reloaded.measuredUnit;
    QJsonObject fewer = root;
    fewer.insert("dutSerial", QStringLiteral("5"));
    fewer.insert("tests", QJsonArray());
    writeJson(path("fewer.json"), fewer);
    ASSERT_TRUE(infoOnly.loadSessionFile(&olderFacility, path("fewer.json")));
    expectUnit(infoOnly.measuredUnit, "MZ700A", "70342", "5.3.0");
}

// --- The raw results record
// -----------------------------------------------------------------------

class ResultsRecordAfterTests : public SessionFiles
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, and then its folder is replaced.
        SessionFiles::SetUp();
        // A folder of this case's own: only what this case's session writes is in it.
        folder = records.path();
    }
    void runToCompletion(ScriptedTest* test)
    {
        // The run counter is taken before the start, so the wait cannot be satisfied by an earlier
        // run.
        const int runs = test->state->runs;
        test->startTest();
        ASSERT_TRUE(waitUntil([&] { return test->state->runs > runs && !test->isRunning(); }));
        // Pending events are processed so queued slots reached by the end of the run have executed
        // before the caller checks files or the page.
        QCoreApplication::processEvents();
    }

    // QTemporaryDir removes the folder when the fixture is destroyed, so records do not pile up
    // between cases.
    QTemporaryDir records{TestEnvironment::current().root() + QStringLiteral("/records-XXXXXX")};
};

// The run stores the record before it signals that it finished, so whoever the signal reaches
// finds the file written; a run ended by Abort stores nothing.
TEST_F(ResultsRecordAfterTests, TheRunStoresTheRecordBeforeItSignalsTheEndAndAnAbortStoresNothing)
{
    CatalogueSession session(DeviceName::NV290, &prefs);
    const QString data = folder + QStringLiteral("/data");
    // The record's roots are pointed into this case's folder, so the record lands under data in a
    // folder named after the model.
    session.record->resultsFile().setRoots(data, folder + QStringLiteral("/documents"));
    session.testsCreated();
    ScriptedTest* test = session.test(0);

    // The run passes one step and then holds until the abort below.
    test->script = {ScriptedTest::Step::Pass, ScriptedTest::Step::HoldUntilAbort,
                    ScriptedTest::Step::Pass};
    test->startTest();
    ASSERT_TRUE(waitUntil([&] { return test->state->holding.load(); }));
    test->abortTest();
    ASSERT_TRUE(waitUntil([&] { return !test->isRunning(); }));
    // Nothing at all is written after the abort; even the data folder is not created.
    EXPECT_FALSE(QFileInfo::exists(data));

    test->script = {ScriptedTest::Step::Pass};
    QStringList atTheSignal;
    QObject::connect(
        test, &CalTest::testJustFinished, test,
        [&] { atTheSignal = filesIn(data + QStringLiteral("/nv290")); }, Qt::DirectConnection);
    runToCompletion(test);
    EXPECT_EQ(atTheSignal.size(), 1);
}

TEST_F(ResultsRecordAfterTests, TheRecordIsRewrittenWholeAfterEachTest)
{
    CatalogueSession session(DeviceName::NV290, &prefs);
    const QString data = folder + QStringLiteral("/data");
    session.record->resultsFile().setRoots(data, folder + QStringLiteral("/documents"));
    session.testsCreated();

    runToCompletion(session.test(0));
    const QStringList written = filesIn(data + QStringLiteral("/nv290"));
    ASSERT_EQ(written.size(), 1);
    const QString file = data + QStringLiteral("/nv290/") + written.first();
    QFile first(file);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // The file holds exactly the record's current bytes.
    EXPECT_EQ(first.readAll(), session.record->bytes());
    EXPECT_EQ(QFileInfo(file).size(), 68960);

    // Changing a value before the next test means the rewrite must carry the new bytes.
    ASSERT_TRUE(session.record->setValue(NV290Section::Timebase, 0, 1.5));
    runToCompletion(session.test(4));
    // The same single file name remains, so the record is overwritten in place, not written under
    // a new name.
    EXPECT_EQ(filesIn(data + QStringLiteral("/nv290")), written);
    QFile second(file);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), session.record->bytes());
}

TEST_F(ResultsRecordAfterTests, AFailedWriteShowsInTheTestsOutputAndTheTestGoesOn)
{
    CatalogueSession session(DeviceName::XKD900A, &prefs);
    // A plain file where a folder is needed makes the record's folders impossible to create.
    writeBytes(path("plain-file"), "not a folder");
    session.record->resultsFile().setRoots(path("plain-file") + QStringLiteral("/data"),
                                           path("plain-file") + QStringLiteral("/documents"));
    session.testsCreated();
    runToCompletion(session.test(2));

    const TestPage page{session.test(2)->page};
    ASSERT_FALSE(page.output().isEmpty());
    // The failure appears as the last output line, while the test still passes and raises no
    // prompt.
    EXPECT_TRUE(page.output().last().startsWith(QStringLiteral("Results file not written")))
        << page.output().join('\n').toStdString();
    EXPECT_EQ(page.status(), QStringLiteral("Passed"));
    EXPECT_TRUE(session.test(2)->testPerformed);
    EXPECT_EQ(asked.count(), 0);
}

// Which tests store the record: those that fill a section of it. The GPS and DDR tests take the
// record without filling it; they must neither create the file (an all-zero file would reach the
// factory) nor rewrite one that a writer left.
struct RecordWriterCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    bool writes;
};

void PrintTo(const RecordWriterCase& c, std::ostream* os)
{
    *os << c.what;
}

class RecordWriters : public ResultsRecordAfterTests,
                      public ::testing::WithParamInterface<RecordWriterCase>
{
protected:
    // A test's tab is its index in the catalogue's entries, matched by class name. Unknown names
    // give -1.
    static int tabOf(DeviceName kind, const char* className)
    {
        const std::vector<SessionTestEntry> entries = SessionCatalogue::testEntries(kind);
        for (size_t i = 0; i < entries.size(); ++i) {
            if (QLatin1String(entries[i].testClass->className) == QLatin1String(className))
                return int(i);
        }
        return -1;
    }
    QStringList writtenFiles() const
    {
        QStringList files;
        // The search is recursive, because the record sits in a per-model subfolder under data.
        QDirIterator it(folder + QStringLiteral("/data"), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }
    QByteArray fileBytes() const
    {
        const QStringList files = writtenFiles();
        QFile file(files.value(0));
        // This returns the file's bytes only when exactly one record file exists; otherwise it
        // returns an empty array.
        return files.size() == 1 && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_P(RecordWriters, OnlyATestThatFillsTheRecordStoresIt)
{
    const RecordWriterCase& c = GetParam();
    CatalogueSession session(c.kind, &prefs);
    ASSERT_NE(session.record, nullptr);
    session.record->resultsFile().setRoots(folder + QStringLiteral("/data"),
                                           folder + QStringLiteral("/documents"));
    session.testsCreated();
    const int tab = tabOf(c.kind, c.className);
    ASSERT_GE(tab, 0) << c.className;

    runToCompletion(session.test(tab));
    // A writer produces exactly one file; a non-writer produces none.
    EXPECT_EQ(writtenFiles().size(), c.writes ? 1 : 0);
    if (c.writes)
        return;

    // After a writer has stored the record, a test that fills none of it leaves the file alone.
    int writer = 0;
    // The first test flagged writesResultsRecord is used as the writer; the assert requires that
    // the kind has one.
    while (writer < session.tests.size() && !session.tests[writer]->writesResultsRecord)
        ++writer;
    ASSERT_LT(writer, session.tests.size());
    runToCompletion(session.test(writer));
    const QByteArray stored = fileBytes();
    ASSERT_FALSE(stored.isEmpty());
    // Changing Timebase means that if the non-writer did rewrite the file, its bytes would differ
    // from those stored.
    ASSERT_TRUE(session.record->setValue(session.record->section("Timebase"), 0, 7.5));
    runToCompletion(session.test(tab));
    EXPECT_EQ(fileBytes(), stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordWriters,
    ::testing::Values(
        RecordWriterCase{"QDX7800 GPS", DeviceName::QDX7800, "TestGPS_QDX7800", false},
        RecordWriterCase{"MZ700A GPS", DeviceName::MZ700A, "TestGPS_MZ700", false},
        RecordWriterCase{"MZ700B DDR memory", DeviceName::MZ700B, "TestDDRMemory_MZ700", false},
        RecordWriterCase{"MZ860B IF option GPS", DeviceName::MZ860BOptIF, "TestGPS_MZ860", false},
        RecordWriterCase{"MZ860B DDR memory", DeviceName::MZ860B, "TestDDRMemory_MZ860", false},
        RecordWriterCase{"NV290 GPS", DeviceName::NV290, "TestGPS_NV290", false},
        RecordWriterCase{"NV290 timebase", DeviceName::NV290, "TestTimebase_NV290", true},
        RecordWriterCase{"QDX7800 DANL", DeviceName::QDX7800, "TestDANL_QDX7800", true},
        RecordWriterCase{"YLM700 harmonics", DeviceName::YLM700, "CollectHarmonicData_YLM700",
                         true},
        RecordWriterCase{"XKD80A EVM", DeviceName::XKD80A, "TestEVM_XKD80A", true},
        RecordWriterCase{"TWX3 port", DeviceName::TWX3, "TestPort_TWX3", true}),
    caseName<RecordWriterCase>);

// --- Stale device calibration files
// ---------------------------------------------------------------

class StaleCalFiles : public SessionFiles
{
protected:
    void SetUp() override
    {
        SessionFiles::SetUp();
        // Each case starts with an empty cal-files folder, and TearDown removes it again.
        calFiles = calFilesFolder();
        QDir(calFiles).removeRecursively();
        QDir().mkpath(calFiles);
    }
    void TearDown() override { QDir(calFiles).removeRecursively(); }

    void put(const QString& name) { writeBytes(calFiles + QLatin1Char('/') + name, "cal"); }
    bool has(const QString& name) const
    {
        return QFileInfo::exists(calFiles + QLatin1Char('/') + name);
    }

    QString calFiles;
};

TEST_F(StaleCalFiles, DeletesAndKeepsExactlyTheNamesTheRulesSay)
{
    // The folder sits under the environment's program-data root.
    EXPECT_EQ(calFiles,
              TestEnvironment::current().programData() + QStringLiteral("/Veltrace/cal_files"));
    // The two lists set out the deletion rules by example, including names that differ only in
    // letter case or by a suffix after the extension.
    const QStringList deleted = {"MZ700A.bin",   "lt390b.tep",  "unit.HW", "cal.Bin",
                                 "a_XKD80A.bin", ".hidden.tep", "Mz.tep"};
    const QStringList kept = {"mz700a.bin", "cal_xkd80a_123.bin", "mzfoo.hw",
                              "notes.txt",  "lt390b.tep.old",     "xkd80a.hw"};
    for (const QString& name : deleted + kept)
        put(name);
    // The removal runs with every name present, and each name must end up exactly as its list
    // says, with no prompt.
    removeStaleCalFiles();
    for (const QString& name : deleted)
        EXPECT_FALSE(has(name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(has(name)) << name.toStdString();
    EXPECT_EQ(asked.count(), 0);
}

TEST_F(StaleCalFiles, AMissingFolderIsNothingToDo)
{
    // With the folder gone, the removal must neither fail nor prompt.
    QDir(calFiles).removeRecursively();
    removeStaleCalFiles();
    EXPECT_EQ(asked.count(), 0);
}

TEST_F(StaleCalFiles, WhatCannotBeDeletedIsListedForTheOperator)
{
    // A folder named like a cal file, with a file inside it, cannot be deleted as a file, so it is
    // the one name reported.
    QDir().mkpath(calFiles + QStringLiteral("/stuck.bin"));
    put(QStringLiteral("stuck.bin/inner"));
    put(QStringLiteral("gone.tep"));
    removeStaleCalFiles();
    // The removable file is still deleted, even though another entry failed.
    EXPECT_FALSE(has(QStringLiteral("gone.tep")));
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.last().title, QStringLiteral("Warning"));
    // The warning lists each failure on its own line as the full path.
    EXPECT_EQ(asked.last().text,
              QStringLiteral("Cal file removal failed. You must manually delete these "
                             "files:\n\n%1/stuck.bin\n")
                  .arg(calFiles));
}

class CleanupOnSessionStart : public StaleCalFiles, public ::testing::WithParamInterface<int>
{
};

TEST_P(CleanupOnSessionStart, OnlyTheLTAndHWSessionsRemoveStaleFiles)
{
    // The parameter runs over every enum value, so every kind is checked.
    const auto kind = static_cast<DeviceName>(GetParam());
    put(QStringLiteral("unit.bin"));
    CatalogueSession session(kind, &prefs);
    // testsCreated is where a session start clears stale files for the kinds that do so.
    session.testsCreated();
    // The LT kinds are taken as the enum range LT12A through LT390B, so this check depends on the
    // enum's order.
    const bool cleans = (kind >= DeviceName::LT12A && kind <= DeviceName::LT390B) ||
                        kind == DeviceName::HW17A || kind == DeviceName::HW380A;
    EXPECT_EQ(has(QStringLiteral("unit.bin")), !cleans) << deviceModelName(kind).toStdString();
}

// Range stops before kDeviceNameCount, covering every value from 0 up to it.
INSTANTIATE_TEST_SUITE_P(EveryKind, CleanupOnSessionStart, ::testing::Range(0, kDeviceNameCount));
