// What the XKD900A and XKD80A suites' tests share: device waits at time scale 0 on the default
// bench afresh for each test, the shipped limit files, a scripted operator, the models' ids on
// the bench, faults by name and the record's places.
#pragma once

#include "ScriptedPrompts.h"
#include "SuiteBench.h"
#include "SuiteRun.h"
#include "TestLimitsFolder.h"

#include "SimBench.h"

#include "session/CalTest.h"

#include <QtEndian>

#include <cmath>

#include <gtest/gtest.h>

#include <string>

namespace xkd {

// One model of the suites as its tests see it.
struct XkdModelCase
{
    const char* what;
    DeviceName kind;
    const char* unit; // the generator on the bench
    int points;       // N
    int recordBytes;
};

const XkdModelCase kXkd900A{"XKD900A", DeviceName::XKD900A, "XKD:90080027", 400, 89792};
const XkdModelCase kXkd80A{"XKD80A", DeviceName::XKD80A, "XKD:80080014", 120, 29312};
const XkdModelCase kXkdModels[] = {kXkd900A, kXkd80A};

constexpr const char* kMz = "MZ:70342"; // the MZ700A serving as analyzer
constexpr const char* kXkdPort = "xkd";   // the bench port the XKD units stand on

// The class name of a kind for a model: "TestTimebase_" + "XKD900A".
inline std::string className(const char* kind, const XkdModelCase& model)
{
    return std::string(kind) + model.what;
}

// The little-endian double at a byte offset of a record or results file.
inline double doubleAt(const QByteArray& bytes, int offset)
{
    if (offset < 0 || offset + 8 > bytes.size())
        return NAN;
    return qFromLittleEndian<double>(bytes.constData() + offset);
}

class XkdSuite : public SuiteBenchTest
{
protected:
    // A fault of a target, limited to a band when maxHz is above 0.
    static void fault(const std::string& target, const char* name, double value,
                      double minHz = 0.0, double maxHz = 0.0)
    {
        vtsim::Fault f;
        f.name = name;
        f.target = target;
        f.value = value;
        f.minHz = minHz;
        f.maxHz = maxHz;
        vtsim::SimBench::instance().setFault(f);
    }

    TestLimitsFolder limitsFolder;
    ScriptedPrompts prompts;
};

} // namespace xkd
