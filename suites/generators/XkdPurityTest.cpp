/*
 * Supplies the pieces the spectral purity tests share. These are the plan row and the index list
 * fixed at construction, the sweep that reads a single line, and the choice of list entries to
 * measure. They also include the pass rule gated on a valid reading and the report table drawn
 * from testPoints.
 */
#include "suites/generators/XkdPurityTest.h"

#include <QtGlobal>

#include <algorithm>
#include <numeric>
#include <utility>

XkdPurityTest::XkdPurityTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                             const char* className, XkdKind kind, const XkdModel& plan,
                             std::vector<int> only)
    : XkdGeneratorTest(bench, prefs, results, className, kind), planRow(plan), only(std::move(only))
{
}

const XkdModel& XkdPurityTest::planOf(const char* className)
{
    const XkdModel* model = modelOf(className);
    if (model == nullptr)
        qFatal("No XKD model for %s", className);
    return *model;
}

XkdSweep XkdPurityTest::narrowSweep(double centreHz)
{
    return {centreHz, 1e6, 1e3, 1e3, 5.0};
}

std::vector<int> XkdPurityTest::indicesToMeasure(int count) const
{
    if (!only.empty()) {
        std::vector<int> chosen;
        // Chosen indices keep their given order and any duplicates, and those outside 0 .. count-1
        // are dropped. For example, only {3, 200, -1} with count 136 gives {3}.
        for (int i : only) {
            if (i >= 0 && i < count)
                chosen.push_back(i);
        }
        return chosen;
    }
    // A negative count gives an empty list instead of a negative size.
    std::vector<int> all(size_t(std::max(count, 0)));
    std::iota(all.begin(), all.end(), 0);
    return all;
}

TestPoint XkdPurityTest::judged(double frequencyHz, double limit, double value, bool measured)
{
    TestPoint point = below(frequencyHz, limit, value);
    point.pass = point.pass && measured;
    return point;
}

void XkdPurityTest::writePointTable(ReportDocument* document,
                                    const QVector<ReportColumn>& columns) const
{
    // Six columns mean a second number, min_val in MHz, between the frequency and the value.
    const bool secondNumber = columns.size() == 6;
    document->beginTable(columns, true, true);
    for (const TestPoint& p : testPoints) {
        QVector<QVariant> row{QString::asprintf("%.2f", p.frequency / 1e6)};
        if (secondNumber)
            row.append(QString::asprintf("%.2f", p.min_val / 1e6));
        row.append(QString::asprintf("%.2f", p.actual_val));
        row.append(QString::asprintf("%.2f", p.max_val));
        // A failed reading has no margin.
        row.append(failedReading(p) ? QString()
                                    : QString::asprintf("%.2f", p.max_val - p.actual_val));
        row.append(p.pass ? QStringLiteral("Pass") : QStringLiteral("Fail"));
        document->addRow(row);
    }
    document->endTable();
}
