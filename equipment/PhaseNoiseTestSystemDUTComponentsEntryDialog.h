// Asks which two MZ700/MZ860 receivers, by type and serial number, take part in the phase-noise
// test system's cross-correlation measurements.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

class PhaseNoiseTestSystemDUTComponentsEntryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PhaseNoiseTestSystemDUTComponentsEntryDialog(QWidget* parent = nullptr);

    // Item data: the DeviceName of the receiver type.
    QComboBox* firstTypeCombo = nullptr;
    QComboBox* secondTypeCombo = nullptr;
    QLineEdit* firstSerialField = nullptr;
    QLineEdit* secondSerialField = nullptr;
};
