// What the XKD generator tests read from an analyzer's max trace: the power of a channel, the
// highest level of a window of bins, the blanking of a window and the highest bin. Windows are
// clamped to the trace; a window that holds no bin gives no reading.
#pragma once

#include "instruments/dut/Trace.h"

// Power in dBm of a channel of the trace: the bins from trunc((centre - width/2 - start) / bin)
// over trunc(width / bin) bins, both ends clamped to the trace, the last bin left out; their
// powers summed and divided by bandwidthRatio (RBW / bin size, for the RBW overlap of
// neighbouring bins). NaN when the trace has no bins or no bin size, the channel ends before the
// trace starts, or no bin is summed.
double channelPowerDb(const Trace& trace, double bandwidthRatio, double centreHz, double widthHz);

// The highest level of count bins from first, clamped to the trace; Trace::kNoLevel when the
// clamped window holds no bin.
double windowMax(const Trace& trace, long long first, long long count);

// Sets count bins from first, clamped to the trace, to level, when the clamped end lies at least
// one bin after the clamped start; otherwise leaves the trace as it is.
void blankWindow(Trace& trace, long long first, long long count, double level);

// The first bin of the highest level among bins 0 .. end - 1 (end clamped to the trace); -1 when
// there is none, or every level there is NaN.
long long highestBin(const Trace& trace, long long end);
