// The dialog in which the operator types the connector gage's readings of both YLM700 test
// ports, in inches. It keeps what was typed from one run to the next.
#pragma once

#include <QDialog>

class QDoubleValidator;
class QLineEdit;

class GageConnectorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit GageConnectorDialog(QWidget* parent = nullptr);

    // The line edit of port 1 or 2.
    QLineEdit* portEdit(int port) const;
    // The reading of a port as typed, converted as the validator reads it; false when the text
    // is empty or no number.
    bool reading(int port, double* inches) const;

private:
    QLineEdit* port1 = nullptr;
    QLineEdit* port2 = nullptr;
    QDoubleValidator* validator = nullptr;
};
