// The YLM700's dynamic range: with both ports terminated, one sweep corrected with the factory
// calibration; the corrected transmission S21 and S12 show the noise floor, which must lie at or
// below the limit of its band.
#pragma once

#include "suites/generators/YlmTest.h"

#include <QVector>

class TestDynamicRange_YLM700 : public YlmTest
{
    Q_OBJECT

public:
    TestDynamicRange_YLM700(Bench* bench, Preferences* prefs, RizovOziData* results);

    void writeReport(ReportDocument* document) override;
    void run() override;

    // The limit of the band the frequency lies in, of the four of the limits file.
    static double limitAt(double frequencyHz, const QVector<double>& limits);
    // The value judged at one point: the higher (worse) floor of the two directions; no number
    // when either is none.
    static double floorValue(double s21Db, double s12Db);
};
