/*
 * Holds the phase-noise classes' plan table and the run that measures with it. The constructor
 * finds the class's row by name, and that row fixes the DUT family, the bench role (SigGen or
 * PhaseNoiseStandard) and every capture setting. run then makes one sweep only to probe for an ADC
 * overflow, sums each offset's band power over kCaptures captures, and averages the sums into
 * points and record entries before completeRun. writeReport gives the generator row a 20 GHz table
 * and every other row the shared phase-noise report.
 */
#include "suites/receivers/ReceiverPhaseNoiseTest.h"

#include "core/MeasurementHelpers.h"
#include "instruments/Bench.h"
#include "instruments/lab/CSignalGenerator.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/ProductionLimits.h"
#include "suites/analyzers/SharedReports.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>

namespace {

using RxPhaseNoiseOffset = ReceiverPhaseNoisePlan::Offset;

// Decades from 10 Hz to 1 MHz; an offset's position k selects limits.value(k) and record entry 2k,
// so reordering the list moves its limits and entries.
const std::vector<RxPhaseNoiseOffset> kRxCloseInOffsets = {
    {10.0, "   10 Hz"}, {100.0, " 100 Hz"}, {1e3, "    1 kHz"},
    {1e4, "  10 kHz"},  {1e5, "100 kHz"},   {1e6, "   1 MHz"},
};

// Two offsets: the MZ860 high test uses limits 0 and 1 and record entries 0 and 2.
const std::vector<RxPhaseNoiseOffset> kRxHighOffsets = {{1e6, "1 MHz"}, {1e7, "10 MHz"}};

// Both lines are formatted with the row's levelDbm; only the generator row uses the second.
constexpr const char* kRxJdltLine = "JDLT level %.2f dBm";
constexpr const char* kRxGeneratorLine = "Using generator level %.2f dBm";

// A function-local static, built on first use and shared by every instance; the lookup takes the
// first row whose class name matches.
const std::vector<ReceiverPhaseNoisePlan>& rxPhaseNoisePlans()
{
    using F = ReceiverDut::Family;
    // The QDX7800 captures at 10 dBm whatever its sweep showed, on channel 0. C is the 4-term
    // Nuttall window's 2.0212 bins times span / 2^order.
    // clang-format off
    static const std::vector<ReceiverPhaseNoisePlan> plans = {
        // class, family, generator, carrier Hz, first line, level dBm, sweep reference,
        // reference, after an overflow, order, rate code, IF bandwidth, span, C,
        // offsets, section, production limit - 1
        {"TestPhaseNoise_QDX7800", F::QDX, false, 1e9, kRxJdltLine, 10.0, 5.0, 10.0, 10.0,
         24, 4, 2.5e6, 12.5e6, 1.5059113502502441, kRxCloseInOffsets, "Phase Noise", false},
        {"TestPhaseNoise_MZ700", F::MZ, false, 1e9, kRxJdltLine, 10.0, 5.0, 5.0, 10.0,
         24, 16, 2.5e6, 3.125e6, 0.37647783756256104, kRxCloseInOffsets, "Phase Noise", true},
        {"TestPhaseNoise_NV290", F::NV, false, 1e9, kRxJdltLine, 10.0, 5.0, 5.0, 10.0,
         24, 16, 2.5e6, 3.125e6, 0.37647783756256104, kRxCloseInOffsets, "Phase Noise", true},
        {"TestPhaseNoiseLow_MZ860", F::MZ, false, 1e9, kRxJdltLine, 10.0, 5.0, 5.0, 10.0,
         24, 16, 2.5e6, 3.125e6, 0.37647783756256104, kRxCloseInOffsets, "Phase Noise (Low)", true},
        {"TestPhaseNoiseHigh_MZ860", F::MZ, true, 20e9, kRxGeneratorLine, 0.0, -5.0, -5.0, 0.0,
         20, 1, 25e6, 50e6, 96.37832641601562, kRxHighOffsets, "Phase Noise (High)", true},
    };
    // clang-format on
    return plans;
}

// A linear strcmp search; an unknown class reaches qFatal, which ends the program, so no test is
// built without a row.
const ReceiverPhaseNoisePlan& rxPhaseNoisePlan(const char* className)
{
    for (const ReceiverPhaseNoisePlan& plan : rxPhaseNoisePlans()) {
        if (std::strcmp(plan.className, className) == 0)
            return plan;
    }
    qFatal("Phase-noise class %s has no plan", className);
}

std::vector<StandardType> rxPhaseNoiseEquipment(const ReceiverPhaseNoisePlan& plan)
{
    // Only the MZ860 high row takes its carrier from the lab generator.
    if (plan.fromGenerator)
        return {StandardType::SigGen};
    return {StandardType::PhaseNoiseStandard};
}

} // namespace

