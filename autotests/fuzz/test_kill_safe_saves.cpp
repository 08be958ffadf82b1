// Saves killed at any moment: a child process saves one kind of file over and over, each save a
// new generation, and is killed with SIGKILL at points spread over one save. After every kill the
// file on disk must read whole through the program's own reader, be no older than the last save
// the child finished, and nothing left beside it may be taken for data by the next start.
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"

#include "core/Paths.h"
#include "core/Preferences.h"
#include "equipment/PassiveDeviceFile.h"
#include "session/CalTest.h"
#include "session/FacilityEntry.h"
#include "session/ModelSession.h"
#include "session/SessionFile.h"
#include "suites/fixtures/ChamberLossFiles.h"
#include "vnacal/CalKit.h"
#include "vnacal/IniSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kKillPoints = 200;

// One kind of save: where the file lives, the names a start picks up in that folder, the
// program's writer for one generation and its reader, which gives the generation read or -1
// when the file does not read whole.
struct SaveKind
{
    QString folder;
    QString fileName;
    QStringList startFilters;
    std::function<bool(const QString& path, int generation)> save;
    std::function<int(const QString& path)> generationOf;
};

// --- The session file: many points, the generation in the Information page's report number ----

constexpr int kSessionPoints = 10;

class SessionSave
{
public:
    SessionSave() : session(ModelSession::build(DeviceName::NV290, &prefs))
    {
        for (CalTest* test : qAsConst(session->tests)) {
            test->testPerformed = true;
            for (int p = 0; p < kSessionPoints; ++p) {
                TestPoint point;
                point.frequency = 1e6 * (p + 1);
                point.actual_val = 0.25 * p;
                point.uses_max = true;
                point.max_val = 1e3;
                point.pass = true;
                test->testPoints.append(point);
            }
            test->passed = true;
        }
    }

    bool save(const QString& path, int generation)
    {
        facility.readFacilityJson(
            QJsonObject{{"report_number", QStringLiteral("generation %1").arg(generation)}});
        return SessionFile::save(target(*session, facility), path);
    }

    int generationOf(const QString& path)
    {
        loadedFacility.readFacilityJson(QJsonObject{});
        for (CalTest* test : qAsConst(loaded->tests))
            test->testPoints.clear();
        if (!SessionFile::load(target(*loaded, loadedFacility), path))
            return -1;
        for (CalTest* test : qAsConst(loaded->tests)) {
            if (test->testPoints.size() != kSessionPoints)
                return -1;
        }
        const QString number = loadedFacility.facilityInfo().reportNumber;
        bool ok = false;
        const int generation = number.section(QLatin1Char(' '), 1).toInt(&ok);
        return ok ? generation : -1;
    }

private:
    static SessionFile::Target target(ModelSession& s, FacilityEntry& f)
    {
        return {deviceModelName(s.deviceName), 0u, f, s.tests};
    }

    Preferences prefs;
    std::unique_ptr<ModelSession> session;
    std::unique_ptr<ModelSession> loaded = ModelSession::build(DeviceName::NV290, &prefs);
    FacilityEntry facility;
    FacilityEntry loadedFacility;
};

// --- The passive-equipment list: many items, the generation in every serial --------------------

constexpr int kPassiveItems = 100;

bool savePassiveList(const QString& path, int generation)
{
    QJsonArray items;
    for (int i = 0; i < kPassiveItems; ++i) {
        PassiveDevice item;
        item.model = QStringLiteral("attenuator %1").arg(i);
        item.serial = QString::number(generation);
        item.calDate = QDate(2030, 3, 4);
        items.append(PassiveDeviceFile::itemToJson(item));
    }
    return PassiveDeviceFile::write(path, QJsonObject{{"attenuators", items}}, nullptr);
}

int passiveListGeneration(const QString& path)
{
    const PassiveDeviceFile::ReadResult read = PassiveDeviceFile::read(path);
    const QJsonArray items = read.lists.value(QStringLiteral("attenuators")).toArray();
    if (read.status != PassiveDeviceFile::ReadStatus::Read || items.size() != kPassiveItems)
        return -1;
    const QString first = PassiveDeviceFile::itemFromJson(items.first().toObject()).serial;
    const QString last = PassiveDeviceFile::itemFromJson(items.last().toObject()).serial;
    return first == last ? first.toInt() : -1;
}

// --- A calibration file: a chamber line's loss file, what the line's next calibration is
// compared against

constexpr int kLossPoints = 500;
const QString kLossLine = QStringLiteral("Line A");

bool saveLossFile(const QString& path, int generation)
{
    const std::vector<double> losses(kLossPoints, double(generation));
    const QFileInfo file(path);
    return writeLossCsv(losses, file.fileName(), file.path());
}

int lossFileGeneration(const QString&)
{
    std::vector<double> losses(kLossPoints, 0.0);
    if (!readPreviousLossFile(losses, 0, kLossLine, true) || losses.front() != losses.back())
        return -1;
    return int(losses.front());
}

// --- A calibration-kit file: many standards, the generation in the description; written as the
// kit editor writes it (the store emptied, the kit written, the store synced)

constexpr int kKitStandards = 40;

