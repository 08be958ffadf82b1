/*
 * Finds the simulated bench's instrument cabled to an active role's port and turns its resource
 * string into a GPIB address or a USB sensor serial. A GPIB resource is taken whatever its model.
 * A USB resource is taken only when it equals the resource the chosen sensor model builds for that
 * serial. The first instrument that qualifies is returned.
 */
#include "equipment/BenchAddresses.h"

#include "instruments/lab/CUSBPowerSensor.h"

#include "SimBench.h"

#include <QStringList>

namespace {

const QString kSeparator = QStringLiteral("::");

} // namespace

std::optional<EquipmentAddress> benchDefaultAddress(StandardType role, int modelId)
{
    const std::string port = standardTypeKey(role).toStdString();
    // Passive roles and roles with an empty key have no port to look up, so nothing is found.
    if (!isActiveStandard(role) || port.empty())
        return std::nullopt;
    for (const vtsim::LabInstrument& instrument : vtsim::SimBench::instance().instruments()) {
        if (instrument.port != port)
            continue;
        const QString resource = QString::fromStdString(instrument.address);
        const QStringList fields = resource.split(kSeparator);
        // "GPIB0::<address>::INSTR"
        if (resource.startsWith(QLatin1String("GPIB")) && fields.size() == 3) {
            bool isNumber = false;
            const int address = fields.at(1).toInt(&isNumber);
            // A non-numeric middle field skips this instrument, and the search goes on.
            if (isNumber)
                return EquipmentAddress{address, QString()};
            continue;
        }
        // "USB0::<vendor>::<product>::<serial>::0::INSTR", of the chosen sensor model only.
        if (resource.startsWith(QLatin1String("USB")) && fields.size() == 6) {
            const QByteArray serial = fields.at(3).toLatin1();
            const QString wanted =
                QString::fromLatin1(CUSBPowerSensor::resourceString(modelId, serial.constData()));
            // The bench keeps its names in upper case; VISA compares them regardless of case.
            if (resource.compare(wanted, Qt::CaseInsensitive) == 0)
                return EquipmentAddress{0, fields.at(3)};
        }
    }
    return std::nullopt;
}
