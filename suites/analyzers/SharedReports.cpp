/*
 * Builds the shared report tables. Each public writer chooses its column headings and a lambda
 * that turns one TestPoint into cell texts, and writePointTable turns the test's points into rows
 * between beginTable and endTable. Levels and limits are printed with two decimals, frequencies
 * stored in Hz appear in MHz, and the last column reads Pass or Fail from the point's pass flag.
 * offsetText is the only helper that chooses a unit for each value.
 */
#include "suites/analyzers/SharedReports.h"

#include "report/ReportDocument.h"
#include "session/CalTest.h"

#include <cmath>
#include <functional>

namespace {

QString number2(double value)
{
    return QString::asprintf("%.2f", value);
}

QString resultText(const TestPoint& point)
{
    return point.pass ? QStringLiteral("Pass") : QStringLiteral("Fail");
}

// One row of cell texts per point, in stored order.
void writePointTable(const CalTest& test, ReportDocument* document,
                     const QVector<ReportColumn>& columns,
                     const std::function<QVector<QVariant>(const TestPoint&)>& cells)
{
    document->beginTable(columns, true, true);
    // Rows follow the stored order of testPoints; with no points the table is begun and ended with
    // no rows.
    for (const TestPoint& point : test.testPoints)
        document->addRow(cells(point));
    document->endTable();
}

QVector<ReportColumn> quarterColumns(const char* a, const char* b, const char* c)
{
    // The four widths sum to 100, as the spur table's five 20s and the timebase table's 40, 30, 30
    // do.
    return {{QString::fromLatin1(a), 25.0f},
            {QString::fromLatin1(b), 25.0f},
            {QString::fromLatin1(c), 25.0f},
            {QStringLiteral("Result"), 25.0f}};
}

} // namespace

QString offsetText(double offsetHz, int decimals)
{
    struct Unit
    {
        double below;
        double scale;
        const char* name;
    };
    static const Unit units[] = {
        {1e3, 1.0, " Hz"}, {1e6, 1e-3, " kHz"}, {1e9, 1e-6, " MHz"}, {INFINITY, 1e-9, " GHz"}};
    const double a = std::fabs(offsetHz);
    const Unit* unit = units;
    // The magnitude picks the unit and the sign is added by hand: -1500 Hz gives a = 1500, which
    // is not below 1e3, so kHz, and 1500 x 1e-3 prints "-1.50 kHz". A NaN offset fails every
    // comparison and stays in Hz.
    while (a >= unit->below)
        ++unit;
    return QString::asprintf("%s%.*lf%s", offsetHz < 0 ? "-" : "", decimals, a * unit->scale, unit->name);
}

void writePhaseNoiseReport(const CalTest& test, ReportDocument* document)
{
    // Without a caller's line, the table is headed by the 1 GHz line.
    writePhaseNoiseReport(test, document, QStringLiteral("\nTested at 1 GHz\n"));
}

void writePhaseNoiseReport(const CalTest& test, ReportDocument* document, const QString& testedAt)
{
    document->addText(testedAt);
    writePointTable(
        test, document,
        quarterColumns("Frequency Offset", "Amplitude\n(dBc/Hz)", "Test Limit\n(dBc/Hz)"),
        [](const TestPoint& p) -> QVector<QVariant> {
            return {offsetText(p.frequency), number2(p.actual_val), number2(p.max_val),
                    resultText(p)};
        });
}

void writeResidualsReport(const CalTest& test, ReportDocument* document)
{
    writePointTable(
        test, document,
        quarterColumns("Peak Frequency\n(MHz)", "Peak Amplitude\n(dBm)", "Test Limit\n(dBm)"),
        [](const TestPoint& p) -> QVector<QVariant> {
            // A p.frequency of 1.2e9 Hz prints as 1200.00.
            return {number2(p.frequency / 1e6), number2(p.actual_val), number2(p.max_val),
                    resultText(p)};
        });
}

namespace {

void writeTimebaseTable(const CalTest& test, ReportDocument* document, const QString& limit)
{
    writePointTable(test, document,
                    {{QStringLiteral("Error\n(ppm)"), 40.0f},
                     {QStringLiteral("Test Limit\n(ppm)"), 30.0f},
                     {QStringLiteral("Result"), 30.0f}},
                    [&limit](const TestPoint& p) -> QVector<QVariant> {
                        // The lambda runs only inside writePointTable, so the captured reference
                        // to limit stays valid; every row gets the same limit text.
                        return {number2(p.actual_val), limit, resultText(p)};
                    });
}

} // namespace

void writeFixedTimebaseReport(const CalTest& test, ReportDocument* document)
{
    writeTimebaseTable(test, document, QStringLiteral("+/- 1.00"));
}

void writeTimebaseReport(const CalTest& test, ReportDocument* document)
{
    // Every row shows the test's first limit, not the point's own bounds.
    writeTimebaseTable(test, document, QStringLiteral("+/- ") + number2(test.limits.value(0)));
}

void writeInterceptReport(const CalTest& test, ReportDocument* document)
{
    // An intercept must reach its limit from above: the limit shown is the point's minimum.
    writePointTable(test, document,
                    quarterColumns("Frequency\n(MHz)", "Amplitude\n(dBm)", "Test Limit\n(dBm)"),
                    [](const TestPoint& p) -> QVector<QVariant> {
                        return {number2(p.frequency / 1e6), number2(p.actual_val),
                                number2(p.min_val), resultText(p)};
                    });
}

void writeSpurReport(const CalTest& test, ReportDocument* document, const QString& frequencyHeading)
{
    writePointTable(test, document,
                    {{frequencyHeading, 20.0f},
                     {QStringLiteral("Spur Freq\n(MHz)"), 20.0f},
                     {QStringLiteral("Spur Ampl\n(dBc)"), 20.0f},
                     {QStringLiteral("Test Limit\n(dBc)"), 20.0f},
                     {QStringLiteral("Result"), 20.0f}},
                    [](const TestPoint& p) -> QVector<QVariant> {
                        // Both frequencies are divided by 1e6 for the MHz columns, so a spur at
                        // 2.5e6 Hz reads 2.50.
                        return {number2(p.frequency / 1e6), number2(p.min_val / 1e6),
                                number2(p.actual_val), number2(p.max_val), resultText(p)};
                    });
}

void writeFailedReadingFootnote(ReportDocument* document, bool passed)
{
    // A passed test gets no line.
    if (!passed)
        document->addText(QStringLiteral("* Indicates an out of specification reading\n"));
}
