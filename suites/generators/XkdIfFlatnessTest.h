// The IF flatness test of the XKD900A and XKD80A: tones offset from a 1 GHz carrier by -20 to
// +20 MHz in 2 MHz steps, read on the power sensor (or power meter) and judged relative to the
// reading of the carrier's own offset 0. TestIFFlatness_XKD900A and TestIFFlatness_XKD80A are
// this test with their model.
#pragma once

#include "suites/generators/XkdGeneratorTest.h"

class XkdIfFlatnessTest : public XkdGeneratorTest
{
    Q_OBJECT

public:
    void writeReport(ReportDocument* document) override;
    void run() override;

    // The limit that judges an offset: limit 0 below 10 MHz, limit 1 from 10 MHz.
    static double limitFor(double offsetHz, const QVector<double>& limits);

protected:
    XkdIfFlatnessTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                      const char* className);
};
