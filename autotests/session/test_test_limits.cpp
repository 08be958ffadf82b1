// The model's test-limit file as a session loads it: the checks in their order with their log
// lines, shared names, production derivation, and every shipped file against its sessions.
#include "CaseName.h"
#include "ScriptedTest.h"

#include "core/Preferences.h"
#include "session/CalibrationSession.h"
#include "session/ModelSession.h"
#include "session/SessionCatalogue.h"
#include "session/TestLimitsFile.h"

#include "TestLimitsFolder.h"
#include "WarningLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A KR80A session whose reports print nothing; tests are added by hand to shape its limits file.
class LimitsSession : public CalibrationSession
{
public:
    explicit LimitsSession(Preferences* prefs) : CalibrationSession(DeviceName::KR80A, prefs) {}
    void printCalibrationReport(FacilityInfo*, bool, bool) override {}
    void printCalibrationCert(FacilityInfo*) override {}

    // A test taking count limits under name; a production rule of x 0.85.
    ScriptedTest* add(const char* name, int count)
    {
        // The new test is appended to the session's tests; the returned pointer is kept only to
        // read its limits.
        auto* test = new DerivingTest(&bench, preferences, {});
        test->limitsName = QString::fromLatin1(name);
        test->nLimits = count;
        tests.append(test);
        return test;
    }

private:
    class DerivingTest : public ScriptedTest
    {
    public:
        using ScriptedTest::ScriptedTest;
        // Production rule: 10 becomes 8.5 and -20 becomes -17, as the production case checks.
        double deriveTestLimit(double fileLimit) override { return fileLimit * 0.85; }
    };
};

// The session of every case: "a" (2 limits) twice, "b" (1 limit), and one test without limits.
class LimitsFile : public ::testing::Test
{
protected:
    // Order a, b, unnamed, a: a failure while loading the first a leaves the second a, two tests
    // later, empty, which the failure cases check.
    LimitsFile() : session(&prefs)
    {
        a1 = session.add("a", 2);
        b = session.add("b", 1);
        // A test with no name and zero limits is not a limited test and needs no file entry.
        session.add("", 0);
        a2 = session.add("a", 2);
    }

    Preferences prefs;
    LimitsSession session;
    ScriptedTest* a1;
    ScriptedTest* b;
    ScriptedTest* a2;
};

} // namespace

// The expected paths show the file under test_limits beside the program, and that MZ860BOptIF
// reads the same mz860b.json as its base model.
TEST_F(LimitsFile, FileNameIsTheModelTextUnderTheLimitsFolderBesideTheProgram)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test_limits/");
    EXPECT_EQ(TestLimitsFile::path(DeviceName::KR80A), folder + QStringLiteral("kr80a.json"));
    EXPECT_EQ(TestLimitsFile::path(DeviceName::PhaseNoiseTestSystem),
              folder + QStringLiteral("phase_noise_test_system.json"));
    EXPECT_EQ(TestLimitsFile::path(DeviceName::MZ860BOptIF),
              folder + QStringLiteral("mz860b.json"));
}

// "a" twice and "b" once give two distinct limited names; the unnamed test with no limits is not
// counted.
TEST_F(LimitsFile, SharedNamesCountOnceAndLoadTheSameEntry)
{
    EXPECT_EQ(session.limitedTestCount(), 2);
    TestLimitsFolder folder(TestLimitsFolder::Contents::Empty);
    // One element per distinct name passes the count check; extra elements and keys are ignored.
    ASSERT_TRUE(folder.write(QStringLiteral("kr80a.json"), R"([
        {"name": "other", "limits": [1, 2, 3]},
        {"name": "b", "limits": [7], "meaning": "x"},
        {"name": "a", "limits": [10, -20]}
    ])"));
    // The log catches warnings while it lives; no lines means the load raised no warning.
    WarningLog log;
    EXPECT_TRUE(session.loadTestLimits());
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(a1->limits, QVector<double>({10, -20}));
    EXPECT_EQ(a2->limits, QVector<double>({10, -20}));
    EXPECT_EQ(b->limits, QVector<double>({7}));
}

