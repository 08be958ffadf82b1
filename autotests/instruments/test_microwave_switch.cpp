/*
 * Checks the microwave switch driver: opening it at a simulated address, loading six per-channel
 * path-loss tables from files, and selecting paths. Each test works in its own folder under the
 * test root and makes it the current directory, because the switch reads AG8769MPathLoss/DUTn.csv
 * relative to it. The previous directory is restored and the bench reset after each test. The
 * tests check that any bad table leaves the switch open but not ready, with a set error text, and
 * that an oversized file changes no table at all.
 */
#include "instruments/lab/AG8769MSwitch.h"

#include "OversizedText.h"
#include "SimBench.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using vtsim::SimBench;

namespace {

// These must match the switch's errorText exactly; the tests compare the strings with EXPECT_EQ.
const QString kInvalidPoints = QStringLiteral("Path loss file has invalid number of points");
const QString kMissing = QStringLiteral("One or more path loss files missing");

// Runs each case in a folder of its own, where the switch looks for its path-loss files.
class MicrowaveSwitchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resetting first keeps faults or thrown positions left by another test from reaching this
        // one.
        SimBench::instance().reset();
        previous = QDir::currentPath();
        // The test's name keeps each test's files apart; cases within one test rewrite the same
        // files.
        folder =
            TestEnvironment::current().root() + QStringLiteral("/switch_") +
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/AG8769MPathLoss")));
        ASSERT_TRUE(QDir::setCurrent(folder));
    }
    void TearDown() override
    {
        QDir::setCurrent(previous);
        SimBench::instance().reset();
    }

    // A table of that many lines; `damaged`, when given, stands in for line 101.
    void writeTable(int dut, int lines, const char* damaged = nullptr)
    {
        QFile file(folder + QStringLiteral("/AG8769MPathLoss/DUT%1.csv").arg(dut));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < lines; ++i) {
            if (i == 100 && damaged != nullptr)
                file.write(QByteArray(damaged) + "\n");
            else
                file.write(QByteArray::number(1e7 + i * 1e6, 'f', 1) + ", " +
                           QByteArray::number(-0.5 - dut - i * 1e-4, 'f', 4) + "\n");
        }
    }
    void writeAllTables()
    {
        // Six tables of 5000 lines each is the valid layout; the tests then spoil one file.
        for (int dut = 1; dut <= 6; ++dut)
            writeTable(dut, 5000);
    }

    QString previous;
    QString folder;
};

} // namespace

TEST_F(MicrowaveSwitchTest, OpensAtItsAddressAndLoadsEveryPathLossTable)
{
    writeAllTables();
    AG8769MSwitch sw;
    EXPECT_FALSE(sw.isOpen());
    ASSERT_TRUE(sw.open(28));
    EXPECT_TRUE(sw.isOpen());
    EXPECT_TRUE(sw.ready);
    EXPECT_TRUE(sw.errorText.isEmpty());
    for (int k = 0; k < 6; ++k) {
        ASSERT_EQ(sw.pathLossTables[k].size(), 5000U) << k;
        // The second number of each line is the loss kept.
        EXPECT_FLOAT_EQ(sw.pathLossTables[k][0], -0.5F - float(k + 1));
    }
}

