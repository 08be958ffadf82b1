// Reads the measured S-parameters of a data-based standard from a one- or two-port Touchstone
// (version 1) file.
#pragma once

#include "vnacal/SParams.h"

#include <QString>
#include <QVector>

namespace vnacal {

// Appends the file's frequencies (Hz) and its S11, S21, S12, S22 to the given containers (the
// caller passes them empty). `onePort` comes from the file name alone (".s1p"); a one-port file
// fills S21, S12 and S22 with zeros. On failure returns false with a translated text in `error`;
// the containers may then hold the points read before the fault.
bool readTouchstone(const QString& path, QVector<double>& frequencies, SParams& sparams,
                    bool& onePort, QString& error);

} // namespace vnacal
