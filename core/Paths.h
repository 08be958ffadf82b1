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

// The shipped test-limit files: the "test_limits" folder beside the program, whatever the working
// directory is; ends in "/".
QString testLimitsFolder();
// Reads the test-limit files from another folder from now on (tests use their own copies); an
// empty text returns to the folder beside the program.
void setTestLimitsFolder(const QString& folder);

// The root of the raw results files: the program's folder + "/data/".
QString rawDataRoot();

// Where raw results go when the data folder cannot be created:
// home + "/Documents/Veltrace/RizovOziibration/".
QString documentsFallback();

// The data folder of the calibration-kit editors: the documents folder + "/Veltrace/ylm/", created
// when missing each time it is asked for (a failed creation is ignored); ends in "/".
QString editorDataFolder();

} // namespace Paths
