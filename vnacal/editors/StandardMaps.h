// What a calibration step keeps of a measured standard: the map entry that says over which
// frequencies the standard applies (the latest measured in front), whether a class's measured
// standards cover the calibrated range, and the measured points within the standard's range.
#pragma once

#include "vnacal/StdMapEntry.h"
#include "vnacal/Trace.h"

#include <QVector>

namespace vnacal {

// Puts the standard in front (priority 0): a new one enters, ordered by start frequency, with
// its range; one already there keeps its range. Entries that were in front of it move back one.
void updateStdMap(StdMap& map, int stdId, double startFreq, double stopFreq);
// Whether the entries, chained in order without gaps from the first one's start, reach from
// startFreq to stopFreq; false for an empty map.
bool stdMapCovers(const StdMap& map, double startFreq, double stopFreq);
// destination[i] = source[i] for every point whose frequency lies within [fMin, fMax]; the other
// points keep their values. Stops at the shortest of the three.
void copyTraceInRange(const Trace& source, Trace& destination, const QVector<double>& frequencies,
                      double fMin, double fMax);

} // namespace vnacal
