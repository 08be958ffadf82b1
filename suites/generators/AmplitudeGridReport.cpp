/*
 * Lays out the report table of a tracking-generator amplitude run. writeAmplitudeGridReport goes
 * through the plan's levels and, within each level, through every row but the last. It writes the
 * level's low-frequency points first, then one grid row per carrier. After the levels it writes
 * the last row's own levels. GridReportWriter keeps references to the plan, the grid and the
 * points, plus the heading set in use; it closes the table and opens a new one only when the
 * heading set changes.
 */
#include "suites/generators/AmplitudeGridReport.h"

#include "core/MeasurementHelpers.h"
#include "report/ReportDocument.h"
#include "suites/analyzers/SharedReports.h"

#include <cmath>

namespace {

// The readings' headings: of the carrier's multiples, or of its halves or thirds.
enum class GridHeadings
{
    Plain,
    Halves,
    Thirds,
};

// Added to each stored grid point value and grid reading to give the level at the generator's
// output.
constexpr double kGridReportPadDb = 20.0;
constexpr double kGridReportHalvesFromMhz = 4000.0;
constexpr double kGridReportThirdsFromMhz = 7500.0;

QVector<ReportColumn> gridReportColumns(GridHeadings headings)
{
    QVector<ReportColumn> columns{{QStringLiteral("Freq\n(MHz)"), 8.0f},
                                  {QStringLiteral("Nominal\nOutput\n(dBm)"), 8.0f}};
    const char* suffix = headings == GridHeadings::Thirds   ? "/3"
                         : headings == GridHeadings::Halves ? "/2"
                                                            : "";
    for (int h = 1; h <= 6; ++h)
        columns.append({QStringLiteral("H%1%2 (dBm)").arg(h).arg(QLatin1String(suffix)), 7.0f});
    columns.append({QStringLiteral("Power\nMeter\n(dBm)"), 10.0f});
    columns.append({QStringLiteral("Harm\nOffset\n(dB)"), 10.0f});
    columns.append({QStringLiteral("Net\nCarrier\nPower\n(dBm)"), 12.0f});
    columns.append({QStringLiteral("Error\nFrom\nNom\n(dBm)"), 10.0f});
    return columns;
}

// A point whose reading failed has no error to show, only its mark.
QString errorCell(const TestPoint& p, double error)
{
    if (!isLevelReading(p.actual_val))
        return QStringLiteral("*");
    // A point that fails has a "*" after its error.
    return QString::asprintf(p.pass ? "%.2f" : "%.2f*", error);
}

// A reading at the generator's output, in whole dB; "-" where none was taken.
QString readingCell(double reading)
{
    // Example: a reading of -12.4 gives trunc(-12.4 + 20 + 0.5) = 8. A reading of kNotMeasured
    // gives about -979 and a NaN fails the comparison; both show as "-".
    const double value = std::trunc(reading + kGridReportPadDb + 0.5);
    if (!(value >= -200.0))
        return QStringLiteral("-");
    return QString::asprintf("%d", int(value));
}

class GridReportWriter
{
public:
    GridReportWriter(ReportDocument* document, const TrackingAmplitudePlan& plan,
                     const AmplitudeGrid& grid, const QVector<TestPoint>& points)
        : document(document), plan(plan), grid(grid), points(points)
    {
    }

    void begin(GridHeadings headings)
    {
        document->beginTable(gridReportColumns(headings), true, true);
        current = headings;
    }
    // An unchanged heading set keeps the open table, so consecutive rows under the same headings
    // share one table.
    void switchTo(GridHeadings headings)
    {
        if (current == headings)
            return;
        document->endTable();
        begin(headings);
    }
    GridHeadings headings() const { return current; }

    // A list shorter than the plan (a session file of another program) has no row for the
    // points it lacks.
    const TestPoint* point(int index) const
    {
        return index < points.size() ? &points[index] : nullptr;
    }

