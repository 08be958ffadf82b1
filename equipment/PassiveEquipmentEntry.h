// The panel of one passive equipment role on the Equipment page: what the DUT family requires,
// a chooser of the stored items, Add and Remove, and the item in use.
#pragma once

#include "core/StandardType.h"
#include "instruments/EquipmentRequirement.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

class PassiveEquipmentEntry : public QWidget
{
    Q_OBJECT

public:
    PassiveEquipmentEntry(StandardType role, EquipmentRequirement info,
                          const QStringList& deviceTexts, const QString& model,
                          const QString& serial, const QDate& calDue, QWidget* parent = nullptr);

    QLabel* categoryLabel = nullptr;
    QLabel* rangeLabel = nullptr;
    QComboBox* suggestedModelCombo = nullptr;
    QComboBox* deviceUsedCombo = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    QLabel* modelLabel = nullptr;
    QLabel* serialLabel = nullptr;
    QLabel* calDueLabel = nullptr;
    StandardType role;

signals:
    void addPassiveDevice(StandardType role);
    void removePassiveDevice(StandardType role, int index);
    void activatePassiveDevice(StandardType role, int index);

public slots:
    void handleAddBtn();
    void handleRemoveBtn();
    // An item chosen in "Device Used": the combo is a chooser and goes back to its empty item.
    void handleActivateBtn(int index);
};