// With the production flag set, each file value passes through deriveTestLimit: 10, -20 and 1
// become 8.5, -17 and 0.85.
TEST_F(LimitsFile, ProductionDerivesEveryValueThroughTheTestsRule)
{
    prefs.isProduction = true;
    TestLimitsFolder folder(TestLimitsFolder::Contents::Empty);
    ASSERT_TRUE(
        folder.write(QStringLiteral("kr80a.json"),
                     R"([{"name": "a", "limits": [10, -20]}, {"name": "b", "limits": [1]}])"));
    ASSERT_TRUE(session.loadTestLimits());
    EXPECT_EQ(a1->limits, QVector<double>({8.5, -17}));
    EXPECT_EQ(a2->limits, QVector<double>({8.5, -17}));
    EXPECT_EQ(b->limits, QVector<double>({0.85}));
}

// Zero and negative counts both make a test unlimited, so with no folder at all the load still
// succeeds silently.
TEST(LimitsFileWithoutLimitedTests, LoadsWithoutAnyFile)
{
    Preferences prefs;
    LimitsSession session(&prefs);
    session.add("unused", 0);
    session.add("negative", -1);
    TestLimitsFolder folder(TestLimitsFolder::Contents::None);
    WarningLog log;
    EXPECT_EQ(session.limitedTestCount(), 0);
    EXPECT_TRUE(session.loadTestLimits());
    EXPECT_TRUE(log.lines.isEmpty());
}

struct BadFileCase
{
    const char* what;
    const char* content; // null: no file
    const char* logLine;
    QVector<double> a1Limits; // what the first test keeps
};

// Lets gtest name a failing case by its description instead of dumping the struct's bytes.
void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.what;
}

// Each case runs on a fresh copy of the fixture session from LimitsFile.
class LimitsFileFailure : public LimitsFile, public ::testing::WithParamInterface<BadFileCase>
{
};

TEST_P(LimitsFileFailure, IsLoggedAndRefused)
{
    const BadFileCase& c = GetParam();
    TestLimitsFolder folder(TestLimitsFolder::Contents::Empty);
    // A null content writes nothing, leaving the folder empty of the model's file.
    if (c.content != nullptr)
        ASSERT_TRUE(folder.write(QStringLiteral("kr80a.json"), c.content));
    WarningLog log;
    EXPECT_FALSE(session.loadTestLimits());
    EXPECT_EQ(log.lines, QStringList{QString::fromLatin1(c.logLine).replace(
                             QLatin1String("<file>"),
                             QDir::toNativeSeparators(TestLimitsFile::path(DeviceName::KR80A)))});
    // What the first test keeps shows how far loading got before the refusal: the whole file
    // refused gives nothing, a failure at b gives a its [1, 2].
    EXPECT_EQ(a1->limits, c.a1Limits);
    // Nothing after the failing test received limits.
    EXPECT_TRUE(a2->limits.isEmpty());
}

