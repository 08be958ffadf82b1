// One measured point of a test: its frequency, limits, measured value and verdict.
#pragma once

class QJsonObject;

struct TestPoint
{
    // The frequency span in Hz the point stands for; 0 and 0 when the test sets none.
    struct Range
    {
        double lo = 0.0;
        double hi = 0.0;
    };

    double frequency = 0.0; // Hz
    double min_val = 0.0;
    double max_val = 0.0;
    double actual_val = 0.0;
    bool pass = false;
    bool uses_min = false;
    bool uses_max = false;
    Range range;

    void toJson(QJsonObject& object) const;
    // A missing key, or one of another type, reads as 0 or false.
    void fromJson(const QJsonObject& object);
};
