// What makes one model's calibration session differ from another: its class name, its tests in
// tab order with their arguments, its raw results record and what its construction does besides.
// The session builder turns the entries of one DeviceName into test objects.
#pragma once

#include "core/DeviceName.h"
#include "session/TestCatalogue.h"

#include <QString>

#include <utility>
#include <vector>

// The raw results record family a session holds by value.
enum class ResultsRecordFamily
{
    None,
    QDX7800,
    MZ700,
    MZ860,
    NV290,
    YLM700,
    XKD80A,
    XKD900A,
    TWX3,
    TWX70,
};

// Who appends the tests: the session's own constructor, or the session page after creating the
// session through the base constructor. The resulting test list is the same.
enum class SessionBuiltBy
{
    Session,
    SessionPage,
};

// One test of a session: its class and the channel, port, line or ifOption (0/1) it receives.
struct SessionTestSlot
{
    const char* className;
    int argument; // -1 when the class takes none
};

struct SessionInfo
{
    DeviceName kind;
    const char* className;
    ResultsRecordFamily record;
    bool runsCalFileCleanup;     // after the last test is appended
    bool keepsKR80CSpuriousPair; // the session keeps its SFDR and TOI tests in two members
    bool takesStartTime;         // the line tests share one start time taken before the first
    SessionBuiltBy builtBy;
    std::vector<SessionTestSlot> tests; // tab order
};

// One test object to create, with every constructor fact resolved for its argument.
struct SessionTestEntry
{
    const TestClassInfo* testClass;
    int argument; // -1 when the class takes none
    QString title;
    QString limitsKey;
    int limitCount;
    bool isInternal;
    bool reviewOnFail;
    bool isFrequencyLimited;
    bool required;
    double frequencyLimit;
    QString setupPicture;
    QString estimatedTime;
    QString description;
};

// A limits name and the number of values its tests need.
struct LimitRequirement
{
    QString limitsKey;
    int limitCount;
};

class SessionCatalogue
{
public:
    // The session of that kind; nullptr for a value outside 0-32.
    static const SessionInfo* find(DeviceName kind);

    // The tests of that kind in tab order, ready to construct; empty for an unknown kind.
    static std::vector<SessionTestEntry> testEntries(DeviceName kind);

    // The distinct limits names of that kind's limited tests (limit count > 0), in the order of
    // their first test, each with its count.
    static std::vector<LimitRequirement> limitRequirements(DeviceName kind);

    // The test-limit file name of that kind: its model text in lower case, blanks as "_",
    // ".json". Kinds that share a model text share the file.
    static QString limitsFileName(DeviceName kind);

    // The tab indexes (0-based) of the KR80C's SFDR and TOI tests; {-1, -1} for other kinds.
    static std::pair<int, int> kr80cSpuriousPairTabs(DeviceName kind);
};
