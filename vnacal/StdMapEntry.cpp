/*
 * Reads a standard map from the Mapping array of a settings group through IniSettings' validating
 * readers.
 */
#include "vnacal/StdMapEntry.h"

#include "vnacal/IniSettings.h"

namespace vnacal {

bool readStdMap(StdMap& map, const QString& group, IniSettings& settings)
{
    map.clear();
    settings.beginGroup(group);
    const int count = settings.beginReadArray(QStringLiteral("Mapping"));
    // A zero or refused count returns false with the map empty; the array and the group are still
    // closed.
    if (count == 0) {
        settings.endArray();
        settings.endGroup();
        return false;
    }
    // One entry is reused across the iterations, so a key that is missing or refused at index i
    // keeps the value read at index i-1.
    StdMapEntry entry;
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        settings.readInt(QStringLiteral("Std"), entry.Std);
        settings.readInt(QStringLiteral("Priority"), entry.Priority);
        settings.readDouble(QStringLiteral("StartFreq"), entry.StartFreq);
        settings.readDouble(QStringLiteral("StopFreq"), entry.StopFreq);
        map.append(entry);
    }
    settings.endArray();
    settings.endGroup();
    return true;
}

} // namespace vnacal
