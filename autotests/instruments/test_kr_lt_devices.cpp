// The KR and LT wrappers over their library stand-ins on the simulated bench: opening, each
// family's status rule for the probe and the sweeps, I/Q through the KR packet, and the
// timebase corrections of both families.
#include "AnalyzerBench.h"
#include "Wait.h"
#include "WarningLog.h"

#include "instruments/dut/KRDevice.h"
#include "instruments/dut/LTDevice.h"

#include "kr_api.h"
#include "lt_api.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <complex>

using vtsim::SimBench;

namespace {

// Adds one KR and one LT wrapper to the analyser bench fixture, with shorthand sweeps and two
// fields that the attenuation test writes from inside a lambda.
class KrLtDevices : public AnalyzerBench
{
protected:
    // RBW and VBW are both rbw, the reference is 0 dBm, the attenuation setting is 0 and both
    // flags are off; the pair is level then frequency, as the structured bindings below read it.
    std::pair<double, double> krPeak(double centre, double span = 1e6, double rbw = 10e3)
    {
        return kr.sweepPeak(centre, span, rbw, rbw, 0.0, -1, 0, false, false);
    }
    std::pair<double, double> ltPeak(double centre, double span = 1e6, double rbw = 10e3)
    {
        return lt.sweepPeak(centre, span, rbw, rbw, 0.0, -1, 0, false, false);
    }
    // The frequency error (Hz) a narrow sweep reads of a tone.
    template <typename Peak> double frequencyError(Peak peak, double hz)
    {
        return peak(hz, 20e3, 100.0).second - hz;
    }

    KRDevice kr;
    LTDevice lt;
    double lastFloor = 0.0; // the median bin of the last sweep (dBm)
    double lastTone = 0.0;  // its highest bin
};

// About 24.4 Hz, the frequency resolution of the narrow sweep and the tolerance for every
// frequency-error check below.
constexpr double kNarrowBin = 100.0 / 4.096; // RBW 100 Hz

TEST_F(KrLtDevices, OpenStatusesFollowEachFamilysRule)
{
    struct Case
    {
        bool isKr;
        double status;
        bool opens;
    };
    // The KR opens only on 1 of these, the LT on 1 and 9, and -3 fails both; every case, success
    // or not, gives exactly one prompt.
    const Case cases[] = {{true, 1, true},  {true, 9, false}, {true, -3, false},
                          {false, 9, true}, {false, 1, true}, {false, -3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.isKr) + " " + std::to_string(c.status));
        useBench();
        statusFault(c.isKr ? "krOpenDevice" : "ltOpenDevice", c.isKr ? "KR" : "LT", c.status);
        prompts.clear();
        // The upcast lets one set of checks run on either family through AnalyzerDevice.
        AnalyzerDevice& device = c.isKr ? static_cast<AnalyzerDevice&>(kr) : lt;
        EXPECT_EQ(device.open(), c.opens);
        EXPECT_EQ(device.isOpen(), c.opens);
        ASSERT_EQ(prompts.count(), 1);
        const int s = static_cast<int>(c.status);
        if (c.isKr) {
            EXPECT_EQ(prompts.last().title, QStringLiteral("KR80 Error"));
            EXPECT_EQ(prompts.last().text, QStringLiteral("KR80 Open Error %1\n%2")
                                               .arg(s)
                                               .arg(QString::fromLatin1(krGetErrorString(s))));
        } else {
            EXPECT_EQ(prompts.last().title, QStringLiteral("LT Device Error"));
            EXPECT_EQ(prompts.last().text, QStringLiteral("LT Device Open Error %1\n%2")
                                               .arg(s)
                                               .arg(QString::fromLatin1(ltGetErrorString(s))));
        }
        if (c.opens) {
            EXPECT_EQ(device.serialNumber(), c.isKr ? 80110 : 12045);
            EXPECT_EQ(device.deviceType(), 1);
        }
        // A refused unit leaves no handle behind.
        EXPECT_EQ(krSimOpenHandleCount() + ltSimOpenHandleCount(), c.opens ? 1 : 0);
        // Both wrappers are closed in every case, including the one never opened; identity then
        // reads -1 and 0.
        kr.close();
        lt.close();
        EXPECT_EQ(krSimOpenHandleCount() + ltSimOpenHandleCount(), 0);
        EXPECT_EQ(device.serialNumber(), -1);
        EXPECT_EQ(device.deviceType(), 0);
    }
}

