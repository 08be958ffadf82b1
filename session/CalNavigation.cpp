#include "session/CalNavigation.h"

#include "core/LogCategories.h"
#include "core/PromptService.h"
#include "equipment/EquipmentEntry.h"
#include "session/CalTest.h"
#include "session/FacilityEntry.h"
#include "session/ModelSession.h"
#include "session/print_widget.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

constexpr int kTabWidth = 230;
constexpr int kTabHeight = 50;
constexpr int kTabWidthWithScrollBar = 250;

const QString kNavigationTab = QStringLiteral("NavigationTab");

std::unique_ptr<ModelSession> sessionFor(DeviceName kind, Preferences* prefs)
{
    std::unique_ptr<ModelSession> session = ModelSession::build(kind, prefs);
    // A kind without a session gets an empty one rather than no page at all.
    return session ? std::move(session) : std::make_unique<ModelSession>(kind, prefs);
}

} // namespace

CalNavigation::CalNavigation(DeviceName kind, Preferences* prefs, QWidget* parent)
    : CalNavigation(sessionFor(kind, prefs), prefs, parent)
{
}

CalNavigation::CalNavigation(std::unique_ptr<ModelSession> session, Preferences* prefs,
                             QWidget* parent)
    : QWidget(parent), m_kind(session->deviceName), m_prefs(prefs), m_session(std::move(session))
{
    buildPage();
}

CalNavigation::~CalNavigation()
{
    // No worker or alert may still use the devices the Equipment page closes, and a completion
    // or autosave that arrives while waiting must find the page whole.
    m_session->stopTests();
    delete m_equipmentPage;
    m_equipmentPage = nullptr;
    m_session.reset();
}

void CalNavigation::buildPage()
{
    m_tabButtons = new QButtonGroup(this);
    m_pages = new QStackedWidget(this);
    m_limitsLoaded = false;

    m_equipmentPage = new EquipmentEntry(&m_session->bench, m_kind, m_prefs, this);
    // Nothing else may touch the bench while a test runs.
    m_equipmentPage->setTestRunningProbe(
        [session = m_session.get()] { return session->isAnyTestRunning(); });
    connectSpuriousPair();

    m_limitsLoaded = m_session->loadTestLimits();
    if (!m_limitsLoaded)
        prompts().warning(this, QStringLiteral("Test Limits Load Error"),
                          QStringLiteral("Test limits file missing or corrupt."));

    connect(m_tabButtons, &QButtonGroup::idClicked, m_pages, &QStackedWidget::setCurrentIndex);

    m_informationPage = new FacilityEntry;
    connect(m_equipmentPage, &EquipmentEntry::equipmentUpdated, this,
            &CalNavigation::equipmentWasUpdated);
    m_informationTabId = addTab(QStringLiteral("Information"), m_informationPage);
    m_equipmentTabId = addTab(QStringLiteral("Equipment"), m_equipmentPage);

    m_tabColumn = new QWidget(this);
    m_tabScrollArea = new QScrollArea(this);
    m_tabScrollArea->setFrameShape(QFrame::NoFrame);

    for (CalTest* test : qAsConst(m_session->tests)) {
        connectTest(test);
        test->tabId = addTab(QStringLiteral("Test ") + test->name, test->page);
        // A test stays disabled until its equipment is present.
        tabButton(test->tabId)->setEnabled(false);
    }

    m_printPage = new print_widget(&m_session->tests);
    const int printTabId = addTab(QStringLiteral("Print Report && Cert"), m_printPage);
    connect(tabButton(printTabId), &QAbstractButton::clicked, this,
            &CalNavigation::preparePrintPage);
    connect(m_printPage, qOverload<bool, bool>(&print_widget::printReport), this,
            &CalNavigation::printCalibrationReport);
    connect(m_printPage, &print_widget::printCert, this, &CalNavigation::printCalibrationCert);

    layOutTabColumn();
    m_tabScrollArea->setWidget(m_tabColumn);

    tabButton(m_informationTabId)->setChecked(true);
    m_pages->setCurrentIndex(m_informationTabId);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabScrollArea, 0);
    layout->addWidget(m_pages, 1);

    // What a new page shows is nothing to save.
    m_session->rememberSavedWork(m_informationPage);
}

bool CalNavigation::hasUnsavedWork() const
{
    return m_session->hasUnsavedWork(m_informationPage);
}

