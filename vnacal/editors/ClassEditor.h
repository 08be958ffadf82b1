// Assigns the standards of a kit to the SOLT classes Open, Short, Load and Thru, in the order a
// calibration offers them.
#pragma once

#include "vnacal/CalKit.h"
#include "vnacal/editors/VTWidgets.h"

class QButtonGroup;
class QListWidget;

class ClassEditor : public VTDialog
{
    Q_OBJECT
public:
    // The class indices of the radio buttons and the kit's class lists.
    enum ClassIndex
    {
        OpenClass = 0,
        ShortClass = 1,
        LoadClass = 2,
        ThruClass = 3
    };

    explicit ClassEditor(const vnacal::CalKit& kit, QWidget* parent = nullptr);

    // The kit with its classes as assigned; read by the caller after acceptance.
    const vnacal::CalKit& kit() const { return m_kit; }

public slots:
    // Refills both lists for the checked class; IDs with no standard stay in the class, unshown.
    void updateLists();
    void moveToSelected();
    void moveToAvailable();
    void moveUp();
    void moveDown();

private:
    int checkedClass() const;
    // Moves each selected ID of the class one place by `step` (-1 up, +1 down) when it can.
    void moveSelected(int step);

    vnacal::CalKit m_kit;
    QButtonGroup* m_classes;
    QListWidget* m_available;
    QListWidget* m_selected;
};
