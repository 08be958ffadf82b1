/*
 * Provides the receiver tests' common base: the class name picks its catalogue row for
 * RecordedSuiteTest, and a ReceiverDut is built for the given family. The equipment check reports
 * a missing DUT before the listed roles.
 */
#include "suites/receivers/ReceiverTest.h"

#include "instruments/Bench.h"
#include "session/TestCatalogue.h"

// Only the QDX family hands the argument on to the DUT as its channel; every other family's DUT
// gets 0.
ReceiverTest::ReceiverTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                           const char* className, int argument, ReceiverDut::Family family,
                           std::vector<StandardType> equipment)
    : RecordedSuiteTest(bench, prefs, TestCatalogue::row(className), argument, results,
                        std::move(equipment)),
      dut(*bench, family, family == ReceiverDut::Family::QDX ? argument : 0)
{
}

bool ReceiverTest::checkEquipment(bool probeDut)
{
    // Cleared first so a repeated check does not keep lines from an earlier call.
    missingText.clear();
    if (!dut.isPresent(probeDut))
        missingText += QStringLiteral("Missing DUT\n");
    appendMissingEquipment();
    return missingText.isEmpty();
}
