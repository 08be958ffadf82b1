/*
 * Lets the user pick a calibration type and, for SOL only, a port, and writes both into a
 * calibration record it does not own. The constructor seeds both boxes from the record and wires
 * the type box to calTypeUpdated, which gates the port box. OK goes through verifyCalSetup, which
 * writes the record before accepting; Cancel rejects and leaves the record untouched.
 */
#include "vnacal/editors/CalSetupDlg.h"

#include "vnacal/Calibration.h"

#include <QGridLayout>
#include <QHBoxLayout>

CalSetupDlg::CalSetupDlg(vnacal::Calibration* calibration, QWidget* parent)
    : VTDialog(parent), m_calibration(calibration), m_typeBox(new VTComboBox(this)),
      m_portBox(new VTComboBox(this))
{
    setWindowTitle(tr("Calibration Setup"));
    m_typeBox->addItem(tr("SOLT (two-port)"), int(vnacal::Calibration::Solt));
    m_typeBox->addItem(tr("SOL (one-port)"), int(vnacal::Calibration::Sol));
    m_typeBox->addItem(tr("SOLR (two-port, unknown thru)"), int(vnacal::Calibration::Solr));
    m_portBox->addItem(tr("Port 1"), 0);
    m_portBox->addItem(tr("Port 2"), 1);
    m_typeBox->setCurrentData(int(m_calibration->CalType));
    // Any CalPort other than 0 selects Port 2; for example, a stored 3 selects item data 1.
    m_portBox->setCurrentData(m_calibration->CalPort == 0 ? 0 : 1);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new VTLabel(tr("Calibration Type"), this), 0, 0);
    grid->addWidget(m_typeBox, 0, 1);
    grid->addWidget(new VTLabel(tr("Port"), this), 1, 0);
    grid->addWidget(m_portBox, 1, 1);
    auto* row = new QHBoxLayout;
    auto* okButton = new VTPushButton(tr("OK"), this);
    auto* cancelButton = new VTPushButton(tr("Cancel"), this);
    row->addStretch();
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    grid->addLayout(row, 2, 0, 1, 2);

    connect(m_typeBox, &VTComboBox::comboIndexChanged, this, &CalSetupDlg::calTypeUpdated);
    connect(okButton, &QPushButton::clicked, this, &CalSetupDlg::verifyCalSetup);
    connect(cancelButton, &QPushButton::clicked, this, &CalSetupDlg::reject);
    // Called once by hand so that the port box's enabled state matches the initial type before any
    // index change fires.
    calTypeUpdated();
}

void CalSetupDlg::calTypeUpdated()
{
    m_portBox->setEnabled(m_typeBox->currentItemData().toInt() == vnacal::Calibration::Sol);
}

void CalSetupDlg::verifyCalSetup()
{
    const int type = m_typeBox->currentItemData().toInt();
    m_calibration->CalType = type;
    // Every non-SOL type stores port 0, so a port picked while SOL was selected is dropped once
    // another type is chosen.
    m_calibration->CalPort =
        type == vnacal::Calibration::Sol ? m_portBox->currentItemData().toInt() : 0;
    accept();
}
