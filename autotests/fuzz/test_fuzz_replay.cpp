// Every reader of outside data on every input its fuzzer was seeded with or found: no input may
// crash, hang or be misread by a reader, a past finding marked "refused-" must stay refused, and
// what the program itself writes or ships must read back.
#include "FuzzReaders.h"

#include "core/DeviceName.h"
#include "core/Paths.h"
#include "core/Preferences.h"
#include "core/StandardType.h"
#include "equipment/PassiveDeviceFile.h"
#include "session/CalTest.h"
#include "session/FacilityEntry.h"
#include "session/ModelSession.h"
#include "session/SessionFile.h"
#include "session/TestLimitsFile.h"

#include "BenchFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace {

using FuzzReaders::Verdict;

// A file that does not open adds a failure but still returns what QFile::readAll gives on an
// unopened file, an empty array, so the caller goes on with an empty input.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// CPU time of this thread, so that a loaded machine does not make a reader look hung.
double threadSeconds()
{
    // Only CPU time spent by the calling thread counts, so time a reader spends blocked or
    // sleeping adds nothing; for example tv_sec 2 and tv_nsec 500000000 give 2.5 seconds.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// VT_FUZZ_SEED_FOLDER, when set, keeps the files the program writes here as seeds:
// <folder>/<reader>/written-<name>, to be copied into the corpus.
void keepAsSeed(const char* reader, const QString& path)
{
    // When the variable is unset or empty nothing is copied, and the test runs the same either
    // way.
    const QString folder = qEnvironmentVariable("VT_FUZZ_SEED_FOLDER");
    if (folder.isEmpty())
        return;
    const QString target = folder + QLatin1Char('/') + QLatin1String(reader);
    // mkpath creates the seed folder and the reader's subfolder together, and succeeds if they
    // already exist.
    QDir().mkpath(target);
    // QFile::copy does not overwrite an existing target, so an older written- seed of the same
    // name is removed first; without this the newest written file would never replace it.
    QFile::remove(target + QStringLiteral("/written-") + QFileInfo(path).fileName());
    QFile::copy(path, target + QStringLiteral("/written-") + QFileInfo(path).fileName());
}

// One instance runs per reader from FuzzReaders::all(); FuzzReaders::prepare runs before each one.
class ReplayCorpus : public ::testing::TestWithParam<FuzzReaders::Reader>
{
protected:
    void SetUp() override { FuzzReaders::prepare(); }
};

} // namespace

TEST_P(ReplayCorpus, EveryInputReadsInTimeAndEveryRefusedFindingStaysRefused)
{
    const FuzzReaders::Reader reader = GetParam();
    // The corpus folder is the compile-time corpus root joined with the reader's name, so every
    // reader needs a folder of exactly its name.
    const QDir folder(QStringLiteral(VT_FUZZ_CORPUS_DIR "/") + QLatin1String(reader.name));
    // Only files are listed, sorted by name, so the inputs and any failure messages come in the
    // same order on every run.
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    // EXPECT rather than ASSERT: an empty or missing folder fails the test, and the loop below
    // then simply runs zero times.
    EXPECT_FALSE(names.isEmpty()) << "no corpus for " << reader.name;
    reader.read(QByteArray()); // what a reader sets up once is not its time for an input
    for (const QString& name : names) {
        const QByteArray bytes = contentOf(folder.filePath(name));
        const double start = threadSeconds();
        const Verdict read = reader.read(bytes);
        // The time is taken only after read returns, so this catches an input that costs more than
        // one second of CPU, not one that never returns.
        EXPECT_LT(threadSeconds() - start, 1.0) << reader.name << "/" << name.toStdString();
        // Misread fails for every input; Accepted and Refused both pass here unless the name
        // demands Refused below.
        EXPECT_NE(read, Verdict::Misread) << reader.name << "/" << name.toStdString();
        if (name.startsWith(QLatin1String("refused-"))) {
            // An input named refused- that is now Accepted fails too, not only one that is
            // misread.
            EXPECT_EQ(read, Verdict::Refused) << reader.name << "/" << name.toStdString();
        }
    }
}

// gtest builds each test's name from reader.name, so reader names must be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(EveryReader, ReplayCorpus, ::testing::ValuesIn(FuzzReaders::all()),
                         [](const ::testing::TestParamInfo<FuzzReaders::Reader>& info) {
                             return std::string(info.param.name);
                         });

// --- What the program ships and writes reads back whole ----------------------------------------

class WrittenAndShipped : public ::testing::Test
{
protected:
    void SetUp() override { FuzzReaders::prepare(); }

    // The names looked up below are bench, setups, pathloss, session and passive; a name find does
    // not know adds a failure.
    const FuzzReaders::Reader& reader(const char* name)
    {
        const FuzzReaders::Reader* found = FuzzReaders::find(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
};

// For each device name whose session has limited tests, the shipped limit file is placed where
// TestLimitsFile::path expects it and loaded into that session's tests.
TEST_F(WrittenAndShipped, EveryShippedLimitFileLoadsIntoItsModelsTests)
{
    Preferences prefs;
    const QDir shipped(QStringLiteral(VT_TEST_LIMITS_SOURCE_DIR));
    int loaded = 0;
    for (int i = 0; i < kDeviceNameCount; ++i) {
        const auto session = ModelSession::build(DeviceName(i), &prefs);
        // A device name with no session, or whose tests carry no limits, has no limit file to
        // check.
        if (session == nullptr || TestLimitsFile::limitedTestCount(session->tests) == 0)
            continue;
        const QString name = QFileInfo(TestLimitsFile::path(DeviceName(i))).fileName();
        // Removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(TestLimitsFile::path(DeviceName(i)));
        // A missing shipped file stops the test here rather than letting load run on an absent
        // file.
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), TestLimitsFile::path(DeviceName(i))))
            << name.toStdString();
        EXPECT_TRUE(TestLimitsFile::load(session->tests, DeviceName(i))) << name.toStdString();
        ++loaded;
    }
    // Keeps the test from passing when no model was checked at all.
    EXPECT_GT(loaded, 0);
}

