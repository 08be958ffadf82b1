// The panel of one active equipment role on the Equipment page: what the DUT family requires,
// the GPIB address and serial number the operator gives, and what Connect found. The address,
// the serial and (for the USB power-sensor requirement) the chosen model are remembered between
// sessions as presets.
#pragma once

#include "core/StandardType.h"
#include "instruments/EquipmentRequirement.h"

#include <QDate>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ActiveEquipmentEntry : public QWidget
{
    Q_OBJECT

public:
    // The requirement whose chosen suggested model is remembered with the presets.
    static constexpr int kRememberedModelRequirement = 9;

    ActiveEquipmentEntry(StandardType role, EquipmentRequirement info, int requirementId,
                         unsigned int gpibAddress, const QString& status, const QString& model,
                         const QString& serial, const QDate& calDue, QWidget* parent = nullptr);

    // The model id of the current suggestion; EquipmentModelId::None when there is none.
    int suggestedModelId() const;
    // "N/A" for an invalid date, else its text-date form.
    static QString calDueText(const QDate& date);
    // The "Model Suggested" list of a requirement: model texts with their EquipmentModelId as
    // item data, disabled when there is nothing to choose.
    static QComboBox* suggestedModels(const EquipmentRequirement& info);

    QLabel* categoryLabel = nullptr;
    QLabel* rangeLabel = nullptr;
    QComboBox* suggestedModelCombo = nullptr;
    QLineEdit* gpibField = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* modelLabel = nullptr;
    QLineEdit* serialField = nullptr;
    QLabel* calDueLabel = nullptr;
    QPushButton* changeCalDueButton = nullptr;
    StandardType role;
    int requirementId;

signals:
    void changeCalDueDate(StandardType role);

public slots:
    void calDueChangeRequest();
    void loadPresets();
    void savePresets();
};
