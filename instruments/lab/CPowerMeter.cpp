#include "instruments/lab/CPowerMeter.h"

CPowerMeter::CPowerMeter(const QString& displayName) : CTestEquipment(displayName) {}
