// The amplitude grid of a tracking-generator amplitude run: per carrier row the analyzer
// readings of the row's six points at every level of the row, and the harmonic offsets derived
// from them. A value: the run fills a copy that becomes the test's only at the run's normal end,
// so the grid always explains the points of the last completed run (or of the session file).
#pragma once

#include "suites/generators/TrackingAmplitudePlan.h"

#include <QJsonObject>

#include <vector>

struct AmplitudeGridPoint
{
    double fund = 0.0;    // MHz, the fundamental whose multiple the point is
    double carrier = 0.0; // MHz, the row's carrier
    double freq = 0.0;    // MHz, where the analyzer reads the point
    // dBm per level index of the row; kNotMeasured where none was taken.
    std::vector<double> reading;
    bool complete = false; // read at every level of its row
};

class AmplitudeGrid
{
public:
    static constexpr double kNotMeasured = -1000.0;

    AmplitudeGrid() = default;
    // The reset grid of a run: the plan's frequencies, nothing measured, offsets 0.
    explicit AmplitudeGrid(const TrackingAmplitudePlan& plan);

    // Adds the grid's keys to a test's object of the session file.
    void save(QJsonObject& object, const TrackingAmplitudePlan& plan) const;
    // Reads the keys by position with the plan's own counts; whatever is missing reads as 0
    // (false for a point's completion).
    void load(const QJsonObject& object, const TrackingAmplitudePlan& plan);

    // One point object of the session file; the carrier only where the plan's points name it.
    static QJsonObject writeGridPointJson(const AmplitudeGridPoint& point,
                                          const TrackingAmplitudePlan& plan);
    static AmplitudeGridPoint readGridPointJson(const QJsonObject& object,
                                                const TrackingAmplitudePlan& plan);

    std::vector<std::vector<AmplitudeGridPoint>> points; // [row][column]
    std::vector<std::vector<double>> offsets;            // [row][level index], dB
};
