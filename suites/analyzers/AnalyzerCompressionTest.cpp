/*
 * Runs the compression check for every class listed in kCompressionRows. The constructor finds the
 * class's row. run levels the source on the power meter slot by slot (levelSource), has the
 * operator move the cable, then reads the DUT at the same settings (measure) and hands the points
 * to completeRun. An abort at any checkpoint returns without completing. writeReport prints the
 * points against limit(), plus N/A rows for the slots that a frequency-limited run did not reach.
 */
#include "suites/analyzers/AnalyzerCompressionTest.h"

#include "core/MeasurementHelpers.h"
#include "report/ReportDocument.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

// What differs between the compression classes.
struct AnalyzerCompressionRow
{
    const char* className;
    AnalyzerFamily family;
    AnalyzerTest::LimitRule rule;
    int steps;               // slots of 200 MHz: the highest frequency is steps x 200 MHz
    double topReplacementHz; // above 0: what the highest slot's frequency becomes
    double fullRangeHz;      // above 0: no slot above the signal generator's top, this at most
    double vbwHz;
    double fixedLimit; // above 0: the limit, whatever the file says
    bool sensor;       // a plain Power Sensor is needed besides the meter
};

namespace {

constexpr double kCompressionStepHz = 200e6;
constexpr double kCompressionInputDbm = 10.0;
constexpr double kCompressionMaxSourceDbm = 13.0;

// Example: the LT12A row has 22 slots, so its top would be 4400 MHz, but it is measured at 4398
// MHz, with a fixed limit of ±1.96 dB. LT12B also stops at the generator's top (4.4 GHz at most)
// and needs a plain power sensor.
const AnalyzerCompressionRow kCompressionRows[] = {
    {"TestCompression_KR80A", AnalyzerFamily::KR, AnalyzerTest::LimitRule::File, 30, 0.0, 0.0, 1e3,
     0.0, false},
    {"TestCompression_KR80C", AnalyzerFamily::KR, AnalyzerTest::LimitRule::AmplitudeSpec, 30, 0.0,
     0.0, 1e3, 0.0, false},
    {"TestCompression_KR80D", AnalyzerFamily::KR, AnalyzerTest::LimitRule::AmplitudeSpec, 30, 0.0,
     0.0, 1e3, 0.0, false},
    {"TestCompression_LT12A", AnalyzerFamily::LT, AnalyzerTest::LimitRule::File, 22, 4.398e9, 0.0,
     10e3, 1.96, false},
    {"TestCompression_LT12B", AnalyzerFamily::LT, AnalyzerTest::LimitRule::AmplitudeSpec, 22,
     4.398e9, 4.4e9, 1e3, 0.0, true},
};

const AnalyzerCompressionRow& compressionRow(const char* className)
{
    for (const AnalyzerCompressionRow& row : kCompressionRows) {
        if (std::strcmp(row.className, className) == 0)
            return row;
    }
    // A class missing from the table stops the program instead of running with no row.
    qFatal("No compression row for %s", className);
}

std::vector<AnalyzerTest::Equipment> compressionEquipment(const AnalyzerCompressionRow& row)
{
    // The signal generator and the power meter are always checked, in this order, before any
    // sensor.
    std::vector<AnalyzerTest::Equipment> equipment{StandardType::SigGen, StandardType::PowMet};
    if (row.sensor)
        equipment.emplace_back(StandardType::PowerSensor);
    return equipment;
}

} // namespace

AnalyzerCompressionTest::AnalyzerCompressionTest(Bench* bench, Preferences* prefs,
                                                 const char* className)
    : AnalyzerTest(bench, prefs, className, compressionRow(className).family,
                   compressionEquipment(compressionRow(className)), compressionRow(className).rule),
      row(compressionRow(className))
{
    // The rated tolerance is 2 dB for every compression class.
    specTolerance = 2.0;
    connectSwapPrompt(QStringLiteral("Now connect the signal generator to the %1.").arg(model()));
}

double AnalyzerCompressionTest::limit() const
{
    // A limit the file lacks is none at all: every point fails.
    return row.fixedLimit > 0.0 ? row.fixedLimit : limits.value(0, NAN);
}

double AnalyzerCompressionTest::slotFrequency(int slot) const
{
    // Only the highest slot is ever replaced: LT12A's slot 22 becomes 4.398 GHz, while slot 21
    // stays at 4200 MHz.
    return slot == row.steps && row.topReplacementHz > 0.0 ? row.topReplacementHz
                                                           : slot * kCompressionStepHz;
}

void AnalyzerCompressionTest::run()
{
    // A run under a generator that names no top frequency measures nothing and asks nothing.
    const bool ceilingRun = row.fullRangeHz > 0.0;
    const double ceiling = ceilingRun ? generatorCeiling(row.fullRangeHz) : 0.0;
    QVector<Level> levels;
    QVector<TestPoint> points;
    if (!ceilingRun || ceiling > 0.0) {
        if (!levelSource(levels, ceiling))
            return;
        // An abort that came after the last slot ends the run here: the box is not shown.
        if (consumeAbortRequest())
            return;
        // The swap comes only after every slot is levelled, so the operator moves the cable once.
        askForEquipmentSwap();
        if (!measure(levels, points))
            return;
    }
    // Even a run that measured nothing marks the limit and completes, with no points.
    if (ceilingRun)
        markFrequencyLimit(ceiling, row.fullRangeHz);
    completeRun(std::move(points));
}

