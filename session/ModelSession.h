// The session of one DUT model, built from the session catalogue: its tests in tab order with
// their arguments, the raw results record of its family and, for the KR80C, its spurious pair.
// One class serves every model; className() names the model's session as the catalogue does.
#pragma once

#include "session/CalibrationSession.h"
#include "session/RizovOziData.h"

#include <QString>

#include <memory>
#include <optional>

class ModelSession : public CalibrationSession
{
public:
    // The session of that kind with its record (when its family has one) and no tests yet.
    ModelSession(DeviceName kind, Preferences* prefs);
    // Ends every running test while the record its run writes still exists.
    ~ModelSession() override;

    // The kind's session with every test of its list created and appended in tab order; null
    // for a value outside the DUT and fixture kinds.
    static std::unique_ptr<ModelSession> build(DeviceName kind, Preferences* prefs);

    QString className() const { return sessionClassName; }
    // The session's raw results record, or null when its family keeps none.
    RizovOziData* rawResults() { return record ? &*record : nullptr; }
    RizovOziData* resultsRecord() override { return rawResults(); }

    // KR80C only: its SFDR and TOI tests, also in tests (which owns them).
    CalTest* sfdrTest = nullptr;
    CalTest* toiTest = nullptr;

private:
    QString sessionClassName;
    std::optional<RizovOziData> record;
};
