#include "session/TestFactory.h"

#include "session/UnavailableTest.h"
#include "suites/receivers/TestAmplitudeHi_MZ700.h"
#include "suites/receivers/TestAmplitudeHi_MZ860.h"
#include "suites/receivers/TestAmplitudeHi_NV290.h"
#include "suites/receivers/TestAmplitudeLo_MZ700.h"
#include "suites/receivers/TestAmplitudeLo_MZ860.h"
#include "suites/receivers/TestAmplitudeLo_NV290.h"
#include "suites/receivers/TestAmplitude_QDX7800.h"
#include "suites/receivers/TestDANL_MZ700.h"
#include "suites/receivers/TestDANL_MZ860.h"
#include "suites/receivers/TestDANL_NV290.h"
#include "suites/receivers/TestDANL_QDX7800.h"
#include "suites/receivers/TestDDRMemory_MZ700.h"
#include "suites/receivers/TestDDRMemory_MZ860.h"
#include "suites/receivers/TestResiduals_MZ700.h"
#include "suites/receivers/TestResiduals_MZ860.h"
#include "suites/receivers/TestResiduals_NV290.h"
#include "suites/receivers/TestResiduals_QDX7800.h"
#include "suites/receivers/TestTimebase_MZ700.h"
#include "suites/receivers/TestTimebase_MZ860.h"
#include "suites/receivers/TestTimebase_NV290.h"
#include "suites/receivers/TestTimebase_QDX7800.h"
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
        {"TestDANL_QDX7800", &makeTest<TestDANL_QDX7800>},
        {"TestDANL_MZ700", &makeTest<TestDANL_MZ700>},
        {"TestDANL_NV290", &makeTest<TestDANL_NV290>},
        {"TestDANL_MZ860", &makeTest<TestDANL_MZ860>},
        {"TestResiduals_QDX7800", &makeTest<TestResiduals_QDX7800>},
        {"TestResiduals_MZ700", &makeTest<TestResiduals_MZ700>},
        {"TestResiduals_NV290", &makeTest<TestResiduals_NV290>},
        {"TestResiduals_MZ860", &makeTest<TestResiduals_MZ860>},
        {"TestTimebase_QDX7800", &makeTest<TestTimebase_QDX7800>},
        {"TestTimebase_MZ700", &makeTest<TestTimebase_MZ700>},
        {"TestTimebase_NV290", &makeTest<TestTimebase_NV290>},
        {"TestTimebase_MZ860", &makeTest<TestTimebase_MZ860>},
        {"TestDDRMemory_MZ700", &makeTest<TestDDRMemory_MZ700>},
        {"TestDDRMemory_MZ860", &makeTest<TestDDRMemory_MZ860>},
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
