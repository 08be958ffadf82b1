// The dialog in which the operator picks the COM port of a TWX switch: one entry per serial port
// of the system, its port number as the entry's data.
#pragma once

#include <QDialog>

class QComboBox;

class SerialPortSelect : public QDialog
{
    Q_OBJECT

public:
    explicit SerialPortSelect(QWidget* parent = nullptr);

    QComboBox* portCombo = nullptr;
};
