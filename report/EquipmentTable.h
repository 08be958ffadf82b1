// The table of the lab standards that took part in a calibration: the active instruments on the
// bench, a DUT-family unit serving as lab generator or analyzer, and every passive item that
// needs calibration. The calibration report and the certificate both write it.
#pragma once

#include <QDate>
#include <QString>
#include <QVector>

class Bench;
class CalibrationSession;
class ReportDocument;

struct EquipmentRow
{
    QString description;
    QString model;
    QString serial;
    QDate calDue; // invalid: an empty cell
};

// The rows of the bench in the table's fixed order; empty slots and unflagged wrappers are
// passed over.
QVector<EquipmentRow> equipmentRows(Bench& bench);

// Writes the table at the document's cursor: for the report with the document's own formats and
// room around the cells, for the certificate compact in plain Times.
void addEquipmentTable(CalibrationSession* session, ReportDocument* document, bool forReport);
