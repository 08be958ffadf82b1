// The listings the fixture generator writes beside each INI fixture ("key = value" lines), and the
// same layout of a record read by the program, so that a test compares every field.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace vnacal {
struct Calibration;
}

using Listing = QMap<QString, QString>;

// The folder of the checked-in fixtures.
QString fixturePath(const QString& fileName);
Listing readListing(const QString& path);
// A calibration record with the result of reading it, in the generator's layout.
Listing listRecord(const vnacal::Calibration& record, bool ok, const QString& errorText);
// One line per key missing on either side or per differing value; values compare token by
// token, numbers as doubles and exactly.
QStringList listingDifferences(const Listing& expected, const Listing& actual);
// Numbers as the listings give them: space-separated, exact.
QString listNumbers(const QVector<double>& values);
