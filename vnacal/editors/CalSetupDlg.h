// Chooses the calibration type (SOLT, SOL, SOLR) and, for a one-port calibration, its port;
// accepted, it writes both into the calibration record.
#pragma once

#include "vnacal/editors/VTWidgets.h"

namespace vnacal {
struct Calibration;
}

class CalSetupDlg : public VTDialog
{
    Q_OBJECT
public:
    // The record is not owned; the boxes start at its type and port.
    explicit CalSetupDlg(vnacal::Calibration* calibration, QWidget* parent = nullptr);

    VTComboBox* typeBox() const { return m_typeBox; }
    VTComboBox* portBox() const { return m_portBox; }

public slots:
    // The port choice is enabled exactly for SOL.
    void calTypeUpdated();
    // Writes the type, and the port of a SOL calibration (else port 1), then accepts.
    void verifyCalSetup();

private:
    vnacal::Calibration* m_calibration;
    VTComboBox* m_typeBox;
    VTComboBox* m_portBox;
};
