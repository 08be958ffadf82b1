/*
 * Gives the YLM700 suite's tests their shared setup and helpers. A table by class name says
 * whether a class needs the MZ860 and which standards it needs, and the constructor and
 * checkEquipment read from it. The helpers cover the temperature gate, the early-end path, driving
 * the analyzer's own generator, MZ860 sweeps with the suite's fixed codes, and report charts.
 * Abort stops the analyzer's sweep.
 */
#include "suites/generators/YlmTest.h"

#include "instruments/Bench.h"
#include "instruments/dut/YLM700Device.h"
#include "report/MiniPlot.h"
#include "session/TestCatalogue.h"

#include <QPixmap>

#include <cstring>

namespace {

// What each class of the suite needs besides the analyzer.
struct YlmEquipmentRow
{
    const char* className;
    bool mz860; // the MZ860 serving as spectrum analyzer
    std::vector<StandardType> roles;
};

// The roles go to the base class as the standards the class needs. A false mz860 flag keeps the
// MZ860 line out of checkEquipment.
const std::vector<YlmEquipmentRow>& ylmEquipmentTable()
{
    static const std::vector<YlmEquipmentRow> table = {
        {"TestUncorrectedErrorTerms_YLM700", false, {StandardType::CalibrationKit}},
        {"TestDynamicRange_YLM700", false, {StandardType::CalibrationKit}},
        {"TestTimebase_YLM700", true, {}},
        {"TestSpurious_YLM700", true, {}},
        {"CollectHarmonicData_YLM700", true, {}},
        {"TestSourcePower_YLM700", false, {StandardType::UsbPowSens}},
        {"TestTraceNoise_YLM700", false, {}},
        {"TestGageConnector_YLM700", false, {StandardType::ConnectorGage}},
    };
    return table;
}

const YlmEquipmentRow& ylmEquipmentFor(const char* className)
{
    for (const YlmEquipmentRow& row : ylmEquipmentTable()) {
        if (std::strcmp(row.className, className) == 0)
            return row;
    }
    // A class without a row gets no roles and no MZ860 requirement rather than a failure.
    static const YlmEquipmentRow none{"", false, {}};
    return none;
}

} // namespace

YlmTest::YlmTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
                 int port)
    : RecordedSuiteTest(bench, prefs, TestCatalogue::row(className), port, results,
                        ylmEquipmentFor(className).roles),
      analyzer(bench->ylm700Device), port(port), needsMz860(ylmEquipmentFor(className).mz860)
{
}

bool YlmTest::checkEquipment(bool probeDut)
{
    missingText.clear();
    // probeDut chooses which analyzer call is used, isConnected or isOpen. The same choice applies
    // to the MZ860.
    if (!(probeDut ? analyzer.isConnected() : analyzer.isOpen()))
        missingText += QStringLiteral("Missing DUT\n");
    if (needsMz860 && !(probeDut ? bench->mzDevice.isConnected() : bench->mzDevice.isOpen()))
        missingText += QStringLiteral("Missing MZ860 Spectrum Analyzer\n");
    // The result depends only on whether any line was added, so every missing item is listed
    // before it returns.
    appendMissingEquipment();
    return missingText.isEmpty();
}

bool YlmTest::warmEnough()
{
    // Strictly above: an analyzer at exactly 35.0 C does not pass.
    if (analyzer.temperature() > minimumTemperatureC)
        return true;
    // A pending abort is consumed here, so the run ends without the temperature line.
    if (consumeAbortRequest())
        return false;
    endEarly(QStringLiteral("Instrument not at correct temperature.\nCurrent temp %1 C, (Must be "
                            "over %2 C).")
                 .arg(analyzer.temperature(), 0, 'f', 2)
                 .arg(minimumTemperatureC, 0, 'f', 1));
    return false;
}

void YlmTest::endEarly(const QString& line)
{
    // The staged record is dropped before testJustFinished, so nothing of the run is stored.
    dropStagedRecord();
    emit addText(line);
    testPoints.clear();
    emit testJustFinished();
}

void YlmTest::stopSweepForGenerator()
{
    analyzer.abortSweep();
}

double YlmTest::driveGenerator(int generatorPort, double frequencyHz, int attenuationDb)
{
    analyzer.setGenerator(generatorPort, frequencyHz, attenuationDb);
    // Returns the analyzer's own estimate of its output for these settings, not a measured level.
    return analyzer.estimatePowerFromAtten(generatorPort, frequencyHz, attenuationDb);
}

namespace {

// The suite's MZ860 codes: sweep speed, window, detector, video units, scale, spur rejection.
constexpr int kYlmSweepSpeed = 0;
constexpr int kYlmWindow = 0;
constexpr int kYlmDetector = 1;
constexpr int kYlmVideoUnits = 2;
constexpr int kYlmScale = 0;
constexpr int kYlmSpurRejection = 0;

} // namespace

std::pair<double, double> YlmTest::spectrumPeak(double centre, double span, double rbw, double vbw,
                                                double referenceLevel)
{
    // All three sweep helpers pass the same six codes, so they differ only in what they read from
    // the sweep.
    return bench->mzDevice.sweepPeak(centre, span, rbw, vbw, referenceLevel, kYlmSweepSpeed,
                                     kYlmWindow, kYlmDetector, kYlmVideoUnits, kYlmScale,
                                     kYlmSpurRejection);
}

const Trace& YlmTest::spectrumTrace(double centre, double span, double rbw, double vbw,
                                    double referenceLevel)
{
    bench->mzDevice.sweepTrace(centre, span, rbw, vbw, referenceLevel, kYlmSweepSpeed, kYlmWindow,
                               kYlmDetector, kYlmVideoUnits, kYlmScale, kYlmSpurRejection);
    // Returns the MZ860's lastTrace by reference after the sweep, not a copy of it.
    return bench->mzDevice.lastTrace();
}

double YlmTest::spectrumLevelAtCentre(double centre, double span, double rbw, double vbw,
                                      double referenceLevel)
{
    return bench->mzDevice.sweepLevelAtCentre(centre, span, rbw, vbw, referenceLevel,
                                              kYlmSweepSpeed, kYlmWindow, kYlmDetector,
                                              kYlmVideoUnits, kYlmScale, kYlmSpurRejection);
}

void YlmTest::interruptWorker()
{
    // Called from the GUI thread. Stopping the analyzer's sweep releases a worker waiting on it.
    analyzer.abortSweep();
}

QImage YlmTest::chartImage(const QString& title, const QList<int>& xMhz, const QList<double>& data,
                           const QList<double>& upperLimits, double yMin, double yMax)
{
    // The plot is laid out off screen at 640 by 480 and rendered into the image with grab().
    MiniPlot plot;
    plot.resize(640, 480);
    plot.setXLabel(QStringLiteral("Frequency (MHz)"));
    plot.setYLabel(QStringLiteral("dB"));
    plot.setYMin(yMin);
    plot.setYMax(yMax);
    plot.setXValues(xMhz);
    plot.setTitle(title);
    plot.setData(data);
    plot.setUpperLimits(upperLimits);
    return plot.grab().toImage();
}
