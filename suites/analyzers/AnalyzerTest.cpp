/*
 * Base of the analyzer suites. It holds the class's family, equipment list and limit rule, and
 * sends DUT sweeps to the bench's KR or LT device by family. Generator and meter access looks up
 * the bench role with a dynamic_cast and does nothing, returns false, or returns NaN when the role
 * is absent. It also provides the pass-window tests, limit derivation per rule, frequency-ceiling
 * bookkeeping, report-row layout and a pad-swap prompt. A subclass measures its points, hands them
 * to completeRun, and lays them out with addDeviationRow.
 */
#include "suites/analyzers/AnalyzerTest.h"

#include "core/MeasurementHelpers.h"
#include "core/PromptService.h"
#include "instruments/Bench.h"
#include "instruments/lab/CPowerMeter.h"
#include "instruments/lab/CSignalGenerator.h"
#include "report/ReportDocument.h"
#include "session/TestCatalogue.h"
#include "suites/analyzers/ProductionLimits.h"

#include <algorithm>
#include <cmath>

// modelName is the text after the last underscore, e.g. "TestAmplitudeHi_LT390B" → "LT390B". A
// name without an underscore gives lastIndexOf -1, so mid(0) returns the whole name.
AnalyzerTest::AnalyzerTest(Bench* bench, Preferences* prefs, const char* className,
                           AnalyzerFamily family, std::vector<Equipment> equipment, LimitRule rule)
    : CalTest(bench, prefs, TestCatalogue::row(className), 0), family(family),
      equipment(std::move(equipment)), rule(rule)
{
    const QString name = QString::fromLatin1(className);
    modelName = name.mid(name.lastIndexOf(QLatin1Char('_')) + 1);
}

AnalyzerDevice& AnalyzerTest::dut()
{
    if (family == AnalyzerFamily::LT)
        return bench->ltDevice;
    return bench->krDevice;
}

KRDevice& AnalyzerTest::kr()
{
    return bench->krDevice;
}

LTDevice& AnalyzerTest::lt()
{
    return bench->ltDevice;
}

// Builds missingText with one line per gap and returns true only when it is empty. probeDut
// selects isConnected instead of isOpen. A role below kFirstPassiveStandard is looked up as an
// instrument, any other as a passive device. An item counts as present when either its role or its
// alternative is found, and is named by shownText if set, else by shownAs.
bool AnalyzerTest::checkEquipment(bool probeDut)
{
    missingText.clear();
    AnalyzerDevice& device = dut();
    if (!(probeDut ? device.isConnected() : device.isOpen()))
        missingText += QStringLiteral("Missing DUT\n");
    auto present = [this](StandardType role) {
        return int(role) < kFirstPassiveStandard ? bench->equipmentForRole(role) != nullptr
                                                 : bench->passiveDeviceForType(role) != nullptr;
    };
    for (const Equipment& item : equipment) {
        if (!present(item.role) && !present(item.alternative))
            missingText += QStringLiteral("Missing ") +
                           (item.shownText != nullptr ? QString::fromLatin1(item.shownText)
                                                      : standardTypeName(item.shownAs)) +
                           QLatin1Char('\n');
    }
    return missingText.isEmpty();
}

// File, and any rule not listed, keep the file's value. The SpecPair rules choose which spec
// tolerance to derive from by comparing the file limit with a threshold, e.g. SpecPairAbove20 with
// a 2.4 file limit derives from specTolerance.
double AnalyzerTest::deriveTestLimit(double fileLimit)
{
    switch (rule) {
    case LimitRule::File:
        break;
    case LimitRule::AmplitudeSpec:
        return deriveLimitFromAmplitudeSpec(specTolerance);
    case LimitRule::MinusOne:
        return deriveLimitMinusOne(fileLimit);
    case LimitRule::Scaled15:
        return deriveLimitScaled15(fileLimit);
    case LimitRule::SpecPairBelow17:
        return deriveLimitFromAmplitudeSpec(fileLimit < 1.7 ? specTolerance : specTolerance2);
    case LimitRule::SpecPairAbove25:
        return deriveLimitFromAmplitudeSpec(fileLimit > 2.5 ? specTolerance : specTolerance2);
    case LimitRule::SpecPairAbove20:
        return deriveLimitFromAmplitudeSpec(fileLimit > 2.0 ? specTolerance : specTolerance2);
    case LimitRule::PlusOne:
        return deriveLimitPlusOne(fileLimit);
    }
    return fileLimit;
}

// Both ends are strict, so a reading exactly on an edge fails. A NaN expected level or limit makes
// every comparison false, so the point fails.
bool AnalyzerTest::insideWindow(double reading, double expected, double limit)
{
    return isLevelReading(reading) && isLevelReading(expected) && expected - limit < reading &&
           reading < expected + limit;
}

// Unlike insideWindow, the bound is inclusive: a difference equal to limit passes.
bool AnalyzerTest::withinCompressionLimit(double reading, double reference, double limit)
{
    return isLevelReading(reading) && isLevelReading(reference) &&
           limit >= std::fabs(reading - reference);
}

void AnalyzerTest::completeRun(QVector<TestPoint> points)
{
    testPoints = std::move(points);
    finishRun();
}

std::pair<double, double> AnalyzerTest::sweepPeak(const Sweep& s)
{
    if (family == AnalyzerFamily::LT)
        return lt().sweepPeak(s.centre, s.span, s.rbw, s.vbw, s.referenceLevel, s.gain,
                              s.attenuation, false, false);
    return kr().sweepPeak(s.centre, s.span, s.rbw, s.vbw, s.referenceLevel, s.gain, s.attenuation,
                          false, false);
}

