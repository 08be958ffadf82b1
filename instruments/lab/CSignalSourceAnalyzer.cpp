#include "instruments/lab/CSignalSourceAnalyzer.h"

#include "instruments/EquipmentRequirement.h"
#include "instruments/lab/QDateDialog.h"

CSignalSourceAnalyzer::CSignalSourceAnalyzer(int modelId, unsigned int address,
                                             const QString& displayName)
    : CTestEquipment(displayName), modelId(modelId)
{
    if (connectResource(gpibResource(address).constData()) &&
        modelId != EquipmentModelId::HolzworthHA7402)
        viSetAttribute(session, VI_ATTR_TMO_VALUE, 10000);
}

bool CSignalSourceAnalyzer::connectResource(const char* resource)
{
    if (modelId != EquipmentModelId::HolzworthHA7402)
        return CTestEquipment::connectResource(resource);

    calDueRefused = false;
    connected = true;
    manufacturer = QStringLiteral("Holzworth");
    model = QStringLiteral("HA7402");
    warnNoCalDueDate();
    calDueDate = QDateDialog::enterDate(displayName);
    if (calDueDate.isValid() && calDueDate > QDate::currentDate())
        return true;
    refuseCalDueDate();
    return false;
}
