// One stored passive equipment item (a sensor, splitter, attenuator, coupler, kit or gage): it
// is never connected, only recorded by model, serial number and calibration due date.
#pragma once

#include <QDate>
#include <QString>

struct PassiveDevice
{
    QString model;
    QString serial;
    // Invalid when the item needs no calibration.
    QDate calDate;
    bool noCalRequired = false;
};
