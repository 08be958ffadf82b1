// The EVM test of the XKD900A and XKD80A: the stored QAM16 and QPSK waveforms played at M
// frequencies each, 300 kHz above the frequency Prowl demodulates at, and a last QAM16 point at
// 1 GHz with the slower symbol rate; Prowl demodulates them from the MZ700A, which the program
// hands over to it for the run. TestEVM_XKD900A and TestEVM_XKD80A are this test with their
// model.
//
// Threads: run() on the worker; notifyToOpenProwl on the GUI thread through the blocking
// queued openProwl. The Prowl client is created on the GUI thread and used from the worker.
// The MZ wrapper stays closed when a run ends early (failure or abort): the operator
// reconnects it on the Equipment page.
#pragma once

#include "suites/generators/XkdGeneratorTest.h"

#include <memory>
#include <vector>

class Prowl;

class XkdEvmTest : public XkdGeneratorTest
{
    Q_OBJECT

public:
    // One point of a modulation's sweep.
    struct SweepPoint
    {
        int index;          // i: the pair's place in the modulation's half of the section
        double frequencyHz; // 50 MHz + i x 100 MHz, where Prowl demodulates
    };

    // sweepIndices: the points i of each sweep this run measures, in order; empty: all M.
    XkdEvmTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
               std::vector<int> sweepIndices = {});
    ~XkdEvmTest() override;

    void writeReport(ReportDocument* document) override;
    void run() override;

    // The points of each sweep of a model, all M of them.
    static std::vector<SweepPoint> sweepPlan(const XkdModel& model);
    // The limit of a sweep point: 0 (QAM16) or 2 (QPSK) below 3 GHz, 1 or 3 from 3 GHz.
    static int sweepLimitIndex(bool qpsk, double frequencyHz);

signals:
    void openProwl();

public slots:
    // "Open Prowl." in a message box titled "EVM"; its answer is not used.
    void notifyToOpenProwl();

protected:
    // One modulation's sweep ("QAM16" or "QPSK"), appended to points; false when the run was
    // aborted.
    bool measureEvmSweep(const char* modulation, QVector<TestPoint>& points);

private:
    // The average EVM (%) Prowl reads from what the generator plays now; NaN when none came.
    double fetchEvm();
    // The point of an EVM reading below the limit; a reading Prowl did not give fails and
    // stands as the failed reading.
    static TestPoint evmPoint(double frequencyHz, double limit, double evm);
    // The run ends as a finished run without points; nothing is stored.
    void endWithoutPoints(const QString& line);

    std::unique_ptr<Prowl> prowl;
    std::vector<SweepPoint> plan;
    RizovOziData* record = nullptr; // the run's staged copy
};
