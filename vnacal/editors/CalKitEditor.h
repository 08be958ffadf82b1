// Edits one calibration kit in memory: its description, connector, standards and, through the
// class editor, the standards each SOLT class may use. Nothing reaches a kit file from here: the
// caller reads the kit after acceptance.
#pragma once

#include "vnacal/CalKit.h"
#include "vnacal/editors/VTWidgets.h"

class QLineEdit;
class QListWidget;

// "<ID> - <type> - <M|F> - <description>"; a thru has no gender: "<ID> - Thru - <description>".
QString standardListText(const vnacal::CalStandard& standard);
// Removes every occurrence of the ID from the class (0 Open, 1 Short, 2 Load, 3 Thru); any other
// index does nothing.
void removeIdFromClass(vnacal::CalKit& kit, int id, int classIndex);
// The smallest ID from 1 to 999 that no standard of the kit uses; -1 when every one is taken.
int freeStandardId(const vnacal::CalKit& kit);

class CalKitEditor : public VTDialog
{
    Q_OBJECT
public:
    explicit CalKitEditor(const vnacal::CalKit& kit, QWidget* parent = nullptr);

    // The kit's standards and classes as edited; its description and connector as given.
    const vnacal::CalKit& kit() const { return m_kit; }
    // The edited kit with the description and connector the fields show: what a caller saves.
    vnacal::CalKit editedKit() const;

    void refreshStandardList();

public slots:
    void addStandard();
    void editStandard();
    // Appends a copy under the smallest free ID and makes it current.
    void copyStandard();
    // Deletes the current standard; its ID leaves the classes unless another standard holds it.
    void deleteStandard();
    void assignClasses();

private:
    // The current row when it names a standard; otherwise tells the operator and gives -1.
    int currentStandardRow();

    vnacal::CalKit m_kit;
    QLineEdit* m_description;
    VTComboBox* m_connector;
    QListWidget* m_standards;
};
