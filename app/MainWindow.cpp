/*
 * Builds the main window: a menu bar whose Start New Test submenus are generated from a fixed
 * device table, Load and Save Session, the Preferences and Advanced dialogs, and the About box.
 * Each device action carries its DeviceName as int data, and all of them reach startCal through
 * one action group. startCal confirms the end of the shown page, builds the next page through the
 * replaceable factory, and swaps it in as central widget only if its limits loaded. The four
 * preference flags live in m_preferences; they are read from PresetSettings at construction,
 * written back in full on every change, and session pages get a pointer to them.
 */
#include "app/MainWindow.h"

#include "app/AboutText.h"
#include "app/intro_screen.h"
#include "core/AppSettings.h"
#include "core/PromptService.h"
#include "core/TextConstants.h"
#include "equipment/EquipmentEntry.h"
#include "session/CalNavigation.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Settings keys of the four flags; loadPreferences and savePreferences must use the same keys, and
// a key not yet stored reads as false.
constexpr char kTestEndedAlertKey[] = "preferences/isTestEndedAlert";
constexpr char kAutosaveKey[] = "preferences/isAutosaveSessions";
constexpr char kAutoconnectKey[] = "preferences/isAutoconnectPassiveEquip";
constexpr char kProductionKey[] = "preferences/isProduction";

// One menu item: the text shown and the DeviceName stored in its action's data.
struct DeviceEntry
{
    const char* text;
    DeviceName name;
};

// A run of entries inside a submenu, preceded by a section heading when one is given.
struct DeviceSection
{
    const char* heading; // null: no section heading
    std::vector<DeviceEntry> entries;
};

// One submenu of Start New Test, with its sections in menu order.
struct DeviceSubmenu
{
    const char* title;
    std::vector<DeviceSection> sections;
};

// The "Start New Test" menu, in menu order.
const std::vector<DeviceSubmenu>& deviceMenuTable()
{
    using D = DeviceName;
    // Function-local static, built on the first call and kept; the order here sets the order of
    // the actions in m_deviceActions, which the tests check by position. The menu text need not
    // match the enum name, e.g. "SP6T MZ860" carries D::Agilent8769MMZ860.
    static const std::vector<DeviceSubmenu> table = {
        {"Spectrum Analyzers",
         {{"KR Series", {{"KR80A", D::KR80A}, {"KR80C", D::KR80C}, {"KR80D", D::KR80D}}},
          {"QDX Series", {{"QDX7800", D::QDX7800}}},
          {"LT Series", {{"LT12B", D::LT12B}, {"LT390B", D::LT390B}}},
          {"MZ700 Series", {{"MZ700A", D::MZ700A}, {"MZ700B", D::MZ700B}, {"MZ700C", D::MZ700C}}},
          {"MZ860 Series",
           {{"MZ860B", D::MZ860B},
            {"MZ860B Opt. IF Output", D::MZ860BOptIF},
            {"MZ860C", D::MZ860C},
            {"MZ860C Opt. IF Output", D::MZ860COptIF}}},
          {"NV Series", {{"NV290", D::NV290}}}}},
        {"Signal Generators",
         {{"Tracking Generators", {{"HW17A", D::HW17A}, {"HW380A", D::HW380A}}},
          {"Vector Signal Generators",
           {{"XKD37A", D::XKD37A}, {"XKD80A", D::XKD80A}, {"XKD900A", D::XKD900A}}},
          {"Phase Noise Standards", {{"JDLT-7", D::JDLT7}}}}},
        {"Vector Network Analyzers", {{nullptr, {{"YLM700", D::YLM700}}}}},
        {"Switches", {{"RF Switches", {{"TWX3", D::TWX3}, {"TWX70", D::TWX70}}}}},
        {"Phase Noise Testing",
         {{nullptr, {{"ZD600", D::ZD600}, {"Phase Noise Test System", D::PhaseNoiseTestSystem}}}}},
        {"Chamber Systems",
         {{"VORTA", {{"VORTA Forward", D::VortaForward}, {"VORTA Reverse", D::VortaReverse}}},
          {"SP6T",
           {{"SP6T MZ700", D::SP6TMZ700},
            {"SP6T MZ860", D::Agilent8769MMZ860},
            {"SP6T MZ860 for MZ700s", D::Agilent8769MMZ700},
            {"SP6T XKD900", D::SP6TXKD900}}}}},
    };
    return table;
}

