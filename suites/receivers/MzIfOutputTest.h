// The MZ860 IF-output runs and reports: the lab generator feeds the unit's input from 24 GHz to
// 43.5 GHz in 250 MHz steps, the unit's IF output is set to each input, and the lab spectrum
// analyzer reads the IF at 1.5 GHz. The amplitude class judges the IF level (strictly above its
// limit), the image class the image 3 GHz below each input against it (strictly below). Inputs
// up to 40 GHz take the first limit, those above the second.
//
// A reading that is not one (an unanswered marker query) fails its point. Only a run that ends
// normally assigns its points and stores the record.
#pragma once

#include "suites/receivers/ReceiverTest.h"

class MzIfOutputTest : public ReceiverTest
{
    Q_OBJECT

public:
    static constexpr int kPoints = 79;
    static constexpr double kFirstInputHz = 24e9;
    static constexpr double kInputStepHz = 250e6;

    double deriveTestLimit(double fileLimit) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

protected:
    enum class Measure
    {
        Amplitude,
        Image,
    };
    MzIfOutputTest(Bench* bench, Preferences* prefs, RizovOziData* results,
                   const char* className, Measure measure);

private:
    const Measure measure;
};
