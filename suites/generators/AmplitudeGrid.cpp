/*
 * Builds, saves and restores the amplitude grid. The constructor shapes it from the plan: rowCount
 * rows of harmonicCount points each, every point holding lastRowLevelCount readings, and one
 * offset for each level of its row. save writes the rows of point objects under plan.gridKey, with
 * a parallel "offsets" array. load rebuilds both by position using the plan's counts, not the
 * lengths in the file. Non-finite readings are written as kNotMeasured; non-finite offsets are
 * written as JSON null and read back as NAN.
 */
#include "suites/generators/AmplitudeGrid.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace {

// A reading that was not taken, or failed, is stored as not measured: JSON holds no NaN.
QJsonValue gridReadingJson(double value)
{
    // isfinite rejects both NaN and infinities.
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(AmplitudeGrid::kNotMeasured);
}

} // namespace

AmplitudeGrid::AmplitudeGrid(const TrackingAmplitudePlan& plan)
    : points(size_t(plan.rowCount)), offsets(size_t(plan.rowCount))
{
    for (int r = 0; r < plan.rowCount; ++r) {
        points[size_t(r)].resize(size_t(plan.harmonicCount));
        for (int c = 0; c < plan.harmonicCount; ++c) {
            AmplitudeGridPoint& p = points[size_t(r)][size_t(c)];
            p.carrier = plan.carrierMhz(r);
            p.fund = plan.fundamentalMhz(r);
            // Column c holds harmonic c+1. Example: a fundamental of 1000 MHz puts column 2 at
            // 3000 MHz.
            p.freq = (c + 1) * p.fund;
            // Every point's readings are sized to lastRowLevelCount whatever its row, while the
            // offsets below use the row's own levelsOf(r).
            p.reading.assign(size_t(plan.lastRowLevelCount), kNotMeasured);
        }
        offsets[size_t(r)].assign(size_t(plan.levelsOf(r)), 0.0);
    }
}

QJsonObject AmplitudeGrid::writeGridPointJson(const AmplitudeGridPoint& point,
                                              const TrackingAmplitudePlan& plan)
{
    QJsonObject object;
    object.insert(QStringLiteral("fund"), point.fund);
    if (plan.dividedCarriers)
        object.insert(QStringLiteral("carrier"), point.carrier);
    object.insert(QStringLiteral("freq"), point.freq);
    object.insert(QStringLiteral("complete"), point.complete);
    QJsonArray readings;
    // A reading vector shorter than the plan is padded with kNotMeasured, so every point object
    // has the same number of readings.
    for (int i = 0; i < plan.lastRowLevelCount; ++i)
        readings.append(gridReadingJson(i < int(point.reading.size()) ? point.reading[size_t(i)]
                                                                      : kNotMeasured));
    object.insert(QStringLiteral("reading"), readings);
    return object;
}

AmplitudeGridPoint AmplitudeGrid::readGridPointJson(const QJsonObject& object,
                                                    const TrackingAmplitudePlan& plan)
{
    AmplitudeGridPoint point;
    point.fund = object.value(QStringLiteral("fund")).toDouble();
    // The HW17A's points are read at the multiples of their carrier.
    point.carrier =
        plan.dividedCarriers ? object.value(QStringLiteral("carrier")).toDouble() : point.fund;
    point.freq = object.value(QStringLiteral("freq")).toDouble();
    point.complete = object.value(QStringLiteral("complete")).toBool();
    const QJsonArray readings = object.value(QStringLiteral("reading")).toArray();
    point.reading.resize(size_t(plan.lastRowLevelCount));
    for (int i = 0; i < plan.lastRowLevelCount; ++i)
        point.reading[size_t(i)] = readings.at(i).toDouble();
    return point;
}

void AmplitudeGrid::save(QJsonObject& object, const TrackingAmplitudePlan& plan) const
{
    QJsonArray rows;
    QJsonArray offsetRows;
    for (int r = 0; r < plan.rowCount; ++r) {
        QJsonArray row;
        QJsonArray rowOffsets;
        for (int c = 0; c < plan.harmonicCount; ++c)
            row.append(writeGridPointJson(points[size_t(r)][size_t(c)], plan));
        for (int l = 0; l < plan.levelsOf(r); ++l) {
            const double offset = offsets[size_t(r)][size_t(l)];
            // A non-finite offset is written as null, because JSON holds no NaN.
            rowOffsets.append(std::isfinite(offset) ? QJsonValue(offset) : QJsonValue());
        }
        rows.append(row);
        offsetRows.append(rowOffsets);
    }
    object.insert(QLatin1String(plan.gridKey), rows);
    object.insert(QStringLiteral("offsets"), offsetRows);
}

void AmplitudeGrid::load(const QJsonObject& object, const TrackingAmplitudePlan& plan)
{
    const QJsonArray rows = object.value(QLatin1String(plan.gridKey)).toArray();
    const QJsonArray offsetRows = object.value(QStringLiteral("offsets")).toArray();
    // assign drops whatever the grid held before, so a load never mixes with an earlier run.
    points.assign(size_t(plan.rowCount), {});
    offsets.assign(size_t(plan.rowCount), {});
    for (int r = 0; r < plan.rowCount; ++r) {
        const QJsonArray row = rows.at(r).toArray();
        for (int c = 0; c < plan.harmonicCount; ++c)
            points[size_t(r)].push_back(readGridPointJson(row.at(c).toObject(), plan));
        const QJsonArray rowOffsets = offsetRows.at(r).toArray();
        for (int l = 0; l < plan.levelsOf(r); ++l) {
            // An offset stored empty was never derived (its carrier was not read).
            const QJsonValue offset = rowOffsets.at(l);
            offsets[size_t(r)].push_back(offset.isNull() ? NAN : offset.toDouble());
        }
    }
}