// The row is looked up three times: for the family, the equipment list and the plan reference,
// which points into the static table.
ReceiverPhaseNoiseTest::ReceiverPhaseNoiseTest(Bench* bench, Preferences* prefs,
                                               RizovOziData* results, const char* className)
    : ReceiverTest(bench, prefs, results, className, 0, rxPhaseNoisePlan(className).family,
                   rxPhaseNoiseEquipment(rxPhaseNoisePlan(className))),
      plan(rxPhaseNoisePlan(className))
{
}

double ReceiverPhaseNoiseTest::deriveTestLimit(double fileLimit)
{
    // Every row but the QDX7800's derives its limit through deriveLimitMinusOne; the QDX7800 uses
    // the file limit unchanged.
    return plan.productionMinusOne ? deriveLimitMinusOne(fileLimit) : fileLimit;
}

int ReceiverPhaseNoiseTest::carrierBin(const Trace& trace)
{
    int best = -1;
    for (int i = 0; i < trace.size(); ++i) {
        const double v = trace.max[size_t(i)];
        // NaN bins are skipped, and the strict > keeps the first of equal maxima; best stays -1
        // when no bin holds a number.
        if (!std::isnan(v) && (best < 0 || v > trace.max[size_t(best)]))
            best = i;
    }
    return best;
}

