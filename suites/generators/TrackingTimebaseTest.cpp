#include "suites/generators/TrackingTimebaseTest.h"

#include "core/LogCategories.h"
#include "core/PromptService.h"
#include "instruments/Bench.h"
#include "instruments/lab/CSpectrumAnalyzer.h"
#include "session/TestCatalogue.h"
#include "suites/analyzers/ProductionLimits.h"
#include "suites/analyzers/SharedReports.h"
#include "suites/generators/TrackingEquipment.h"

#include <QtDebug>

#include <cmath>

namespace {

constexpr double kTrackingTimebaseToneHz = 1e9;
constexpr double kTrackingTimebaseToneDbm = -10.0;
// A level outside this window at 1 GHz means the output does not reach the analyzer.
constexpr double kTrackingTimebaseLowestDbm = -15.0;
constexpr double kTrackingTimebaseHighestDbm = -5.0;
// Below this error the question tells the operator that no adjustment is needed.
constexpr double kTrackingTimebaseQuietPpm = 0.25;

} // namespace

TrackingTimebaseTest::TrackingTimebaseTest(Bench* bench, Preferences* prefs, const char* className,
                                           const char* model, bool logsRefusal)
    : CalTest(bench, prefs, TestCatalogue::row(className), 0), model(QString::fromLatin1(model)),
      logsRefusal(logsRefusal)
{
    connect(this, &TrackingTimebaseTest::UpdateTimebase, this,
            &TrackingTimebaseTest::AskUpdateTimebase, Qt::BlockingQueuedConnection);
}

double TrackingTimebaseTest::deriveTestLimit(double fileLimit)
{
    return deriveLimitScaled15(fileLimit);
}

bool TrackingTimebaseTest::checkEquipment(bool probeDut)
{
    missingText.clear();
    checkTrackingDutAndAnalyzer(*this, probeDut, QStringLiteral(":/lo_leakage.png"),
                                QStringLiteral(":/dut-mz700.png"));
    return missingText.isEmpty();
}

void TrackingTimebaseTest::writeReport(ReportDocument* document)
{
    writeTimebaseReport(*this, document);
}

std::pair<double, double> TrackingTimebaseTest::measurePeak(bool onReceiver)
{
    if (onReceiver)
        return bench->mzDevice.sweepPeak(kTrackingTimebaseToneHz, 10e3, 20.0, 5.0, 0.0, 0, 0, 1, 2,
                                         0, 0);
    if (auto* analyzer =
            dynamic_cast<CSpectrumAnalyzer*>(bench->equipmentForRole(StandardType::SpecAn)))
        return analyzer->measurePeak(kTrackingTimebaseToneHz, 10e3, 20.0, 5.0, 0.0, 0.0, false);
    return {NAN, NAN}; // the analyzer left the bench: no reading
}

void TrackingTimebaseTest::run()
{
    // The receiver measures whenever it is open, also beside a lab analyzer.
    const bool onReceiver = bench->mzDevice.isOpen();
    bench->hwDevice.setFrequencyAmplitude(kTrackingTimebaseToneHz, kTrackingTimebaseToneDbm);

    auto [level, frequency] = measurePeak(onReceiver);
    // A level that is not a number is no signal either.
    if (!(level >= kTrackingTimebaseLowestDbm && level <= kTrackingTimebaseHighestDbm)) {
        emit addText(
            QString::asprintf("Signal measured %.3f MHz, %.2f dBm", frequency / 1e6, level));
        emit addText(QStringLiteral("No RF input detected"));
        testPoints.clear();
        finishRun();
        return;
    }
    // Only the second reading counts: the first one finds the signal.
    std::tie(level, frequency) = measurePeak(onReceiver);
    emit addText(QString::asprintf("Signal measured %.3f MHz, %.2f dBm", frequency / 1e6, level));

    const double error = frequency - kTrackingTimebaseToneHz;
    const double ppm = error * 1e6 / kTrackingTimebaseToneHz;
    const double limit = limits.value(0);
    TestPoint point;
    point.frequency = kTrackingTimebaseToneHz;
    point.min_val = -limit;
    point.max_val = limit;
    point.actual_val = ppm;
    point.pass = -limit < ppm && ppm < limit;
    point.uses_min = true;
    point.uses_max = true;
    emit addText(QString::asprintf("%.2f ppm %s", ppm, point.pass ? "Pass" : "Fail"));
    testPoints = {point};

    emit UpdateTimebase(error);
    finishRun();
}

void TrackingTimebaseTest::AskUpdateTimebase(double error)
{
    // No point, or a frequency that was not read: there is nothing to correct from.
    if (testPoints.isEmpty() || !std::isfinite(error) || !promptsAllowed())
        return;
    QString text = QStringLiteral("Would You like to adjust the 10MHz reference correction for "
                                  "your %1?\n\n")
                       .arg(model);
    if (std::fabs(testPoints.first().actual_val) < kTrackingTimebaseQuietPpm)
        text += QStringLiteral(
            "Based on your test results(passed), the adjustment is not recommended.\n\n");
    text += QStringLiteral("WARNING: This adjustment should only be made if the timebase on the "
                           "spectrum analyzer for this test is better than 1 ppb\n\n");
    text += QStringLiteral("WARNING: If you choose to make the adjustment, the software  must be "
                           "manually restarted to ensure the device is using the updated "
                           "reference corrections.");
    if (!prompts().confirmUnitWrite(page, QStringLiteral("Update Correction"), text))
        return;
    if (bench->hwDevice.adjustTimebase(testPoints.first().frequency, error))
        return;
    // The operator must know that the unit kept its old correction.
    appendTestText(QStringLiteral("Timebase adjust failed."));
    if (logsRefusal)
        qCDebug(lcSuites) << "Timebase adjust failed.";
}
