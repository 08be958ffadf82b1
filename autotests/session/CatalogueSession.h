// A session of any kind as the catalogue builds it (same record, same number of tests in the same
// tab order, with the catalogue's titles and flags, the record's writers among them), but with
// scripted tests in place of the model's own so that they can run.
#pragma once

#include "ScriptedTest.h"

#include "session/ModelSession.h"
#include "session/SessionCatalogue.h"

class CatalogueSession : public ModelSession
{
public:
    CatalogueSession(DeviceName kind, Preferences* prefs)
        : ModelSession(kind, prefs), record(rawResults())
    {
        for (const SessionTestEntry& entry : SessionCatalogue::testEntries(kind)) {
            auto* test = new ScriptedTest(&bench, prefs, {ScriptedTest::Step::Pass},
                                          entry.reviewOnFail, entry.isInternal, entry.title);
            test->tabId = tests.size();
            // As the test factory gives a measuring class its catalogue row's fact.
            test->writesResultsRecord = entry.testClass->writesRecord;
            tests.append(test);
        }
    }

    void printCalibrationReport(FacilityInfo*, bool, bool) override {}
    void printCalibrationCert(FacilityInfo*) override {}

    ScriptedTest* test(int index) const { return static_cast<ScriptedTest*>(tests.at(index)); }

    // The session's raw results record; null for the kinds that keep none.
    RizovOziData* const record;
};
