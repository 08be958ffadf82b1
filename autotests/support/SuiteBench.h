// The fixture every suite test starts from: runs at time scale 0 on a freshly reset default bench;
// after each case the time scale is put back and the bench reset again, so no fault, plug or
// cable of one case reaches the next. Also the bare session a class's catalogue facts are read
// from.
#pragma once

#include "SimBench.h"
#include "SuiteRun.h"
#include "session/CalTest.h"
#include "vt_os.h"

#include <gtest/gtest.h>

class SuiteBenchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedScale = vtos::timeScale();
        vtos::setTimeScale(0.0);
        vtsim::SimBench::instance().reset();
    }
    void TearDown() override
    {
        vtos::setTimeScale(m_savedScale);
        vtsim::SimBench::instance().reset();
    }

private:
    double m_savedScale = 1.0;
};

// A session of the kind as the catalogue builds it, with nothing entered or connected: for a
// class's catalogue facts and for what its check reports missing.
class BareSession
{
public:
    explicit BareSession(DeviceName kind) : m_session(ModelSession::build(kind, &m_prefs)) {}

    ModelSession& session() const { return *m_session; }
    CalTest* test(const char* className, int nth = 0) const
    {
        return SuiteRun::find(*m_session, className, nth);
    }
    // The class's missing list; its check must fail, as nothing is there.
    QString missing(const char* className, int nth = 0) const
    {
        CalTest* found = test(className, nth);
        if (found == nullptr) {
            ADD_FAILURE() << "the session has no " << className;
            return {};
        }
        EXPECT_FALSE(found->checkEquipment(false)) << className;
        return found->missingText;
    }

private:
    Preferences m_prefs;
    std::unique_ptr<ModelSession> m_session;
};