TEST_F(WrittenAndShipped, TheBuiltInBenchAndSetUpsRead)
{
    // The built-in bench text and the setups resource go through the same readers as fuzz inputs
    // and must be Accepted outright, not merely refused cleanly.
    EXPECT_EQ(reader("bench").read(vtsim::BenchFile::builtInText()), Verdict::Accepted);
    EXPECT_EQ(reader("setups").read(contentOf(QStringLiteral(":/setups.json"))), Verdict::Accepted);
}

TEST_F(WrittenAndShipped, ACompletePathLossTableReads)
{
    // A corpus file that must be Accepted, so a reader that refused everything would fail here.
    EXPECT_EQ(reader("pathloss").read(contentOf(
                  QStringLiteral(VT_FUZZ_CORPUS_DIR "/pathloss/complete-5000-points.csv"))),
              Verdict::Accepted);
}

// Every test of an NV290 session is marked performed and given two points, the first with
// actual_val 1.5 and the second with a minimum limit over 1e6 to 2e6, so the saved file carries
// results, not just an empty session.
TEST_F(WrittenAndShipped, ASavedSessionLoadsBackWithItsResultsAndACutOneIsRefused)
{
    Preferences prefs;
    const auto written = ModelSession::build(DeviceName::NV290, &prefs);
    FacilityEntry facility;
    facility.readFacilityJson(QJsonObject{{"report_number", "R-17"}});
    for (CalTest* test : qAsConst(written->tests)) {
        test->testPerformed = true;
        test->testPoints = {TestPoint(), TestPoint()};
        test->testPoints[0].actual_val = 1.5;
        test->testPoints[1].uses_min = true;
        test->testPoints[1].range = {1e6, 2e6};
    }
    const QString path = FuzzReaders::scratchFolder() + QStringLiteral("/nv290-session.json");
    ASSERT_TRUE(written->saveSessionFile(&facility, path));
    keepAsSeed("session", path);
    // These bytes are also cut short in the loop at the end.
    const QByteArray bytes = contentOf(path);
    EXPECT_EQ(reader("session").read(bytes), Verdict::Accepted);

    const auto loaded = ModelSession::build(DeviceName::NV290, &prefs);
    FacilityEntry loadedFacility;
    // A session built fresh, so that anything read back can only have come from the file.
    ASSERT_TRUE(loaded->loadSessionFile(&loadedFacility, path));
    EXPECT_EQ(loadedFacility.facilityInfo().reportNumber, QStringLiteral("R-17"));
    // QList::value returns a default point when index 0 is missing, so an empty list fails this
    // comparison instead of crashing. In the loop below the cut grows by 1 + length/8: 0, 1, … 8,
    // 10, 12, 14, 16, 19, … so a long file is cut a few dozen times rather than at every byte.
    // Every cut ends before the last '}'.
    EXPECT_EQ(loaded->tests.last()->testPoints.value(0).actual_val, 1.5);

    // A file cut short anywhere is refused.
    for (int length = 0; length < bytes.lastIndexOf('}'); length += 1 + length / 8)
        EXPECT_EQ(reader("session").read(bytes.left(length)), Verdict::Refused) << length;
}

TEST_F(WrittenAndShipped, AWrittenPassiveListReadsBackItemByItem)
{
    // One item of each kind in every list: dated, needing no calibration, with a date no
    // station reads.
    QJsonObject lists;
    // The three items are reused for every type, and each pass overwrites their model and serial.
    // After the loop they hold the last type's values, which is why only the last list is compared
    // with them below.
    std::vector<PassiveDevice> items(3);
    items[0].calDate = QDate(2031, 5, 6);
    items[1].noCalRequired = true;
    items[2].unreadCalDate = QStringLiteral("31.13.2031");
    for (int i = kFirstPassiveStandard; i < kStandardTypeCount; ++i) {
        QJsonArray list;
        for (PassiveDevice& item : items) {
            item.model = QStringLiteral("model %1").arg(i);
            item.serial = QStringLiteral("MY%1").arg(i);
            list.append(PassiveDeviceFile::itemToJson(item));
        }
        lists.insert(standardTypeListKey(StandardType(i)), list);
    }
    const QString path =
        FuzzReaders::scratchFolder() + QLatin1Char('/') + PassiveDeviceFile::fileName();
    // The whole map of lists, one key per passive standard type, is written to the scratch folder
    // under the file's own name.
    ASSERT_TRUE(PassiveDeviceFile::write(path, lists, nullptr));
    keepAsSeed("passive", path);
    EXPECT_EQ(reader("passive").read(contentOf(path)), Verdict::Accepted);
    // The file is read a second time through PassiveDeviceFile::read so that each item can be
    // compared, not only the reader's verdict.
    const PassiveDeviceFile::ReadResult read = PassiveDeviceFile::read(path);
    ASSERT_EQ(read.status, PassiveDeviceFile::ReadStatus::Read);
    const QJsonArray last =
        read.lists.value(standardTypeListKey(StandardType(kStandardTypeCount - 1))).toArray();
    // The three items of each kind come back in the order they were written.
    ASSERT_EQ(last.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(PassiveDeviceFile::sameItem(
            PassiveDeviceFile::itemFromJson(last.at(i).toObject()), items[i]))
            << i;
}