// Invalid JSON and a top-level object both read as too few tests. A failure at b leaves a with [1,
// 2], while a bad second value of a leaves it empty. In the last case the first element named a is
// the one loaded, so its one value fails a's count of 2 although a later element fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, LimitsFileFailure,
    ::testing::Values(
        BadFileCase{"missing file", nullptr, "Couldn't open test limits file.", {}},
        BadFileCase{"empty file", "", "Test limits file contains too few tests.", {}},
        BadFileCase{"invalid JSON",
                    R"([{"name": "a", "limits": [1, 2]},)",
                    "Test limits file contains too few tests.",
                    {}},
        BadFileCase{"top level object",
                    R"({"a": [1, 2], "b": [1]})",
                    "Test limits file contains too few tests.",
                    {}},
        BadFileCase{"fewer elements than names",
                    R"([{"name": "a", "limits": [1, 2]}])",
                    "Test limits file contains too few tests.",
                    {}},
        BadFileCase{"missing name",
                    R"([{"name": "a", "limits": [1, 2]}, {"name": "c", "limits": [1]}])",
                    "Some test limits not found in file.",
                    {1, 2}},
        BadFileCase{"name differs in case",
                    R"([{"name": "a", "limits": [1, 2]}, {"name": "B", "limits": [1]}])",
                    "Some test limits not found in file.",
                    {1, 2}},
        BadFileCase{"name with a blank",
                    R"([{"name": "a", "limits": [1, 2]}, {"name": "b ", "limits": [1]}])",
                    "Some test limits not found in file.",
                    {1, 2}},
        BadFileCase{"wrong count",
                    R"([{"name": "a", "limits": [1, 2]}, {"name": "b", "limits": [1, 2]}])",
                    "Test limits failed to load from file.",
                    {1, 2}},
        BadFileCase{"limit beyond a million",
                    R"([{"name": "a", "limits": [1, 2]}, {"name": "b", "limits": [1.7e308]}])",
                    "Test limits file <file> refused: \"b\" limit 1 is not a number from "
                    "-1000000 to 1000000",
                    {1, 2}},
        BadFileCase{"limit as text",
                    R"([{"name": "a", "limits": [1, "-2"]}, {"name": "b", "limits": [1]}])",
                    "Test limits file <file> refused: \"a\" limit 2 is not a number from "
                    "-1000000 to 1000000",
                    {}},
        BadFileCase{"limit null",
                    R"([{"name": "a", "limits": [1, 2]}, {"name": "b", "limits": [null]}])",
                    "Test limits file <file> refused: \"b\" limit 1 is not a number from "
                    "-1000000 to 1000000",
                    {1, 2}},
        BadFileCase{"first of two same names is wrong",
                    R"([{"name": "a", "limits": [1]}, {"name": "b", "limits": [1]},
                        {"name": "a", "limits": [1, 2]}])",
                    "Test limits failed to load from file.",
                    {}}),
    caseName<BadFileCase>);

// A file or a text past its bound is refused before any test takes its limits: each test keeps
// what an earlier load gave it. The large files are made here, once.
TEST_F(LimitsFile, AFileOrATextPastItsBoundIsRefusedAndEveryTestKeepsItsLimits)
{
    // A sound load first gives every test limits; each refused file below must leave exactly these
    // in place.
    TestLimitsFolder folder(TestLimitsFolder::Contents::Empty);
    ASSERT_TRUE(
        folder.write(QStringLiteral("kr80a.json"),
                     R"([{"name": "a", "limits": [10, -20]}, {"name": "b", "limits": [7]}])"));
    ASSERT_TRUE(session.loadTestLimits());

    // Both bounds come from TestLimitsFile, so the cases follow them; the expected messages spell
    // out the 256 kB and 4,096-character limits.
    const qint64 largest = TestLimitsFile::largestFile;
    const int longest = TestLimitsFile::longestText;
    // The entries of a sound file with a third entry of that name and meaning, padded with
    // blanks to `size` bytes when given.
    const auto file = [](const QByteArray& name, const QByteArray& meaning, qint64 size = 0) {
        // The third entry's name matches no test, so only its size and its text lengths matter.
        // Blanks after the closing bracket keep the JSON valid.
        QByteArray text = R"([{"name": "a", "limits": [1, 2]}, {"name": "b", "limits": [3]},
                             {"name": ")" +
                          name + R"(", "limits": [4], "meaning": ")" + meaning + R"("}])";
        // No padding when size is 0 or the text is already that long.
        if (size > text.size())
            text.append(QByteArray(int(size - text.size()), ' '));
        return text;
    };
    // One text exactly at the character bound and one a character past it.
    const QByteArray atBound(longest, 'x');
    const QByteArray pastBound(longest + 1, 'x');
    const struct
    {
        const char* what;
        QByteArray content;
        const char* reason;
    } cases[] = {
        {"file one byte past its bound", file("c", "m", largest + 1),
         "the file is larger than 256 kB"},
        {"file of 50 MB", file("c", "m", 200 * largest), "the file is larger than 256 kB"},
        {"name", file(pastBound, "m"),
         "entry 3 \"name\" holds 4,097 characters; at most 4,096 are read"},
        {"meaning", file("c", pastBound),
         "entry 3 \"meaning\" holds 4,097 characters; at most 4,096 are read"},
        {"meaning of 200,000 characters", file("c", QByteArray(200000, 'x')),
         "entry 3 \"meaning\" holds 200,000 characters; at most 4,096 are read"},
    };
    const QString refused = QStringLiteral("Test limits file ") +
                            QDir::toNativeSeparators(TestLimitsFile::path(DeviceName::KR80A)) +
                            QStringLiteral(" refused: ");
    // Each case overwrites the same file, and the earlier limits must survive every refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(folder.write(QStringLiteral("kr80a.json"), c.content));
        WarningLog log;
        EXPECT_FALSE(session.loadTestLimits());
        EXPECT_EQ(log.lines, QStringList{refused + QLatin1String(c.reason)});
        EXPECT_EQ(a1->limits, QVector<double>({10, -20}));
        EXPECT_EQ(a2->limits, QVector<double>({10, -20}));
        EXPECT_EQ(b->limits, QVector<double>({7}));
    }

    // At every bound (the meaning's characters two bytes each) the file is read.
    const QByteArray atBounds = file(atBound, QString(longest, QChar(0x00B5)).toUtf8(), largest);
    // Confirms the padding reached the bound exactly, so the file was not already longer.
    ASSERT_EQ(atBounds.size(), largest);
    ASSERT_TRUE(folder.write(QStringLiteral("kr80a.json"), atBounds));
    WarningLog log;
    EXPECT_TRUE(session.loadTestLimits());
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(QLatin1Char('\n')).toStdString();
    // The third entry matches no test; a and b take their new values.
    EXPECT_EQ(a1->limits, QVector<double>({1, 2}));
    EXPECT_EQ(b->limits, QVector<double>({3}));
}

