/*
 * Stores a test's delta-test values in its session-file object and reads them back as two parallel
 * number arrays plus a flag. Both directions require equal lengths, so a pair written here always
 * reads back as a pair of one size.
 */
#include "session/DeltaTestJson.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString kDeltasKey = QStringLiteral("deltas");
const QString kDeltaLimitsKey = QStringLiteral("deltaLimits");
const QString kUsingDeltaTestKey = QStringLiteral("usingDeltaTest");

QJsonArray toArray(const std::vector<double>& values)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    return array;
}

void fill(std::vector<double>& values, const QJsonArray& array)
{
    // Resizing first drops any entries beyond the array's length, so the vector ends with exactly
    // the array's values rather than having them appended.
    values.resize(size_t(array.size()));
    for (int i = 0; i < array.size(); ++i)
        values[size_t(i)] = array.at(i).toDouble(0.0);
}

} // namespace

void writeDeltaTestJson(QJsonObject& object, const std::vector<double>& deltas,
                        const std::vector<double>& deltaLimits, bool usingDeltaTest)
{
    if (deltas.size() != deltaLimits.size())
        return;
    object.insert(kDeltasKey, toArray(deltas));
    object.insert(kDeltaLimitsKey, toArray(deltaLimits));
    object.insert(kUsingDeltaTestKey, usingDeltaTest);
}

void readDeltaTestJson(const QJsonObject& object, std::vector<double>& deltas,
                       std::vector<double>& deltaLimits, bool& usingDeltaTest)
{
    const QJsonArray deltaArray = object.value(kDeltasKey).toArray();
    const QJsonArray limitArray = object.value(kDeltaLimitsKey).toArray();
    if (deltaArray.size() != limitArray.size())
        return;
    fill(deltas, deltaArray);
    fill(deltaLimits, limitArray);
    // A missing or non-boolean flag reads as false even when both arrays were present.
    usingDeltaTest = object.value(kUsingDeltaTestKey).toBool(false);
}