bool saveKitFile(const QString& path, int generation)
{
    vnacal::CalKit kit;
    kit.Description = QStringLiteral("generation %1").arg(generation);
    for (int id = 1; id <= kKitStandards; ++id) {
        vnacal::CalStandard standard;
        standard.ID = id;
        standard.Description = QStringLiteral("standard %1").arg(id);
        kit.standards.append(standard);
        kit.Load.append(id);
    }
    vnacal::IniSettings settings(path);
    settings.clear();
    kit.write(settings);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

int kitFileGeneration(const QString& path)
{
    vnacal::IniSettings settings(path);
    vnacal::CalKit kit;
    if (!kit.read(settings) || kit.standards.size() != kKitStandards ||
        kit.Load.size() != kKitStandards)
        return -1;
    bool ok = false;
    const int generation = kit.Description.section(QLatin1Char(' '), 1).toInt(&ok);
    return ok ? generation : -1;
}

// --- The child and its killer
// ---------------------------------------------------------------------

// Forks a child that saves generation after generation from `first` on, writing one byte to
// the pipe after each save it finished; returns its pid and the pipe's reading end.
std::pair<pid_t, int> startSaver(const SaveKind& kind, const QString& path, int first)
{
    int ends[2];
    if (pipe(ends) != 0)
        return {-1, -1};
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        for (int generation = first;; ++generation) {
            if (!kind.save(path, generation))
                _exit(3);
            const char done = 1;
            if (write(ends[1], &done, 1) != 1)
                _exit(4);
        }
    }
    close(ends[1]);
    return {pid, ends[0]};
}

// Waits up to 10 s for the child's first finished save.
bool firstSaveDone(int pipeEnd)
{
    pollfd wait{pipeEnd, POLLIN, 0};
    char done = 0;
    return poll(&wait, 1, 10000) == 1 && read(pipeEnd, &done, 1) == 1;
}

// The saves the child finished that were not counted yet (its end of the pipe is closed).
int savesFinished(int pipeEnd)
{
    int count = 0;
    char done[256];
    for (ssize_t n; (n = read(pipeEnd, done, sizeof done)) > 0;)
        count += int(n);
    return count;
}

// Entries of the folder that a start would pick up besides the file itself.
QStringList mistakenEntries(const SaveKind& kind)
{
    QStringList found =
        QDir(kind.folder).entryList(kind.startFilters, QDir::Files | QDir::Hidden | QDir::System);
    found.removeAll(kind.fileName);
    return found;
}

class KillSafeSaves : public ::testing::Test
{
protected:
    // Kills a saving child at kKillPoints points spread over one save and checks the file after
    // each kill.
    void killWhileSaving(const SaveKind& kind)
    {
        QDir().mkpath(kind.folder);
        const QString path = QDir(kind.folder).filePath(kind.fileName);
        ASSERT_TRUE(kind.save(path, 0));
        ASSERT_EQ(kind.generationOf(path), 0) << "the reader takes what the writer wrote";

        // How long one save takes here, so that the kill points cover it.
        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(kind.save(path, i));
        const qint64 saveMicroseconds = qMax<qint64>(timer.nsecsElapsed() / 3000, 200);

        int finished = 3; // the newest generation known to be whole on disk
        for (int point = 0; point < kKillPoints; ++point) {
            const auto [pid, pipeEnd] = startSaver(kind, path, finished + 1);
            ASSERT_GT(pid, 0);
            const bool started = firstSaveDone(pipeEnd);
            // The next save runs now: kill it at this point's share of a save.
            std::this_thread::sleep_for(
                std::chrono::microseconds(saveMicroseconds * point / kKillPoints));
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            const int saves = started ? 1 + savesFinished(pipeEnd) : 0;
            close(pipeEnd);
            ASSERT_TRUE(started) << "the child never finished a save";
            ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;

            // The last save the child finished, or the one it was killed in.
            const int read = kind.generationOf(path);
            const int old = finished + saves;
            EXPECT_TRUE(read == old || read == old + 1)
                << "kill point " << point << ": generation " << read << " read, " << old << " or "
                << old + 1 << " expected (-1: the file does not read whole)";
            if (read < 0)
                return;
            finished = read;
            EXPECT_EQ(mistakenEntries(kind), QStringList()) << "kill point " << point;
        }
    }

    ScriptedPrompts asked;
};

} // namespace

TEST_F(KillSafeSaves, ASessionFileIsTheOldOrTheNewOneWhole)
{
    SessionSave session;
    killWhileSaving({SessionFile::sessionsFolder(),
                     QStringLiteral("12345_session.json"),
                     {QStringLiteral("*.json")},
                     [&](const QString& path, int g) { return session.save(path, g); },
                     [&](const QString& path) { return session.generationOf(path); }});
    EXPECT_EQ(asked.count(), 0) << "a file of this unit and computer loads without a question";
}

TEST_F(KillSafeSaves, ThePassiveEquipmentListIsTheOldOrTheNewOneWhole)
{
    killWhileSaving({Paths::appDataFolder(),
                     PassiveDeviceFile::fileName(),
                     {PassiveDeviceFile::fileName()},
                     savePassiveList,
                     passiveListGeneration});
}

TEST_F(KillSafeSaves, AChamberLineLossFileIsTheOldOrTheNewOneWhole)
{
    killWhileSaving({chamberPreviousFolder(kLossLine),
                     lossFileName(0, true),
                     {lossFileName(0, true)},
                     saveLossFile,
                     lossFileGeneration});
}

// A writer killed while it held the kit file's lock leaves the lock behind: the next save takes it
// over rather than waiting for it (the child's first save is waited for 10 s).
TEST_F(KillSafeSaves, ACalibrationKitFileIsTheOldOrTheNewOneWhole)
{
    killWhileSaving({QDir::homePath() + QStringLiteral("/kits"),
                     QStringLiteral("Lab kit.skt"),
                     {QStringLiteral("*.skt")},
                     saveKitFile,
                     kitFileGeneration});
}
