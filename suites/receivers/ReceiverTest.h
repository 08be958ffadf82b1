// Base of the receiver suites' measuring tests: the DUT through ReceiverDut and the equipment
// check with it, over the staged results record and role lines of RecordedSuiteTest.
#pragma once

#include "suites/RecordedSuiteTest.h"
#include "suites/receivers/ReceiverDut.h"

#include <vector>

class ReceiverTest : public RecordedSuiteTest
{
    Q_OBJECT

public:
    // "Missing DUT\n", then "Missing <role>\n" for each absent item of the list, in its order.
    bool checkEquipment(bool probeDut) override;

protected:
    // argument: the catalogue entry's (the QDX7800's receiver channel, the MZ860's option).
    ReceiverTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
                 int argument, ReceiverDut::Family family, std::vector<StandardType> equipment);

    ReceiverDut dut;
};
