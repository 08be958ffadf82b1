// A calibration kit: its standards and the classes that say which standards a calibration may
// use as open, short, load and thru. Stored as the group "CalKit" of a kit or calibration file.
#pragma once

#include "vnacal/CalStandard.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace vnacal {

class IniSettings;

struct CalKit
{
    // Bounds on what a kit file holds, well above what the program writes: a kit whose open,
    // short, load and thru are data standards at the analyzer's most points is some 25 MB, and
    // the editors take texts of up to 32,767 characters and data file names of 20.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;
    static constexpr int maxDescriptionLength = 65536;
    static constexpr int maxFileNameLength = 4096;

    CalKit();

    QString name; // not stored in the kit's group
    QString Description;
    int32_t Connector = 5;        // connectorName()
    QList<CalStandard> standards; // file order
    QList<int32_t> Open;
    QList<int32_t> Short;
    QList<int32_t> Load;
    QList<int32_t> Thru;

    // A copy of the first standard with that ID; otherwise a default standard and *found false.
    CalStandard findStandard(int id, bool* found = nullptr) const;
    // The first standard with that ID, or null: for the builders, which look one up per point.
    const CalStandard* standardWithId(int id) const;

    // The class list of a class index (0 Open, 1 Short, 2 Load, 3 Thru); null for any other.
    QList<int32_t>* classList(int classIndex);
    const QList<int32_t>* classList(int classIndex) const;
    // IDs of the standards, in kit order, that the class does not hold (every ID for an index
    // outside 0..3).
    QList<int32_t> idsNotInClass(int classIndex) const;
    // The standards of the class in its order; an ID with no standard gives a default standard.
    QList<CalStandard> classStandards(int classIndex) const;

    // Reads the group "CalKit" of the current group; false, with nothing read, when its version
    // is not 1 or a value is refused (settings.firstRefusal() says which): a number that is not
    // finite, a type or connector that is not known, a count out of range, a text past its
    // bound, or the whole file past maxFileBytes. Standards are appended to those already held;
    // each class list is replaced.
    bool read(IniSettings& settings);
    // Writes the group "CalKit" of the current group; the name is not written and nothing is
    // removed first.
    void write(IniSettings& settings) const;
};

// The connector's text: "APC", "N", "SMA", "3.5mm", "2.4mm" ... "Other"; empty for an unknown
// code.
QString connectorName(int code);

} // namespace vnacal
