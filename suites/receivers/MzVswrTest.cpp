/*
 * Measures the VSWR of the MZ unit's RF input with the lab vector network analyzer, and writes its
 * table. run checks the analyzer's span, presets it and calls ensureCalibration. That call may
 * retire the stored set and block on vnaCalNeeded until performCalAlert, on the object's own
 * thread, has shown the operator the steps. The unit is then swept once, and the analyzer's
 * formatted trace is read. Each of its first n values is judged against its band's limit. endEarly
 * is the exit for every failure that comes before points exist.
 */
#include "suites/receivers/MzVswrTest.h"

#include "core/PromptService.h"
#include "instruments/Bench.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/lab/CVectorNetworkAnalyzer.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/ProductionLimits.h"

#include <QDate>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <cmath>

namespace {

constexpr const char* kMzVswrCalAlertText =
    "Please perform a calibration of the VNA by following these steps:\n\n** You will need the "
    "85056D Calibration Kit **\n\n1) From the menu bar, go to Calibration > Calibration "
    "Wizard.\n2) Choose 'SmartCal (GUIDED Calibration)'. Click Next.\n3) Choose '1 Port Cal' and "
    "1 for 'Select 1st Port'. Click Next.\n4) For 'DUT Port 1' choose 'APC 2.4 Male' connector "
    "and '85056D' cal kit. Click Next.\n5) Follow on-screen instructions, clicking Measure after "
    "each hardware change.\n6) Finally, click 'Save As User Calset', and then Save (using the "
    "default name).\n7) Connect the VNA to the RF IN port on the MZ860.\n8) Click Ok to continue "
    "test.";

// Limits by frequency: below 10 GHz, below 20 GHz, from 20 GHz.
constexpr double kMzVswrBandEdgesHz[] = {10e9, 20e9};

} // namespace

MzVswrTest::MzVswrTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                       const char* className, bool hasIfOutputOption)
    : ReceiverTest(bench, prefs, results, className, hasIfOutputOption ? 1 : 0,
                   ReceiverDut::Family::MZ, {StandardType::Vna}),
      hasIfOutputOption(hasIfOutputOption)
{
    // With a blocking queued connection, the worker that emits vnaCalNeeded waits until
    // performCalAlert returns on this object's thread. The signal must therefore be emitted from a
    // thread other than the one the object lives in.
    connect(this, &MzVswrTest::vnaCalNeeded, this, &MzVswrTest::performCalAlert,
            Qt::BlockingQueuedConnection);
}

double MzVswrTest::deriveTestLimit(double fileLimit)
{
    return deriveVswrLimit(fileLimit);
}

void MzVswrTest::performCalAlert()
{
    // Returning here releases the waiting worker at once, with no box shown.
    if (!promptsAllowed())
        return;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("VNA Cal Invalid"),
                    QString::fromLatin1(kMzVswrCalAlertText), QMessageBox::Ok, page);
    // A message box sizes itself to its text: a spacer across its grid holds the width.
    box.setMinimumWidth(kCalAlertMinimumWidth);
    // The spacer goes in a new row below the existing ones and spans every column, so it sets the
    // width without moving the text or the button.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(
            new QSpacerItem(kCalAlertMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
            grid->rowCount(), 0, 1, grid->columnCount());
    prompts().exec(&box);
}

