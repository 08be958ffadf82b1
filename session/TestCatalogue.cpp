#include "session/TestCatalogue.h"

#include <algorithm>

namespace {

using A = TestArguments;

// A test with the usual flags: not internal, no review on fail, not frequency-limited, required.
TestClassInfo test(const char* className, const char* title, const char* limitsKey, int limitCount,
                   TestArguments arguments, const char* picture, const char* time,
                   const char* description)
{
    return TestClassInfo{className, title, limitsKey, limitCount, false, false,      false,
                         true,      0.0,   arguments, picture,    time,  description};
}

TestClassInfo internalNotRequired(TestClassInfo info)
{
    info.isInternal = true;
    info.required = false;
    return info;
}

TestClassInfo notRequired(TestClassInfo info)
{
    info.required = false;
    return info;
}

TestClassInfo reviewOnFail(TestClassInfo info)
{
    info.reviewOnFail = true;
    return info;
}

// Page texts shared by several classes, verbatim.
constexpr const char* kTimebaseFactory =
    "This tests the accuracy of the internal timebase. If the error is more than 1 part per "
    "million, you may wish to contact Veltrace for a factory adjustment.";
constexpr const char* kTimebaseMechanical =
    "This tests the accuracy of the internal timebase. If the error is more than 1 part per "
    "million, you may wish to mechanically adjust the timebase according to the manual.";
constexpr const char* kInputSpurious =
    "This tests spurious signals present because of the input signal. It includes harmonics, "
    "images, and non-harmonic spurious signals.";
constexpr const char* kIp2 =
    "This tests the second-order intercept point of intermodulation products.";
constexpr const char* kIp3 =
    "This tests the third-order intercept point of intermodulation products.";
constexpr const char* kPhaseNoise1GHz = "This tests the phase noise of the device at 1GHz.";
constexpr const char* kGps =
    "This tests the ability of the device to lock and synchronize with a GPS source.";
constexpr const char* kReceiverDanl =
    "This tests the Displayed Average Noise Level at a -20 dBm reference level, in dBm/Hz.";
constexpr const char* kReceiverResiduals =
    "This tests the residual signals, signals which are present with no input, at a -20 dBm "
    "reference level. The input should be terminated for this test.";
constexpr const char* kResiduals60 =
    "This tests the residual signals, signals which are present with no input, at a -60 dBm "
    "reference level. The input should be terminated for this test.";
constexpr const char* kResiduals70 =
    "This tests the residual signals, signals which are present with no input, at a -70 dBm "
    "reference level. The input should be terminated for this test.";
constexpr const char* kDanl70 =
    "This tests the Displayed Average Noise Level at a -70 dBm reference level, in dBm/Hz.";
constexpr const char* kDanl50 =
    "This tests the Displayed Average Noise Level at a -50 dBm reference level, in dBm/Hz.";
constexpr const char* kKr80Compression =
    "This tests compression, the point at which an input signal reads 1dB lower near the maximum "
    "safe input level. This is test by confirming that compression is less than 1dB at +10 dBm "
    "input.";
constexpr const char* kLt12Compression =
    "This tests compression, the point at which an input signal reads 1dB lower near the maximum "
    "safe input level. This is tested by confirming that compression is less than 1dB at +10 dBm "
    "input.";
constexpr const char* kPortSwitch =
    "This tests the insertion loss, VSWR, and adjacent channel isolation of the port.";

#define ANALYZER_AMPLITUDE(model)                                                                  \
    "This tests the amplitude accuracy, or how accurately the " model                              \
    " measures the amplitude of a signal. This tests signals at many frequencies and at several "  \
    "reference levels."
#define LT390_AMPLITUDE(model)                                                                     \
    "This tests the amplitude accuracy, or how accurately the " model                              \
    " measures the amplitude of a signal. This tests signals at many frequencies and at several "  \
    "attenuation settings."
#define LT390_BROADBAND(model)                                                                     \
    "This tests the amplitude accuracy, or how accurately the " model                              \
    " measures the amplitude of a signal, when in broadband mode with 6MHz bandwidth. This tests " \
    "signals at many frequencies and at several attenuation settings."
#define LO_LEAKAGE(model)                                                                          \
    "This tests the amplitude of the local oscillator (LO) coming out of the " model               \
    " RF input port at worst-case internal attenuator and amplifier settings."
#define GENERATOR_AMPLITUDE(model)                                                                 \
    "This tests the amplitude accuracy, or how accurately the " model                              \
    " generates a signal of given amplitude. This tests signals at many frequencies."

// The rows that the KR80A, KR80C and KR80D share but for the model in the class name and text.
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

std::vector<TestClassInfo> analyzerTests()
{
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

std::vector<TestClassInfo> receiverTests()
{
    return {
        // QDX7800: the per-channel tests show channel + 1.
        test("TestAmplitude_QDX7800", "Channel %d Amplitude Accuracy \n(10MHz - 20GHz)",
             "amplitude_accuracy", 2, A::RecordChannel, ":/splitter_diagram-QDX7800.png",
             "5 Minutes", ANALYZER_AMPLITUDE("QDX7800A")),
        test("TestDANL_QDX7800", "Channel %d DANL", "danl", 5, A::RecordChannel,
             ":/terminated-QDX7800.png", "2 Minutes", kReceiverDanl),
        test("TestGPS_QDX7800", "GPS", "gps", 0, A::Record, ":/gps-QDX7800.png", "4 Minutes", kGps),
        test("TestIP2_QDX7800", "Channel %d IP2", "ip2", 3, A::RecordChannel,
             ":/2sig-gens-QDX7800_coupler.png", "5 Minutes", kIp2),
        test("TestIP3_QDX7800", "Channel %d IP3", "ip3", 3, A::RecordChannel,
             ":/2sig-gens-QDX7800_coupler.png", "8 Minutes", kIp3),
        test("TestLOLeakage_QDX7800", "Channel %d LO Leakage", "lo_leakage", 3, A::RecordChannel,
             ":/lo_leakage-QDX7800.png", "1 Minute", LO_LEAKAGE("QDX7800")),
        test("TestPhaseNoise_QDX7800", "Phase Noise", "phase_noise", 6, A::Record,
             ":/jdlt7-QDX7800.png", "<1 Minute", kPhaseNoise1GHz),
        test("TestResiduals_QDX7800", "Channel %d Residuals", "residuals", 1, A::RecordChannel,
             ":/terminated-QDX7800.png", "<1 Minute", kReceiverResiduals),
        test("TestSpurious_QDX7800", "Channel %d Spurious", "spurious", 4, A::RecordChannel,
             ":/direct-single-QDX7800.png", "2 Minutes", kInputSpurious),
        test("TestTimebase_QDX7800", "Timebase", "timebase", 1, A::Record,
             ":/direct-single-QDX7800.png", "<1 Minute", kTimebaseFactory),
        test("TestVSGAmplitude_QDX7800", "VSG Amplitude", "vsg_amplitude", 1, A::Record,
             ":/qdx7800_vsg-usbPwrMeter.png", "5 Minutes", GENERATOR_AMPLITUDE("QDX7800")),
        internalNotRequired(test("TestVSGCarrierFT_QDX7800", "VSG Carrier Feedthrough",
                                 "carrier_feedthrough", 1, A::Record, ":/QDX7800-VSG-mz700.png",
                                 "5 Minutes",
                                 "This tests the Carrier Feedthrough of the QD7800 VSG\nThis tests "
                                 "signals at many frequencies.")),
        test("TestVSGIQImbalance_QDX7800", "VSG IQ Imbalance", "iq_imbalance", 2, A::Record,
             ":/QDX7800-VSG-mz700.png", "5 Minutes",
             "This tests the IQ imbalance of the QD7800 VSG\nThis tests signals at many "
             "frequencies."),

        // MZ700A/B/C
        test("TestAmplitudeHi_MZ700", "Amplitude Accuracy \n(10MHz - 20GHz)",
             "amplitude_accuracy_hi", 2, A::Record, ":/splitter_diagram-mz700.png", "5 Minutes",
             ANALYZER_AMPLITUDE("MZ700A")),
        test("TestAmplitudeLo_MZ700", "Amplitude Accuracy \n(100kHz - 9.99MHz)",
             "amplitude_accuracy_lo", 1, A::Record, ":/splitter_diagram_2-mz700.png", "1 Minute",
             ANALYZER_AMPLITUDE("MZ700A")),
        test("TestDANL_MZ700", "DANL", "danl", 6, A::Record, ":/terminated-mz700.png", "2 Minutes",
             kReceiverDanl),
        test("TestDDRMemory_MZ700", "DDR Memory", "ddr", 0, A::Record, ":/mz.png", "<1 Minute",
             "This exhaustively tests the DDR memory of the MZ700."),
        test("TestGPS_MZ700", "GPS", "gps", 0, A::Record, ":/gps-mz700.png", "4 Minutes", kGps),
        test("TestIP2_MZ700", "IP2", "ip2", 4, A::Record, ":/2sig-gens-mz700_coupler.png",
             "5 Minutes", kIp2),
        test("TestIP3_MZ700", "IP3", "ip3", 4, A::Record, ":/2sig-gens-mz700_coupler.png",
             "8 Minutes", kIp3),
        test("TestLOLeakage_MZ700", "LO Leakage", "lo_leakage", 4, A::Record,
             ":/lo_leakage_mz-01.png", "1 Minute", LO_LEAKAGE("MZ700A")),
        test("TestPhaseNoise_MZ700", "Phase Noise", "phase_noise", 6, A::Record,
             ":/jdlt7-mz700.png", "<1 Minute", kPhaseNoise1GHz),
        test("TestPreselectorAccuracy_MZ700", "Preselector Accuracy", "preselector_accuracy", 2,
             A::Record, ":/splitter_diagram-mz700.png", "8 Minutes",
             "This tests the amplitude accuracy, or how accurately the MZ700 measures the "
             "amplitude of a signal, with the preselector on. This tests signals at many "
             "frequencies and at several attenuator settings."),
        test("TestResiduals_MZ700", "Residuals", "residuals", 3, A::Record,
             ":/terminated-mz700.png", "<1 Minute", kReceiverResiduals),
        test("TestSpurious_MZ700", "Spurious", "spurious", 3, A::Record,
             ":/direct-single-mz700.png", "2 Minutes", kInputSpurious),
        test("TestTimebase_MZ700", "Timebase", "timebase", 1, A::Record,
             ":/direct-single-mz700.png", "<1 Minute", kTimebaseFactory),

        // NV290
        test("TestAmplitudeHi_NV290", "Amplitude Accuracy \n(10MHz - 20GHz)",
             "amplitude_accuracy_hi", 1, A::Record, ":/splitter_diagram-nv290-10db.png",
             "5 Minutes", ANALYZER_AMPLITUDE("NV290")),
        test("TestAmplitudeLo_NV290", "Amplitude Accuracy \n(100kHz - 9.99MHz)",
             "amplitude_accuracy_lo", 1, A::Record, ":/splitter_diagram_2-nv290-10db.png",
             "1 Minute", ANALYZER_AMPLITUDE("NV290")),
        test("TestDANL_NV290", "DANL", "danl", 5, A::Record, ":/terminated-nv290.png", "2 Minutes",
             kReceiverDanl),
        test("TestGPS_NV290", "GPS", "gps", 0, A::Record, ":/gps-nv290.png", "4 Minutes", kGps),
        test("TestIP2_NV290", "IP2", "ip2", 3, A::Record, ":/2sig-gens-nv290.png", "5 Minutes",
             kIp2),
        test("TestIP3_NV290", "IP3", "ip3", 3, A::Record, ":/2sig-gens-nv290.png", "8 Minutes",
             kIp3),
        test("TestLOLeakage_NV290", "LO Leakage", "lo_leakage", 4, A::Record, ":/lo_leakage_nv.png",
             "1 Minute", LO_LEAKAGE("NV290")),
        test("TestPhaseNoise_NV290", "Phase Noise", "phase_noise", 6, A::Record,
             ":/jdlt7-nv290.png", "<1 Minute", kPhaseNoise1GHz),
        test("TestResiduals_NV290", "Residuals", "residuals", 1, A::Record,
             ":/terminated-nv290.png", "<1 Minute", kReceiverResiduals),
        test("TestSpurious_NV290", "Spurious", "spurious", 1, A::Record,
             ":/direct-single-nv290.png", "2 Minutes", kInputSpurious),
        test("TestTimebase_NV290", "Timebase", "timebase", 1, A::Record,
             ":/direct-single-nv290.png", "<1 Minute", kTimebaseFactory),

        // MZ860B/C, with and without the IF output option
        test("TestAmplitudeHi_MZ860", "Amplitude Accuracy \n(10MHz - 43.5GHz)",
             "amplitude_accuracy_hi", 2, A::RecordIfOption,
             ":/splitter_diagram-mz700-no-10db-pad-01.png", "3 Minutes",
             ANALYZER_AMPLITUDE("MZ860")),
        test("TestAmplitudeLo_MZ860", "Amplitude Accuracy \n(100kHz - 9.99MHz)",
             "amplitude_accuracy_lo", 1, A::Record, ":/splitter_diagram_2-mz860-no-pad.png",
             "1 Minute", ANALYZER_AMPLITUDE("MZ860")),
        test("TestDANL_MZ860", "DANL", "danl", 5, A::RecordIfOption, ":/terminated-mz700.png",
             "4 Minutes",
             "This tests measures displayed average noise level at a -20 dBm reference level in "
             "dBm/Hz."),
        test("TestDDRMemory_MZ860", "DDR Memory", "ddr", 0, A::Record, ":/mz.png", "<1 Minute",
             "This exhaustively tests the DDR memory of the MZ860."),
        test("TestGPS_MZ860", "GPS", "gps", 0, A::Record, ":/gps-mz700.png", "4 Minutes", kGps),
        test("TestIFOutputAmplitude_MZ860", "IF Output Amplitude", "if_output_amplitude", 2,
             A::Record, ":/mz860_if_output.png", "1 Minute",
             "This tests the amplitude of the IF Output coming out of the 10 MHz Reference output "
             "BNC port on MZ860B with IF Output option."),
        test("TestIFOutputImageResponse_MZ860", "IF Output Image Response",
             "if_output_image_response", 2, A::Record, ":/mz860_if_output.png", "1 Minute",
             "This tests the image response of the IF Output coming out of the 10 MHz Reference "
             "output BNC port on MZ860B with IF Output option."),
        test("TestIP2_MZ860", "IP2", "ip2", 3, A::RecordIfOption,
             ":/2sig-gens-mz860_coupler-divider.png", "8 Minutes", kIp2),
        test("TestIP3_MZ860", "IP3", "ip3", 3, A::RecordIfOption,
             ":/2sig-gens-mz860_coupler-divider.png", "14 Minutes", kIp3),
        test("TestLOLeakage_MZ860", "LO Leakage", "lo_leakage", 3, A::RecordIfOption,
             ":/lo_leakage_mz-01.png", "2 Minutes", LO_LEAKAGE("MZ860")),
        test("TestPhaseNoiseHigh_MZ860", "Phase Noise \n(1MHz - 10MHz)", "phase_noise_high", 2,
             A::Record, ":/direct-single-mz700.png", "<1 Minute",
             "This tests the phase noise of the device at 20 GHz."),
        test("TestPhaseNoiseLow_MZ860", "Phase Noise \n(10Hz - 1MHz)", "phase_noise_low", 6,
             A::Record, ":/jdlt7-mz700.png", "<1 Minute",
             "This tests the phase noise of the device at 1 GHz."),
        test("TestPreselectorAccuracy_MZ860", "Preselector Accuracy", "preselector_accuracy", 2,
             A::Record, ":/splitter_diagram-mz700-no-10db-pad-01.png", "8 Minutes",
             "This tests the amplitude accuracy, or how accurately the MZ860 measures the "
             "amplitude of a signal, with the preselector on. This tests signals at many "
             "frequencies and at several attenuator settings."),
        test("TestResiduals_MZ860", "Residuals", "residuals", 3, A::RecordIfOption,
             ":/terminated-mz700.png", "<1 Minute", kReceiverResiduals),
        test("TestSpurious_MZ860", "Spurious", "spurious", 2, A::RecordIfOption,
             ":/direct-single-mz700.png", "4 Minutes",
             "This test measures input related spurious. It includes harmonics, images, and "
             "non-harmonic spurious signals."),
        test("TestTimebase_MZ860", "Timebase", "timebase", 1, A::Record,
             ":/direct-single-mz700.png", "<1 Minute", kTimebaseFactory),
        notRequired(test("TestVSWR_MZ860", "VSWR", "vswr", 3, A::RecordIfOption, ":/mz860_vswr.png",
                         "1 Minute", "This tests the VSWR of the MZ860B.")),
    };
}

#define XKD_ROWS(model, ifPicture, amplitudePicture, picture)                                      \
    test("TestIFFlatness_" model, "IF Flatness", "if_flatness", 2, A::Record, ifPicture,           \
         "1 Minute", "This tests the IF flatness at key frequencies"),                             \
        test("TestAmplitude_" model, "Amplitude", "amplitude", 1, A::Record, amplitudePicture,     \
             "5 Minutes", GENERATOR_AMPLITUDE(model)),                                             \
        test("TestTimebase_" model, "Timebase", "timebase", 1, A::Record, picture, "<1 Minute",    \
             kTimebaseMechanical),                                                                 \
        test("TestHarmonics_" model, "Harmonics", "harmonics", 1, A::Record, picture,              \
             "< 1 Minute", "This tests the harmonics at different frequencies."),                  \
        test("TestImageResponseNarrow_" model, "Image Response\n 20MHz", "image_response_narrow",  \
             1, A::Record, picture, "2 Minutes",                                                   \
             "This tests the image response of the device at different frequencies."),             \
        test("TestImageResponseFull_" model, "Image Response\n 40MHz", "image_response_full", 1,   \
             A::Record, picture, "2 Minutes",                                                      \
             "This tests the image response of the device at different frequencies."),             \
        test("TestCarrierFeedthrough_" model, "Carrier Feedthrough", "carrier_feedthrough", 1,     \
             A::Record, picture, "2 Minutes",                                                      \
             "This tests the 0 Hz feedthrough of the carrier signal at different frequencies."),   \
        test("TestSpurious_" model, "Other Spurious\n Mod On", "spurious", 1, A::Record, picture,  \
             "2 Minutes",                                                                          \
             "This tests the spurious response of the device at different "                        \
             "frequencies."),                                                                      \
        test("TestPhaseNoise_" model, "Phase Noise", "phase_noise", 1, A::Record, picture,         \
             "< 1 Minute", "Tests the phase noise of the " model),                                 \
        test("TestEVM_" model, "EVM", "evm", 5, A::Record, picture, "2 Minutes",                   \
             "Tests the EVM of the " model),                                                       \
        test("TestACPR_" model, "Adjacent\n Channel Power Ratio", "adjacent_channel_power_ratio",  \
             2, A::Record, picture, "< 1 Minute",                                                  \
             "Tests the adjacent channel power of the " model)

std::vector<TestClassInfo> generatorTests()
{
    return {
        // YLM700 network analyzer: the port tests show the port.
        internalNotRequired(test("CollectHarmonicData_YLM700", "Typical Harmonics - Port %d", "", 0,
                                 A::RecordPort, ":/ylm-p%d-mz860.png", "2 Minutes",
                                 "This collects typical harmonic data at port %d.")),
        test("TestDynamicRange_YLM700", "Dynamic Range", "dynamic_range", 4, A::Record,
             ":/terminated-ylm700.png", "<1 Minute", "This tests the dynamic range."),
        test("TestGageConnector_YLM700", "Gage Connector", "gage_connector", 1, A::Record,
             ":/ylm-connector-gage.png", "<1 Minute",
             "This measures the protrusion or recession of the connectors."),
        test("TestSourcePower_YLM700", "Source Power - Port %d", "source_power", 2, A::RecordPort,
             ":/ylm-p%d-pow-sens.png", "2 Minutes",
             "This tests the amplitude accuracy of the source power."),
        test("TestSpurious_YLM700", "Nonharmonic Spurious - Port %d", "spurious", 2, A::RecordPort,
             ":/ylm-p%d-mz860.png", "2 Minutes",
             "This tests nonharmonic spurious signals present because of the input signal."),
        test("TestTimebase_YLM700", "Timebase", "timebase", 1, A::Record, ":/ylm-p1-mz860.png",
             "<1 Minute", kTimebaseFactory),
        test("TestTraceNoise_YLM700", "Trace Noise", "trace_noise", 1, A::Record, ":/ylm-thru.png",
             "<1 Minute", "This tests the trace noise."),
        test("TestUncorrectedErrorTerms_YLM700", "Uncorrected Error Terms",
             "uncorrected_error_terms", 2, A::Record, ":/ylm.png", "<1 Minute",
             "This tests the uncorrected error terms."),

        // XKD900A and XKD80A vector generators
        XKD_ROWS("XKD900A", ":/xkd900-pow-sens.png", ":/xkd900-pow-sens-mz-2-process.png",
                 ":/xkd900-mz.png"),
        XKD_ROWS("XKD80A", ":/powermeter-sensor-dut.png", ":/pow-met-mz-2-process.png",
                 ":/dut-mz700.png"),

        // XKD37A signal generator
        test("TestAmplitude_XKD37A", "Amplitude", "amplitude", 1, A::None, ":/xkd_power_meter.png",
             "6 Minutes", GENERATOR_AMPLITUDE("XKD37A")),
        test("TestModRelAmplitude_XKD37A", "Modulation Relative Amplitude",
             "modulation_relative_amplitude", 1, A::None, ":/xkd_power_meter.png", "<1 Minute",
             "This tests the modulation relative amplitude accuracy, or how accurately the XKD37A "
             "generates a modulated signal relative to a continuous signal of given amplitude. A "
             "QPSK modulation is used for this test."),
        test("TestPulseRatio_XKD37A", "Pulse Ratio", "pulse_ratio", 1, A::None, ":/xkd_kr.png",
             "<1 Minute",
             "This tests the On/Off ratio for pulse, or the difference in amplitude between the "
             "'ON' and 'OFF' states of a pulse signal. This tests at frequencies across the "
             "XKD37A's spectrum."),
        test("TestTHD_XKD37A", "THD", "thd", 2, A::None, ":/xkd_kr.png", "<1 Minute",
             "This tests the AM/FM total harmonic distortion."),
        test("TestTimebase_XKD37A", "Timebase", "timebase", 1, A::None, ":/xkd_kr.png", "<1 Minute",
             "This tests the accuracy of the internal timebase. If the error is more than 5 parts "
             "per million, you may wish to mechanically adjust the timebase according to the "
             "manual."),

        // HW380A and HW17A tracking generators. The amplitude page shows the shorter time and
        // another picture once an MZ700 receiver is open; at construction none is.
        test("TestAmplitude_HW380A", "Amplitude", "amplitude", 1, A::None, ":/4-process.png",
             "55 Minutes", GENERATOR_AMPLITUDE("HW380A")),
        test("TestTimebase_HW380A", "Timebase", "timebase", 1, A::None, ":/lo_leakage.png",
             "<1 Minute", kTimebaseFactory),
        test("TestAmplitude_HW17A", "Amplitude", "amplitude", 1, A::None, ":/4-process.png",
             "18 Minutes", GENERATOR_AMPLITUDE("HW17A")),
        test("TestTimebase_HW17A", "Timebase", "timebase", 1, A::None, ":/lo_leakage.png",
             "<1 Minute", kTimebaseFactory),
    };
}

std::vector<TestClassInfo> fixtureTests()
{
    return {
        // ZD600 phase-noise test set
        test("TestCurrentReadback_ZD600", "Current Readback Accuracy", "current_readback_accuracy",
             1, A::None, ":/zd600-current-readback.png", "1 Minute",
             "This tests the current readback accuracy, or how accurately the ZD600 reports "
             "current under load."),
        test("TestPort_ZD600", "RF Out %d", "rf_port", 4, A::Port, ":/zd600_vna_p%d.png",
             "<1 Minute", "This tests the insertion loss and VSWR of the RF port."),
        test("TestSupplyVoltage_ZD600", "Supply Voltage Accuracy", "supply_voltage_accuracy", 1,
             A::None, ":/zd600-v-supply.png", "1 Minute",
             "This tests the supply voltage accuracy, or how accurately the ZD600 generates a "
             "voltage at the supply port."),
        test("TestTuneVoltage_ZD600", "Tune Voltage Accuracy", "tune_voltage_accuracy", 1, A::None,
             ":/zd600-v-tune.png", "1 Minute",
             "This tests the tune voltage accuracy, or how accurately the ZD600 generates a "
             "voltage at the tune port."),
        test("TestVoltageReadback_ZD600", "Voltage Readback Accuracy", "voltage_readback_accuracy",
             1, A::None, ":/zd600-v-supply.png", "1 Minute",
             "This tests the voltage readback accuracy, or how accurately the ZD600 reports "
             "voltage at the supply port."),

        // JDLT-7 reference source
        test("TestFrequency_JDLT7", "Frequency Range", "frequency_range", 1, A::None,
             ":/dut-mz700.png", "2 Minutes",
             "This tests the frequency range of the device, ensuring that it can generate a "
             "signal at offsets of at least +/- 1 kHz from its nominal 1 GHz output frequency."),
        test("TestOutputPower_JDLT7", "Output Power", "output_power", 1, A::None,
             ":/powermeter-sensor-dut.png", "<1 Minute",
             "This tests the output power accuracy, or how accurately the device generates a +10 "
             "dBm signal. This tests the signal at 1 GHz."),
        test("TestPhaseNoise_JDLT7", "Phase Noise", "phase_noise", 6, A::None, ":/jdlt7-ssa.png",
             "4 Minutes", "This tests the phase noise of the device at 1 GHz."),
        test("TestSpectralPurity_JDLT7", "Spectral Purity", "spectral_purity", 2, A::None,
             ":/dut-mz700.png", "<1 Minute",
             "This tests the spectral purity of the device. It measures the first five "
             "harmonics, and the next highest peak, against the amplitude of the fundamental at 1 "
             "GHz."),

        // TWX70 and TWX3 RF switches
        test("TestPort_TWX70", "Port %d", "port", 5, A::RecordPort, ":/twx70_vna_p%d.png",
             "<1 Minute", kPortSwitch),
        test("TestPort_TWX3", "Port %d", "port", 5, A::RecordPort, ":/twx3_vna_p%d.png",
             "<1 Minute", kPortSwitch),

        // Chamber lines: one test per flex cable, title line + 1
        reviewOnFail(test("TestLine_VORTA_Fwd", "Flex Cable %d", "", 0, A::LineStart,
                          ":/vorta-fwd.png", "<13 Minutes",
                          "This measures the path loss for the VORTA in the direction used to "
                          "chamber KR and LT series devices.")),
        reviewOnFail(test("TestLine_VORTA_Rev", "Flex Cable %d", "", 0, A::LineStart,
                          ":/vorta-rev.png", "<13 Minutes",
                          "This measures the path loss for the VORTA in the reverse direction "
                          "used to chamber XKD80 series devices.")),
        reviewOnFail(test("TestLine_SP6T_20G", "Flex Cable %d", "", 0, A::LineStart,
                          ":/mz700_chamber.png", "<20 Minutes",
                          "This measures the path loss for the SP6T used to chamber MZ700 series "
                          "devices.")),
        reviewOnFail(test("TestLine_SP6T_20G_XKD", "Flex Cable %d", "", 0, A::LineStart,
                          ":/mz700_chamber.png", "<20 Minutes",
                          "This measures the path loss for the SP6T used to chamber XKD900 series "
                          "devices.")),
        reviewOnFail(test("TestLine_SP6T_44G", "Flex Cable %d", "", 0, A::LineStart,
                          ":/mz860_chamber.png", "<50 Minutes",
                          "This test characterizes the path loss for the SP6T and flex cables "
                          "used in the MZ860 chamber adjustment.")),
        reviewOnFail(test("TestLine_SP6T_44G_20G", "Flex Cable %d", "", 0, A::LineStart,
                          ":/mz860_chamber.png", "<20 Minutes",
                          "This test characterizes the path loss for the SP6T and flex cables "
                          "used in the MZ860 chamber for MZ700 adjustment runs.")),

        // Phase-noise test system
        test("TestAccuracy_PhaseNoiseTestSystem", "Phase Noise Accuracy", "phase_noise_accuracy", 1,
             A::None, ":/phase_noise_test_system_2step.png", "1 Minute",
             "This tests the phase noise accuracy."),
        test("TestSensitivity_PhaseNoiseTestSystem", "Phase Noise Sensitivity",
             "phase_noise_sensitivity", 5, A::None, ":/phase_noise_test_system.png", "1 Minute",
             "This tests the phase noise sensitivity."),
    };
}

std::vector<TestClassInfo> buildCatalogue()
{
    std::vector<TestClassInfo> rows;
    for (auto part : {analyzerTests(), receiverTests(), generatorTests(), fixtureTests()})
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

QString withNumber(const char* text, const TestClassInfo& info, int argument)
{
    QString pattern = QString::fromUtf8(text);
    switch (TestCatalogue::shownNumber(info.arguments)) {
    case ShownNumber::None:
        break;
    case ShownNumber::Argument:
        pattern.replace(QLatin1String("%d"), QString::number(argument));
        break;
    case ShownNumber::ArgumentPlusOne:
        pattern.replace(QLatin1String("%d"), QString::number(argument + 1));
        break;
    }
    return pattern;
}

} // namespace

const std::vector<TestClassInfo>& TestCatalogue::all()
{
    static const std::vector<TestClassInfo> rows = buildCatalogue();
    return rows;
}

const TestClassInfo* TestCatalogue::find(const QString& className)
{
    const auto& rows = all();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const TestClassInfo& row) {
        return className == QLatin1String(row.className);
    });
    return it == rows.end() ? nullptr : &*it;
}

