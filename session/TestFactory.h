// Creates the test object of one entry of a session's test list: the measuring class registered
// for the entry's class name. A suite registers each of its classes by one row in
// TestFactory.cpp, usually {"TestX_Model", &makeTest<TestX_Model>}; every class of the catalogue
// has its row.
#pragma once

#include "core/DeviceName.h"
#include "session/SessionCatalogue.h"

#include <QDateTime>

#include <type_traits>

class Bench;
class CalTest;
class RizovOziData;
struct Preferences;

// Everything a test constructor may take.
struct TestConstruction
{
    Bench* bench = nullptr;
    Preferences* prefs = nullptr;
    const SessionTestEntry* entry = nullptr;
    DeviceName kind{};
    RizovOziData* record = nullptr; // the session's raw results record, or null
    QDateTime start;                // the chamber-line sessions' start time
};

using TestMaker = CalTest* (*)(const TestConstruction&);

class TestFactory
{
public:
    // The registered class's object, its set-ups' DUT box at the kind's family
    // (CalTest::setupDutPort). A class without a row, or whose constructor does not fit its
    // catalogue row, is a fault of the build (fatal).
    static CalTest* create(const TestConstruction& construction);
    // The maker registered for that class name, or null.
    static TestMaker makerFor(const QString& className);
};

// Builds T with the constructor the catalogue gives its class (bench and preferences first, then
// the record, channel, port, option, line and start time as the class takes them). Null when T
// has no such constructor.
template <class T> CalTest* makeTest(const TestConstruction& c)
{
    const int argument = c.entry->argument;
    switch (c.entry->testClass->arguments) {
    case TestArguments::None:
        if constexpr (std::is_constructible_v<T, Bench*, Preferences*>)
            return new T(c.bench, c.prefs);
        break;
    case TestArguments::Record:
        if constexpr (std::is_constructible_v<T, Bench*, Preferences*, RizovOziData*>)
            return new T(c.bench, c.prefs, c.record);
        break;
    case TestArguments::RecordChannel:
    case TestArguments::RecordPort:
        if constexpr (std::is_constructible_v<T, Bench*, Preferences*, RizovOziData*, int>)
            return new T(c.bench, c.prefs, c.record, argument);
        break;
    case TestArguments::RecordIfOption:
        if constexpr (std::is_constructible_v<T, Bench*, Preferences*, RizovOziData*, bool>)
            return new T(c.bench, c.prefs, c.record, argument != 0);
        break;
    case TestArguments::Port:
        if constexpr (std::is_constructible_v<T, Bench*, Preferences*, int>)
            return new T(c.bench, c.prefs, argument);
        break;
    case TestArguments::LineStart:
        if constexpr (std::is_constructible_v<T, Bench*, Preferences*, int, QDateTime>)
            return new T(c.bench, c.prefs, argument, c.start);
        break;
    }
    return nullptr;
}
