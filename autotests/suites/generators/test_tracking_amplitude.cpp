// The tracking generators' amplitude tests run as the program runs them, on the simulated
// bench: the equipment check and page, both analyzer forms on the default bench, the grid and
// its offsets, the report table, the grid's keys in the session file, faults failing exactly
// their points, and aborts that keep what the last completed run left.
#include "CaseName.h"
#include "TrackingBench.h"
#include "WarningLog.h"

#include "instruments/Bench.h"
#include "report/ReportDocument.h"
#include "session/CalTest.h"
#include "suites/generators/TrackingAmplitudeTest.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTextFrame>
#include <QTextTable>

#include <atomic>
#include <cmath>

namespace {

using namespace tracking;
using vtsim::SimBench;

// Per-model expectations. `points` is the size of testPoints after a run; `rows` and
// `readingCount` give the saved grid's shape under `gridKey`. `analyzerPeaks` and
// `preselectorPeaks` count the lab analyzer's "SNGLS;" and "PP;" commands in one run. `sweeps` is
// the number of generator tunes before the meter takes over, less the one for the frequency
// factor. `longTime` and `shortTime` are the page's estimates with the lab analyzer and with the
// receiver.
struct ModelCase
{
    const char* what;
    DeviceName kind;
    const char* className;
    const char* model;
    int points;
    int rows;
    int readingCount;
    const char* gridKey;
    int analyzerPeaks;
    int preselectorPeaks;
    int sweeps;
    const char* longTime;
    const char* shortTime;
};

// 412 points over 124 grid rows. The sub-harmonic test splits these rows at 39 and 74, the 4000
// and 7500 MHz rows whose carriers are multiplied.
const ModelCase kHw380a{"HW380A",
                        DeviceName::HW380A,
                        "TestAmplitude_HW380A",
                        "HW380A",
                        412,
                        124,
                        19,
                        "PP380Points",
                        2631,
                        341,
                        388,
                        "55 Minutes",
                        "5 Minutes"};
// 183 points over 44 grid rows. Each grid point holds 21 readings, which matches the 21 offsets of
// the last row in GridWithoutItsKeysLoadsAsZeros.
const ModelCase kHw17a{"HW17A",
                       DeviceName::HW17A,
                       "TestAmplitude_HW17A",
                       "HW17A",
                       183,
                       44,
                       21,
                       "PP17Points",
                       1004,
                       118,
                       150,
                       "18 Minutes",
                       "3 Minutes"};

using TrackingAmplitude = TrackingCases<ModelCase>;

// Yields nullptr when the registered class is some other CalTest. Only the page test checks for
// this; the other tests dereference the result directly.
TrackingAmplitudeTest* amplitudeTest(const SuiteRun& run, const ModelCase& c)
{
    return dynamic_cast<TrackingAmplitudeTest*>(run.test(c.className));
}

// Writes only the grid's keys, not toJson's, so comparing two results compares the grid alone.
QJsonObject savedGrid(const CalTest* test)
{
    QJsonObject object;
    test->saveGrid(object);
    return object;
}

// The headings of each table of the report and its rows.
struct ReportTable
{
    QString thirdHeading;
    int rows = 0;
};

// Walks only the root frame's direct child frames and skips any that are not tables. The heading
// is cell (0,2) of each table. Rows are counted from row 1, and only where the first cell holds
// text, so blank rows are not counted.
std::vector<ReportTable> reportTables(CalTest* test)
{
    ReportDocument document;
    test->writeReport(&document);
    std::vector<ReportTable> tables;
    for (QTextFrame* frame : document.document()->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr)
            continue;
        ReportTable t;
        // Selecting from the cell's first to its last position takes the whole heading text, even
        // when it spans more than one fragment.
        QTextCursor cursor = table->cellAt(0, 2).firstCursorPosition();
        cursor.setPosition(table->cellAt(0, 2).lastPosition(), QTextCursor::KeepAnchor);
        t.thirdHeading = cursor.selectedText();
        for (int r = 1; r < table->rows(); ++r) {
            const QTextTableCell cell = table->cellAt(r, 0);
            if (cell.lastPosition() > cell.firstPosition())
                ++t.rows;
        }
        tables.push_back(t);
    }
    return tables;
}

QString estimatedTime(const CalTest* test)
{
    // Reads the page's label found by its object name "testEstimatedTime".
    return test->page->findChild<QLabel*>(QStringLiteral("testEstimatedTime"))->text();
}

QStringList failedLines(SuiteRun& run, CalTest* test)
{
    // A case-sensitive substring filter, used as the diagnostic message when a pass is expected.
    return run.output(test).filter(QStringLiteral("FAIL"));
}

// --- Page and equipment

