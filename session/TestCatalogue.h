// The constructor facts of every calibration test class: title, limits name and count, flags,
// extra constructor arguments and page texts. The sessions and the test classes read them from
// here so that a title or a limits name is written down once.
#pragma once

#include <QString>

#include <vector>

// What a test constructor takes after the bench and the preferences.
enum class TestArguments
{
    None,           // (Bench*, Preferences*)
    Record,         // + RizovOziData*
    RecordChannel,  // + RizovOziData*, int channel (0-3)
    RecordPort,     // + RizovOziData*, int port
    RecordIfOption, // + RizovOziData*, bool ifOption
    Port,           // + int port
    LineStart,      // + int line, QDateTime start
};

// How the number shown in a title, picture or description ("%d") follows from the argument.
enum class ShownNumber
{
    None,            // the texts hold no number
    Argument,        // the port as given
    ArgumentPlusOne, // channel + 1, line + 1
};

struct TestClassInfo
{
    const char* className;
    const char* title;     // may hold "%d", see shownNumber
    const char* limitsKey; // empty for tests without limits
    int limitCount;
    bool isInternal;
    bool reviewOnFail;
    bool isFrequencyLimited;
    bool required;
    double frequencyLimit; // Hz; 0 when no constructor sets one
    TestArguments arguments;
    const char* setupPicture; // resource path as the page shows it first, may hold "%d"
    const char* estimatedTime;
    const char* description; // may hold "%d"
    // Whether a run that ends normally stores the session's raw results record: the classes
    // that fill a section of it. Those that take the record without filling it (the GPS and DDR
    // tests) leave the file alone.
    bool writesRecord;
};

class TestCatalogue
{
public:
    // Every test class, grouped by family.
    static const std::vector<TestClassInfo>& all();

    // The class of that exact name, or nullptr.
    static const TestClassInfo* find(const QString& className);
    // The row of a class this build implements; a missing row is a fault of the build (fatal).
    static const TestClassInfo& row(const char* className);

    // The texts of one test object; argument is the channel, port, line or ifOption (0/1) the
    // session passes, ignored by classes that show no number.
    static QString title(const TestClassInfo& info, int argument);
    static QString setupPicture(const TestClassInfo& info, int argument);
    static QString description(const TestClassInfo& info, int argument);

    // The DUT input a test's set-up picture names: the number its texts show, the first input
    // for a class that shows none.
    static int setupInput(const TestClassInfo& info, int argument);

    // How "%d" in the texts follows from the constructor argument.
    static ShownNumber shownNumber(TestArguments arguments);

    // Whether the constructor takes the session's raw results record.
    static bool takesRecord(TestArguments arguments);
    // Whether the constructor takes an int or bool after the record (or after the preferences).
    static bool takesArgument(TestArguments arguments);
};
