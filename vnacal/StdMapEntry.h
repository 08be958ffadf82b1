// Standard maps: which standard of the kit a calibration used over which frequency range.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace vnacal {

class IniSettings;

struct StdMapEntry
{
    int32_t Std = 0;        // the standard's ID
    int32_t Priority = 0;   // lower wins
    double StartFreq = 0.0; // Hz
    double StopFreq = 0.0;  // Hz
};

using StdMap = QList<StdMapEntry>;

// Replaces `map` by the array "Mapping" of `group`; false when the array holds no entries. A key
// missing from an entry takes the previous entry's value (the first entry: the entry default).
bool readStdMap(StdMap& map, const QString& group, IniSettings& settings);

} // namespace vnacal
