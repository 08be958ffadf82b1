// A session of any kind built from the session catalogue with scripted tests in place of the
// model's own: the same number of tests in the same tab order, with the catalogue's titles and
// flags, and the raw results record the kind holds.
#pragma once

#include "ScriptedTest.h"

#include "session/CalibrationSession.h"
#include "session/RizovOziData.h"
#include "session/SessionCatalogue.h"

#include <optional>

class CatalogueSession : public CalibrationSession
{
public:
    CatalogueSession(DeviceName kind, Preferences* prefs) : CalibrationSession(kind, prefs)
    {
        const SessionInfo* info = SessionCatalogue::find(kind);
        if (info != nullptr && info->record != ResultsRecordFamily::None)
            record.emplace(recordFamily(info->record));
        for (const SessionTestEntry& entry : SessionCatalogue::testEntries(kind)) {
            auto* test = new ScriptedTest(&bench, prefs, {ScriptedTest::Step::Pass},
                                          entry.reviewOnFail, entry.isInternal, entry.title);
            test->tabId = tests.size();
            tests.append(test);
        }
    }

    void printCalibrationReport(FacilityInfo*, bool, bool) override {}
    void printCalibrationCert(FacilityInfo*) override {}
    RizovOziData* resultsRecord() override { return record ? &*record : nullptr; }

    ScriptedTest* test(int index) const { return static_cast<ScriptedTest*>(tests.at(index)); }

    std::optional<RizovOziData> record;

private:
    static RizovOziFamily recordFamily(ResultsRecordFamily family)
    {
        switch (family) {
        case ResultsRecordFamily::QDX7800:
            return RizovOziFamily::QDX7800;
        case ResultsRecordFamily::MZ700:
            return RizovOziFamily::MZ700;
        case ResultsRecordFamily::MZ860:
            return RizovOziFamily::MZ860;
        case ResultsRecordFamily::NV290:
            return RizovOziFamily::NV290;
        case ResultsRecordFamily::YLM700:
            return RizovOziFamily::YLM700;
        case ResultsRecordFamily::XKD80A:
            return RizovOziFamily::XKD80A;
        case ResultsRecordFamily::XKD900A:
            return RizovOziFamily::XKD900A;
        case ResultsRecordFamily::TWX3:
            return RizovOziFamily::TWX3;
        case ResultsRecordFamily::TWX70:
        case ResultsRecordFamily::None:
            break;
        }
        return RizovOziFamily::TWX70;
    }
};
