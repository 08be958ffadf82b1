#include "session/TestFactory.h"

#include "session/UnavailableTest.h"
#include "suites/fixtures/TestLine_SP6T_20G.h"
#include "suites/fixtures/TestLine_SP6T_20G_XKD.h"
#include "suites/fixtures/TestLine_SP6T_44G.h"
#include "suites/fixtures/TestLine_SP6T_44G_20G.h"
#include "suites/fixtures/TestLine_VORTA_Fwd.h"
#include "suites/fixtures/TestLine_VORTA_Rev.h"
#include "suites/receivers/TestAmplitudeHi_MZ700.h"
#include "suites/receivers/TestAmplitudeHi_MZ860.h"
#include "suites/receivers/TestAmplitudeHi_NV290.h"
#include "suites/receivers/TestAmplitudeLo_MZ700.h"
#include "suites/receivers/TestAmplitudeLo_MZ860.h"
#include "suites/receivers/TestAmplitudeLo_NV290.h"
#include "suites/receivers/TestAmplitude_QDX7800.h"
#include "suites/receivers/TestPreselectorAccuracy_MZ700.h"
#include "suites/receivers/TestPreselectorAccuracy_MZ860.h"

#include <QtDebug>

#include <vector>

namespace {

struct RegisteredTest
{
    const char* className;
    TestMaker make;
};

// The measuring classes of the suites this build has. A class listed here replaces the
// UnavailableTest of every session that names it.
const std::vector<RegisteredTest>& registeredTests()
{
    static const std::vector<RegisteredTest> table = {
        {"TestAmplitude_QDX7800", &makeTest<TestAmplitude_QDX7800>},
        {"TestAmplitudeHi_MZ700", &makeTest<TestAmplitudeHi_MZ700>},
        {"TestAmplitudeLo_MZ700", &makeTest<TestAmplitudeLo_MZ700>},
        {"TestAmplitudeHi_NV290", &makeTest<TestAmplitudeHi_NV290>},
        {"TestAmplitudeLo_NV290", &makeTest<TestAmplitudeLo_NV290>},
        {"TestAmplitudeHi_MZ860", &makeTest<TestAmplitudeHi_MZ860>},
        {"TestAmplitudeLo_MZ860", &makeTest<TestAmplitudeLo_MZ860>},
        {"TestPreselectorAccuracy_MZ700", &makeTest<TestPreselectorAccuracy_MZ700>},
        {"TestPreselectorAccuracy_MZ860", &makeTest<TestPreselectorAccuracy_MZ860>},
        {"TestLine_VORTA_Fwd", &makeTest<TestLine_VORTA_Fwd>},
        {"TestLine_VORTA_Rev", &makeTest<TestLine_VORTA_Rev>},
        {"TestLine_SP6T_20G", &makeTest<TestLine_SP6T_20G>},
        {"TestLine_SP6T_20G_XKD", &makeTest<TestLine_SP6T_20G_XKD>},
        {"TestLine_SP6T_44G", &makeTest<TestLine_SP6T_44G>},
        {"TestLine_SP6T_44G_20G", &makeTest<TestLine_SP6T_44G_20G>},
    };
    return table;
}

} // namespace

TestMaker TestFactory::makerFor(const QString& className)
{
    for (const RegisteredTest& row : registeredTests()) {
        if (className == QLatin1String(row.className))
            return row.make;
    }
    return nullptr;
}

CalTest* TestFactory::create(const TestConstruction& c)
{
    const QString className = QString::fromLatin1(c.entry->testClass->className);
    if (TestMaker make = makerFor(className)) {
        if (CalTest* test = make(c)) {
            test->writesResultsRecord = c.entry->testClass->writesRecord;
            return test;
        }
        // A registered class whose constructor does not match its catalogue row.
        qWarning() << "Test class" << className << "has no constructor for its arguments";
    }
    // A stand-in measures nothing, so it never writes the record.
    return new UnavailableTest(c.bench, c.prefs, *c.entry, c.kind);
}
