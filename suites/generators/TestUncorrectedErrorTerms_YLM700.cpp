/*
 * Loads the factory calibration from the analyzer and builds SOLT error terms from it. It then
 * stores the forward and reverse directivity, source match and load match in dB at the
 * calibration's frequencies. run splits each term at 24 GHz into two bands, keeps each band's
 * highest value and judges it against that band's limit. This gives twelve test points in port,
 * term and band order, and every point's frequency and value is also written into the stage
 * record. writeReport lays the twelve points out as a table and draws one chart per term.
 * saveErrorTerms and loadErrorTerms carry the frequencies and the six terms through a JSON object
 * under seven keys.
 */
#include "suites/generators/TestUncorrectedErrorTerms_YLM700.h"

#include "report/ReportDocument.h"
#include "suites/generators/FactoryCalibration.h"
#include "vnacal/TraceMath.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Key order matches the arrays in saveErrorTerms and loadErrorTerms: frequencies first, then the
// terms in the order of terms().
const char* const kErrorTermKeys[7] = {"freqs", "p1dir", "p1src", "p1load",
                                       "p2dir", "p2src", "p2load"};

// Chart titles, in the order of terms().
const char* const kErrorTermTitles[6] = {"Port 1 Directivity",  "Port 1 Source Match",
                                         "Port 1 Load Match",   "Port 2 Directivity",
                                         "Port 2 Source Match", "Port 2 Load Match"};

// The worst (highest) term level of one band.
struct ErrorTermBand
{
    double frequency = 0.0;
    // Starts far below any real term, so the first readable point of a band replaces it.
    double level = -1000.0;
    bool examined = false;   // at least one point lay in the band
    bool unreadable = false; // a point's term was no number
};

} // namespace

TestUncorrectedErrorTerms_YLM700::TestUncorrectedErrorTerms_YLM700(Bench* bench,
                                                                   Preferences* prefs,
                                                                   RizovOziData* results)
    : YlmTest(bench, prefs, results, "TestUncorrectedErrorTerms_YLM700")
{
}

void TestUncorrectedErrorTerms_YLM700::run()
{
    FactoryCalibration factory;
    // A failed load ends the run with the loader's own error text.
    if (!factory.load(analyzer)) {
        endEarly(factory.errorText());
        return;
    }
    // An abort after loading ends the run without points.
    if (consumeAbortRequest())
        return;
    vnacal::Calibration& calibration = factory.calibration();
    if (!calibration.buildSoltTerms(calibration.stimulus)) {
        endEarly(QStringLiteral("Unable to build error terms."));
        return;
    }

    // EDF, ESF, ELF, EDR, ESR, ELR in dB over the calibration's frequencies.
    const vnacal::Calibration::Term termIds[6] = {
        vnacal::Calibration::EDF, vnacal::Calibration::ESF, vnacal::Calibration::ELF,
        vnacal::Calibration::EDR, vnacal::Calibration::ESR, vnacal::Calibration::ELR};
    // targets follows termIds entry by entry, so EDF lands in p1dir and ELR lands in p2load.
    QVector<double>* targets[6] = {&p1dir, &p1src, &p1load, &p2dir, &p2src, &p2load};
    freqs = calibration.stimulus.frequencies();
    for (int t = 0; t < 6; ++t) {
        vnacal::Trace trace;
        calibration.termTrace(trace, 1, 0, termIds[t]);
        QVector<double> unused;
        targets[t]->clear();
        // Each target is cleared first and then filled by toDb; the third output is discarded.
        vnacal::toDb(freqs, trace, unused, *targets[t]);
    }

    // The terms above are stored before this check, so a run that stops here still leaves them for
    // writeReport and saveErrorTerms.
    if (!warmEnough())
        return;

    RizovOziData& record = stageRecord();
    const RizovOziSection section = record.section("Uncorrected Error Terms");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QVector<TestPoint> points;
    for (int p = 1; p <= 2; ++p) {
        for (int t = 0; t < 3; ++t) {
            // block runs from 0 to 5 and picks the same term as terms(); for example, port 2 load
            // match is block 5.
            const int block = 3 * (p - 1) + t;
            const QVector<double>& term = *terms()[size_t(block)];
            ErrorTermBand bands[2];
            // At most recordPoints points per term are judged and recorded; any further
            // calibration frequencies are left out.
            const int n = std::min({recordPoints, int(freqs.size()), int(term.size())});
            for (int j = 0; j < n; ++j) {
                const double f = freqs[j];
                const double x = term[j];
                // A point at exactly 24 GHz falls in band 1.
                ErrorTermBand& band = bands[f < bandSplitHz ? 0 : 1];
                band.examined = true;
                if (std::isnan(x))
                    band.unreadable = true;
                else if (x > band.level)
                    band = {f, x, true, band.unreadable};
                // Each term owns 2 * recordPoints record slots, frequency then value for each
                // point: block 2, point 5 writes slots 6414 and 6415. NaN terms are recorded as
                // well.
                record.setValues(section, 2 * (block * recordPoints + j), {f, x});
            }
            for (int b = 0; b < 2; ++b) {
                const ErrorTermBand& band = bands[b];
                // Limit 0 serves band 0 and limit 1 serves band 1, the same for every term. A
                // missing limit is NaN and fails the band; a level equal to the limit passes.
                const double limit = limits.value(b, nan);
                TestPoint point;
                point.frequency = band.frequency;
                point.max_val = limit;
                point.actual_val = band.level;
                // A band without a point, or with a term that is no number, is not measured.
                point.pass = band.examined && !band.unreadable && limit >= band.level;
                point.uses_max = true;
                points.append(point);
                emit addText(QString::asprintf("port %d %s, band %d: %.2f dBm @%.2f GHz, spec %.0f %s",
                                               p, qPrintable(termNames[t]), b, band.level,
                                               band.frequency / 1e9, limit,
                                               point.pass ? "pass" : "fail"));
            }
        }
    }
    completeRun(points);
}

