// The DDR memory test of the MZ700B/C and MZ860B: the unit checks its own sample memory
// exhaustively and the run reports its one answer. The classes are this run over their rows of
// the table in DDRMemoryTest.cpp. No limits, no report section, no results record.
#pragma once

#include "suites/receivers/ReceiverTest.h"

#include <vector>

struct DDRMemoryPlan
{
    const char* className;
    std::vector<int> acceptedTypes; // the MZ family's type codes
    const char* refusal;            // the line for a unit of another type
};

class DDRMemoryTest : public ReceiverTest
{
    Q_OBJECT

public:
    void writeReport(ReportDocument* document) override;
    void run() override;

protected:
    DDRMemoryTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className);

private:
    const DDRMemoryPlan& plan;
};
