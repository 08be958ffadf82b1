// Constructor facts of the analyzer test classes: KR80A/C/D, LT390A/B, LT12A/B.
#include "session/TestCatalogueRows.h"

namespace testcatalogue {

namespace {

using A = TestArguments;

// Residuals text at -70 dBm, used only by the LT390A rows; the LT390B rows get kResiduals60
// instead.
constexpr const char* kResiduals70 =
    "This tests the residual signals, signals which are present with no input, at a -70 dBm "
    "reference level. The input should be terminated for this test.";
// DANL text at -70 dBm, used by every LT390 and LT12 DANL row.
constexpr const char* kDanl70 =
    "This tests the Displayed Average Noise Level at a -70 dBm reference level, in dBm/Hz.";
// DANL text at -50 dBm, shared by the KR80C and KR80D DANL rows; the KR80A row writes its -60 dBm
// text inline.
constexpr const char* kDanl50 =
    "This tests the Displayed Average Noise Level at a -50 dBm reference level, in dBm/Hz.";
// Compression text for the three KR80_ROWS expansions.
constexpr const char* kKr80Compression =
    "This tests compression, the point at which an input signal reads 1dB lower near the maximum "
    "safe input level. This is test by confirming that compression is less than 1dB at +10 dBm "
    "input.";
// Compression text for the two LT12_ROWS expansions.
constexpr const char* kLt12Compression =
    "This tests compression, the point at which an input signal reads 1dB lower near the maximum "
    "safe input level. This is tested by confirming that compression is less than 1dB at +10 dBm "
    "input.";

} // namespace

// model must be a string literal: adjacent literals join at compile time, so
// LT390_AMPLITUDE("LT390A") becomes one text naming the LT390A. The LT390 Hi and Lo amplitude rows
// share it.
#define LT390_AMPLITUDE(model)                                                                     \
    "This tests the amplitude accuracy, or how accurately the " model                              \
    " measures the amplitude of a signal. This tests signals at many frequencies and at several "  \
    "attenuation settings."
// Same splicing as LT390_AMPLITUDE, used by the LT390 broadband row, which reads two limits.
#define LT390_BROADBAND(model)                                                                     \
    "This tests the amplitude accuracy, or how accurately the " model                              \
    " measures the amplitude of a signal, when in broadband mode with 6MHz bandwidth. This tests " \
    "signals at many frequencies and at several attenuation settings."

// Expands to six comma-separated rows for one KR80 model: amplitude hi and lo, compression, LO
// leakage, phase noise and timebase. The class name is the prefix joined to the model, so
// KR80_ROWS("KR80C") gives "TestAmplitudeHi_KR80C" and so on. DANL, residuals and the model-only
// tests are written out in analyzerTests because their limit counts, times or texts differ per
// model. The rows are separated by commas inside the macro, so an expansion sits in the braced
// list like the rows around it.
#define KR80_ROWS(model)                                                                           \
    test("TestAmplitudeHi_" model, "Amplitude Accuracy \n(10MHz - 6GHz)", "amplitude_accuracy_hi", \
         1, A::None, ":/splitter_diagram_dc_block.png", "6 Minutes", ANALYZER_AMPLITUDE(model)),   \
        test("TestAmplitudeLo_" model, "Amplitude Accuracy \n(9kHz - 9.99MHz)",                    \
             "amplitude_accuracy_lo", 1, A::None, ":/splitter_diagram_2.png", "3 Minutes",         \
             ANALYZER_AMPLITUDE(model)),                                                           \
        test("TestCompression_" model, "Amplitude Accuracy \n(+10 dBm input level)",               \
             "compression", 1, A::None, ":/direct.png", "2 Minutes", kKr80Compression),            \
        test("TestLOLeakage_" model, "LO Leakage", "lo_leakage", 1, A::None, ":/lo_leakage.png",   \
             "1 Minute", LO_LEAKAGE(model)),                                                       \
        test("TestPhaseNoise_" model, "Phase Noise", "phase_noise", 5, A::None,                    \
             ":/direct-single.png", "6 Minutes", kPhaseNoise1GHz),                                 \
        test("TestTimebase_" model, "Timebase", "timebase", 1, A::None, ":/direct-single.png",     \
             "<1 Minute", kTimebaseFactory)

// Expands to the eight rows of one LT390 model; residuals is the residuals description, the only
// text that differs between the A and B models. The amplitude hi and broadband rows both read two
// limits and show the same splitter picture, while the Lo row uses ":/splitter_diagram_2_lo.png"
// with one limit.
#define LT390_ROWS(model, residuals)                                                               \
    test("TestAmplitudeBroadband_" model, "Amplitude Accuracy \n(Broadband)",                      \
         "amplitude_accuracy_broadband", 2, A::None, ":/splitter_diagram_hi.png", "4 Minutes",     \
         LT390_BROADBAND(model)),                                                                  \
        test("TestAmplitudeHi_" model, "Amplitude Accuracy \n(10MHz - 12.4GHz)",                   \
             "amplitude_accuracy_hi", 2, A::None, ":/splitter_diagram_hi.png", "6 Minutes",        \
             LT390_AMPLITUDE(model)),                                                              \
        test("TestAmplitudeLo_" model, "Amplitude Accuracy \n(100kHz - 9.99MHz)",                  \
             "amplitude_accuracy_lo", 1, A::None, ":/splitter_diagram_2_lo.png", "4 Minutes",      \
             LT390_AMPLITUDE(model)),                                                              \
        test("TestAmplitudeVsIF_" model, "IF Amplitude Response", "if_amplitude_response", 1,      \
             A::None, ":/splitter_diagram_lo.png", "2 Minutes",                                    \
             "This tests the amplitude response across IF passband."),                             \
        test("TestDANL_" model, "DANL", "danl", 8, A::None, ":/terminated.png", "6 Minutes",       \
             kDanl70),                                                                             \
        test("TestPhaseNoise_" model, "Phase Noise", "phase_noise", 5, A::None,                    \
             ":/direct-single.png", "2 Minutes",                                                   \
             "This tests the phase noise of the device at 10GHz."),                                \
        test("TestResiduals_" model, "Residuals", "residuals", 4, A::None, ":/terminated.png",     \
             "1 Minute", residuals),                                                               \
        test("TestTimebase_" model, "Timebase", "timebase", 1, A::None, ":/direct-single.png",     \
             "<1 Minute", kTimebaseFactory)

// The LT12A reads more amplitude and DANL values than the LT12B.
#define LT12_ROWS(model, hiLimits, loLimits, danlLimits, phaseNoise)                               \
    test("TestAmplitudeHi_" model, "Amplitude Accuracy \n(10MHz - 4.4GHz)",                        \
         "amplitude_accuracy_hi", hiLimits, A::None, ":/splitter_diagram.png", "10 Minutes",       \
         ANALYZER_AMPLITUDE(model)),                                                               \
        test("TestAmplitudeLo_" model, "Amplitude Accuracy \n(1Hz - 9.99MHz)",                     \
             "amplitude_accuracy_lo", loLimits, A::None, ":/splitter_diagram_2.png", "2 Minutes",  \
             ANALYZER_AMPLITUDE(model)),                                                           \
        test("TestCompression_" model, "Amplitude Accuracy \n(+10 dBm input level)",               \
             "compression", 1, A::None, ":/direct.png", "2 Minutes", kLt12Compression),            \
        test("TestDANL_" model, "DANL", "danl", danlLimits, A::None, ":/terminated.png",           \
             "2 Minutes", kDanl70),                                                                \
        test("TestPhaseNoise_" model, "Phase Noise", "phase_noise", 4, A::None,                    \
             ":/direct-single.png", "2 Minutes", phaseNoise),                                      \
        test("TestResiduals_" model, "Residuals", "residuals", 1, A::None, ":/terminated.png",     \
             "2 Minutes", kResiduals60),                                                           \
        test("TestTimebase_" model, "Timebase", "timebase", 1, A::None, ":/direct-single.png",     \
             "<1 Minute", kTimebaseFactory)

// Returns 59 analyzer rows: six from each of the three KR80_ROWS expansions, eleven written out,
// eight from each LT390_ROWS and seven from each LT12_ROWS. Every row takes A::None, so no "%d" is
// substituted, setupInput gives 1, and test() leaves writesRecord false. The LT12 expansions pass
// limit counts 6, 5 and 9 for amplitude hi, amplitude lo and DANL on the LT12A, against 2, 2 and
// 11 on the LT12B; otherwise only the phase noise text differs.
std::vector<TestClassInfo> analyzerTests()
{
    // KR80 DANL limit counts differ per model: 4 for the KR80A, 3 for the C and D. Residuals read
    // 1, 2 and 1 limits, and the KR80D residuals run takes 3 minutes against under one for the
    // others. In this list SFDR appears for the KR80C and KR80D, TOI for the KR80C, and IP2 and
    // IP3 for the KR80D, the last two sharing one coupler picture.
    return {
        KR80_ROWS("KR80A"),
        KR80_ROWS("KR80C"),
        KR80_ROWS("KR80D"),
        test("TestDANL_KR80A", "DANL", "danl", 4, A::None, ":/terminated.png", "<1 Minute",
             "This tests the Displayed Average Noise Level at a -60 dBm reference level, in "
             "dBm/Hz."),
        test("TestDANL_KR80C", "DANL", "danl", 3, A::None, ":/terminated.png", "<1 Minute",
             kDanl50),
        test("TestDANL_KR80D", "DANL", "danl", 3, A::None, ":/terminated.png", "<1 Minute",
             kDanl50),
        test("TestResiduals_KR80A", "Residuals", "residuals", 1, A::None, ":/terminated.png",
             "<1 Minute",
             "This tests the residual signals, signals which are present with no input, at a -50 "
             "dBm reference level. The input should be terminated for this test."),
        test("TestResiduals_KR80C", "Residuals", "residuals", 2, A::None, ":/terminated.png",
             "<1 Minute", kResiduals60),
        test("TestResiduals_KR80D", "Residuals", "residuals", 1, A::None, ":/terminated.png",
             "3 Minutes", kResiduals60),
        test("TestSFDR_KR80C", "SFDR", "sfdr", 1, A::None, ":/splitter_diagram.png", "2 Minutes",
             kInputSpurious),
        test("TestSFDR_KR80D", "SFDR", "sfdr", 1, A::None, ":/splitter_diagram.png", "2 Minutes",
             kInputSpurious),
        test("TestTOI_KR80C", "Third-Order Intercept", "third_order_intercept", 1, A::None,
             ":/2sig-gens.png", "2 Minutes", kInputSpurious),
        test("TestIP2_KR80D", "IP2", "ip2", 2, A::None, ":/2sig-gens-kr80d_coupler.png",
             "5 Minutes", kIp2),
        test("TestIP3_KR80D", "IP3", "ip3", 1, A::None, ":/2sig-gens-kr80d_coupler.png",
             "8 Minutes", kIp3),

        LT390_ROWS("LT390A", kResiduals70),
        LT390_ROWS("LT390B", kResiduals60),
        LT12_ROWS("LT12A", 6, 5, 9, kPhaseNoise1GHz),
        LT12_ROWS("LT12B", 2, 2, 11, "This tests the phase noise of the device at 3GHz."),
    };
}

} // namespace testcatalogue
