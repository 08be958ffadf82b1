// Loads a generator's calibration image at open: from its flash, or from the cache file kept
// per serial when the flash holds nothing newer, rewriting the cache after a full flash read.
// Flash access mode must be on.
#pragma once

#include "CalTables.h"
#include "UsbLink.h"

#include <string>

namespace xkd {

class CalImageLoader
{
public:
    // Copies the chosen image into the model's image of the tables. A blank calibration area
    // gives the defaults with the unit's own timebase trim history; a failed read the defaults.
    static void load(UsbLink& link, CalTables& tables, int serial);

    // The whole cache file when it is a regular file (not a link) of exactly size bytes; false
    // otherwise. An empty name has no cache.
    static bool readCache(const std::string& name, void* image, std::size_t size);
    // Replaces the cache file whole (temporary file, then rename); false when it could not be
    // written, which leaves any earlier file as it was.
    static bool writeCache(const std::string& name, const void* image, std::size_t size);
};

} // namespace xkd