// A dialog of check-box rows in a centred form, as the preference dialogs show them.
QFormLayout* makePreferenceForm(QVBoxLayout* outer)
{
    // The form is added to outer, which then owns it; fields keep their size hint, so the check
    // boxes stay small in a column centred at the top.
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->setFormAlignment(Qt::AlignHCenter | Qt::AlignTop);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    outer->addLayout(form);
    return form;
}

QCheckBox* addPreferenceRow(QFormLayout* form, QDialog* dialog, const QString& label, bool checked)
{
    // Parented to the dialog, so the box is deleted with it; addRow with a text label creates the
    // row's QLabel with this box as its buddy.
    auto* box = new QCheckBox(dialog);
    box->setChecked(checked);
    form->addRow(label, box);
    return box;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), m_pageFactory([](DeviceName kind, Preferences* prefs, QWidget* owner) {
          return new CalNavigation(kind, prefs, owner);
      })
{
    setWindowTitle(TextConstants::kSoftwareName);
    // The splash page is the first central widget; startCal deletes it when the first session page
    // takes its place.
    setCentralWidget(new intro_screen(this));
    resize(1280, 720);
    setMenuBar(new QMenuBar(this));
    // Menus first, then the application-wide style sheet, then the stored flags into
    // m_preferences, before any dialog can read them.
    buildMenus();
    applyStyleSheet();
    loadPreferences();
}

void MainWindow::setSessionPageFactory(SessionPageFactory factory)
{
    m_pageFactory = std::move(factory);
}

void MainWindow::buildMenus()
{
    QMenu* startMenu = menuBar()->addMenu(QStringLiteral("Start New Test"));
    // Parented to the Start menu, so it lives as long as that menu; it lets a single connect route
    // every device action to startCal.
    m_deviceActions = new QActionGroup(startMenu);
    for (const DeviceSubmenu& sub : deviceMenuTable()) {
        auto* submenu = new QMenu(QString::fromUtf8(sub.title), this);
        startMenu->addMenu(submenu);
        for (const DeviceSection& section : sub.sections) {
            // A null heading adds the entries with no section separator, as the single-section
            // submenus do.
            if (section.heading != nullptr)
                submenu->addSection(QString::fromUtf8(section.heading));
            for (const DeviceEntry& entry : section.entries) {
                QAction* action = submenu->addAction(QString::fromUtf8(entry.text));
                // Stored as int and cast back to DeviceName in startCal, so the table and the enum
                // values must agree.
                action->setData(static_cast<int>(entry.name));
                m_deviceActions->addAction(action);
            }
        }
    }
    // QActionGroup::triggered passes the action that fired, which startCal reads for its device.
    connect(m_deviceActions, &QActionGroup::triggered, this, &MainWindow::startCal);

    QMenu* sessions = menuBar()->addMenu(QStringLiteral("Sessions"));
    QAction* load = sessions->addAction(QStringLiteral("Load Session"));
    load->setShortcut(QKeySequence::Open);
    load->setStatusTip(QStringLiteral("Open a saved calibration session for this device."));
    connect(load, &QAction::triggered, this, &MainWindow::loadSession);
    QAction* save = sessions->addAction(QStringLiteral("Save Session"));
    save->setShortcut(QKeySequence::Save);
    save->setStatusTip(QStringLiteral("Save the current calibration session for this device."));
    connect(save, &QAction::triggered, this, &MainWindow::saveSession);

    QMenu* settings = menuBar()->addMenu(QStringLiteral("Settings"));
    connect(settings->addAction(QStringLiteral("Preferences")), &QAction::triggered, this,
            &MainWindow::showPreferences);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    connect(help->addAction(QStringLiteral("About")), &QAction::triggered, this,
            &MainWindow::showAbout);
}

