// The main window: the device menu that starts a session, the session menu, the preferences and
// the About box. It owns the preferences and shows either the splash page or the session page.
#pragma once

#include "core/DeviceName.h"
#include "core/Preferences.h"

#include <QMainWindow>

#include <functional>

class CalNavigation;
class QAction;
class QActionGroup;
class QMenu;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Builds the page for a chosen device; the page tells whether its test limits loaded.
    using SessionPageFactory = std::function<CalNavigation*(DeviceName, Preferences*, QWidget*)>;

    explicit MainWindow(QWidget* parent = nullptr);

    const Preferences& preferences() const { return m_preferences; }
    CalNavigation* currentSession() const { return m_currentSession; }
    QActionGroup* deviceActions() const { return m_deviceActions; }

    // Replaces how session pages are built (the default builds a CalNavigation).
    void setSessionPageFactory(SessionPageFactory factory);

public slots:
    void startCal(QAction* action);
    void loadSession();
    void saveSession();
    void showPreferences();
    void showAdvanced();
    void setTestEndedAlert(bool on);
    void setAutosaveSessions(bool on);
    void setAutoconnectPassiveEquip(bool on);
    void setProduction(bool on);
    void showAbout();

protected:
    // A session page with work not saved asks whether to save it first; Cancel keeps the window.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void loadPreferences();
    void savePreferences();
    void applyStyleSheet();

    Preferences m_preferences;
    CalNavigation* m_currentSession = nullptr;
    QActionGroup* m_deviceActions = nullptr;
    SessionPageFactory m_pageFactory;
};
