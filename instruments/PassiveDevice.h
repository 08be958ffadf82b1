// One stored passive equipment item (a sensor, splitter, attenuator, standard, coupler, divider,
// calibration kit or gage): recorded, never connected.
#pragma once

#include <QDate>
#include <QString>

struct PassiveDevice
{
    // Model as typed.
    QString model;
    // Serial number as typed.
    QString serial;
    // Calibration due date; invalid when noCalRequired was ticked at entry.
    QDate calDate;
    // The item needs no calibration.
    bool noCalRequired = false;
    // The stored due date as it stood in the file when it could not be read as a date; written
    // back unchanged so that the operator's entry is never lost.
    QString unreadCalDate;
};
