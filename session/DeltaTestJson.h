// The delta test of the chamber-line tests in a session file: the last run's change per point
// against the previous run, the allowed change per point and whether the delta test applies.
#pragma once

#include <vector>

class QJsonObject;

// Adds "deltas", "deltaLimits" and "usingDeltaTest" to a test's session-file object; adds
// nothing when the two vectors differ in length.
void writeDeltaTestJson(QJsonObject& object, const std::vector<double>& deltas,
                        const std::vector<double>& deltaLimits, bool usingDeltaTest);

// Restores the three values from a test's session-file object. A missing array reads as empty
// and a non-number as 0; when the two arrays differ in length nothing changes.
void readDeltaTestJson(const QJsonObject& object, std::vector<double>& deltas,
                       std::vector<double>& deltaLimits, bool& usingDeltaTest);