ShownNumber TestCatalogue::shownNumber(TestArguments arguments)
{
    switch (arguments) {
    case TestArguments::RecordChannel:
    case TestArguments::LineStart:
        return ShownNumber::ArgumentPlusOne;
    case TestArguments::RecordPort:
    case TestArguments::Port:
        return ShownNumber::Argument;
    case TestArguments::None:
    case TestArguments::Record:
    case TestArguments::RecordIfOption:
        return ShownNumber::None;
    }
    return ShownNumber::None;
}

QString TestCatalogue::title(const TestClassInfo& info, int argument)
{
    return withNumber(info.title, info, argument);
}

QString TestCatalogue::setupPicture(const TestClassInfo& info, int argument)
{
    return withNumber(info.setupPicture, info, argument);
}

QString TestCatalogue::description(const TestClassInfo& info, int argument)
{
    return withNumber(info.description, info, argument);
}

bool TestCatalogue::takesRecord(TestArguments arguments)
{
    return arguments == TestArguments::Record || arguments == TestArguments::RecordChannel ||
           arguments == TestArguments::RecordPort || arguments == TestArguments::RecordIfOption;
}

bool TestCatalogue::takesArgument(TestArguments arguments)
{
    return arguments != TestArguments::None && arguments != TestArguments::Record;
}
