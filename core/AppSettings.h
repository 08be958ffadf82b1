// The program's two INI settings stores (user scope, organisation "Veltrace").
#pragma once

#include <QSettings>

// "CalibrationPresets": preferences, facility data, equipment presets, chamber folders.
class PresetSettings : public QSettings
{
public:
    PresetSettings()
        : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Veltrace"),
                    QStringLiteral("CalibrationPresets"))
    {
    }
};

// "CalibrationEquipmentDueDates": calibration due date per equipment serial number.
class DueDateSettings : public QSettings
{
public:
    DueDateSettings()
        : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Veltrace"),
                    QStringLiteral("CalibrationEquipmentDueDates"))
    {
    }
};
