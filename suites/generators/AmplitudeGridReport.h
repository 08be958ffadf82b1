// The report section of the tracking-generator amplitude tests: one row per point, the grid
// rows with the six analyzer readings and the harmonic offset behind the power-meter result,
// per level section with its low frequencies first. The HW380A's rows whose fundamental is a
// half or a third of the carrier stand in tables of their own headings.
#pragma once

#include "session/TestPoint.h"
#include "suites/generators/AmplitudeGrid.h"

#include <QVector>

class ReportDocument;

void writeAmplitudeGridReport(ReportDocument* document, const TrackingAmplitudePlan& plan,
                              const AmplitudeGrid& grid, const QVector<TestPoint>& points,
                              double ratedTolerance, double limit, bool passed);
