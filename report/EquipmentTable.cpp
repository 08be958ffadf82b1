#include "report/EquipmentTable.h"

#include "instruments/lab/CTestEquipment.h"
#include "instruments/PassiveDevice.h"
#include "report/ReportDocument.h"
#include "report/ReportRequests.h"
#include "instruments/Bench.h"
#include "session/CalibrationSession.h"

#include <iterator>

namespace {

// Descriptions of the active slots 0-9 in slot order; slot 8 is decided by the analyzer's model.
const char* const activeDescriptions[] = {
    "Signal Generator",       "Signal Generator 2", "Function Generator", "Power Meter",
    "USB Power Sensor",       "USB Power Sensor 2", "Spectrum Analyzer",  "Vector Network Analyzer",
    "Signal Source Analyzer", "Multimeter",
};
constexpr int phaseNoiseSlot = 8;

// Descriptions of the passive slots (roles 10-21): the table's own words, not the role names.
const char* const passiveDescriptions[] = {
    "Power Sensor",
    "Power Sensor",
    "Power Sensor",
    "Power Sensor",
    "Splitter",
    "Attenuator",
    "Phase Noise Standard",
    "Directional Coupler",
    "Directional Coupler",
    "Power Divider",
    "Calibration Kit",
    "Connector Gage",
};

static_assert(std::size(activeDescriptions) == 10, "one description per active slot");
static_assert(std::size(passiveDescriptions) == 12, "one description per passive slot");

QString activeDescription(int slot, const CTestEquipment& equipment)
{
    // Only the HA7402 (model id 402) is a phase-noise analyzer proper; its driver always names
    // itself so, as the unit is never queried. The E5052B and E5055A identify themselves.
    if (slot == phaseNoiseSlot && equipment.model.trimmed() == QLatin1String("HA7402"))
        return QStringLiteral("Phase Noise Analyzer");
    return QString::fromLatin1(activeDescriptions[slot]);
}

// A standard's serial as the table writes it, blanks trimmed. A standard without a serial has
// an empty cell: "0" is what the instruments that keep none give in their identity, and what a
// unit's wrapper holds when it has none.
QString standardSerialText(const QString& serial)
{
    const QString text = serial.trimmed();
    return text == QLatin1String("0") ? QString() : text;
}

EquipmentRow activeRow(int slot, const CTestEquipment& equipment)
{
    return {activeDescription(slot, equipment), equipment.model.trimmed(),
            standardSerialText(equipment.serial), equipment.calDueDate};
}

EquipmentRow dutFamilyRow(const char* description, const QString& model, int32_t serial,
                          const QDate& calDue)
{
    return {QString::fromLatin1(description), model.trimmed(),
            standardSerialText(dutSerialText(serial)), calDue};
}

} // namespace

QVector<EquipmentRow> equipmentRows(Bench& bench)
{
    QVector<EquipmentRow> rows;
    const auto addActive = [&](int first, int last) {
        for (int slot = first; slot <= last; ++slot) {
            if (const CTestEquipment* equipment = bench.equipment[slot])
                rows.append(activeRow(slot, *equipment));
        }
    };

    // The two lab generators, then the XKD generator standing in for one.
    addActive(0, 1);
    if (bench.xkdDevice.isUsedAsSignalGenerator())
        rows.append(dutFamilyRow("Signal Generator", bench.xkdDevice.modelName(),
                                 bench.xkdDevice.serialNumber(), bench.xkdDevice.calDueDate()));
    addActive(2, 9);

    // A DUT-family analyzer standing in for the lab spectrum analyzer follows the lab ones.
    if (bench.krDevice.isUsedAsSpectrumAnalyzer())
        rows.append(dutFamilyRow("Spectrum Analyzer", kr80ModelName(bench.krDevice.deviceType()),
                                 bench.krDevice.serialNumber(), bench.krDevice.calDueDate()));
    if (bench.mzDevice.isUsedAsSpectrumAnalyzer())
        rows.append(dutFamilyRow("Spectrum Analyzer", bench.mzDevice.modelName(),
                                 bench.mzDevice.serialNumber(), bench.mzDevice.calDueDate()));

    for (int slot = 0; slot < static_cast<int>(bench.passiveDevices.size()); ++slot) {
        const PassiveDevice* item = bench.passiveDevices[slot];
        if (item == nullptr || item->noCalRequired)
            continue;
        rows.append({QString::fromLatin1(passiveDescriptions[slot]), item->model.trimmed(),
                     standardSerialText(item->serial), item->calDate});
    }
    return rows;
}

void addEquipmentTable(CalibrationSession* session, ReportDocument* document, bool forReport)
{
    document->beginTable({{QStringLiteral("Description"), 40},
                          {QStringLiteral("Model"), 20},
                          {QStringLiteral("Serial #"), 20},
                          {QStringLiteral("Cal Due"), 20}},
                         !forReport, forReport);
    for (const EquipmentRow& row : equipmentRows(session->bench))
        document->addRow({row.description, row.model, row.serial, row.calDue});
    document->endTable();
}