TEST_F(MicrowaveSwitchTest, PathLossProblemsLeaveTheSwitchOpenButNotReady)
{
    struct Row
    {
        const char* what;
        int dut;
        int lines; // -1: the file is missing
        const QString& error;
        const char* damaged = nullptr;
    };
    // Each row spoils one table after all six are written. Lengths must be exactly 5000, and a
    // number that does not parse or is infinite counts as the wrong number of points.
    const Row rows[] = {
        {"a table of 5001 lines", 4, 5001, kInvalidPoints},
        {"a missing table", 3, -1, kMissing},
        {"a short table", 6, 10, kInvalidPoints},
        {"a loss that is no number", 2, 5000, kInvalidPoints, "110000000.0, nan"},
        {"an infinite loss", 5, 5000, kInvalidPoints, "110000000.0, -inf"},
        {"an infinite frequency", 1, 5000, kInvalidPoints, "inf, -1.5"},
        {"a loss cut short", 1, 5000, kInvalidPoints, "110000000.0, -1.5e"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        writeAllTables();
        if (row.lines < 0)
            QFile::remove(folder + QStringLiteral("/AG8769MPathLoss/DUT%1.csv").arg(row.dut));
        else
            writeTable(row.dut, row.lines, row.damaged);
        AG8769MSwitch sw;
        // A table problem does not fail open: the switch stays usable, and only ready and
        // errorText report it.
        EXPECT_TRUE(sw.open(28));
        EXPECT_FALSE(sw.ready);
        // A table that is not there is missing, not one of a wrong length.
        EXPECT_EQ(sw.errorText, row.error);
    }
}

TEST_F(MicrowaveSwitchTest, AnOversizedPathLossFileLeavesEveryTableAsItWas)
{
    using namespace OversizedText;
    QByteArray table;
    for (int i = 0; i < 5000; ++i)
        table += QByteArray::number(1e7 + i * 1e6, 'f', 1) + ", -1.5000\n";
    // Line 101 of a complete table, padded with spaces to a length.
    const auto withLine101 = [&table](int characters) {
        return withLine(table, 100, paddedLine("110000000.0,", "-1.5000", characters));
    };
    // A 1024-character line padded out to exactly 1 MiB: both at their limits, so this case must
    // load.
    const QByteArray atBound = paddedTo(withLine101(1024), 1024 * 1024);
    struct Case
    {
        const char* what;
        int dut;
        QByteArray bytes;
        const char* error; // null: every table is read
    };
    // Going one past either limit fails: a file of 1 MiB + 1 byte, or a line of 1025 characters.
    // The error names the file and, for a line, its number and length.
    const Case cases[] = {
        {"a table one byte over 1 MB", 3, atBound + 'x',
         "Path loss file DUT3.csv is larger than 1 MB"},
        {"a line of 1,025 characters", 6, withLine101(1025),
         "Path loss file DUT6.csv line 101 holds 1,025 characters; at most 1,024 are read"},
        {"a line of 1,024 characters in a table of 1 MB", 2, atBound, nullptr},
    };
    const std::vector<float> earlier = {42.0F};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAllTables();
        {
            QFile file(folder + QStringLiteral("/AG8769MPathLoss/DUT%1.csv").arg(c.dut));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        }
        AG8769MSwitch sw;
        // Filling each table with {42} shows whether a failed open changed any table. Expecting
        // them all unchanged means the tables are replaced only after every file has been checked.
        sw.pathLossTables.fill(earlier);
        ASSERT_TRUE(sw.open(28));
        EXPECT_TRUE(sw.isOpen());
        if (c.error == nullptr) {
            EXPECT_TRUE(sw.ready);
            EXPECT_TRUE(sw.errorText.isEmpty());
            EXPECT_EQ(sw.pathLossTables[size_t(c.dut - 1)].size(), 5000U);
            EXPECT_FLOAT_EQ(sw.pathLossTables[size_t(c.dut - 1)][100], -1.5F);
            continue;
        }
        EXPECT_FALSE(sw.ready);
        EXPECT_EQ(sw.errorText, QLatin1String(c.error));
        for (const std::vector<float>& kept : sw.pathLossTables)
            EXPECT_EQ(kept, earlier);
        QFile file(folder + QStringLiteral("/AG8769MPathLoss/DUT%1.csv").arg(c.dut));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file on disk must still hold exactly what was written; reading it must not change
        // it.
        EXPECT_TRUE(file.readAll() == c.bytes);
    }
}

TEST_F(MicrowaveSwitchTest, NoInstrumentAtTheAddressIsTriedAgainLater)
{
    AG8769MSwitch sw;
    // No instrument answers at 27: open fails, no session is held, but the resource manager stays
    // open for a later try.
    EXPECT_FALSE(sw.open(27));
    EXPECT_FALSE(sw.isOpen());
    EXPECT_EQ(sw.session, -1);
    EXPECT_NE(sw.resourceManager, -1);

    // No tables exist yet in this test's folder, so this open succeeds but leaves the switch not
    // ready.
    EXPECT_TRUE(sw.open(28));
    EXPECT_TRUE(sw.isOpen());
    // Open already: true at once, without reading the tables again.
    writeAllTables();
    EXPECT_TRUE(sw.open(28));
    EXPECT_FALSE(sw.ready);
    // Still empty after the files appear: a second open of an open switch returns at once and
    // reads nothing.
    EXPECT_TRUE(sw.pathLossTables[0].empty());
}

TEST_F(MicrowaveSwitchTest, EachPathOpensEveryChannelAndClosesItsOwn)
{
    auto& bench = SimBench::instance();
    AG8769MSwitch sw;
    // Not open: nothing is sent and the selection fails.
    EXPECT_FALSE(sw.selectPath(0));
    ASSERT_TRUE(sw.open(28));

    struct Case
    {
        int path;
        bool selected;
        std::vector<std::string> commands;
        int closedChannel;
    };
    // B1234567890 opens every channel, then A<n> closes the path's channel: 0→4, 1→2, 2→3, 3→1,
    // 4→9. Path 5 closes none, leaving channel 0. Paths outside 0–5 send nothing and fail.
    const Case cases[] = {
        {0, true, {"B1234567890\n", "A4\n"}, 4},
        {1, true, {"B1234567890\n", "A2\n"}, 2},
        {2, true, {"B1234567890\n", "A3\n"}, 3},
        {3, true, {"B1234567890\n", "A1\n"}, 1},
        {4, true, {"B1234567890\n", "A9\n"}, 9},
        {5, true, {"B1234567890\n"}, 0},
        {6, false, {}, 0},
        {-1, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Channel 7 is pre-thrown before each case, so a selection that left it closed would show
        // up in the check below.
        bench.selectThrow("ag8769m", 7);
        bench.clearCommands();
        EXPECT_EQ(sw.selectPath(c.path), c.selected);
        EXPECT_EQ(bench.commands("GPIB0::28::INSTR"), c.commands);
        if (c.selected) {
            EXPECT_EQ(bench.selectedThrow("ag8769m"), c.closedChannel);
        }
    }

    // A command that does not reach the switch fails the selection.
    bench.setFault("offline", "GPIB0::28::INSTR");
    EXPECT_FALSE(sw.selectPath(0));
}
