// The session page: the central page of the main window while a calibration session is open.
// This first form carries only what the main window relies on (the limits flag and the session
// load/save slots); the tab column, pages and session come with the session framework.
#pragma once

#include "app/DeviceName.h"

#include <QWidget>

struct Preferences;

class CalNavigation : public QWidget
{
    Q_OBJECT

public:
    CalNavigation(DeviceName kind, Preferences* prefs, QWidget* parent = nullptr);

    bool limitsLoaded() const { return m_limitsLoaded; }
    DeviceName kind() const { return m_kind; }

public slots:
    void manualSaveSession();
    void manualLoadSession();

protected:
    void setLimitsLoaded(bool loaded) { m_limitsLoaded = loaded; }

private:
    DeviceName m_kind;
    Preferences* m_prefs;
    bool m_limitsLoaded = false;
};
