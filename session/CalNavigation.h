// The session page: the central page of the main window while a calibration session is open. It
// owns the model's session, builds the Information, Equipment, test and Print pages behind a
// column of tab buttons, loads the model's test limits, and keeps the tabs in step with the tests
// and the equipment. GUI thread only; the tests' signals reach it queued from their workers.
#pragma once

#include "core/DeviceName.h"

#include <QWidget>

#include <memory>

class CalTest;
class EquipmentEntry;
class FacilityEntry;
class ModelSession;
class QAbstractButton;
class QButtonGroup;
class QScrollArea;
class QStackedWidget;
class print_widget;
struct Preferences;

class CalNavigation : public QWidget
{
    Q_OBJECT

public:
    // The page of that kind, with the kind's session built from the session catalogue.
    CalNavigation(DeviceName kind, Preferences* prefs, QWidget* parent = nullptr);
    // The page over a session built elsewhere; it takes the session over.
    CalNavigation(std::unique_ptr<ModelSession> session, Preferences* prefs,
                  QWidget* parent = nullptr);
    // Ends every running test first, then closes the Equipment page, then the session.
    ~CalNavigation() override;

    bool limitsLoaded() const { return m_limitsLoaded; }
    DeviceName kind() const { return m_kind; }

    ModelSession* session() const { return m_session.get(); }
    EquipmentEntry* equipmentPage() const { return m_equipmentPage; }
    FacilityEntry* informationPage() const { return m_informationPage; }
    print_widget* printPage() const { return m_printPage; }
    QStackedWidget* pages() const { return m_pages; }
    QScrollArea* tabScrollArea() const { return m_tabScrollArea; }
    QAbstractButton* tabButton(int id) const;
    int informationTabId() const { return m_informationTabId; }
    int equipmentTabId() const { return m_equipmentTabId; }

    // Results or Information entered since the session was last saved or loaded.
    bool hasUnsavedWork() const;
    // Before the page's work ends (the window closes, another session starts, a session file
    // is loaded over it): with unsaved work, asks whether to save it first. True when the work
    // may end: nothing to save, Discard, or Save and the session was saved.
    bool maySessionEnd();

public slots:
    void enableTests();
    void preparePrintPage();
    void autoSaveSession();
    void manualSaveSession();
    void manualLoadSession();
    void equipmentWasUpdated();
    void dutWasDisconnected();
    void setButtonStatus(int tabId, bool passed, bool performed, bool reviewOnFail);
    void resetButtonStatus(int tabId);
    void disableKR80CSpurious(bool sfdr);
    void printCalibrationReport(bool newDevice, bool unitAdjusted);
    void printCalibrationCert();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPage();
    int addTab(const QString& text, QWidget* page);
    void connectTest(CalTest* test);
    void connectSpuriousPair();
    void layOutTabColumn();
    void restyleButton(int tabId, const QString& objectName);

    DeviceName m_kind;
    Preferences* m_prefs;
    std::unique_ptr<ModelSession> m_session;
    QWidget* m_tabColumn = nullptr;
    QScrollArea* m_tabScrollArea = nullptr;
    QButtonGroup* m_tabButtons = nullptr;
    QStackedWidget* m_pages = nullptr;
    FacilityEntry* m_informationPage = nullptr;
    EquipmentEntry* m_equipmentPage = nullptr;
    int m_informationTabId = -1;
    int m_equipmentTabId = -1;
    print_widget* m_printPage = nullptr;
    bool m_limitsLoaded = false;
};
