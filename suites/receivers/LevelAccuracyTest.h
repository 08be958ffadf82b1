// The level-accuracy run and report of the receiver amplitude tests and the preselector tests:
// for every frequency of the class's plan, input attenuation 0-6 and sweep speed, the DUT's peak
// reading is judged against the level a reference power reading predicts, within the limit's
// window (strict). The classes are this run over their rows of LevelAccuracyPlans.
//
// Every end of a run leaves the DUT at automatic attenuation and, when the run used it, with the
// preselector off; only a run that ends normally assigns its points and stores the record.
#pragma once

#include "suites/receivers/LevelAccuracyPlan.h"
#include "suites/receivers/ReceiverTest.h"

class CSignalGenerator;

class LevelAccuracyTest : public ReceiverTest
{
    Q_OBJECT

public:
    double deriveTestLimit(double fileLimit) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

    // The unit's published tolerances (dB) the report prints beside the limits: the two-limit
    // classes' pair, and the one-limit classes' tolerance.
    double specBelow6GHz = 0.0;
    double specAbove6GHz = 0.0;
    double specTolerance = 0.0;

protected:
    // argument: the IF-output option (0/1) of the classes whose plan depends on it.
    LevelAccuracyTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                      const char* className, int argument = 0);

private:
    struct Frequency
    {
        int index;
        double planned;  // what the source is set to
        double measured; // where the DUT and the reference are read
        double tolerance;
    };

    // False when an abort ended it.
    bool measureAll(QVector<TestPoint>& points, RizovOziData& record);
    void measurePoint(const Frequency& f, int speed, int attenuation, double& reference,
                      QVector<TestPoint>& points, RizovOziData& record);
    double readReference(double frequency);
    void setSource(double frequency);
    // The entries past the last measured frequency repeat it, in every row of the section.
    void fillRows(RizovOziData& record, int measured) const;

    void writeTable(ReportDocument* document, int rows, int firstSpeed, int speedCount) const;
    const TestPoint* cellPoint(int row, int attenuation, int firstSpeed, int speedCount,
                               int rows) const;

    const LevelAccuracyPlan& plan;
    const std::vector<double> planned; // the source frequencies, in plan order
    const int frequencyCount;
    const int argument; // the class's: the QDX7800's channel, the MZ860's IF-output option
};
