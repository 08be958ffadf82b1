/*
 * Keeps the list of standards measured for one calibration step, ordered by start frequency and
 * ranked by a priority. It also answers whether their ranges chain across a sweep and copies
 * measured points that lie inside a frequency window.
 */
#include "vnacal/editors/StandardMaps.h"

#include <algorithm>

namespace vnacal {

void updateStdMap(StdMap& map, int stdId, double startFreq, double stopFreq)
{
    const StdMapEntry fresh{stdId, 0, startFreq, stopFreq};
    if (map.isEmpty()) {
        map.append(fresh);
        return;
    }
    // The priority the standard had: only entries in front of it move back.
    int before = 1000000;
    // When the standard is new, the sentinel lets every other entry move back. For example, from A
    // 0, B 1, C 2, measuring C again gives C 0, A 1, B 2, while a new D gives D 0, A 1, B 2, C 3.
    bool present = false;
    for (StdMapEntry& entry : map) {
        if (entry.Std == stdId) {
            before = entry.Priority;
            entry.Priority = 0;
            present = true;
        }
    }
    if (!present) {
        int at = 0;
        // The entry goes before the first one whose start is not below its own, so an equal start
        // goes in front.
        while (at < map.size() && map.at(at).StartFreq < startFreq)
            ++at;
        map.insert(at, fresh);
    }
    for (StdMapEntry& entry : map) {
        if (entry.Std != stdId && entry.Priority < before)
            ++entry.Priority;
    }
}

bool stdMapCovers(const StdMap& map, double startFreq, double stopFreq)
{
    if (map.isEmpty())
        return false;
    const double lo = map.first().StartFreq;
    double hi = map.first().StopFreq;
    for (int i = 1; i < map.size(); ++i) {
        const StdMapEntry& entry = map.at(i);
        // Each entry is consulted once, in list order. For entries 1–2 GHz and 2–5 GHz, hi moves
        // from 2 to 5; a third entry starting at 6 GHz leaves hi at 5.
        if (hi >= entry.StartFreq && hi < entry.StopFreq)
            hi = entry.StopFreq;
    }
    return startFreq >= lo && stopFreq <= hi;
}

void copyTraceInRange(const Trace& source, Trace& destination, const QVector<double>& frequencies,
                      double fMin, double fMax)
{
    const int n = std::min({int(source.size()), int(destination.size()), int(frequencies.size())});
    for (int i = 0; i < n; ++i) {
        const double f = frequencies.at(i);
        // Both bounds are inclusive.
        if (f >= fMin && f <= fMax)
            destination[i] = source.at(i);
    }
}

} // namespace vnacal
