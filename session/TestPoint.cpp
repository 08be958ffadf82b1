/*
 * Writes a test point's frequency, limits, measured value, verdict and limit-use flags to a JSON
 * object and reads them back, with the range nested as {"lo", "hi"}. Both methods must use the
 * same keys for a point to round-trip.
 */
#include "session/TestPoint.h"

#include <QJsonObject>

// insert replaces keys of the same name and leaves the object's other keys in place.
void TestPoint::toJson(QJsonObject& object) const
{
    object.insert(QStringLiteral("frequency"), frequency);
    object.insert(QStringLiteral("min_val"), min_val);
    object.insert(QStringLiteral("max_val"), max_val);
    object.insert(QStringLiteral("actual_val"), actual_val);
    object.insert(QStringLiteral("pass"), pass);
    object.insert(QStringLiteral("uses_min"), uses_min);
    object.insert(QStringLiteral("uses_max"), uses_max);
    QJsonObject span;
    span.insert(QStringLiteral("lo"), range.lo);
    span.insert(QStringLiteral("hi"), range.hi);
    object.insert(QStringLiteral("range"), span);
}

void TestPoint::fromJson(const QJsonObject& object)
{
    // A missing or non-number key reads as 0 and a missing flag as false, so fromJson never fails.
    frequency = object.value(QStringLiteral("frequency")).toDouble();
    min_val = object.value(QStringLiteral("min_val")).toDouble();
    max_val = object.value(QStringLiteral("max_val")).toDouble();
    actual_val = object.value(QStringLiteral("actual_val")).toDouble();
    pass = object.value(QStringLiteral("pass")).toBool();
    uses_min = object.value(QStringLiteral("uses_min")).toBool();
    uses_max = object.value(QStringLiteral("uses_max")).toBool();
    const QJsonObject span = object.value(QStringLiteral("range")).toObject();
    range.lo = span.value(QStringLiteral("lo")).toDouble();
    range.hi = span.value(QStringLiteral("hi")).toDouble();
}