    void gridRow(int index, int row, int level, double nominal)
    {
        const TestPoint* p = point(index);
        if (p == nullptr)
            return;
        // Offsets are indexed by row and level index, and so are the readings below; a point with
        // no reading at this level shows "-".
        const double offset = grid.offsets[size_t(row)][size_t(level)];
        QVector<QVariant> cells{p->frequency / 1e6, nominal};
        for (const AmplitudeGridPoint& g : grid.points[size_t(row)])
            cells.append(
                readingCell(size_t(level) < g.reading.size() ? g.reading[size_t(level)] : NAN));
        if (isLevelReading(p->actual_val)) {
            // Example: a stored value of -10.5 dBm gives an output of 9.5. With an offset of 0.3
            // the power-meter cell shows 9.2 and the net power 9.5; against a nominal 10 the error
            // is -0.5.
            const double output = p->actual_val + kGridReportPadDb;
            cells.append(QString::asprintf("%.2f", output - offset));
            cells.append(QString::asprintf("%.2f", offset));
            cells.append(QString::asprintf("%.2f", output));
            cells.append(errorCell(*p, output - nominal));
        } else {
            // Nothing is derived from a failed reading: it shows as it is stored.
            const QString failed = QString::asprintf("%.2f", p->actual_val);
            cells.append(failed);
            cells.append(QString::asprintf("%.2f", readingOrFailed(offset)));
            cells.append(failed);
            cells.append(errorCell(*p, 0.0));
        }
        document->addRow(cells);
    }

    void lowFrequencyRow(int index, double nominal)
    {
        const TestPoint* p = point(index);
        if (p == nullptr)
            return;
        QVector<QVariant> cells{p->frequency / 1e6, nominal};
        for (int h = 0; h < 6; ++h)
            cells.append(QStringLiteral("  -"));
        // Low-frequency points have no grid readings and no offset: the stored value fills both
        // power cells unchanged and gives the error directly.
        cells.append(QString::asprintf("%.2f", p->actual_val));
        cells.append(QStringLiteral("    -"));
        cells.append(QString::asprintf("%.2f", p->actual_val));
        cells.append(errorCell(*p, p->actual_val - nominal));
        document->addRow(cells);
    }

private:
    ReportDocument* document;
    const TrackingAmplitudePlan& plan;
    const AmplitudeGrid& grid;
    const QVector<TestPoint>& points;
    GridHeadings current = GridHeadings::Plain;
};

} // namespace

void writeAmplitudeGridReport(ReportDocument* document, const TrackingAmplitudePlan& plan,
                              const AmplitudeGrid& grid, const QVector<TestPoint>& points,
                              double ratedTolerance, double limit, bool passed)
{
    document->addText(
        QString::asprintf("\nSpec +/- %.2f dB\nTest Limit +/- %.2f dB\n", ratedTolerance, limit));
    GridReportWriter writer(document, plan, grid, points);
    writer.begin(GridHeadings::Plain);
    for (int l = 0; l < plan.levelCount(); ++l) {
        const double nominal = plan.levels[size_t(l)];
        for (int r = 0; r < plan.lastRow(); ++r) {
            // Each level's section starts under the plain headings with its low frequencies.
            if (r == 0) {
                // Each level starts under the plain headings; when the last section ended in
                // another set, that table is closed first.
                writer.switchTo(GridHeadings::Plain);
                for (int j = 0; j < int(plan.lowFrequencies.size()); ++j)
                    writer.lowFrequencyRow(plan.lowFrequencyPoint(l, j), nominal);
            }
            const double carrier = plan.carrierMhz(r);
            // Thirds apply to any carrier from 7500 MHz up. Halves are chosen only from the plain
            // headings, so once a level has reached thirds, its later rows keep them until the
            // next level's first row resets to plain.
            if (plan.dividedCarriers && carrier >= kGridReportThirdsFromMhz)
                writer.switchTo(GridHeadings::Thirds);
            else if (plan.dividedCarriers && carrier >= kGridReportHalvesFromMhz &&
                     writer.headings() == GridHeadings::Plain)
                writer.switchTo(GridHeadings::Halves);
            writer.gridRow(plan.gridPoint(r, l), r, l, nominal);
        }
    }
    const int last = plan.lastRow();
    // The last row's points are consecutive from gridPoint(last, 0), each at its own nominal from
    // levelOf. They stay under whatever headings the final level's section ended on.
    for (int i = 0; i < plan.lastRowLevelCount; ++i)
        writer.gridRow(plan.gridPoint(last, 0) + i, last, i, plan.levelOf(last, i));
    // The table opened by begin, or by the last switchTo, is closed once, before the footnote.
    document->endTable();
    writeFailedReadingFootnote(document, passed);
}