TEST_F(KrLtDevices, IdentityComesFromTheLibrary)
{
    ASSERT_TRUE(kr.open());
    EXPECT_EQ(kr.firmwareVersion(), 327);
    ASSERT_TRUE(lt.open());
    EXPECT_EQ(lt.firmwareString(), QStringLiteral("4.0.1"));
    lt.close();
    // A firmware text longer than the library's buffer is cut to fit, never read past.
    editUnit("LT", [](nlohmann::json& u) { u["firmware"] = std::string(100, '7'); });
    ASSERT_TRUE(lt.open());
    // LT_FIRMWARE_STRING_SIZE counts the terminator, hence one character fewer.
    EXPECT_EQ(lt.firmwareString(), QString(LT_FIRMWARE_STRING_SIZE - 1, QLatin1Char('7')));
}

TEST_F(KrLtDevices, GeneratorToneShowsOnBoth)
{
    ASSERT_TRUE(kr.open());
    ASSERT_TRUE(lt.open());
    generatorTone(1e9, -10.0);
    // The generator's level less the path loss is what both analysers should see, each with its
    // own small reading offset.
    const double expected = -10.0 - pathLoss(1e9);
    const auto [krLevel, krFrequency] = krPeak(1e9);
    EXPECT_NEAR(krLevel, expected + 0.05, 0.5); // the KR reads 0.05 dB high at 1 GHz
    EXPECT_NEAR(krFrequency, 1e9, kr.lastTrace().binSize());
    const auto [ltLevel, ltFrequency] = ltPeak(1e9);
    EXPECT_NEAR(ltLevel, expected + 0.1, 0.5);
    EXPECT_NEAR(ltFrequency, 1e9, lt.lastTrace().binSize());
    // Both traces keep the minimum too.
    EXPECT_EQ(kr.lastTrace().min.size(), kr.lastTrace().max.size());
    // sweepTrace returns a pointer into the last trace's max values, and sweepPoints equals that
    // trace's size.
    EXPECT_EQ(kr.sweepTrace(1e9, 1e6, 10e3, 10e3, 0.0, -1, 0, false, false),
              kr.lastTrace().max.data());
    EXPECT_EQ(kr.sweepPoints(), kr.lastTrace().size());
}

