// The YLM700's source power at one port: the level the USB power sensor reads at 301
// frequencies and four attenuator settings, against the level the unit's own model predicts.
#pragma once

#include "suites/generators/YlmTest.h"

#include <QVector>

class TestSourcePower_YLM700 : public YlmTest
{
    Q_OBJECT

public:
    TestSourcePower_YLM700(Bench* bench, Preferences* prefs, RizovOziData* results, int port);

    void writeReport(ReportDocument* document) override;
    void run() override;

    // The tolerance at a frequency: the first limit below 8 GHz, the second from 8 GHz.
    static double toleranceAt(double frequencyHz, const QVector<double>& limits);
    // A report cell: the point's error from nominal with its sign, "*" after a failed one.
    static QString errorCell(const TestPoint& point);

    static constexpr int kFrequencies = 301;
    static constexpr int kAttenuations[] = {0, 10, 20, 30};
};
