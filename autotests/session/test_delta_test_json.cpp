// The delta test of a chamber-line test in its session-file object: what is stored, and what a
// loaded object may and may not change.
#include "session/DeltaTestJson.h"

#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <vector>

namespace {

QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Writes into an object that already holds a "name" key, to show that writing adds the three
// delta-test keys beside existing ones and leaves the other keys as they were.
TEST(DeltaTestJson, EqualLengthsSurviveASessionFileRoundTrip)
{
    const std::vector<double> deltas = {0.12, -0.05, 0.0, 0.3125};
    const std::vector<double> limits = {0.5, 0.5, 0.75, 1.0};
    QJsonObject object{{QStringLiteral("name"), QStringLiteral("Flex Cable 1")}};
    writeDeltaTestJson(object, deltas, limits, true);
    ASSERT_TRUE(object.value(QStringLiteral("deltas")).isArray());
    ASSERT_TRUE(object.value(QStringLiteral("deltaLimits")).isArray());
    EXPECT_EQ(object.value(QStringLiteral("usingDeltaTest")), QJsonValue(true));
    EXPECT_EQ(object.value(QStringLiteral("name")).toString(), QStringLiteral("Flex Cable 1"));

    // Serialising to text and parsing again sends the doubles through their text form, as a saved
    // session does; the vectors are then compared exactly, not within a tolerance.
    const QJsonObject loaded = QJsonDocument::fromJson(QJsonDocument(object).toJson()).object();
    // The prefilled 9.0 shows that reading replaces the vector rather than appending to it: an
    // append would leave 9.0 in front of the read values.
    std::vector<double> readDeltas = {9.0};
    std::vector<double> readLimits;
    bool using_ = false;
    readDeltaTestJson(loaded, readDeltas, readLimits, using_);
    EXPECT_EQ(readDeltas, deltas);
    EXPECT_EQ(readLimits, limits);
    EXPECT_TRUE(using_);

    // An empty run is stored as well, and its flag with it.
    QJsonObject empty;
    // Two empty vectors still have equal lengths, so all three keys are written and the object
    // holds exactly those three.
    writeDeltaTestJson(empty, {}, {}, false);
    EXPECT_EQ(empty.size(), 3);
    EXPECT_EQ(empty.value(QStringLiteral("usingDeltaTest")), QJsonValue(false));
}

TEST(DeltaTestJson, UnequalLengthsAreNotStored)
{
    QJsonObject object{{QStringLiteral("passed"), true}};
    // Two deltas against one limit: the object must come out exactly as it went in, with no key
    // added and "passed" untouched.
    writeDeltaTestJson(object, {0.1, 0.2}, {0.5}, true);
    EXPECT_EQ(object, (QJsonObject{{QStringLiteral("passed"), true}}));
}

TEST(DeltaTestJson, ReadingChangesAllThreeOrNothing)
{
    // One row per input; changes says whether reading may touch the outputs at all, and only then
    // are the three expected values compared.
    struct Case
    {
        const char* what;
        const char* json;
        bool changes;
        std::vector<double> deltas;
        std::vector<double> limits;
        bool usingDeltaTest;
    };
    // Both arrays absent counts as an empty delta test and is read, while one array absent,
    // unequal lengths, or a value that is not an array leave everything as it was; elements that
    // are not numbers become 0 instead of failing the read.
    const Case cases[] = {
        {"equal arrays",
         R"({"deltas":[0.1,0.2],"deltaLimits":[1,2],"usingDeltaTest":true})",
         true,
         {0.1, 0.2},
         {1.0, 2.0},
         true},
        {"non-numbers read as 0",
         R"({"deltas":["x",null,true,{"a":1},[2],0.5],"deltaLimits":[1,2,3,4,5,"6"],)"
         R"("usingDeltaTest":true})",
         true,
         {0, 0, 0, 0, 0, 0.5},
         {1, 2, 3, 4, 5, 0},
         true},
        {"flag missing reads false", R"({"deltas":[1],"deltaLimits":[2]})", true, {1}, {2}, false},
        {"flag of the wrong type reads false",
         R"({"deltas":[1],"deltaLimits":[2],"usingDeltaTest":"true"})",
         true,
         {1},
         {2},
         false},
        {"no keys at all: an empty delta test", R"({"name":"Flex Cable 2"})", true, {}, {}, false},
        {"unequal arrays",
         R"({"deltas":[1,2,3],"deltaLimits":[1,2],"usingDeltaTest":false})",
         false,
         {},
         {},
         false},
        {"limits missing", R"({"deltas":[1],"usingDeltaTest":false})", false, {}, {}, false},
        {"deltas not an array",
         R"({"deltas":7,"deltaLimits":[1],"usingDeltaTest":false})",
         false,
         {},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The outputs start with values no case produces, so a read that must leave them alone can
        // be told apart from one that writes.
        std::vector<double> deltas = {7.0, 8.0, 9.0};
        std::vector<double> limits = {0.7, 0.8, 0.9};
        bool usingDeltaTest = true;
        readDeltaTestJson(parse(c.json), deltas, limits, usingDeltaTest);
        // Reading replaces all three outputs or none; in a case that does not change, even the
        // flag must keep its prior true.
        if (c.changes) {
            EXPECT_EQ(deltas, c.deltas);
            EXPECT_EQ(limits, c.limits);
            EXPECT_EQ(usingDeltaTest, c.usingDeltaTest);
        } else {
            EXPECT_EQ(deltas, (std::vector<double>{7.0, 8.0, 9.0}));
            EXPECT_EQ(limits, (std::vector<double>{0.7, 0.8, 0.9}));
            EXPECT_TRUE(usingDeltaTest);
        }
    }
}
