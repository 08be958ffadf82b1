// The receiver LO leakage run and report: the DUT is tuned step by step across its range while a
// second instrument on its RF input reads the strongest signal about the LO (the RF frequency plus
// the family's first IF); each level is judged against the limit of its band (strictly below).
// The classes are this run over their grid rows. Two measuring bodies: the QDX7800 is read by the
// bench's MZ analyzer 100 ms after its sweep acquisition starts, and stopped after the reading;
// the other families by the lab spectrum analyzer, set up once, its centre moved to each LO.
//
// A reading that is no level (the lab analyzer's NaN, the MZ's -1000 dBm) fails its point and is
// the row its report range shows. A cable off the DUT's input reads the analyzer's floor, which
// passes: the run cannot tell it from a unit that leaks nothing. Only a run that ends normally
// assigns its points, stores the record and saves the file.
#pragma once

#include "suites/receivers/ReceiverTest.h"

class ReceiverLoLeakageTest : public ReceiverTest
{
    Q_OBJECT

public:
    // "Missing DUT\n", then "Missing Spectrum Analyzer\n": for the QDX7800 when the bench's MZ
    // analyzer is not open (never probed), for the others when the role is empty.
    bool checkEquipment(bool probeDut) override;
    double deriveTestLimit(double fileLimit) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

    // The QDX7800's wait between the start of its acquisition and the reading.
    static constexpr double kSettleMs = 100.0;

protected:
    // argument: the QDX7800's channel, the MZ860's IF-output option (0/1).
    ReceiverLoLeakageTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                          const char* className, int argument = 0);

private:
    struct Grid;
    static const Grid& gridOf(const char* className);

    int stepCount() const;
    double rfOf(int step) const;
    int limitIndex(double rf, double lo) const;
    TestPoint pointFor(double rf, double lo, double level) const;

    // The two measuring bodies; false when the run was aborted.
    bool runWithBenchMz(QVector<TestPoint>& points, RizovOziData& record);
    bool runWithLabAnalyzer(QVector<TestPoint>& points, RizovOziData& record);

    void writeRangeReport(ReportDocument* document) const;
    void writePointTable(ReportDocument* document) const;

    const Grid& grid;
    const int argument;
};
