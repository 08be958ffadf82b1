#include "suites/receivers/ReceiverTest.h"

#include "instruments/Bench.h"
#include "session/TestCatalogue.h"

ReceiverTest::ReceiverTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                           const char* className, int argument, ReceiverDut::Family family,
                           std::vector<StandardType> equipment)
    : CalTest(bench, prefs, TestCatalogue::row(className), argument), results(results),
      dut(*bench, family, family == ReceiverDut::Family::QDX ? argument : 0),
      equipment(std::move(equipment))
{
}

bool ReceiverTest::checkEquipment(bool probeDut)
{
    missingText.clear();
    if (!dut.isPresent(probeDut))
        missingText += QStringLiteral("Missing DUT\n");
    for (StandardType role : equipment) {
        const bool present = int(role) < kFirstPassiveStandard
                                 ? bench->equipmentForRole(role) != nullptr
                                 : bench->passiveDeviceForType(role) != nullptr;
        if (!present)
            missingText += QStringLiteral("Missing ") + standardTypeName(role) + QLatin1Char('\n');
    }
    return missingText.isEmpty();
}

RizovOziData& ReceiverTest::stageRecord()
{
    staged.emplace(*results);
    return *staged;
}

void ReceiverTest::completeRun(QVector<TestPoint> points)
{
    storeRun(std::move(points));
    emit testJustFinished();
}

void ReceiverTest::storeRun(QVector<TestPoint> points)
{
    testPoints = std::move(points);
    if (staged)
        results->copyImageFrom(*staged);
    staged.reset();
    storeRunResults();
}