TEST_P(TrackingAmplitude, PageFollowsTheAnalyzerAndNothingConnectedMissesEverything)
{
    const ModelCase& c = GetParam();
    // A session with nothing connected. checkEquipment(false) fails and lists every missing item,
    // each line ending in a newline, including the last.
    const BareSession bare(c.kind);
    CalTest* test = bare.test(c.className);
    ASSERT_NE(dynamic_cast<TrackingAmplitudeTest*>(test), nullptr);
    EXPECT_EQ(estimatedTime(test), QLatin1String(c.longTime));
    EXPECT_FALSE(test->checkEquipment(false));
    EXPECT_EQ(test->missingText,
              QStringLiteral("Missing DUT\nMissing Spectrum Analyzer\nMissing Power Meter\nMissing "
                             "Power Sensor (Low)\nMissing Power Sensor (High)\nMissing "
                             "Attenuator\n"));
    EXPECT_EQ(test->page->setupImage(), QStringLiteral(":/4-process.png"));
}

TEST_P(TrackingAmplitude, OpenReceiverShortensTheTimeAndShowsItsPictureAlone)
{
    const ModelCase& c = GetParam();
    loadReceiverBench();
    SuiteRun run(c.kind);
    CalTest* test = amplitudeTest(run, c);
    // Opening the MZ receiver lets checkEquipment(true) find it, which switches the estimate to
    // the short time while keeping the lab picture.
    ASSERT_TRUE(run.session().bench.mzDevice.open());
    ASSERT_TRUE(test->checkEquipment(true));
    EXPECT_EQ(estimatedTime(test), QLatin1String(c.shortTime));
    EXPECT_EQ(test->page->setupImage(), QStringLiteral(":/4-process.png"));

    // With both analyzers the receiver measures: the lab analyzer sweeps nothing.
    SimBench::instance().clearCommands();
    // Aborts once more than two "harmonic of" lines are out. The command count cleared just before
    // then covers only this partial run.
    EXPECT_TRUE(run.abortWhen(
        test, [&] { return run.output(test).filter(QStringLiteral("harmonic of")).size() > 2; }));
    EXPECT_EQ(countCommands(kAnalyzer, "TS;"), 0);

    // With the spectrum analyzer gone only the receiver remains, and the page shows the MZ700
    // picture.
    run.removeEquipment(StandardType::SpecAn);
    ASSERT_TRUE(test->checkEquipment(false));
    EXPECT_EQ(test->page->setupImage(), QStringLiteral(":/4-process-mz700.png"));
}

TEST_P(TrackingAmplitude, ProductionLimitIsDerivedFromTheRatedTolerance)
{
    const ModelCase& c = GetParam();
    // The run built with true reads 1.7 at limit 0, while the default run reads 2.0.
    SuiteRun run(c.kind, true);
    EXPECT_DOUBLE_EQ(amplitudeTest(run, c)->limits.value(0), 1.7);
    SuiteRun lab(c.kind);
    EXPECT_DOUBLE_EQ(amplitudeTest(lab, c)->limits.value(0), 2.0);
}

// --- Full runs

TEST_P(TrackingAmplitude, LabAnalyzerRunPassesWithThePointsInTheirOrder)
{
    const ModelCase& c = GetParam();
    SuiteRun run(c.kind);
    TrackingAmplitudeTest* test = amplitudeTest(run, c);
    // Cleared so that the peak counts below cover this run only.
    SimBench::instance().clearCommands();
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed) << failedLines(run, test).join('\n').toStdString();
    ASSERT_EQ(test->testPoints.size(), c.points);
    EXPECT_EQ(countCommands(kAnalyzer, "SNGLS;"), c.analyzerPeaks);
    EXPECT_EQ(countCommands(kAnalyzer, "PP;"), c.preselectorPeaks);

    // Grid rows by row and level, the last row's levels, then the low frequencies per level.
    const TrackingAmplitudePlan& plan = test->plan;
    const QVector<TestPoint>& points = test->testPoints;
    // Grid points come first. Point 0 is 100 MHz at -30 dBm, less 20 dB, with a 2 dB tolerance,
    // giving a minimum of -52.
    EXPECT_DOUBLE_EQ(points[0].frequency, 100e6);
    EXPECT_DOUBLE_EQ(points[0].min_val, -30.0 - 20.0 - 2.0);
    EXPECT_DOUBLE_EQ(points[2].max_val, plan.levels[2] - 20.0 + 2.0);
    // Point 3 is already 200 MHz, so each ordinary grid row takes three points, one per level.
    EXPECT_DOUBLE_EQ(points[3].frequency, 200e6);
    const int last = plan.gridPoint(plan.lastRow(), 0);
    // The last row carries lastRowLevelCount levels rising 1 dB from -30. Its last point's maximum
    // is -30 + n - 1 - 20 + 2.
    EXPECT_DOUBLE_EQ(points[last].frequency, plan.carrierMhz(plan.lastRow()) * 1e6);
    EXPECT_DOUBLE_EQ(points[last + plan.lastRowLevelCount - 1].max_val,
                     -30.0 + plan.lastRowLevelCount - 1 - 20.0 + 2.0);
    // The low frequencies follow the grid with no 20 dB offset: -30 - 2 gives -32. The list ends
    // at 25 MHz on the third level.
    const int low = plan.lowFrequencyPoint(0, 0);
    EXPECT_DOUBLE_EQ(points[low].frequency, plan.lowFrequencies.front());
    EXPECT_DOUBLE_EQ(points[low].min_val, -32.0);
    EXPECT_DOUBLE_EQ(points.last().frequency, 25e6);
    EXPECT_DOUBLE_EQ(points.last().max_val, plan.levels[2] + 2.0);
    // Every point is checked against both ends of its band.
    for (const TestPoint& p : points)
        ASSERT_TRUE(p.uses_min && p.uses_max);

    // Every grid point was read, and each row's carrier holds the power.
    const AmplitudeGrid& grid = test->amplitudeGrid();
    for (int r = 0; r < plan.rowCount; ++r) {
        for (const AmplitudeGridPoint& p : grid.points[size_t(r)]) {
            EXPECT_TRUE(p.complete);
            // Any reading above -200 rules out the -1000 failure value. Offsets within 0.011 dB of
            // zero mean the carrier held its power.
            EXPECT_GT(p.reading[0], -200.0) << r;
        }
        for (double offset : grid.offsets[size_t(r)])
            EXPECT_NEAR(offset, 0.0, 0.011) << r;
    }
    EXPECT_TRUE(run.reportText(test).contains(QStringLiteral("Spec +/- 2.00 dB\nTest Limit "
                                                             "+/- 2.00 dB")));
    // No star appears because no reading is out of specification.
    EXPECT_FALSE(run.reportText(test).contains(QLatin1Char('*')));
}

