// Asks for the ID and the type of a new calibration standard.
#pragma once

#include "vnacal/editors/VTWidgets.h"

class QButtonGroup;
class VTIntLineEdit;

class StandardSelector : public VTDialog
{
    Q_OBJECT
public:
    // The ID field starts at the proposal, within 1 to 1000 (-1, no free ID, shows as 1).
    explicit StandardSelector(int proposedId, QWidget* parent = nullptr);

    // Read by the caller after acceptance; whether the ID is free is the caller's check.
    int selectedId() const;
    // The checked type (`CalStandard::Kind`).
    int selectedType() const;

private:
    VTIntLineEdit* m_id;
    QButtonGroup* m_types;
};
