// Where the library keeps its copy of each generator's calibration image.
#pragma once

#include <string>

namespace xkd {

// The program-data folder + "/Veltrace/cal_files/", with the trailing separator, made when
// missing. Empty when the folder cannot be made: the caller then keeps no cache at all, rather
// than one in whatever the working directory is.
std::string calFilesFolder();

// The cache file of a generator: the folder, the zero-padded 8-digit serial and
// ".xkd900_adjust" (XKD900A) or ".xkd80a_adjust" (XKD80A). Empty when there is no folder.
std::string cacheFileName(int serial, bool xkd900);

} // namespace xkd