// The KR closes on -15 and -14 in the probe and the sweeps, on -13 only in a sweep.
TEST_F(KrLtDevices, KrFetchStatusesInTheProbeAndTheSweep)
{
    struct Case
    {
        double status;
        bool probeKeeps;
        bool sweepKeeps;
        bool overflow;
    };
    // -13 splits the two paths: the probe survives it but a sweep closes. -5 keeps the unit in
    // both, 2 keeps it and sets the overflow flag, and 1 only warns.
    const Case cases[] = {{-15, false, false, false}, {-14, false, false, false},
                          {-13, true, false, false},  {-5, true, true, false},
                          {2, true, true, true},      {1, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        useBench();
        generatorTone(1e9, -10.0);
        ASSERT_TRUE(kr.open());
        failNext("krFetchTrace", "KR", c.status);
        EXPECT_EQ(kr.isConnected(), c.probeKeeps);
        EXPECT_EQ(kr.isOpen(), c.probeKeeps);
        kr.close();

        // The unit is reopened because the probe case may have closed it.
        ASSERT_TRUE(kr.open());
        failNext("krFetchTrace", "KR", c.status);
        const auto peak = krPeak(1e9);
        EXPECT_EQ(kr.isOpen(), c.sweepKeeps);
        EXPECT_EQ(kr.adcOverflowed(), c.overflow);
        if (c.status < 0) {
            // What a failed fetch left is no measurement.
            EXPECT_EQ(kr.lastTrace().size(), 0);
            // -1000 dBm is the level sweepPeak reports when it has no trace to search.
            EXPECT_EQ(peak.first, -1000.0);
        } else {
            EXPECT_NEAR(peak.first, -10.0 - pathLoss(1e9), 0.6);
        }
        kr.close();
        EXPECT_EQ(krSimOpenHandleCount(), 0);
    }
}

// An overflow stays flagged through sweepTrace calls, is recomputed by the next sweepPeak and is
// cleared by close; status 2 from the gain setup sets it just as one from the fetch does.
TEST_F(KrLtDevices, KrOverflowStaysThroughSweepTraceUntilSweepPeakOrClose)
{
    ASSERT_TRUE(kr.open());
    generatorTone(1e9, -10.0);
    failNext("krFetchTrace", "KR", 2);
    krPeak(1e9);
    ASSERT_TRUE(kr.adcOverflowed());
    kr.sweepTrace(1e9, 1e6, 10e3, 10e3, 0.0, -1, 0, false, false);
    EXPECT_TRUE(kr.adcOverflowed());
    krPeak(1e9);
    EXPECT_FALSE(kr.adcOverflowed());

    failNext("krConfigureGain", "KR", 2);
    kr.sweepTrace(1e9, 1e6, 10e3, 10e3, 0.0, -1, 0, false, false);
    ASSERT_TRUE(kr.adcOverflowed());
    kr.close();
    EXPECT_FALSE(kr.adcOverflowed());
}

TEST_F(KrLtDevices, KrShapeAndFullScaleFlagsPassTheirCodes)
{
    ASSERT_TRUE(kr.open());
    const std::string id = "KR:80110";
    const struct
    {
        bool shape;
        bool fullScale;
        const char* acquisition;
        const char* coupling;
    } cases[] = {{false, false, "krConfigureAcquisition 1 0", "krConfigureSweepCoupling 1 0"},
                 {true, false, "krConfigureAcquisition 1 0", "krConfigureSweepCoupling 0 0"},
                 {false, true, "krConfigureAcquisition 1 2", "krConfigureSweepCoupling 1 0"}};
    for (const auto& c : cases) {
        SimBench::instance().clearCommands();
        kr.sweepPeak(1e9, 1e6, 10e3, 10e3, 0.0, -1, 0, c.shape, c.fullScale);
        EXPECT_EQ(SimBench::instance().commands(id),
                  (std::vector<std::string>{c.acquisition, c.coupling}));
    }
}

TEST_F(KrLtDevices, KrCaptureShowsTheToneAtItsOffsetAndZeroesAFailedTransfer)
{
    ASSERT_TRUE(kr.open());
    generatorTone(1e9 + 50e3, -10.0);
    // Rate code 128: 40 MHz / 128 = 312.5 kHz.
    kr.configureIq(1e9, 250e3, 0.0, 128, 250e3, -1, 0);
    ASSERT_TRUE(kr.isOpen());
    const int n = 4096;
    kr.captureIq(n);
    const IqBuffer& iq = kr.lastCapture();
    ASSERT_EQ(iq.count, n);
    EXPECT_TRUE(iq.purge);
    // Summing each sample times the conjugate of the one before gives a phasor whose angle is the
    // phase step per sample: 50 kHz at 312.5 kHz is 0.16 turn, about 1.005 rad, and angle/(2π) ×
    // 312.5 kHz recovers the offset.
    std::complex<double> turn;
    double power = 0.0;
    for (int i = 0; i + 1 < n; ++i) {
        turn += std::complex<double>(iq.samples[i + 1]) *
                std::conj(std::complex<double>(iq.samples[i]));
        power += std::norm(iq.samples[i]);
    }
    const double offset = std::arg(turn) / (2.0 * M_PI) * 312.5e3;
    EXPECT_NEAR(offset, 50e3, 200.0);
    // The mean sample power in dB must match the tone level at the analyser input.
    EXPECT_NEAR(10 * std::log10(power / (n - 1)), -10.0 - pathLoss(1e9), 0.6);
    EXPECT_FALSE(iq.sampleLoss);
    EXPECT_EQ(iq.samplesRemaining, 0);

    // -13 closes the unit in a sweep but not here, and a failed transfer leaves every sample zero.
    failNext("krGetIQ", "KR", -13);
    kr.captureIq(n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(kr.lastCapture().samples[i], std::complex<float>());
    // The transfer's status is not the sweep rule's: the unit stays open.
    EXPECT_TRUE(kr.isOpen());
}

TEST_F(KrLtDevices, KrTimebaseErrorIsTakenOffByACorrection)
{
    ASSERT_TRUE(kr.open());
    generatorTone(1.003e9, -10.0);
    SimBench::instance().setFault("timebaseError", "KR", 0.3);
    // Adapts krPeak to the callable that frequencyError expects.
    auto peak = [&](double hz, double span, double rbw) { return krPeak(hz, span, rbw); };
    EXPECT_NEAR(frequencyError(peak, 1.003e9), 0.3e-6 * 1.003e9, kNarrowBin);

    // The correction takes the same ppm value as the injected error.
    EXPECT_TRUE(kr.addTimebaseCorrection(0.3));
    EXPECT_NEAR(frequencyError(peak, 1.003e9), 0.0, kNarrowBin);
    // Only status 0 is success: a warning or an error is not.
    for (double status : {1.0, -5.0}) {
        failNext("krAdminAddTimebaseCorrection", "KR", status);
        EXPECT_FALSE(kr.addTimebaseCorrection(0.1)) << status;
    }
}

TEST_F(KrLtDevices, Kr80dDacSteersTheTimebaseAndRefusesValuesOutOfRange)
{
    // With unit type 3 the wrapper reports a timebase DAC that starts at 32768.
    editUnit("KR", [](nlohmann::json& u) { u["type"] = 3; });
    ASSERT_TRUE(kr.open());
    generatorTone(1e9, -10.0);
    SimBench::instance().setFault("timebaseError", "KR", 0.5);
    auto peak = [&](double hz, double span, double rbw) { return krPeak(hz, span, rbw); };
    EXPECT_EQ(kr.timebaseDac(), 32768);
    // The timebase test's loop: each step of 0.25 ppb above nominal takes that much off.
    int dac = kr.timebaseDac();
    double error = frequencyError(peak, 1e9);
    for (int round = 0; round < 5 && std::abs(error) > kNarrowBin; ++round) {
        // The step is 0.25 ppb, or 0.25e-3 ppm, so a 0.5 ppm error at 1 GHz (500 Hz) asks for
        // about 2000 steps up; at most five rounds are allowed.
        dac += static_cast<int>(std::lround(error / 1e9 * 1e6 / 0.25e-3));
        ASSERT_EQ(kr.setTimebaseDac(dac), 0);
        error = frequencyError(peak, 1e9);
    }
    EXPECT_LT(std::abs(error), kNarrowBin);
    EXPECT_EQ(kr.timebaseDac(), dac);

    // The DAC accepts 0 to 65535; values outside return krInvalidParameterErr and leave the stored
    // value as it was.
    for (int outside : {-1, 65536, 100000}) {
        EXPECT_EQ(kr.setTimebaseDac(outside), krInvalidParameterErr) << outside;
        EXPECT_EQ(kr.timebaseDac(), dac);
    }
}

TEST_F(KrLtDevices, KrTuningWritesCountDown)
{
    ASSERT_TRUE(kr.open());
    // Each successful write uses one of three; the fourth is refused and the count stays at 0.
    EXPECT_EQ(kr.availableTuningWrites(), 3);
    for (int left = 2; left >= 0; --left) {
        EXPECT_TRUE(kr.writeTuningValue(33000));
        EXPECT_EQ(kr.availableTuningWrites(), left);
    }
    EXPECT_FALSE(kr.writeTuningValue(33000));
    EXPECT_EQ(kr.availableTuningWrites(), 0);
}

TEST_F(KrLtDevices, Kr80cRevisionOnlyFromAnOpenUnit)
{
    // The revision reads 0 before open and after close, and 3 only while a type 2 unit is open.
    editUnit("KR", [](nlohmann::json& u) { u["type"] = 2; });
    EXPECT_EQ(kr.hardwareRevision(), 0);
    ASSERT_TRUE(kr.open());
    EXPECT_EQ(kr.hardwareRevision(), 3);
    kr.close();
    EXPECT_EQ(kr.hardwareRevision(), 0);
}

// The LT never closes itself: every non-zero status is logged, 2 marks an overflow.
TEST_F(KrLtDevices, LtStatusesAreLoggedAndNeverClose)
{
    generatorTone(1e9, -10.0);
    ASSERT_TRUE(lt.open());
    // Each status is logged as "Warning " plus the library's text; only the negative one leaves no
    // trace.
    for (int status : {1, 2, 3, 4, -7}) {
        SCOPED_TRACE(status);
        failNext("ltGetSweep_64f", "LT", status);
        WarningLog log(QtDebugMsg);
        const auto peak = ltPeak(1e9);
        EXPECT_TRUE(log.lines.contains(QStringLiteral("Warning ") +
                                       QString::fromLatin1(ltGetErrorString(status))))
            << log.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lt.adcOverflowed(), status == 2);
        EXPECT_TRUE(lt.isOpen());
        if (status < 0) {
            EXPECT_EQ(lt.lastTrace().size(), 0);
            EXPECT_EQ(peak.first, -1000.0);
        } else {
            EXPECT_NEAR(peak.first, -10.0 - pathLoss(1e9) + 0.1, 0.6);
        }
        // Faults are cleared so the next status starts from an unfaulted library.
        SimBench::instance().clearFaults();
    }
}

// Unlike the LT sweeps, the LT probe closes on status 2 and releases the library handle.
TEST_F(KrLtDevices, LtProbeFailsOnAnyFetchStatus)
{
    ASSERT_TRUE(lt.open());
    EXPECT_TRUE(lt.isConnected());
    EXPECT_EQ(lt.sweepPoints(), 8193);
    failNext("ltGetSweep_64f", "LT", 2);
    EXPECT_FALSE(lt.isConnected());
    EXPECT_FALSE(lt.isOpen());
    EXPECT_EQ(ltSimOpenHandleCount(), 0);
}

TEST_F(KrLtDevices, LtSweepTraceThatCannotStartKeepsThePreviousTrace)
{
    generatorTone(1e9, -10.0);
    ASSERT_TRUE(lt.open());
    const double* first = lt.sweepTrace(1e9, 1e6, 10e3, 10e3, 0.0, -1, 0, false, false);
    ASSERT_NE(first, nullptr);
    const Trace::Values before = lt.lastTrace().max;
    // An ltInitiate failure makes sweepTrace return null, while lastTrace keeps the 1 GHz sweep,
    // its values and its start (centre minus half span) unchanged.
    failNext("ltInitiate", "LT", -6);
    WarningLog log(QtDebugMsg);
    EXPECT_EQ(lt.sweepTrace(2e9, 1e6, 10e3, 10e3, 0.0, -1, 0, false, false), nullptr);
    EXPECT_EQ(lt.lastTrace().max, before);
    EXPECT_DOUBLE_EQ(lt.lastTrace().startFrequency(), 1e9 - 0.5e6);
    EXPECT_TRUE(
        log.lines.contains(QStringLiteral("Warning ") + QString::fromLatin1(ltGetErrorString(-6))));
    EXPECT_TRUE(lt.isOpen());
}

// The LT's attenuation settings 0-3 are 0, 10, 20 and 30 dB: the noise floor rises by as much
// while a tone reads the same; -1 takes the automatic setting of the reference level.
TEST_F(KrLtDevices, LtAttenuationSettingsStepTenDb)
{
    generatorTone(1e9, -10.0);
    ASSERT_TRUE(lt.open());
    // The floor away from the tone, with the tone turned down: the LO's far-out noise on a
    // -10 dBm tone would lie above the floor across the whole band.
    auto floorAndTone = [this](int setting, double referenceDbm) {
        generatorTone(1e9, -100.0);
        ASSERT_NE(lt.sweepTrace(2e9, 1e6, 10e3, 10e3, referenceDbm, -1, setting, false, false),
                  nullptr);
        Trace::Values bins = lt.lastTrace().max;
        // nth_element puts the median at the middle index without sorting the whole trace.
        std::nth_element(bins.begin(), bins.begin() + long(bins.size() / 2), bins.end());
        lastFloor = bins[bins.size() / 2];
        generatorTone(1e9, -10.0);
        lastTone =
            lt.sweepPeak(1e9, 1e6, 10e3, 10e3, referenceDbm, -1, setting, false, false).first;
    };
    floorAndTone(0, 0.0);
    const double floor0 = lastFloor;
    const double tone0 = lastTone;
    for (int setting = 1; setting <= 3; ++setting) {
        floorAndTone(setting, 0.0);
        EXPECT_NEAR(lastFloor - floor0, 10.0 * setting, 0.5) << setting;
        EXPECT_NEAR(lastTone, tone0, 0.2) << setting;
    }
    floorAndTone(-1, 10.0); // +10 dBm: 20 dB
    EXPECT_NEAR(lastFloor - floor0, 20.0, 0.5);
}

TEST_F(KrLtDevices, LtAdjustTimebaseScalesTheCorrection)
{
    ASSERT_TRUE(lt.open());
    const std::string id = "LT:12045";
    // Reads the correction the library holds, defaulting to 1.0 when none is set.
    auto stored = [&] {
        return SimBench::instance().state().number(id, "ltTimebaseCorrection", 1.0);
    };
    EXPECT_TRUE(lt.adjustTimebase(1e9, 100.0));
    // The new factor is the current one times nominal/(nominal+offset); from 1.0 that is
    // 1e9/(1e9+100).
    EXPECT_DOUBLE_EQ(stored(), 1e9 / (1e9 + 100.0));

    // Refused: a correction that cannot be a factor, and one the unit does not take.
    SimBench::instance().state().setNumber(id, "ltTimebaseCorrection", 1.0);
    EXPECT_FALSE(lt.adjustTimebase(1e9, -1e9)); // infinite
    EXPECT_FALSE(lt.adjustTimebase(1e9, std::nan("")));
    failNext("ltAdjustTimebase", "LT", -5);
    EXPECT_FALSE(lt.adjustTimebase(1e9, 100.0));
    EXPECT_EQ(stored(), 1.0);
    // A failure to read the current correction also blocks the write.
    failNext("ltGetTimebaseCorrection", "LT", -7);
    EXPECT_FALSE(lt.adjustTimebase(1e9, 100.0));
    EXPECT_EQ(stored(), 1.0);
    // A current correction of 0 would write 0: nothing is written.
    SimBench::instance().state().setNumber(id, "ltTimebaseCorrection", 0.0);
    EXPECT_FALSE(lt.adjustTimebase(1e9, 100.0));
    EXPECT_EQ(stored(), 0.0);
}

TEST_F(KrLtDevices, LtHalfPpmErrorIsGoneAfterTheAdjustment)
{
    ASSERT_TRUE(lt.open());
    generatorTone(1e9, -10.0);
    // 0.5 ppm at 1 GHz reads as about 500 Hz.
    SimBench::instance().setFault("timebaseError", "LT", 0.5);
    auto peak = [&](double hz, double span, double rbw) { return ltPeak(hz, span, rbw); };
    const double error = frequencyError(peak, 1e9);
    EXPECT_NEAR(error, 500.0, kNarrowBin);
    ASSERT_TRUE(lt.adjustTimebase(1e9, error));
    EXPECT_NEAR(frequencyError(peak, 1e9), 0.0, kNarrowBin);
}

// A silent unit's calls time out within a second: the KR closes on the timeout (-13), the LT
// keeps going and logs.
TEST_F(KrLtDevices, SilentUnitsAnswerWithinASecond)
{
    ASSERT_TRUE(kr.open());
    ASSERT_TRUE(lt.open());
    SimBench::instance().setFault("silent", "KR");
    SimBench::instance().setFault("silent", "LT");
    QElapsedTimer timer;
    {
        const RealTimeScope realTime;
        timer.start();
        EXPECT_EQ(krPeak(1e9).first, -1000.0);
        EXPECT_LT(timer.elapsed(), 1000);
    }
    EXPECT_FALSE(kr.isOpen());
    // The LT's calls at a tenth of real time: its bound shrinks with them.
    constexpr double kScale = 0.1;
    vtos::setTimeScale(kScale);
    timer.restart();
    EXPECT_EQ(lt.sweepTrace(1e9, 1e6, 10e3, 10e3, 0.0, -1, 0, false, false), nullptr);
    // Eight calls of at most half a second each.
    EXPECT_LT(timer.elapsed(), timeBoundMs(int(1000 * 8 * kScale)));
    EXPECT_TRUE(lt.isOpen());
}

} // namespace
