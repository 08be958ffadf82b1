// The YLM700 source's nonharmonic spurious at one port: at each of a hundred tones from 40 MHz
// to 40 GHz, the strongest line of a full MZ860 sweep that is neither the carrier nor
// harmonically related to it, in dBc, against the limit of its band.
#pragma once

#include "suites/generators/YlmTest.h"

#include <QVector>

#include <vector>

class TestSpurious_YLM700 : public YlmTest
{
    Q_OBJECT

public:
    TestSpurious_YLM700(Bench* bench, Preferences* prefs, RizovOziData* results, int port);

    void writeReport(ReportDocument* document) override;
    void run() override;

    // The limit at a test frequency: the first below 8 GHz, the second from 8 GHz.
    static double limitAt(double frequencyHz, const QVector<double>& limits);

private:
    std::vector<double> levels; // the sweep being searched, kept for the next point's
};