void ReceiverPhaseNoiseTest::run()
{
    // The other rows set no source: their carrier must already be present.
    if (plan.fromGenerator) {
        // The generator's answer is not judged: a carrier that is not there ends the run.
        if (auto* generator =
                dynamic_cast<CSignalGenerator*>(bench->equipmentForRole(StandardType::SigGen)))
            generator->setFrequencyAndLevel(float(plan.carrierHz), float(plan.levelDbm));
    }

    // The sweep's peak is not used: it only shows whether the carrier overflows the sweep's
    // reference level.
    AnalyzerDevice::SweepRequest sweep;
    sweep.centre = plan.carrierHz;
    sweep.span = 199e3;
    sweep.rbw = 10.0;
    sweep.vbw = 10.0;
    sweep.referenceLevel = plan.sweepReferenceDbm;
    sweep.speed = 0;
    sweep.window = 0;
    // The QDX7800 sweeps with detector 2, the other families with detector 1.
    sweep.detector = plan.family == ReceiverDut::Family::QDX ? 2 : 1;
    sweep.videoUnits = 2;
    sweep.scale = 0;
    sweep.spurRejection = 0;
    sweep.overflowAsked = true;
    dut.sweepPeak(sweep);
    // For example, the MZ700 row sweeps at 5 dBm; if that overflows, its captures use a 10 dBm
    // reference, otherwise 5 dBm. The QDX7800 captures at 10 dBm either way.
    const double reference = dut.adcOverflow() ? plan.overflowReferenceDbm : plan.referenceDbm;
    emit addText(QString::asprintf(plan.levelLine, plan.levelDbm));
    emit addText(QString::asprintf("Using reference level %.2f dBm", reference));

    const size_t offsetCount = plan.offsets.size();
    std::vector<double> sums(offsetCount, 0.0);
    // The per-hertz correction: 10·log10(1.5059) ≈ 1.78 dB is subtracted for the QDX7800,
    // 10·log10(0.3765) ≈ -4.24 dB (so it adds) for the 3.125 MHz rows, and ≈ 19.84 dB for the high
    // row.
    const double perHertz = 10.0 * std::log10(plan.noiseBandwidthHz);
    bool overflowed = false;
    for (int n = 1; n <= kCaptures; ++n) {
        // This check comes before each capture, so an abort costs at most one capture.
        if (consumeAbortRequest())
            return;
        const Trace& trace = dut.phaseNoiseSpectrum(plan.carrierHz, reference, plan.order,
                                                    plan.rateCode, plan.ifBandwidthHz, plan.spanHz);
        // A capture an abort cut short is no measurement.
        if (consumeAbortRequest())
            return;
        // The flag never clears, so one overflowing capture fails every point while the remaining
        // captures still run.
        if (dut.adcOverflow()) {
            overflowed = true;
            emit addText(QString::asprintf("ADC overflow in sweep %d", n));
        }
        const int carrier = carrierBin(trace);
        // !(x >= floor) also rejects a NaN maximum; the run then ends without calling completeRun.
        if (carrier < 0 || !(trace.max[size_t(carrier)] >= kCarrierSeenDb)) {
            emit addText(QStringLiteral("No RF input detected"));
            testPoints.clear();
            emit testJustFinished();
            return;
        }
        // The dB values are summed and later divided by kCaptures, so the result is a mean of dB
        // readings, not of powers.
        for (size_t k = 0; k < offsetCount; ++k)
            sums[k] += bandPowerDb(trace.max.data(), trace.size(), carrier, plan.offsets[k].hz,
                                   trace.binSize()) -
                       perHertz;
        emit addText(QString::asprintf("Completed sweep %d / %d", n, kCaptures));
    }

    RizovOziData& record = stageRecord();
    const RizovOziSection section = record.section(plan.section);
    QVector<TestPoint> points;
    for (size_t k = 0; k < offsetCount; ++k) {
        if (consumeAbortRequest())
            return;
        const double value = sums[k] / kCaptures;
        TestPoint point;
        point.frequency = plan.offsets[k].hz;
        point.max_val = limits.value(int(k));
        point.actual_val = value;
        // The pass test is strict and NaN-safe: an average equal to the limit fails, and so does a
        // NaN or infinite one.
        point.pass = !overflowed && std::isfinite(value) && value < point.max_val;
        point.uses_min = false;
        point.uses_max = true;
        points.append(point);
        // Each offset writes a (frequency, level) pair at entry 2k.
        record.setValues(section, 2 * int(k), {plan.offsets[k].hz, value});
        emit addText(QString::asprintf("%s: %.02f dBc/Hz %s", plan.offsets[k].label, value,
                                       point.pass ? "Pass" : "Fail"));
    }
    completeRun(std::move(points));
}

void ReceiverPhaseNoiseTest::writeReport(ReportDocument* document)
{
    if (plan.fromGenerator)
        writeHighReport(document);
    else
        writePhaseNoiseReport(*this, document);
}

void ReceiverPhaseNoiseTest::writeHighReport(ReportDocument* document) const
{
    // This text is fixed and does not read plan.carrierHz.
    document->addText(QStringLiteral("\nTested at 20.0 GHz\n"));
    document->beginTable({{QStringLiteral("Frequency Offset"), 25.0f},
                          {QStringLiteral("Amplitude\n(dBc/Hz)"), 25.0f},
                          {QStringLiteral("Test Limit\n(dBc/Hz)"), 25.0f},
                          {QStringLiteral("Result"), 25.0f}},
                         true, true);
    for (const TestPoint& p : testPoints)
        document->addRow({offsetText(p.frequency), QString::asprintf("%.2f", p.actual_val),
                          QString::asprintf("%.2f", p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    document->endTable();
}