TEST_P(TrackingAmplitude, ReceiverRunSweepsOncePerCarrierAndLevel)
{
    const ModelCase& c = GetParam();
    loadReceiverBench();
    SuiteRun run(c.kind);
    TrackingAmplitudeTest* test = amplitudeTest(run, c);
    ASSERT_TRUE(run.session().bench.mzDevice.open());
    run.removeEquipment(StandardType::SpecAn);
    // The generator is set once for the frequency factor and once for each sweep before the
    // power meter takes over.
    std::atomic<int> tunesBeforeMeter{-1};
    const std::string unit = unitOf(c.kind);
    QObject::connect(
        test, &TrackingAmplitudeTest::promptUserForEquipmentSwap, test,
        [&] { tunesBeforeMeter = countCommands(unit.c_str(), "hwSetFreqAmp("); },
        Qt::DirectConnection);
    SimBench::instance().clearCommands();
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed) << failedLines(run, test).join('\n').toStdString();
    EXPECT_EQ(test->testPoints.size(), c.points);
    // One tune for the frequency factor plus one per sweep, e.g. 1 + 388 for HW380A.
    EXPECT_EQ(tunesBeforeMeter, 1 + c.sweeps);

    const AmplitudeGrid& grid = test->amplitudeGrid();
    int above = 0;
    int unmeasured = 0;
    for (int r = 0; r < test->plan.rowCount; ++r) {
        for (const AmplitudeGridPoint& p : grid.points[size_t(r)]) {
            // The receiver run leaves every grid point incomplete.
            EXPECT_FALSE(p.complete);
            // Frequencies are in MHz here. Points above 20000 MHz are not measured and keep -1000
            // at each level of their row.
            if (p.freq <= 20000.0)
                continue;
            ++above;
            for (int l = 0; l < test->plan.levelsOf(r); ++l) {
                EXPECT_EQ(p.reading[size_t(l)], -1000.0);
                ++unmeasured;
            }
        }
    }
    // HW380A has 42 such points and 158 unmeasured readings in all. No output line names 23400
    // MHz.
    if (c.kind == DeviceName::HW380A) {
        EXPECT_EQ(above, 42);
        EXPECT_EQ(unmeasured, 158);
    }
    EXPECT_TRUE(run.output(test).filter(QStringLiteral("frequency: 23400.00 MHz")).isEmpty());
}

TEST_F(TrackingTest, Hw380aCarriersFromFourAndSevenAndAHalfGigahertzAreMultiplied)
{
    SuiteRun run(DeviceName::HW380A);
    // Only the HW380A has multiplied carriers, so this runs for that model alone.
    TrackingAmplitudeTest* test = amplitudeTest(run, kHw380a);
    ASSERT_TRUE(run.run(test));
    const AmplitudeGrid& grid = test->amplitudeGrid();
    // Rows 3900, 4000 and 7500 MHz: the carrier is the strongest reading, in column 0, 1, 2.
    const std::pair<int, int> rows[] = {{38, 0}, {39, 1}, {74, 2}};
    // In each of these rows the column whose frequency equals the carrier must exceed every other
    // of the six columns by more than 30 dB at reading[1].
    for (const auto& [row, column] : rows) {
        const std::vector<AmplitudeGridPoint>& points = grid.points[size_t(row)];
        EXPECT_DOUBLE_EQ(points[size_t(column)].freq, points[size_t(column)].carrier);
        for (int c = 0; c < 6; ++c) {
            if (c != column)
                EXPECT_LT(points[size_t(c)].reading[1], points[size_t(column)].reading[1] - 30.0)
                    << row << " " << c;
        }
    }
    // The fundamentals show the factors: 4000 MHz is 2 × 2000 and 7500 MHz is 3 × 2500.
    EXPECT_DOUBLE_EQ(grid.points[39][0].fund, 2000.0);
    EXPECT_DOUBLE_EQ(grid.points[74][0].fund, 2500.0);
}

