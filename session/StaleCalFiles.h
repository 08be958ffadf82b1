// The device calibration files that the makers' libraries of the LT and HW families leave in the
// program-data folder: a new session of those kinds must not pick up another unit's files.
#pragma once

#include <QString>

// The program-data folder + "/Veltrace/cal_files".
QString calFilesFolder();

// Deletes every "*.tep", "*.bin" and "*.hw" entry of calFilesFolder() except those whose name
// starts with "mz" or contains "xkd80a" (the MZ and XKD80A libraries keep theirs there). Entries
// that cannot be deleted are listed to the operator in a warning.
void removeStaleCalFiles();
