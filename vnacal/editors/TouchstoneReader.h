// Reads the measured S-parameters of a data-based standard from a one- or two-port Touchstone
// (version 1) file.
#pragma once

#include "vnacal/SParams.h"

#include <QString>
#include <QVector>

namespace vnacal {

// Bounds on a Touchstone file, well above what instruments write: a two-port file at the
// analyzer's most points with every value in full precision is some 19 MB, its data lines some
// 200 characters; comment lines seldom pass a few hundred.
constexpr qint64 touchstoneMaxFileBytes = 32 * 1024 * 1024;
constexpr int touchstoneMaxLineLength = 65536;

// Appends the file's frequencies (Hz) and its S11, S21, S12, S22 to the given containers (the
// caller passes them empty). `onePort` comes from the file name alone (".s1p"); a one-port file
// fills S21, S12 and S22 with zeros. On failure returns false with a translated text in `error`;
// the containers may then hold the points read before the fault. A file or a line past its bound
// is refused: "<file> is larger than 32 MB", "Line 3 holds 70,000 characters; at most 65,536 are
// read".
bool readTouchstone(const QString& path, QVector<double>& frequencies, SParams& sparams,
                    bool& onePort, QString& error);

} // namespace vnacal