// A null return from the device gives an empty vector. Otherwise the result is a copy of the
// device's last trace's max values, not of the returned pointer.
std::vector<double> AnalyzerTest::sweepTrace(const Sweep& s)
{
    const double* values = family == AnalyzerFamily::LT
                               ? lt().sweepTrace(s.centre, s.span, s.rbw, s.vbw, s.referenceLevel,
                                                 s.gain, s.attenuation, false, false)
                               : kr().sweepTrace(s.centre, s.span, s.rbw, s.vbw, s.referenceLevel,
                                                 s.gain, s.attenuation, false, false);
    if (values == nullptr)
        return {};
    const Trace::Values& max = dut().lastTrace().max;
    return std::vector<double>(max.begin(), max.end());
}

// Returns the device's own stored trace, not a copy.
const Trace& AnalyzerTest::sweepInPlace(const Sweep& s)
{
    if (family == AnalyzerFamily::LT)
        lt().sweepTrace(s.centre, s.span, s.rbw, s.vbw, s.referenceLevel, s.gain, s.attenuation,
                        false, false);
    else
        kr().sweepTrace(s.centre, s.span, s.rbw, s.vbw, s.referenceLevel, s.gain, s.attenuation,
                        false, false);
    return dut().lastTrace();
}

// Returns false and sets nothing when the role is absent or is not a CSignalGenerator. Frequency
// and level are narrowed to float.
bool AnalyzerTest::setSource(StandardType role, double frequencyHz, double levelDbm)
{
    auto* source = dynamic_cast<CSignalGenerator*>(bench->equipmentForRole(role));
    if (source == nullptr)
        return false;
    source->setFrequencyAndLevel(float(frequencyHz), float(levelDbm));
    return true;
}

// Reads channel 1. Without a meter it returns NaN, and insideWindow then fails the point.
double AnalyzerTest::readMeter(double frequencyHz, double expectedDbm)
{
    if (auto* meter = dynamic_cast<CPowerMeter*>(bench->equipmentForRole(StandardType::PowMet)))
        return meter->fetchPower(1, frequencyHz, expectedDbm);
    return NAN;
}

void AnalyzerTest::setMeterAveraging(bool automatic, int count)
{
    if (auto* meter = dynamic_cast<CPowerMeter*>(bench->equipmentForRole(StandardType::PowMet)))
        meter->setAveraging(automatic, count);
}

// Always asks the SigGen role, whatever the plan's source. A top that is missing, non-positive,
// NaN or infinite gives 0 with a message, and run() then measures nothing.
double AnalyzerTest::generatorCeiling(double fullRangeHz)
{
    auto* source = dynamic_cast<CSignalGenerator*>(bench->equipmentForRole(StandardType::SigGen));
    const double top = source != nullptr ? source->maxFrequency() : 0.0;
    if (!(top > 0.0) || !std::isfinite(top)) {
        emit addText(QStringLiteral("Signal generator gave no maximum frequency"));
        return 0.0;
    }
    return std::min(top, fullRangeHz);
}

void AnalyzerTest::markFrequencyLimit(double ceilingHz, double fullRangeHz)
{
    // Limited only when the ceiling is strictly below the full range. A ceiling of 0 clears the
    // mark.
    isFrequencyLimited = ceilingHz > 0.0 && ceilingHz < fullRangeHz;
    frequencyLimit = isFrequencyLimited ? ceilingHz : 0.0;
}

// Each cell is the deviation of the reading from the window's midpoint, i.e. from the expected
// level, with * marking a failed point. For example, window (-42.6, -39.8) and reading -40.5 give
// "+0.70". A row for which no point exists is not added.
void AnalyzerTest::addDeviationRow(ReportDocument* document, QVector<QVariant> cells, int row,
                                   int rows, int passes) const
{
    bool any = false;
    for (int n = 0; n < passes; ++n) {
        const int index = row + n * rows;
        if (index >= testPoints.size()) {
            cells.append(QString());
            continue;
        }
        const TestPoint& p = testPoints[index];
        any = true;
        cells.append(QString::asprintf("%+.2f%s", p.actual_val - (p.min_val + p.max_val) / 2,
                                       p.pass ? "" : "*"));
    }
    if (any)
        document->addRow(cells);
}

void AnalyzerTest::connectSwapPrompt(const QString& text)
{
    swapText = text;
    // With a BlockingQueuedConnection the emitting thread waits until PauseFor10dBPad has finished
    // in this object's thread.
    connect(this, &AnalyzerTest::promptUserForEquipmentSwap, this, &AnalyzerTest::PauseFor10dBPad,
            Qt::BlockingQueuedConnection);
}

bool AnalyzerTest::askForEquipmentSwap()
{
    emit promptUserForEquipmentSwap();
    // Reports whether prompts are still allowed after the pause, i.e. whether the run should go
    // on.
    return promptsAllowed();
}

void AnalyzerTest::PauseFor10dBPad()
{
    // An abort's default answer leaves the cables as they are: the run ends at its next poll.
    if (!promptsAllowed())
        return;
    prompts().message(page, QMessageBox::NoIcon, QString(), swapText, QMessageBox::Ok,
                      QMessageBox::NoButton);
    // The cable step runs only if the message did not end prompting.
    if (promptsAllowed())
        cableSetupStep(2);
}