// Uses the shipped folder. Each model's session loads its own file silently, its distinct limited
// names match the catalogue's requirements, and each test ends with its own count of values.
TEST(ShippedLimitFiles, EverySessionLoadsItsFile)
{
    TestLimitsFolder folder;
    Preferences prefs;
    for (int value = 0; value < kDeviceNameCount; ++value) {
        const auto kind = static_cast<DeviceName>(value);
        SCOPED_TRACE(deviceModelName(kind).toStdString());
        std::unique_ptr<ModelSession> session = ModelSession::build(kind, &prefs);
        ASSERT_NE(session, nullptr);
        WarningLog log;
        EXPECT_TRUE(session->loadTestLimits());
        EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(session->limitedTestCount(),
                  int(SessionCatalogue::limitRequirements(kind).size()));
        for (const CalTest* test : session->tests)
            EXPECT_EQ(test->limits.size(), qMax(test->nLimits, 0)) << test->name.toStdString();
    }
}

// The working directory is moved to a temporary folder; the shipped files must still be found
// beside the program.
TEST(ShippedLimitFiles, AreFoundBesideTheProgramFromAnyWorkingDirectory)
{
    // The build puts the shipped files beside the program; a station started from another
    // folder must still find them there.
    struct RestoreFolder
    {
        // Restores the working directory when the test ends, even when an assertion returns early.
        ~RestoreFolder() { QDir::setCurrent(path); }
        QString path;
    } restore{QDir::currentPath()};
    QTemporaryDir elsewhere(TestEnvironment::current().root() +
                            QStringLiteral("/elsewhere-XXXXXX"));
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    Preferences prefs;
    // MZ860BOptIF is included because it reads a file named after another model.
    for (DeviceName kind : {DeviceName::KR80A, DeviceName::MZ860BOptIF, DeviceName::JDLT7}) {
        std::unique_ptr<ModelSession> session = ModelSession::build(kind, &prefs);
        WarningLog log;
        EXPECT_TRUE(session->loadTestLimits()) << log.lines.join(QLatin1Char('\n')).toStdString();
    }
}

// With no limits folder at all, each chamber line has no limited tests and loads successfully.
TEST(ShippedLimitFiles, ChamberLinesNeedNoFile)
{
    TestLimitsFolder folder(TestLimitsFolder::Contents::None);
    Preferences prefs;
    for (DeviceName kind :
         {DeviceName::VortaForward, DeviceName::VortaReverse, DeviceName::SP6TMZ700,
          DeviceName::Agilent8769MMZ860, DeviceName::Agilent8769MMZ700, DeviceName::SP6TXKD900}) {
        std::unique_ptr<ModelSession> session = ModelSession::build(kind, &prefs);
        EXPECT_EQ(session->limitedTestCount(), 0);
        EXPECT_TRUE(session->loadTestLimits()) << static_cast<int>(kind);
    }
}
