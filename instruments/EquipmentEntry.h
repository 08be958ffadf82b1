// The Equipment page of a session: the device under test with its connection status and serial
// number, and the Connect button. This form connects the DUT only; the lab equipment, presets
// and passive items are not part of it yet, so tests that need them stay disabled.
#pragma once

#include "app/DeviceName.h"

#include <QWidget>

class Bench;
class QLabel;
class QPushButton;
struct Preferences;

class EquipmentEntry : public QWidget
{
    Q_OBJECT

public:
    EquipmentEntry(Bench* bench, DeviceName deviceName, Preferences* preferences,
                   QWidget* parent = nullptr);
    // Closes the DUT wrapper while the bench still stands.
    ~EquipmentEntry() override;

    // Opens the kind's DUT wrapper (when it is not already usable) and checks its model.
    void connectDut();
    // Whether the wrapper's device type is the one the kind requires.
    bool checkDutModel(class Device& wrapper) const;

    QString dutStatusText() const;
    QString dutSerialText() const;

signals:
    void equipmentUpdated();

public slots:
    void handleConnectBtn();
    void setDutConnected(bool connected);

private:
    Bench* bench;
    Preferences* preferences;
    DeviceName deviceName;
    QLabel* dutNameLabel = nullptr;
    QLabel* dutStatusLabel = nullptr;
    QLabel* dutSerialLabel = nullptr;
    QPushButton* connectButton = nullptr;
};
