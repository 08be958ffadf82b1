// The one place that computes the folders the program reads and writes.
#pragma once

#include <QString>

namespace Paths {

// The per-user application-data folder: home + "/AppData/Roaming/Veltrace/", created when
// missing; ends in "/".
QString appDataFolder();

// Where session files live: appDataFolder() + "FC_Sessions/" (not created here).
QString sessionsFolder();

// The machine-wide program-data folder (the platform layer decides where), without a trailing
// "/".
QString programDataFolder();

// The root of the raw results files: the program's folder + "/data/".
QString rawDataRoot();

// Where raw results go when the data folder cannot be created:
// home + "/Documents/Veltrace/RizovOziibration/".
QString documentsFallback();

} // namespace Paths
