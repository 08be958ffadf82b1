// A run body of the XKD suites on a few of its points: the full lists play the generator
// hundreds of times, so a test that needs only some points runs the body on those, standing in
// for the session's registered class with its limits, results record, session hooks and DUT port.
#pragma once

#include "SuiteRun.h"

#include "session/CalTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace xkd {

// Hooks a body as the session hooks its registered class: its limits, its results record saved
// under the DUT's serial, and its set-ups cabled at the DUT's port.
inline void hookAsRegistered(CalTest* body, const CalTest* registered)
{
    body->limits = registered->limits;
    body->writesResultsRecord = registered->writesResultsRecord;
    body->saveResultsRecord = registered->saveResultsRecord;
    body->dutSerial = registered->dutSerial;
    body->setupDutPort = registered->setupDutPort;
}

// className must outlive the body's construction; the body's worker has ended (run, abortWhen)
// before it goes.
template <class Body>
std::unique_ptr<Body> bodyOnPoints(SuiteRun& run, const char* className, std::vector<int> points)
{
    CalTest* registered = run.test(className);
    if (registered == nullptr) {
        ADD_FAILURE() << "the session has no " << className;
        return nullptr;
    }
    auto body = std::make_unique<Body>(registered->bench, registered->prefs, &run.record(),
                                       className, std::move(points));
    hookAsRegistered(body.get(), registered);
    body->runStarting = registered->runStarting;
    return body;
}

} // namespace xkd