// --- Report

TEST_P(TrackingAmplitude, ReportShowsOneRowPerPointUnderTheRowsHeadings)
{
    const ModelCase& c = GetParam();
    SuiteRun run(c.kind);
    TrackingAmplitudeTest* test = amplitudeTest(run, c);
    ASSERT_TRUE(run.run(test));
    const std::vector<ReportTable> tables = reportTables(test);
    const QVector<QStringList> rows = run.reportRows(test);
    // The report has one row per point, e.g. 412 for HW380A.
    ASSERT_EQ(rows.size(), c.points);
    // HW380A splits into nine tables whose third heading cycles H1, H1/2, H1/3. The halves' first
    // row is index 8 + 39 = 47 at 4000 MHz, and the thirds' first is 47 + 35 = 82 at 7500 MHz.
    if (c.kind == DeviceName::HW380A) {
        ASSERT_EQ(tables.size(), 9u);
        const char* headings[] = {"H1 (dBm)", "H1/2 (dBm)", "H1/3 (dBm)"};
        for (size_t t = 0; t < tables.size(); ++t)
            EXPECT_EQ(tables[t].thirdHeading, QLatin1String(headings[t % 3])) << t;
        EXPECT_EQ(tables[0].rows, 8 + 39);
        EXPECT_EQ(tables[1].rows, 35);
        EXPECT_EQ(tables[2].rows, 49);
        EXPECT_EQ(tables[8].rows, 49 + 19);
        // The first rows under the halves and the thirds headings.
        EXPECT_DOUBLE_EQ(rows[47][0].toDouble(), 4000.0);
        EXPECT_DOUBLE_EQ(rows[82][0].toDouble(), 7500.0);
    } else {
        ASSERT_EQ(tables.size(), 1u);
    }
    // A level section starts with its low frequencies.
    const QStringList lowRow = rows[0];
    EXPECT_DOUBLE_EQ(lowRow[1].toDouble(), -30.0);
    for (int h = 2; h < 8; ++h)
        EXPECT_EQ(lowRow[h], QStringLiteral("  -"));
    EXPECT_EQ(lowRow[9], QStringLiteral("    -"));
    EXPECT_EQ(lowRow[8], lowRow[10]);
    // The first grid row comes right after the first level's low frequencies.
    const QStringList gridRow = rows[int(test->plan.lowFrequencies.size())];
    EXPECT_DOUBLE_EQ(gridRow[0].toDouble(), 100.0);
    // The carrier at the output less the cable, whole dB: -30.3 + 0.5 truncated.
    EXPECT_EQ(gridRow[2], QStringLiteral("-29"));
    EXPECT_EQ(gridRow[9], QStringLiteral("0.00"));
    EXPECT_DOUBLE_EQ(rows.last()[1].toDouble(), -30.0 + test->plan.lastRowLevelCount - 1);
}