bool AnalyzerCompressionTest::levelSource(QVector<Level>& levels, double ceilingHz)
{
    for (int i = 1; i <= row.steps; ++i) {
        if (consumeAbortRequest())
            return false;
        // The test uses i x 200 MHz rather than slotFrequency. With a 4.4 GHz ceiling, LT12B's
        // slot 22 (4400 MHz) is kept and measured at 4398 MHz; a 3 GHz ceiling keeps slots 1 to
        // 15.
        if (ceilingHz > 0.0 && i * kCompressionStepHz > ceilingHz)
            break;
        Level level;
        level.frequency = slotFrequency(i);
        setSource(StandardType::SigGen, level.frequency, kCompressionInputDbm);
        const double first = readMeter(level.frequency, kCompressionInputDbm);
        // A meter that gave no reading leaves the source at +10 dBm and fails the point.
        level.levelled = isLevelReading(first);
        // One correction step: a first reading of 9.4 dBm sets the source to 10.6 dBm, while a
        // reading of 6 dBm would ask for 14 dBm and is capped at 13 dBm.
        level.source = level.levelled
                           ? std::min(kCompressionInputDbm + (kCompressionInputDbm - first),
                                      kCompressionMaxSourceDbm)
                           : kCompressionInputDbm;
        setSource(StandardType::SigGen, level.frequency, level.source);
        // The reference is whatever the meter reads at the corrected setting, so the DUT is judged
        // against the real level rather than against +10 dBm.
        level.reference = readMeter(level.frequency, kCompressionInputDbm);
        emit addText(QString::asprintf("Power Meter Reading at %.2f MHz = %.2f",
                                       level.frequency / 1e6, level.reference));
        levels.append(level);
    }
    return true;
}

bool AnalyzerCompressionTest::measure(const QVector<Level>& levels, QVector<TestPoint>& points)
{
    const double allowed = limit();
    for (const Level& level : levels) {
        if (consumeAbortRequest())
            return false;
        // Each level is set again because levelSource leaves the source at the last slot.
        setSource(StandardType::SigGen, level.frequency, level.source);
        Sweep sweep;
        sweep.centre = level.frequency;
        sweep.span = 2e6;
        sweep.rbw = 10e3;
        sweep.vbw = row.vbwHz;
        sweep.referenceLevel = kCompressionInputDbm;
        const double d = sweepPeak(sweep).first;

        TestPoint point;
        point.frequency = level.frequency;
        point.min_val = -allowed;
        point.max_val = allowed;
        // Example: a DUT peak of 9.1 dBm against a reference of 9.8 dBm is an error of -0.7 dB.
        point.actual_val = d - level.reference;
        // An unlevelled slot fails whatever the DUT reads.
        point.pass = level.levelled && withinCompressionLimit(d, level.reference, allowed);
        point.uses_min = true;
        point.uses_max = true;
        points.append(point);
        emit addText(QString::asprintf("Device Reading at %.2f MHz = %.2f Result = %s",
                                       level.frequency / 1e6, d, point.pass ? "Pass" : "Fail"));
    }
    return true;
}

void AnalyzerCompressionTest::writeReport(ReportDocument* document)
{
    document->addText(QStringLiteral("\nReference Level +10 dBm\n"));
    document->addText(QStringLiteral("Input Signal Level +10 dBm\n"));
    document->beginTable({{QStringLiteral("Frequency\n(MHz)"), 25.0f},
                          {QStringLiteral("Measured\nError (dB)"), 25.0f},
                          {QStringLiteral("Test Limit\n(dB)"), 25.0f},
                          {QStringLiteral("Result"), 25.0f}},
                         true, true);
    // The same limit text fills every row, unreached ones too.
    const QString limitText = QString::asprintf("+/- %.2f", limit());
    for (const TestPoint& p : testPoints)
        document->addRow({QString::asprintf("%.2f", p.frequency / 1e6),
                          QString::asprintf("%.2f", p.actual_val), limitText,
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    // A frequency-limited run lists the slots it did not reach.
    if (row.fullRangeHz > 0.0 && isFrequencyLimited) {
        // Unreached slots follow the last measured one: with 15 of LT12B's 22 points, slots 16 to
        // 22 are listed at slot x 200 MHz, so the top row reads 4400.00.
        for (int slot = testPoints.size() + 1; slot <= row.steps; ++slot)
            document->addRow({QString::asprintf("%.2f", slot * kCompressionStepHz / 1e6),
                              QStringLiteral("N/A"), limitText, QStringLiteral("N/A")});
    }
    document->endTable();
}