void MainWindow::applyStyleSheet()
{
    // Read from the compiled-in resources; if the file cannot be opened the application's style
    // sheet is left as it was.
    QFile file(QStringLiteral(":/style_sheet.css"));
    if (file.open(QIODevice::ReadOnly))
        qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
}

void MainWindow::startCal(QAction* action)
{
    // qobject_cast yields null while the splash page is central, so the first session starts
    // without any question.
    if (auto* current = qobject_cast<CalNavigation*>(centralWidget())) {
        // With work not saved the question to save it stands for the confirmation.
        if (current->hasUnsavedWork()) {
            // maySessionEnd returning false means the operator kept the page; nothing changes.
            if (!current->maySessionEnd())
                return;
        } else {
            // Cancel is the default button, so pressing Enter keeps the session.
            const auto answer = prompts().message(
                this, QMessageBox::NoIcon, QString(),
                QStringLiteral("Are you sure you want to end the current test session?"),
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
            if (answer != QMessageBox::Ok)
                return;
        }
    }

    // The next page reads the stored equipment before this one is closed and stores it again.
    if (auto* current = qobject_cast<CalNavigation*>(centralWidget());
        current != nullptr && current->equipmentPage() != nullptr)
        current->equipmentPage()->saveEquipment();

    // Example: the KR80A action holds 0, which becomes DeviceName::KR80A here.
    const auto kind = static_cast<DeviceName>(action->data().toInt());
    // The new page is built with this window as owner while the old page is still central.
    CalNavigation* page = m_pageFactory(kind, &m_preferences, this);
    // A factory that returns null leaves the shown page and m_currentSession as they were.
    if (page == nullptr)
        return;
    if (!page->limitsLoaded()) {
        // The page has already warned; the previous page stays.
        delete page;
        return;
    }
    // Ending the previous page ends its session before the new one is shown.
    delete takeCentralWidget();
    // The window takes ownership of the page; m_currentSession then points at it for Load and
    // Save, and stays on the old page whenever the new one is discarded.
    setCentralWidget(page);
    m_currentSession = page;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Over the splash page current is null and the window closes without asking.
    auto* current = qobject_cast<CalNavigation*>(centralWidget());
    if (current != nullptr && !current->maySessionEnd()) {
        // Ignoring the event keeps the window open; the base closeEvent is not run.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::loadSession()
{
    // m_currentSession stays null until a page whose limits loaded is shown, so over the splash
    // page this only warns.
    if (m_currentSession == nullptr) {
        prompts().warning(
            this, QStringLiteral("No Tests"),
            QStringLiteral("To load a session, first select a device from Start New Test."));
        return;
    }
    m_currentSession->manualLoadSession();
}

void MainWindow::saveSession()
{
    if (m_currentSession == nullptr) {
        prompts().warning(
            this, QStringLiteral("No Session"),
            QStringLiteral("To start a session, select a device from Start New Test."));
        return;
    }
    m_currentSession->manualSaveSession();
}

void MainWindow::showPreferences()
{
    // A stack dialog shown through prompts().exec, so it is modal and can be scripted; it and its
    // children are deleted when the method returns.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Preferences"));
    dialog.resize(200, 100);
    auto* outer = new QVBoxLayout(&dialog);
    QFormLayout* form = makePreferenceForm(outer);
    // Each box's clicked signal stores its flag at once, so a change stays saved even if the
    // dialog is then closed or rejected.
    connect(addPreferenceRow(form, &dialog, QStringLiteral("Alert when test ends"),
                             m_preferences.isTestEndedAlert),
            &QCheckBox::clicked, this, &MainWindow::setTestEndedAlert);
    connect(addPreferenceRow(form, &dialog, QStringLiteral("Autosave sessions"),
                             m_preferences.isAutosaveSessions),
            &QCheckBox::clicked, this, &MainWindow::setAutosaveSessions);
    connect(addPreferenceRow(form, &dialog, QStringLiteral("Autoconnect Passive Equipment"),
                             m_preferences.isAutoconnectPassiveEquip),
            &QCheckBox::clicked, this, &MainWindow::setAutoconnectPassiveEquip);
    auto* advanced = new QPushButton(QStringLiteral("Advanced"), &dialog);
    // Advanced opens its own dialog on top while this one stays open.
    connect(advanced, &QPushButton::clicked, this, &MainWindow::showAdvanced);
    outer->addWidget(advanced);
    prompts().exec(&dialog);
}

void MainWindow::showAdvanced()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Advanced"));
    dialog.resize(200, 100);
    auto* outer = new QVBoxLayout(&dialog);
    QFormLayout* form = makePreferenceForm(outer);
    QCheckBox* production =
        addPreferenceRow(form, &dialog, QStringLiteral("Production"), m_preferences.isProduction);
    connect(production, &QCheckBox::clicked, this, &MainWindow::setProduction);
    // Limits already loaded into a session are never re-derived, so the mode is fixed while a
    // session page is shown.
    const bool splashShown = centralWidget() != nullptr &&
                             QString::fromLatin1(centralWidget()->metaObject()->className())
                                 .contains(QLatin1String("intro_screen"));
    // Only while intro_screen is central can Production change; once startCal has replaced it the
    // box is disabled with an explaining label.
    if (!splashShown) {
        production->setEnabled(false);
        outer->addWidget(new QLabel(
            QStringLiteral("Production mode can be changed before session is loaded."), &dialog));
    }
    prompts().exec(&dialog);
}

void MainWindow::setTestEndedAlert(bool on)
{
    // Each setter writes all four flags, not only the one changed.
    m_preferences.isTestEndedAlert = on;
    savePreferences();
}

void MainWindow::setAutosaveSessions(bool on)
{
    m_preferences.isAutosaveSessions = on;
    savePreferences();
}

void MainWindow::setAutoconnectPassiveEquip(bool on)
{
    m_preferences.isAutoconnectPassiveEquip = on;
    savePreferences();
}

void MainWindow::setProduction(bool on)
{
    m_preferences.isProduction = on;
    savePreferences();
    // The title shows whether the production mode is on.
    setWindowTitle(on ? TextConstants::kProductionSoftwareName : TextConstants::kSoftwareName);
}

void MainWindow::showAbout()
{
    // aboutText is the text built at program start, so the libraries are not asked again here.
    prompts().about(this, QStringLiteral("About"), aboutText());
}

void MainWindow::loadPreferences()
{
    PresetSettings settings;
    // A key not yet stored gives an invalid value, which toBool turns into false; that is what a
    // first start shows.
    m_preferences.isTestEndedAlert = settings.value(QLatin1String(kTestEndedAlertKey)).toBool();
    m_preferences.isAutosaveSessions = settings.value(QLatin1String(kAutosaveKey)).toBool();
    m_preferences.isAutoconnectPassiveEquip =
        settings.value(QLatin1String(kAutoconnectKey)).toBool();
    m_preferences.isProduction = settings.value(QLatin1String(kProductionKey)).toBool();
}

void MainWindow::savePreferences()
{
    // A fresh settings object per save; sync writes the values to storage at once, so they are on
    // disk while the dialog is still open.
    PresetSettings settings;
    settings.setValue(QLatin1String(kTestEndedAlertKey), m_preferences.isTestEndedAlert);
    settings.setValue(QLatin1String(kAutosaveKey), m_preferences.isAutosaveSessions);
    settings.setValue(QLatin1String(kAutoconnectKey), m_preferences.isAutoconnectPassiveEquip);
    settings.setValue(QLatin1String(kProductionKey), m_preferences.isProduction);
    settings.sync();
}
