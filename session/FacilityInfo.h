// The Information page as a record: report, customer and laboratory data, environment and
// notes, built anew for every print request and session-file write.
#pragma once

#include <QDate>
#include <QString>

struct FacilityInfo
{
    QString reportNumber;
    QDate calibrationDueDate;
    QString conditionReceived;
    QString deviceOptions;
    QString customerName;
    QString customerAddress;
    QString customerCityStateZip;
    QString customerEmail;
    QString customerPhone;
    QString operatorName;
    QString facilityName;
    QString labAddress;
    QString labCity;
    QString labState;
    QString labZip;
    QString labCountry;
    QString labEmail;
    QString labPhone;
    QString temperature;
    QString relativeHumidity;
    QString notes;
};
