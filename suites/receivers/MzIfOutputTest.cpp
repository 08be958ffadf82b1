/*
 * Runs one sweep of the MZ unit's IF output against the lab signal generator and spectrum
 * analyzer, and writes its table. The Measure given at construction picks the amplitude or the
 * image behaviour in every method. run drives the unit and both instruments point by point, keeps
 * each result as a TestPoint and in the staged record, and hands the list to completeRun.
 * writeReport prints testPoints, so it shows only what a completed run left there.
 */
#include "suites/receivers/MzIfOutputTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/Bench.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/lab/CSignalGenerator.h"
#include "instruments/lab/CSpectrumAnalyzer.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/ProductionLimits.h"

namespace {

constexpr double kMzIfHz = 1.5e9;
// The image tone is this far below each wanted input: at 24 GHz the generator's second tone is 21
// GHz.
constexpr double kMzIfImageOffsetHz = 3e9;
constexpr double kMzIfInputLevelDbm = -10.0;
constexpr double kMzIfUpperBandHz = 40e9;

} // namespace

// Every measure needs the lab signal generator and spectrum analyzer, and the family is fixed to
// MZ.
MzIfOutputTest::MzIfOutputTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                               const char* className, Measure measure)
    : ReceiverTest(bench, prefs, results, className, 0, ReceiverDut::Family::MZ,
                   {StandardType::SigGen, StandardType::SpecAn}),
      measure(measure)
{
}

double MzIfOutputTest::deriveTestLimit(double fileLimit)
{
    // Amplitude uses its limit as a floor and image uses its limit as a ceiling, so each measure
    // takes its own derive helper.
    return measure == Measure::Amplitude ? deriveLimitPlusOne(fileLimit)
                                         : deriveLimitMinusOne(fileLimit);
}

void MzIfOutputTest::run()
{
    MZDevice& mz = bench->mzDevice;
    auto* generator =
        dynamic_cast<CSignalGenerator*>(bench->equipmentForRole(StandardType::SigGen));
    auto* analyzer =
        dynamic_cast<CSpectrumAnalyzer*>(bench->equipmentForRole(StandardType::SpecAn));
    // Without both instruments the run returns before it stages a record or completes, so no
    // points are assigned.
    if (generator == nullptr || analyzer == nullptr)
        return;
    const bool amplitude = measure == Measure::Amplitude;
    RizovOziData& record = stageRecord();
    const RizovOziSection section =
        record.section(amplitude ? "IF Output Amplitude" : "IF Output Image Response");
    QVector<TestPoint> points;

    mz.abortIfOpen();
    mz.setRefLevel(0.0);
    analyzer->configure(0.0, 0.0, kMzIfHz, 1e6, 10e3, 3e3);
    analyzer->setCenterFrequency(kMzIfHz);
    for (int i = 0; i < kPoints; ++i) {
        if (consumeAbortRequest())
            return;
        // f runs 24 GHz, 24.25 GHz and so on, up to 43.5 GHz at i = 78.
        const double f = kFirstInputHz + kInputStepHz * i;
        mz.setIfOutput(f);
        generator->setFrequencyAndLevel(float(f), float(kMzIfInputLevelDbm));
        // The wanted level is read first, with the generator at the input itself. The image branch
        // reuses it after retuning the generator.
        const double wanted = levelOrFailed(analyzer->peakSearch().first);
        // Only inputs strictly above 40 GHz take the second limit: 40.00 GHz (i = 64) uses
        // limits.value(0), and 40.25 GHz (i = 65) uses limits.value(1).
        const double limit = limits.value(f > kMzIfUpperBandHz ? 1 : 0);

        TestPoint point;
        point.frequency = f;
        if (amplitude) {
            point.min_val = limit;
            point.max_val = 0.0;
            point.actual_val = wanted;
            // The comparison is strict, so a reading equal to the limit fails.
            point.pass = isLevelReading(wanted) && wanted > limit;
            point.uses_min = true;
            point.uses_max = false;
            emit addText(QString::asprintf("Frequency %.2f MHz Measured %.2f dBm %s", f / 1e6,
                                           wanted, point.pass ? "Pass" : "Fail"));
        } else {
            generator->setFrequencyAndLevel(float(f - kMzIfImageOffsetHz),
                                            float(kMzIfInputLevelDbm));
            const double image = levelOrFailed(analyzer->peakSearch().first);
            // This is the image level relative to the wanted level at the same IF, in dB.
            const double dbc = levelDifference(image, wanted);
            point.min_val = 0.0;
            point.max_val = limit;
            point.actual_val = dbc;
            // Both readings must be real levels, so a failed marker query on either one fails the
            // point, whatever dbc works out to.
            point.pass = isLevelReading(wanted) && isLevelReading(image) && dbc < limit;
            point.uses_min = false;
            point.uses_max = true;
            emit addText(QString::asprintf("Frequency %.2f MHz Image %.2f dBm %.2f dBc %s",
                                           f / 1e6, image, dbc, point.pass ? "Pass" : "Fail"));
        }
        points.append(point);
        // Each point takes two entries, frequency then value: point i = 3 fills entries 6 and 7.
        record.setValues(section, 2 * i, {f, point.actual_val});
    }
    // This is reached only when no abort cut the loop short.
    completeRun(std::move(points));
}

void MzIfOutputTest::writeReport(ReportDocument* document)
{
    const bool amplitude = measure == Measure::Amplitude;
    document->beginTable({{QStringLiteral("Frequency\n(MHz)"), 25.0f},
                          {amplitude ? QStringLiteral("Amplitude\n(dBm)")
                                     : QStringLiteral("Image\n(dBc)"),
                           25.0f},
                          {amplitude ? QStringLiteral("Test Limit\n(dBm)")
                                     : QStringLiteral("Test Limit\n(dBc)"),
                           25.0f},
                          {QStringLiteral("Result"), 25.0f}},
                         true, true);
    for (const TestPoint& p : testPoints) {
        document->addRow({QString::asprintf("%.2f", p.frequency / 1e6),
                          QString::asprintf("%.2f", p.actual_val),
                          QString::asprintf("%.2f", amplitude ? p.min_val : p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();
}
