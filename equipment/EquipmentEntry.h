// The Equipment page of a session: the device under test with its connection status and serial
// number, the active lab equipment and the passive equipment the DUT family requires, and the
// Connect button that opens the DUT and creates the lab drivers of the bench.
//
// Ownership: the page creates every lab driver and every bench copy of a passive item and owns
// them; the Bench only points to them. They are freed when the page is destroyed, which its
// session page does only after every test's worker has ended.
//
// While a test runs nothing else may touch the bench: Connect, the due-date buttons and the
// choice or removal of passive items are disabled for as long as the test-running probe says so.
#pragma once

#include "core/DeviceName.h"
#include "core/StandardType.h"
#include "instruments/PassiveDevice.h"

#include <QList>
#include <QMap>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ActiveEquipmentEntry;
class Bench;
class CTestEquipment;
class Device;
class PassiveEquipmentEntry;
class QColor;
class QComboBox;
class QJsonObject;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
struct Preferences;

class EquipmentEntry : public QWidget
{
    Q_OBJECT

public:
    EquipmentEntry(Bench* bench, DeviceName deviceName, Preferences* preferences,
                   QWidget* parent = nullptr);
    // Saves the passive-equipment list and the presets, closes the DUT wrappers, then frees
    // the drivers and passive copies the bench points to.
    ~EquipmentEntry() override;

    // Stores the passive-equipment list and every active entry's presets, so that a page built
    // next reads what this one holds.
    void saveEquipment();

    // Tells the page whether a test of its session is running; none means never.
    void setTestRunningProbe(std::function<bool()> probe);
    bool isTestRunning() const;

    // The panel of a role 0-9, respectively 10-21; null when the role is not required or out of
    // range.
    ActiveEquipmentEntry* activeEntryFor(StandardType role) const;
    PassiveEquipmentEntry* passiveEntryFor(StandardType role) const;
    // The stored items of a passive role's list (roles 10-13 share one).
    QList<PassiveDevice> passiveItems(StandardType role) const;

    void connectDut();
    bool checkDutModel(Device& wrapper) const;
    void connectFixture();
    void connectActiveEquipment(ActiveEquipmentEntry* entry);
    bool connectSignalGenerator(int address);
    bool connectUsbPowerSensor1(const QString& serial);
    bool connectUsbPowerSensor2(const QString& serial);
    // Asks until a serial number is typed or the dialog is closed (the serial then stays).
    void askJDLT7Serial();
    // Digits only, 1 to 2147483647.
    static bool isJDLT7Serial(const QString& text);
    void askPhaseNoiseSystemComponents();

    // The model of this page's DUT family that reports the device type; "device type <n>" when
    // none of the family does.
    QString modelOfDeviceType(int32_t type) const;

    QString dutStatusText() const;
    QString dutSerialText() const;
    QString dutModelText() const;

signals:
    void equipmentUpdated();

public slots:
    void handleConnectBtn();
    void setDutConnected(bool connected);
    void handleChangeCalDueDate(StandardType role);
    void updateTestEquipmentSerials();
    void setJDLT7Serial(const QString& text);
    void handleAddPassiveDevice(StandardType role);
    void handleRemovePassiveDevice(StandardType role, int index);
    void handleActivatePassiveDevice(StandardType role, int index);
    // Enables or disables everything that touches the bench, as the test-running probe says.
    void updateBenchAccess();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What a DUT-family device serving a lab role shows in the role's panel.
    struct ServingDevice
    {
        bool serves = false;
        QString model;
        QString serial;
        QDate calDue;
    };
    ServingDevice serveWithXkd();
    ServingDevice serveWithKr();
    ServingDevice serveWithMz();
    bool mzServesSpectrumAnalyzer(const ActiveEquipmentEntry* entry) const;

    // The bench slot of a role points to the driver, which the page keeps.
    void adoptEquipment(StandardType role, std::unique_ptr<CTestEquipment> driver);
    bool connectUsbPowerSensor(StandardType role, const QString& serial);
    // Keeps the model of a driver that did not connect because its due date was refused.
    void noteRefusal(const CTestEquipment& driver);
    void colourRole(QListWidget* list, StandardType role, const QColor& colour);
    void showMessage(const QString& text);
    // "Not Connected" in status and serial, with the reason beside the status when there is one.
    void showDutNotConnected(const QString& reason);

    // Passive equipment.
    void loadPassiveDevices();
    void loadPassiveList(StandardType role, const QJsonObject& stored);
    void loadPassiveListUnchecked(StandardType role, const QJsonObject& stored);
    void readPassiveList(StandardType role, const QJsonObject& stored, bool dropPastDue);
    // Writes the lists whole (atomically) after every add and remove and when the page goes.
    void savePassiveDevices();
    void writePassiveList(StandardType role, QJsonObject& lists) const;
    void refreshDeviceUsedCombos();
    bool activatePassiveDevice(StandardType role, int index);
    void removePassiveDevice(StandardType role, int index);
    void resetPassiveLabels(const QString& roleKey);
    void setBenchPassiveDevice(StandardType role, std::unique_ptr<PassiveDevice> item);
    // Frees the drivers and passive copies after emptying the bench slots that point to them.
    void releaseOwnedEquipment();

    Bench* bench;
    Preferences* preferences;
    DeviceName deviceName;
    QString dataFolder;
    QMap<QString, QList<PassiveDevice>> passiveLists;
    QMap<QString, QComboBox*> deviceUsedCombos;
    QMap<QString, QMap<QString, QLabel*>> passiveLabels;
    QLabel* dutNameLabel = nullptr;
    QLabel* dutStatusLabel = nullptr;
    QLabel* dutSerialLabel = nullptr;
    std::array<QWidget*, kStandardTypeCount> entries{};
    QListWidget* activeList = nullptr;
    QListWidget* passiveList = nullptr;
    QPushButton* connectButton = nullptr;

    std::array<std::unique_ptr<CTestEquipment>, kActiveStandardCount> ownedEquipment;
    std::array<std::unique_ptr<PassiveDevice>, kPassiveStandardCount> ownedPassiveDevices;
    std::function<bool()> testRunningProbe;
    // Polls the probe while the page is shown and a test runs, to give the controls back.
    QTimer* benchAccessTimer = nullptr;
    bool benchBusy = false;
    bool connecting = false;
    // The model of the role being connected when it was found but its due date refused.
    std::optional<QString> refusedModel;
    // The roles whose instrument answered at its last connection but was let go for its due
    // date: "Change Cal Due Date" connects them again.
    std::array<bool, kActiveStandardCount> calDueRefused{};
    // Serial edits made while a test ran reach the bench once it has ended.
    bool serialsPending = false;
    // The shared power-sensor list has been read from the file.
    bool sensorListRead = false;
    // The stored file could not be read: it is left for the operator instead of replaced.
    bool keepPassiveFile = false;
};