// A result list shorter than the plan's (a session file of another program) reports the points
// it has, each in its place, and no row for the others.
TEST_F(TrackingTest, ReportLeavesOutTheRowsOfMissingPoints)
{
    SuiteRun run(DeviceName::HW17A);
    TrackingAmplitudeTest* test = amplitudeTest(run, kHw17a);
    ASSERT_TRUE(run.run(test));
    const QVector<QStringList> full = run.reportRows(test);
    // Simulates a shorter result list. Points past 20 are dropped and the report must leave them
    // out.
    test->testPoints.resize(20);
    const QVector<QStringList> rows = run.reportRows(test);
    ASSERT_EQ(rows.size(), 20);
    // Points 0-19 are the rows 100-700 MHz at -30 and -20 dBm and 100-600 MHz at -10 dBm.
    EXPECT_EQ(rows[0], full[11]);
    EXPECT_DOUBLE_EQ(rows[7][0].toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(rows[7][1].toDouble(), -20.0);
    EXPECT_DOUBLE_EQ(rows[19][0].toDouble(), 600.0);
    EXPECT_DOUBLE_EQ(rows[19][1].toDouble(), -10.0);
}

// --- Session file

TEST_P(TrackingAmplitude, GridKeysHoldTheResetGridBeforeARun)
{
    const ModelCase& c = GetParam();
    SuiteRun run(c.kind);
    // Saved before any run, so this is the reset grid.
    const QJsonObject object = savedGrid(amplitudeTest(run, c));
    const QJsonArray rows = object.value(QLatin1String(c.gridKey)).toArray();
    ASSERT_EQ(rows.size(), c.rows);
    // Column 1 of row 0 is the second harmonic of 100 MHz, at 200 MHz. Its readings all hold the
    // failure value.
    const QJsonObject first = rows[0].toArray()[1].toObject();
    EXPECT_EQ(first.value("fund").toDouble(), 100.0);
    EXPECT_EQ(first.value("freq").toDouble(), 200.0);
    EXPECT_FALSE(first.value("complete").toBool(true));
    const QJsonArray readings = first.value("reading").toArray();
    ASSERT_EQ(readings.size(), c.readingCount);
    for (const QJsonValue& v : readings)
        EXPECT_EQ(v.toDouble(), -1000.0);
    const QJsonArray offsets = object.value("offsets").toArray();
    ASSERT_EQ(offsets.size(), c.rows);
    // The first row's offsets are three zeros, one per level.
    EXPECT_EQ(offsets[0].toArray(), QJsonArray({0.0, 0.0, 0.0}));
}

TEST_P(TrackingAmplitude, ReloadedGridPrintsTheSameReport)
{
    const ModelCase& c = GetParam();
    QJsonObject object;
    QString report;
    {
        SuiteRun run(c.kind);
        TrackingAmplitudeTest* test = amplitudeTest(run, c);
        ASSERT_TRUE(run.run(test));
        // Both the results and the grid go into one object, as a session file would hold them.
        test->toJson(object);
        test->saveGrid(object);
        report = run.reportText(test);
    }
    const QJsonArray rows = object.value(QLatin1String(c.gridKey)).toArray();
    ASSERT_EQ(rows.size(), c.rows);
    for (const QJsonValue& row : rows) {
        ASSERT_EQ(row.toArray().size(), 6);
        const QJsonObject point = row.toArray()[0].toObject();
        // Only HW380A stores a "carrier" per point, since only it has multiplied carriers.
        EXPECT_EQ(point.contains("carrier"), c.kind == DeviceName::HW380A);
        EXPECT_EQ(point.value("reading").toArray().size(), c.readingCount);
        EXPECT_TRUE(point.value("complete").toBool());
    }
    const QJsonArray offsets = object.value("offsets").toArray();
    EXPECT_EQ(offsets[0].toArray().size(), 3);
    // Offset arrays follow each row's level count: 3 on the first row and readingCount on the
    // last.
    EXPECT_EQ(offsets[c.rows - 1].toArray().size(), c.readingCount);

    // Through the file's text, into a new session.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(object).toJson()).object();
    SuiteRun again(c.kind);
    TrackingAmplitudeTest* test = amplitudeTest(again, c);
    test->fromJson(reread);
    test->loadGrid(reread);
    EXPECT_EQ(again.reportText(test), report);
}

TEST_F(TrackingTest, StoredReadingsPrintInWholeDecibelsAtTheOutput)
{
    SuiteRun run(DeviceName::HW17A);
    TrackingAmplitudeTest* test = amplitudeTest(run, kHw17a);
    ASSERT_TRUE(run.run(test));
    QJsonObject object;
    test->saveGrid(object);
    QJsonArray rows = object.value("PP17Points").toArray();
    QJsonArray row = rows[0].toArray();
    QJsonObject point = row[1].toObject();
    QJsonArray readings = point.value("reading").toArray();
    // Two readings of the first grid row are edited in place. -35.7 must print as the
    // whole-decibel -15, and the failure value -1000 must print as a dash.
    readings[0] = -35.7;
    point["reading"] = readings;
    row[1] = point;
    point = row[2].toObject();
    readings = point.value("reading").toArray();
    readings[0] = -1000.0;
    point["reading"] = readings;
    row[2] = point;
    rows[0] = row;
    object["PP17Points"] = rows;
    test->loadGrid(object);
    // Row 11 is the first grid row on HW17A, at 100 MHz.
    const QStringList cells = run.reportRows(test)[11];
    EXPECT_DOUBLE_EQ(cells[0].toDouble(), 100.0);
    EXPECT_EQ(cells[3], QStringLiteral("-15"));
    EXPECT_EQ(cells[4], QStringLiteral("-"));
}

TEST_F(TrackingTest, GridWithoutItsKeysLoadsAsZeros)
{
    SuiteRun run(DeviceName::HW17A);
    TrackingAmplitudeTest* test = amplitudeTest(run, kHw17a);
    // Without the keys the grid still takes the plan's shape: 44 rows of 6 points with 21 zero
    // readings each, none complete. Offsets get 3 zeros on the first row and 21 on the last.
    test->loadGrid(QJsonObject());
    const AmplitudeGrid& grid = test->amplitudeGrid();
    ASSERT_EQ(grid.points.size(), 44u);
    EXPECT_EQ(grid.points[43][5].freq, 0.0);
    EXPECT_EQ(grid.points[43][5].reading.size(), 21u);
    EXPECT_EQ(grid.points[43][5].reading[20], 0.0);
    EXPECT_FALSE(grid.points[43][5].complete);
    EXPECT_EQ(grid.offsets[43].size(), 21u);
    EXPECT_EQ(grid.offsets[0], std::vector<double>({0.0, 0.0, 0.0}));
}

// --- Faults

TEST_P(TrackingAmplitude, OutputTooHighAroundTwoGigahertzFailsExactlyThoseRows)
{
    const ModelCase& c = GetParam();
    vtsim::Fault f;
    f.name = "gainError";
    f.target = unitOf(c.kind);
    f.value = 3.0;
    // A 3 dB gain error between 2.05 and 2.25 GHz covers only the 2100 and 2200 MHz rows. That is
    // two rows of three levels, so exactly points 60 to 65 fail.
    f.minHz = 2.05e9;
    f.maxHz = 2.25e9;
    SimBench::instance().setFault(f);
    SuiteRun run(c.kind);
    TrackingAmplitudeTest* test = amplitudeTest(run, c);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    QVector<int> failed;
    for (int i = 0; i < test->testPoints.size(); ++i) {
        if (!test->testPoints[i].pass)
            failed.append(i);
    }
    EXPECT_EQ(failed, QVector<int>({60, 61, 62, 63, 64, 65}));
    int starred = 0;
    for (const QStringList& row : run.reportRows(test)) {
        // Column 11 carries the out-of-spec star. It must appear on those six rows and on no other
        // row.
        if (row[11].endsWith(QLatin1Char('*'))) {
            ++starred;
            EXPECT_TRUE(row[0].toDouble() == 2100.0 || row[0].toDouble() == 2200.0);
        }
    }
    EXPECT_EQ(starred, 6);
    EXPECT_TRUE(run.reportText(test).endsWith(
        QStringLiteral("* Indicates an out of specification reading\n")));
}

TEST_F(TrackingTest, StrongSubHarmonicsAreTakenOffTheMeterReading)
{
    // Sub-harmonics at -6 dBc on the receiver bench. The run must still pass once they are taken
    // off the meter readings.
    loadReceiverBench({{"subHarmonicDbc", "-6"}});
    SuiteRun run(DeviceName::HW380A);
    TrackingAmplitudeTest* test = amplitudeTest(run, kHw380a);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(test->passed) << failedLines(run, test).join('\n').toStdString();
    // The offsets carry the readings' noise (0.02 dB each); their mean over a range of rows
    // does not.
    const AmplitudeGrid& grid = test->amplitudeGrid();
    const struct
    {
        int first;
        int end;
        double expected;
    } ranges[] = {{0, 39, 0.0}, {39, 74, -2.44}, {74, 124, -3.02}};
    for (const auto& range : ranges) {
        double sum = 0.0;
        int n = 0;
        for (int r = range.first; r < range.end; ++r) {
            for (double offset : grid.offsets[size_t(r)]) {
                EXPECT_NEAR(offset, range.expected, 0.04) << r;
                sum += offset;
                ++n;
            }
        }
        EXPECT_NEAR(sum / n, range.expected, 0.01) << range.first;
    }
}

TEST_P(TrackingAmplitude, SilentMeterFailsTheLowFrequenciesAndTheRunEnds)
{
    const ModelCase& c = GetParam();
    SuiteRun run(c.kind);
    TrackingAmplitudeTest* test = amplitudeTest(run, c);
    // The meter goes silent at the second-sensor prompt, which comes after the grid.
    QObject::connect(
        test, &TrackingAmplitudeTest::promptUserForSecondSensorConnect, test,
        [] { SimBench::instance().setFault("silent", kMeter); }, Qt::DirectConnection);
    ASSERT_TRUE(run.run(test));
    const int low = test->plan.lowFrequencyPoint(0, 0);
    ASSERT_EQ(test->testPoints.size(), c.points);
    // Grid points come before `low` and pass. Every low frequency fails, down to the last point
    // reading -1000.
    for (int i = 0; i < c.points; ++i)
        EXPECT_EQ(test->testPoints[i].pass, i < low) << i;
    EXPECT_EQ(test->testPoints.last().actual_val, -1000.0);
}

// With the lab analyzer silent nothing is read: every line and point shows the failure value,
// never NaN, and the grid keeps its unknown offsets empty.
TEST_F(TrackingTest, ASilentAnalyzerPrintsAndStoresFailedReadings)
{
    SimBench::instance().setFault("silent", kAnalyzer);
    SuiteRun run(DeviceName::HW17A);
    TrackingAmplitudeTest* test = amplitudeTest(run, kHw17a);
    ASSERT_TRUE(run.run(test));
    EXPECT_FALSE(test->passed);
    const QStringList lines = run.output(test);
    EXPECT_TRUE(lines.filter(QStringLiteral("nan"), Qt::CaseInsensitive).isEmpty())
        << lines.filter(QStringLiteral("nan"), Qt::CaseInsensitive).join('\n').toStdString();
    // Offset lines exist even with no reading. Each must end with the failure value, not NaN.
    const QStringList offsets = lines.filter(QStringLiteral("carrier percentage"));
    ASSERT_FALSE(offsets.isEmpty());
    for (const QString& line : offsets)
        EXPECT_TRUE(
            line.endsWith(QStringLiteral("offset: -1000.00 dB carrier percentage: -1000.00")))
            << line.toStdString();
    // The grid's points rest on the analyzer; the low frequencies are the meter's alone.
    const int low = test->plan.lowFrequencyPoint(0, 0);
    ASSERT_EQ(test->testPoints.size(), kHw17a.points);
    // Grid points are the first `low` entries, and each one holds the failure value.
    for (int i = 0; i < low; ++i) {
        EXPECT_FALSE(test->testPoints[i].pass) << i;
        EXPECT_EQ(test->testPoints[i].actual_val, -1000.0) << i;
    }
    const QJsonObject grid = savedGrid(test);
    // Unknown offsets are saved as JSON null, not as numbers.
    for (const QJsonValue& row : grid.value(QStringLiteral("offsets")).toArray()) {
        for (const QJsonValue& offset : row.toArray())
            EXPECT_TRUE(offset.isNull());
    }
    int gridRows = 0;
    for (const QStringList& row : run.reportRows(test)) {
        // Column 9 holds the wide dash only on low-frequency rows, which separates them from grid
        // rows.
        if (row.value(9) == QStringLiteral("    -"))
            continue; // a low frequency's row
        ++gridRows;
        EXPECT_EQ(row.mid(8), QStringList({"-1000.00", "-1000.00", "-1000.00", "*"}));
    }
    // One report row per grid point, so the count equals `low`.
    EXPECT_EQ(gridRows, low);
    // The unknown offsets stay unknown through the session file.
    const QString report = run.reportText(test);
    // Reloading the saved grid must keep the nulls unknown, so the report stays the same.
    test->loadGrid(grid);
    EXPECT_EQ(run.reportText(test), report);
}

TEST_P(TrackingAmplitude, FailedZeroAndCalibrationFailsTheLowFrequencies)
{
    const ModelCase& c = GetParam();
    // The meter's zero and calibration fails. Only the low frequencies that need it fail, while
    // the grid points still pass.
    SimBench::instance().setFault("calFail", kMeter);
    SuiteRun run(c.kind);
    TrackingAmplitudeTest* test = amplitudeTest(run, c);
    ASSERT_TRUE(run.run(test));
    EXPECT_TRUE(run.output(test).contains(QStringLiteral("Zero and calibration failed.")));
    const int low = test->plan.lowFrequencyPoint(0, 0);
    for (int i = 0; i < c.points; ++i)
        EXPECT_EQ(test->testPoints[i].pass, i < low) << i;
}

// --- Prompts and aborts

TEST_P(TrackingAmplitude, ThreeUntitledBoxesRecableTheBench)
{
    const ModelCase& c = GetParam();
    SuiteRun run(c.kind);
    TrackingAmplitudeTest* test = amplitudeTest(run, c);
    // Discards the prompts raised while the bench was connected, so only the run's own prompts are
    // counted.
    prompts.clear(); // the bench's connection asked its own
    ASSERT_TRUE(run.run(test));
    ASSERT_EQ(prompts.count(), 3);
    const QString texts[] = {
        QStringLiteral("Now connect the power meter to the %1 with Sensor 1.")
            .arg(QLatin1String(c.model)),
        QStringLiteral("Now attach Sensor 2, connect to ref, and wait for zero and cal."),
        QStringLiteral("Now remove the 20dB pad, and connect the power meter to the %1 with "
                       "Sensor 2.")
            .arg(QLatin1String(c.model))};
    for (int i = 0; i < 3; ++i) {
        const ScriptedPrompts::Prompt& p = prompts.asked()[size_t(i)];
        EXPECT_EQ(p.text, texts[i]);
        EXPECT_TRUE(p.title.isEmpty());
        EXPECT_EQ(p.buttons, QMessageBox::Ok);
    }
    // After the three prompts the bench stands at the fourth cabling of the setup.
    EXPECT_EQ(SimBench::instance().activeSetup(), std::string("4-process#4"));
}

// `calibrationFails` sets the meter's calFail fault before the runs. `promptsShown` is how many
// boxes the aborted run raises before the abort.
struct AbortCase
{
    const char* what;
    // The line the worker writes just before the prompt that the abort meets.
    std::function<bool(const QString&)> before;
    bool calibrationFails = false;
    int promptsShown = 0;
};

class TrackingAbort : public TrackingCases<AbortCase>
{
};

TEST_P(TrackingAbort, AbortKeepsTheLastCompletedRun)
{
    const AbortCase& c = GetParam();
    if (c.calibrationFails)
        SimBench::instance().setFault("calFail", kMeter);
    SuiteRun run(DeviceName::HW17A);
    TrackingAmplitudeTest* test = amplitudeTest(run, kHw17a);
    // A first full run gives a completed result that the aborted second run must not disturb.
    ASSERT_TRUE(run.run(test));
    const QVector<TestPoint> points = test->testPoints;
    const QJsonObject grid = savedGrid(test);
    const std::string setup = SimBench::instance().activeSetup();
    prompts.clear();

    // Holds the worker at the matching line, and the abort comes once it is reached.
    HoldAtLine hold(test, c.before);
    ASSERT_TRUE(run.abortWhen(test, [&] { return hold.reached(); }));
    EXPECT_EQ(prompts.count(), c.promptsShown);
    // The points, their first value and the saved grid all equal the completed run's.
    EXPECT_EQ(test->testPoints.size(), points.size());
    EXPECT_EQ(test->testPoints.first().actual_val, points.first().actual_val);
    EXPECT_EQ(savedGrid(test), grid);
    // When no prompt was reached the bench is still at the first cabling.
    if (c.promptsShown == 0)
        EXPECT_EQ(SimBench::instance().activeSetup(), std::string("4-process"));
    (void)setup;
}

// Matches the first empty line after any "carrier percentage" line, i.e. the end of the offsets.
// It then clears its flag so the next run starts over. The flag is thread_local, so each thread
// keeps its own.
bool offsetsDone(const QString& line)
{
    static thread_local bool seen = false;
    if (line.contains(QLatin1String("carrier percentage")))
        seen = true;
    const bool done = seen && line.isEmpty();
    if (done)
        seen = false;
    return done;
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, TrackingAbort,
    ::testing::Values(
        AbortCase{"mid_run",
                  [](const QString& l) { return l.startsWith(QLatin1String("frequency: 300.00")); },
                  false, 0},
        AbortCase{"power_meter_box", offsetsDone, false, 0},
        AbortCase{"sensor_switch_box",
                  [](const QString& l) {
                      // The first low-frequency line, which the sensor switch box has already
                      // preceded, so one prompt is counted.
                      return l.startsWith(QLatin1String("frequency: 4400000000.00 min: -32.00"));
                  },
                  false, 1},
        AbortCase{
            "second_sensor_box",
            [](const QString& l) { return l == QLatin1String("Zero and calibration failed."); },
            true, 2}),
    caseName<AbortCase>);

// `onReceiver` runs on the MZ bench without the lab analyzer. `silentMeter` silences the meter as
// real time begins. `inCalibration` starts real time at the sensor switch prompt.
struct ScaleOneCase
{
    const char* what;
    bool onReceiver;
    bool silentMeter;
    bool inCalibration;
};

using TrackingRealTimeAbort = TrackingCases<ScaleOneCase>;

// At real time an abort ends the long waits at once.
TEST_P(TrackingRealTimeAbort, AbortEndsTheWaitWithinASecond)
{
    const ScaleOneCase& c = GetParam();
    if (c.onReceiver)
        loadReceiverBench();
    SuiteRun run(DeviceName::HW17A);
    TrackingAmplitudeTest* test = amplitudeTest(run, kHw17a);
    if (c.onReceiver) {
        ASSERT_TRUE(run.session().bench.mzDevice.open());
        run.removeEquipment(StandardType::SpecAn);
    }
    std::atomic<bool> waiting{false};
    // Switches to real time, silencing the meter first when asked, and only then marks the wait as
    // begun.
    auto slowDown = [&] {
        if (c.silentMeter)
            SimBench::instance().setFault("silent", kMeter);
        vtos::setTimeScale(1.0);
        waiting = true;
    };
    // Real time starts at the sensor switch (zero and calibration), at the second sensor (the
    // silent meter's wait), or at once (between receiver sweeps).
    if (c.inCalibration)
        QObject::connect(test, &TrackingAmplitudeTest::promptUserForSensorSwitchAndCal, test,
                         slowDown, Qt::DirectConnection);
    else if (c.silentMeter)
        QObject::connect(test, &TrackingAmplitudeTest::promptUserForSecondSensorConnect, test,
                         slowDown, Qt::DirectConnection);
    else
        slowDown();
    QElapsedTimer since;
    double within = 0.0;
    ASSERT_TRUE(run.abortWhen(
        test,
        [&] {
            // Once real time has begun, the abort is asked 300 ms into the wait. abortWhen reports
            // in `within` how long the run took to end.
            if (!waiting)
                return false;
            if (!since.isValid())
                since.start();
            return since.elapsed() > 300;
        },
        &within));
    EXPECT_LT(within, 1000.0);
}

// One case for each long wait: zero and calibration, the silent meter, and the receiver's sweeps.
INSTANTIATE_TEST_SUITE_P(Waits, TrackingRealTimeAbort,
                         ::testing::Values(ScaleOneCase{"zero_and_calibration", false, false, true},
                                           ScaleOneCase{"silent_meter", false, true, false},
                                           ScaleOneCase{"between_sweeps", true, false, false}),
                         caseName<ScaleOneCase>);

// Every TrackingAmplitude test runs for both models, named by their `what`.
INSTANTIATE_TEST_SUITE_P(Models, TrackingAmplitude, ::testing::Values(kHw380a, kHw17a),
                         caseName<ModelCase>);

} // namespace
