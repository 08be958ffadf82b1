// The dialog in which the operator picks a stored passive item to remove; filled by the panel
// that opens it.
#pragma once

#include <QDialog>

class PassiveEquipmentRemover : public QDialog
{
    Q_OBJECT

public:
    explicit PassiveEquipmentRemover(QWidget* parent = nullptr) : QDialog(parent) {}
};