void MzVswrTest::run()
{
    auto* vna = dynamic_cast<CVectorNetworkAnalyzer*>(bench->equipmentForRole(StandardType::Vna));
    // A range that is not read (NaN) covers nothing.
    if (vna == nullptr || !(vna->maxStopFrequency() >= kStopHz) ||
        !(vna->minStartFrequency() <= kStartHz)) {
        endEarly(QStringLiteral("VNA has insufficient frequency range."));
        return;
    }
    vna->preset();
    if (!ensureCalibration(*vna))
        return;

    // The measurement and the SWR format are set only after calibration, because ensureCalibration
    // presets the analyzer again when it recalibrates.
    vna->setupVswrMeasurement();
    vna->setFormatSwr();
    MZDevice& mz = bench->mzDevice;
    mz.abortIfOpen();
    mz.sweepTrace(10e6, 1e6, 1e3, 1e3, 0.0, 0, 0, 1, 2, 0, 0);
    const std::vector<double> values = vna->fetchFormattedData();
    // This is checked against kPoints whatever n is, so the analyzer must return the full trace
    // even with the option.
    if (int(values.size()) < kPoints) {
        endEarly(QStringLiteral("VNA sweep has too few points."));
        return;
    }

    // kStepHz is 43.455 GHz / 800 = 54.31875 MHz, so with the option the last judged point is 45
    // MHz + 751 × 54.31875 MHz ≈ 40.84 GHz.
    const int n = hasIfOutputOption ? kIfOptionPoints : kPoints;
    RizovOziData& record = stageRecord();
    const RizovOziSection section = record.section("VSWR");
    QVector<TestPoint> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (consumeAbortRequest())
            return;
        const double f = kStartHz + i * kStepHz;
        const double vswr = values[size_t(i)];
        // Points 0-183 (up to 9.985 GHz) take limits.value(0), points 184-367 (10.040-19.980 GHz)
        // take value(1), and points from 368 on take value(2).
        const double limit = f < kMzVswrBandEdgesHz[0]   ? limits.value(0)
                             : f < kMzVswrBandEdgesHz[1] ? limits.value(1)
                                                         : limits.value(2);
        TestPoint point;
        point.frequency = f;
        point.min_val = 0.0;
        point.max_val = limit;
        point.actual_val = vswr;
        // A value that is not finite or is below 1 is no SWR and fails. A value equal to the limit
        // also fails.
        point.pass = std::isfinite(vswr) && vswr >= 1.0 && vswr < limit;
        point.uses_min = false;
        point.uses_max = true;
        points.append(point);
        // Entries run in pairs. With the option, pairs 752-800 are filled after the loop with
        // point 751's frequency and VSWR.
        record.setValues(section, 2 * i, {f, vswr});
        emit addText(QString::asprintf("Frequency %.2f MHz  VSWR %.3f  Spec %.1f  %s", f / 1e6,
                                       vswr, limit, point.pass ? "Pass" : "Fail"));
    }
    // The option's area keeps its size: the last assessed entry fills the rest.
    for (int i = n; i < kPoints; ++i)
        record.setValues(section, 2 * i, {points.last().frequency, points.last().actual_val});
    completeRun(std::move(points));
}

bool MzVswrTest::ensureCalibration(CVectorNetworkAnalyzer& vna)
{
    const QString setName = QString::fromLatin1(kCalSetName);
    QDate expired;
    QString reason;
    // A set that activates but fails the age or span check also falls through here. checkCalSet
    // leaves expired and reason for the log line and the retirement below.
    if (vna.activateCalSet(setName) &&
        vna.checkCalSet(kStartHz, kStopHz, kCalMaxAgeDays, expired, reason))
        return true;

    emit addText(QStringLiteral("VNA cal required: ") +
                 (reason.isEmpty() ? QStringLiteral("No previous cal found") : reason));
    // The old set is retired first so that the new calibration can be saved under setName.
    vna.retireCalSet(setName, expired);
    vna.preset();
    // The span and point count match the test, so the operator's calibration covers all 801
    // frequencies the run reads.
    vna.setFrequencyRange(kStartHz, kStopHz);
    vna.setSweepPoints(kPoints);
    emit vnaCalNeeded();
    // An abort answers the box by default: no calibration was made, so none is stored.
    if (consumeAbortRequest())
        return false;
    // The set is saved under the same name that the next run activates.
    vna.saveCalSet(setName);
    // reason is cleared before the re-check, so the first check's text does not carry into it.
    reason.clear();
    if (!vna.checkCalSet(kStartHz, kStopHz, kCalMaxAgeDays, expired, reason)) {
        endEarly(QStringLiteral("VNA calibration failed."));
        return false;
    }
    return true;
}

void MzVswrTest::endEarly(const QString& line)
{
    // A read cut short by Abort is no reading: the run ends aborted, not failed.
    if (consumeAbortRequest())
        return;
    emit addText(line);
    // testPoints is cleared so the report shows no rows from an earlier run. completeRun is not
    // called, so no points or record are stored.
    testPoints.clear();
    emit testJustFinished();
}

void MzVswrTest::writeReport(ReportDocument* document)
{
    document->beginTable({{QStringLiteral("Frequency (MHz)"), 25.0f},
                          {QStringLiteral("VSWR"), 25.0f},
                          {QStringLiteral("Test Limit"), 25.0f},
                          {QStringLiteral("Result"), 25.0f}},
                         true, true);
    for (const TestPoint& p : testPoints) {
        document->addRow({QString::asprintf("%.2f", p.frequency / 1e6),
                          QString::asprintf("%.2f", p.actual_val),
                          QString::asprintf("%.2f", p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
}
