// Lets the operator choose one standard out of the candidates of a calibration step.
#pragma once

#include "vnacal/CalStandard.h"
#include "vnacal/editors/VTWidgets.h"

#include <QVector>

class VNACalStdPicker : public VTDialog
{
    Q_OBJECT
public:
    // One row per candidate, in list order, each with its own "Select" button.
    explicit VNACalStdPicker(const QVector<vnacal::CalStandard>& standards,
                             QWidget* parent = nullptr);

    // The ID of the chosen standard; -1 until one is chosen.
    int selectedId() const { return m_selectedId; }

public slots:
    // Takes the ID the sending "Select" button carries and accepts.
    void stdSelected();

private:
    int m_selectedId = -1;
    QVector<vnacal::CalStandard> m_standards;
};
