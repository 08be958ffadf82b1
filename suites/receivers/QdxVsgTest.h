// The QDX7800's built-in generator runs and reports. The amplitude class sets the generator to
// -20, -10 and 0 dBm at 400 frequencies from 50 MHz to 20 GHz and reads it through the set-up's
// 10 dB pad with the USB power sensor (strictly inside expected +/- tolerance). The carrier
// feedthrough and IQ imbalance classes put out 0 dBm at 200 frequencies from 100 MHz to 20 GHz
// and read, with the bench's MZ analyzer, the tone and the generator's LO feedthrough
// 23.4375 MHz above it or its image 46.875 MHz above it (strictly below the limit, dBc).
//
// A reading that is not one (no sensor reply, a failed sweep) fails its point. Only a run that
// ends normally assigns its points and stores the record; the generator is off after every point.
#pragma once

#include "suites/receivers/ReceiverTest.h"

class QdxVsgTest : public ReceiverTest
{
    Q_OBJECT

public:
    static constexpr int kLevelCount = 3;
    static constexpr int kAmplitudeFrequencies = 400;
    static constexpr double kAmplitudeStepHz = 50e6;
    static constexpr int kRatioPoints = 200;
    static constexpr double kRatioStepHz = 100e6;

    bool checkEquipment(bool probeDut) override;
    void writeReport(ReportDocument* document) override;
    void run() override;

protected:
    enum class Measure
    {
        Amplitude,
        CarrierFeedthrough,
        IqImbalance,
    };
    QdxVsgTest(Bench* bench, Preferences* prefs, RizovOziData* results, const char* className,
               Measure measure);

private:
    void runAmplitude();
    void runRatio();
    void writeAmplitudeReport(ReportDocument* document);
    void writeRatioReport(ReportDocument* document);

    const Measure measure;
};
