/*
 * Holds the row builders the family files use and joins their rows into one catalogue, built on
 * first use and never changed. Lookups go by exact class name; the text accessors turn "%d" into
 * the channel, port or line number as the row's TestArguments kind says.
 */
#include "session/TestCatalogue.h"

#include "session/TestCatalogueRows.h"

#include <QtGlobal>

#include <algorithm>

namespace testcatalogue {

// The initializer is positional, so its order must follow TestClassInfo's fields; the four bools
// are isInternal, reviewOnFail, isFrequencyLimited and required, and writesRecord starts true
// exactly for the kinds that take the record.
TestClassInfo test(const char* className, const char* title, const char* limitsKey, int limitCount,
                   TestArguments arguments, const char* picture, const char* time,
                   const char* description)
{
    return TestClassInfo{className,   title,
                         limitsKey,   limitCount,
                         false,       false,
                         false,       true,
                         0.0,         arguments,
                         picture,     time,
                         description, TestCatalogue::takesRecord(arguments)};
}

// Each modifier takes the row by value and returns the changed copy, so they nest around test(),
// e.g. notRequired(reviewOnFail(test(...))).
TestClassInfo writesNoRecord(TestClassInfo info)
{
    info.writesRecord = false;
    return info;
}

TestClassInfo internalNotRequired(TestClassInfo info)
{
    info.isInternal = true;
    info.required = false;
    return info;
}

TestClassInfo notRequired(TestClassInfo info)
{
    info.required = false;
    return info;
}

TestClassInfo reviewOnFail(TestClassInfo info)
{
    info.reviewOnFail = true;
    return info;
}

} // namespace testcatalogue

namespace {

// The family order here is the order of all() and decides which row find() returns if a class name
// were listed twice.
std::vector<TestClassInfo> buildCatalogue()
{
    std::vector<TestClassInfo> rows;
    for (auto part : {testcatalogue::analyzerTests(), testcatalogue::receiverTests(),
                      testcatalogue::generatorTests(), testcatalogue::fixtureTests()})
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// replace changes every "%d"; for a RecordChannel row with channel 0, "Channel %d" becomes
// "Channel 1".
QString withNumber(const char* text, const TestClassInfo& info, int argument)
{
    QString pattern = QString::fromUtf8(text);
    switch (TestCatalogue::shownNumber(info.arguments)) {
    case ShownNumber::None:
        break;
    case ShownNumber::Argument:
        pattern.replace(QLatin1String("%d"), QString::number(argument));
        break;
    case ShownNumber::ArgumentPlusOne:
        pattern.replace(QLatin1String("%d"), QString::number(argument + 1));
        break;
    }
    return pattern;
}

} // namespace

const std::vector<TestClassInfo>& TestCatalogue::all()
{
    // The vector never changes after this, so the pointers find() hands out stay valid for the
    // whole process.
    static const std::vector<TestClassInfo> rows = buildCatalogue();
    return rows;
}

const TestClassInfo* TestCatalogue::find(const QString& className)
{
    const auto& rows = all();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const TestClassInfo& row) {
        return className == QLatin1String(row.className);
    });
    return it == rows.end() ? nullptr : &*it;
}

const TestClassInfo& TestCatalogue::row(const char* className)
{
    const TestClassInfo* info = find(QLatin1String(className));
    if (info == nullptr)
        qFatal("Test class %s has no catalogue row", className);
    return *info;
}

ShownNumber TestCatalogue::shownNumber(TestArguments arguments)
{
    switch (arguments) {
    case TestArguments::RecordChannel:
    case TestArguments::LineStart:
        return ShownNumber::ArgumentPlusOne;
    case TestArguments::RecordPort:
    case TestArguments::Port:
        return ShownNumber::Argument;
    case TestArguments::None:
    case TestArguments::Record:
    case TestArguments::RecordIfOption:
        return ShownNumber::None;
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return ShownNumber::None;
}

QString TestCatalogue::title(const TestClassInfo& info, int argument)
{
    return withNumber(info.title, info, argument);
}

QString TestCatalogue::setupPicture(const TestClassInfo& info, int argument)
{
    return withNumber(info.setupPicture, info, argument);
}

int TestCatalogue::setupInput(const TestClassInfo& info, int argument)
{
    switch (shownNumber(info.arguments)) {
    case ShownNumber::None:
        break;
    case ShownNumber::Argument:
        return argument;
    case ShownNumber::ArgumentPlusOne:
        return argument + 1;
    }
    return 1;
}

QString TestCatalogue::description(const TestClassInfo& info, int argument)
{
    return withNumber(info.description, info, argument);
}

bool TestCatalogue::takesRecord(TestArguments arguments)
{
    return arguments == TestArguments::Record || arguments == TestArguments::RecordChannel ||
           arguments == TestArguments::RecordPort || arguments == TestArguments::RecordIfOption;
}

bool TestCatalogue::takesArgument(TestArguments arguments)
{
    return arguments != TestArguments::None && arguments != TestArguments::Record;
}
