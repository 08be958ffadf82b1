// Edits every field of one calibration standard, showing the groups of fields its type uses, and
// loads the measured data of a data-based standard from a Touchstone file.
#pragma once

#include "vnacal/CalStandard.h"
#include "vnacal/editors/VTWidgets.h"

class QGroupBox;
class QLineEdit;
class VTDoubleLineEdit;
class VTFrequencyLineEdit;
class VTIntLineEdit;

class StandardEditor : public VTDialog
{
    Q_OBJECT
public:
    explicit StandardEditor(const vnacal::CalStandard& standard, QWidget* parent = nullptr);

    // The standard as edited: ID, type and data as given (data as the last load left them),
    // every other field from its entry field.
    vnacal::CalStandard standard() const;

public slots:
    // Asks for a Touchstone file and takes its data; a file that does not read is shown in a
    // warning and changes nothing.
    void loadData();

private:
    // The eleven number fields, in the order of the standard's fields they edit.
    enum NumberField
    {
        DelayField,
        LossField,
        Z0Field,
        C0Field,
        C1Field,
        C2Field,
        C3Field,
        L0Field,
        L1Field,
        L2Field,
        L3Field,
        NumberFieldCount
    };

    QGroupBox* generalGroup();
    QGroupBox* frequencyGroup();
    // Rows of a caption, a number field and its unit, for the fields first..last.
    QGroupBox* numberGroup(const QString& title, int first, int last);
    QGroupBox* dataGroup();
    void showData();

    vnacal::CalStandard m_standard;
    QLineEdit* m_description;
    VTComboBox* m_gender;
    VTIntLineEdit* m_id;
    VTFrequencyLineEdit* m_minFrequency;
    VTFrequencyLineEdit* m_maxFrequency;
    VTDoubleLineEdit* m_numbers[NumberFieldCount];
    VTLabel* m_dataStatus;
    VTLabel* m_dataFileName;
    VTLabel* m_dataSize;
};