void TestUncorrectedErrorTerms_YLM700::writeReport(ReportDocument* document)
{
    document->beginTable({{QStringLiteral("Port\n"), 10.0f},
                          {QStringLiteral("Term\n"), 20.0f},
                          {QStringLiteral("Band\n"), 20.0f},
                          {QStringLiteral("Frequency\n(GHz)"), 15.0f},
                          {QStringLiteral("Amplitude\n(dBm)"), 12.5f},
                          {QStringLiteral("Test Limit\n(dBm)"), 12.5f},
                          {QStringLiteral("Result"), 10.0f}},
                         true, true);
    // half splits the rows by port: with twelve points it is 6, so rows 0-5 print port 1 and rows
    // 6-11 print port 2. The max(1, ...) keeps the division valid with fewer than two points.
    const int half = std::max(1, int(testPoints.size()) / 2);
    for (int i = 0; i < testPoints.size(); ++i) {
        const TestPoint& p = testPoints[i];
        // (i / 2) % 3 and i % 2 follow run's order of two bands per term and three terms per port:
        // row 7 is port 2, directivity, band 1.
        document->addRow({QString::asprintf("%d", i / half + 1), termNames[(i / 2) % 3],
                          i % 2 == 0 ? QStringLiteral("40 MHz - 24 GHz")
                                     : QStringLiteral("24 GHz - 40 GHz"),
                          QString::asprintf("%.4f", p.frequency / 1e9),
                          QString::asprintf("%.2f", p.actual_val),
                          QString::asprintf("%.2f", p.max_val),
                          p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail")});
    }
    document->endTable();

    QList<int> xMhz;
    // Chart x values are whole MHz, truncated: 40.5 MHz plots at 40.
    for (double f : freqs)
        xMhz.append(int(f / 1e6));
    // The charts use the stored vectors, so a session restored by loadErrorTerms draws them
    // without a run.
    for (int t = 0; t < 6; ++t) {
        const QVector<double>& term = *terms()[size_t(t)];
        document->addImage(chartImage(QString::fromLatin1(kErrorTermTitles[t]), xMhz,
                                      QList<double>(term.begin(), term.end()), {}, -60.0, 0.0),
                           1.0);
    }
}

void TestUncorrectedErrorTerms_YLM700::saveErrorTerms(QJsonObject& object) const
{
    // One element per frequency of every array: all seven are cut to the shortest.
    const QVector<double>* arrays[7] = {&freqs, &p1dir, &p1src, &p1load, &p2dir, &p2src, &p2load};
    // Every key gets the length of the shortest array: with 401 frequencies and a 400-point
    // p2load, all seven keys get 400 elements.
    int n = int(freqs.size());
    for (const QVector<double>* a : arrays)
        n = std::min(n, int(a->size()));
    for (int k = 0; k < 7; ++k) {
        QJsonArray values;
        for (int i = 0; i < n; ++i)
            values.append((*arrays[k])[i]);
        object.insert(QLatin1String(kErrorTermKeys[k]), values);
    }
}

void TestUncorrectedErrorTerms_YLM700::loadErrorTerms(const QJsonObject& object)
{
    QVector<double>* arrays[7] = {&freqs, &p1dir, &p1src, &p1load, &p2dir, &p2src, &p2load};
    QJsonArray values[7];
    for (int k = 0; k < 7; ++k) {
        // Every vector is cleared first.
        arrays[k]->clear();
        values[k] = object.value(QLatin1String(kErrorTermKeys[k])).toArray();
    }
    // A missing key or element reads as 0.
    for (int i = 0; i < values[0].size(); ++i) {
        for (int k = 0; k < 7; ++k)
            arrays[k]->append(values[k].at(i).toDouble());
    }
}
