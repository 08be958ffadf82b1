// The YLM700's trace noise: the sweep-to-sweep wander of a thru's S21 (port 1 to port 2) from
// the mean of ten sweeps, as one RMS figure in dB against the limit.
#pragma once

#include "suites/generators/YlmTest.h"

#include <QVector>

#include <complex>

class TestTraceNoise_YLM700 : public YlmTest
{
    Q_OBJECT

public:
    TestTraceNoise_YLM700(Bench* bench, Preferences* prefs, RizovOziData* results);

    void writeReport(ReportDocument* document) override;
    void run() override;

    // The figure of one sweep against the reference, point by point: with d the dB of their
    // ratio, sqrt(mean d^2) - mean d; NaN when there are no points to compare.
    static double traceNoise(const QVector<std::complex<double>>& sweep,
                             const QVector<std::complex<double>>& reference);

private:
    // One sweep's S21 into s21; its library status (an abort ends a sweep with its own).
    int sweepS21(QVector<std::complex<double>>& s21);
};