bool CalNavigation::maySessionEnd()
{
    if (!hasUnsavedWork())
        return true;
    const QMessageBox::StandardButton answer = prompts().message(
        this, QMessageBox::Warning, QStringLiteral("Unsaved Session"),
        QStringLiteral("This session holds results or Information entered since it was last "
                       "saved.\n\nSave the session before it ends?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Discard)
        return true;
    // A cancelled save dialog or a failed save keeps the page.
    return answer == QMessageBox::Save && m_session->manualSaveSession(m_informationPage);
}

int CalNavigation::addTab(const QString& text, QWidget* page)
{
    const int id = m_pages->addWidget(page);
    auto* button = new QPushButton(text, this);
    button->setObjectName(kNavigationTab);
    button->setCheckable(true);
    m_tabButtons->addButton(button, id);
    m_pages->setCurrentIndex(id);
    return id;
}

void CalNavigation::connectTest(CalTest* test)
{
    connect(test, &CalTest::updateButtonStatus, this, &CalNavigation::setButtonStatus);
    connect(test, &CalTest::resetUpdateButtonStatus, this, &CalNavigation::resetButtonStatus);
    connect(test, &CalTest::saveSession, this, &CalNavigation::autoSaveSession);
    connect(test, &CalTest::dutDisconnected, this, &CalNavigation::dutWasDisconnected);
    // One test at a time drives the session's bench.
    test->benchInUse = [session = m_session.get()] { return session->isAnyTestRunning(); };
}

void CalNavigation::connectSpuriousPair()
{
    // Each of the two KR80C test classes declares the signal; they share no base that has it.
    static const char* const kSignal = "KR80CSpuriousFinished(bool)";
    for (CalTest* test : {m_session->sfdrTest, m_session->toiTest}) {
        if (test == nullptr)
            continue;
        if (test->metaObject()->indexOfSignal(kSignal) < 0) {
            qCWarning(lcSession) << "Test" << test->name << "cannot report its spurious run";
            continue;
        }
        connect(test, SIGNAL(KR80CSpuriousFinished(bool)), this, SLOT(disableKR80CSpurious(bool)));
    }
}

void CalNavigation::layOutTabColumn()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    setStyleSheet(QStringLiteral("QAbstractButton { outline: 0 }"));
    const QList<QAbstractButton*> buttons = m_tabButtons->buttons();
    for (QAbstractButton* button : buttons) {
        column->addWidget(button);
        button->setFixedSize(kTabWidth, kTabHeight);
    }
    column->addStretch();
    m_tabColumn->setLayout(column);
    m_tabColumn->resize(kTabWidth, kTabHeight * buttons.size() + kTabHeight);
}

QAbstractButton* CalNavigation::tabButton(int id) const
{
    return m_tabButtons->button(id);
}

void CalNavigation::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A column taller than the area shows a vertical scroll bar, which needs the room.
    const bool scrolls = m_tabColumn->height() >= m_tabScrollArea->height() - 1;
    m_tabScrollArea->setMinimumWidth(scrolls ? kTabWidthWithScrollBar : kTabWidth);
}

void CalNavigation::enableTests()
{
    for (CalTest* test : qAsConst(m_session->tests)) {
        test->beforeEnable();
        QAbstractButton* button = tabButton(test->tabId);
        button->setEnabled(test->checkEquipment(false));
        button->setToolTip(test->missingText);
    }
}

void CalNavigation::preparePrintPage()
{
    m_printPage->fillResults();
}

void CalNavigation::autoSaveSession()
{
    m_session->autoSaveSession(m_informationPage);
}

void CalNavigation::manualSaveSession()
{
    m_session->manualSaveSession(m_informationPage);
}

void CalNavigation::manualLoadSession()
{
    // A loaded file replaces the page's work: unsaved work is offered for saving first, and
    // Cancel, or a save that did not happen, opens no file.
    if (!maySessionEnd())
        return;
    m_session->manualLoadSession(m_informationPage);
}

void CalNavigation::equipmentWasUpdated()
{
    enableTests();
}

void CalNavigation::dutWasDisconnected()
{
    tabButton(m_equipmentTabId)->setChecked(true);
    m_pages->setCurrentIndex(m_equipmentTabId);
    m_equipmentPage->setDutConnected(false);
    enableTests();
    prompts().warning(
        this, QStringLiteral("Warning"),
        QStringLiteral(
            "The DUT was disconnected. You must connect the DUT again before continuing."));
}

void CalNavigation::setButtonStatus(int tabId, bool passed, bool performed, bool reviewOnFail)
{
    QString name = kNavigationTab;
    if (performed && passed)
        name = QStringLiteral("StatusPassed");
    else if (performed && reviewOnFail)
        name = QStringLiteral("StatusReview");
    else if (performed)
        name = QStringLiteral("StatusFailed");
    restyleButton(tabId, name);
}

void CalNavigation::resetButtonStatus(int tabId)
{
    restyleButton(tabId, kNavigationTab);
}

void CalNavigation::restyleButton(int tabId, const QString& objectName)
{
    QAbstractButton* button = tabButton(tabId);
    if (button == nullptr)
        return;
    button->setObjectName(objectName);
    // Setting a style sheet makes the application's sheet apply again under the new name.
    button->setStyleSheet(QStringLiteral("/* */"));
}

void CalNavigation::disableKR80CSpurious(bool sfdr)
{
    CalTest* test = sfdr ? m_session->sfdrTest : m_session->toiTest;
    CalTest* running = sfdr ? m_session->toiTest : m_session->sfdrTest;
    if (test == nullptr)
        return;
    if (QAbstractButton* button = tabButton(test->tabId))
        button->setEnabled(false);
    test->notApplicable = true;
    // The test that runs applies, even when the other's earlier run had marked it: were both
    // marked, neither result would count towards the unit's condition.
    if (running != nullptr)
        running->notApplicable = false;
}

void CalNavigation::printCalibrationReport(bool newDevice, bool unitAdjusted)
{
    FacilityInfo info = m_informationPage->facilityInfo();
    m_session->printCalibrationReport(&info, newDevice, unitAdjusted);
}

void CalNavigation::printCalibrationCert()
{
    FacilityInfo info = m_informationPage->facilityInfo();
    m_session->printCalibrationCert(&info);
}
