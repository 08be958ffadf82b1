// Constructor facts of the receiver test classes: QDX7800, MZ700A/B/C, NV290, MZ860B/C.
#include "session/TestCatalogueRows.h"

namespace testcatalogue {

namespace {

using A = TestArguments;

// GPS text shared by the four GPS rows: QDX7800, MZ700, NV290 and MZ860. Each of those rows passes
// a limits key but a limit count of zero and is wrapped in writesNoRecord. The two DDR memory rows
// are treated the same way.
constexpr const char* kGps =
    "This tests the ability of the device to lock and synchronize with a GPS source.";
// DANL text for the QDX7800, MZ700 and NV290 rows. The MZ860 DANL row spells out its own wording,
// so editing this constant leaves that page unchanged.
constexpr const char* kReceiverDanl =
    "This tests the Displayed Average Noise Level at a -20 dBm reference level, in dBm/Hz.";
// Residuals text for the QDX7800, MZ700, NV290 and MZ860 residuals rows, all at a -20 dBm
// reference level, so a change here alters all four pages together. The QDX7800 row passes it with
// A::RecordChannel and one limit; the others use different argument kinds and limit counts.
constexpr const char* kReceiverResiduals =
    "This tests the residual signals, signals which are present with no input, at a -20 dBm "
    "reference level. The input should be terminated for this test.";

} // namespace

// Works like ANALYZER_AMPLITUDE from the rows header, but adds the preselector clause. model is
// spliced in by adjacent string-literal concatenation, so it has to be a literal.
// PRESELECTOR_AMPLITUDE("MZ860") yields one string beginning "This tests the amplitude accuracy,
// or how accurately the MZ860 measures". Being a macro outside the namespace, it stays defined for
// the rest of this translation unit.
#define PRESELECTOR_AMPLITUDE(model)                                                               \
    "This tests the amplitude accuracy, or how accurately the " model                              \
    " measures the amplitude of a signal, with the preselector on. This tests signals at many "    \
    "frequencies and at several attenuator settings."

// Returns the receiver rows in the order written, grouped QDX7800, MZ700, NV290 and MZ860. Every
// class name here has a matching registeredTests entry in TestFactory, which create needs when the
// row is built. Three wrappers change the usual flags: writesNoRecord on the GPS and DDR memory
// rows, internalNotRequired on TestVSGCarrierFT_QDX7800, and notRequired on TestVSWR_MZ860.
std::vector<TestClassInfo> receiverTests()
{
    // Argument kinds differ by family. QDX7800 measurement rows use A::RecordChannel, while its
    // GPS, phase noise, timebase and VSG rows use A::Record. MZ700 and NV290 rows all use
    // A::Record. On MZ860, AmplitudeHi, DANL, IP2, IP3, LO leakage, residuals, spurious and VSWR
    // use A::RecordIfOption; the rest keep A::Record. Model text given to the page macros need not
    // match the class suffix: the QDX7800 amplitude row passes "QDX7800A" and the MZ700 amplitude
    // and LO rows pass "MZ700A".
    return {
        // QDX7800: the per-channel tests show channel + 1.
        test("TestAmplitude_QDX7800", "Channel %d Amplitude Accuracy \n(10MHz - 20GHz)",
             "amplitude_accuracy", 2, A::RecordChannel, ":/splitter_diagram-QDX7800.png",
             "5 Minutes", ANALYZER_AMPLITUDE("QDX7800A")),
        test("TestDANL_QDX7800", "Channel %d DANL", "danl", 5, A::RecordChannel,
             ":/terminated-QDX7800.png", "2 Minutes", kReceiverDanl),
        writesNoRecord(test("TestGPS_QDX7800", "GPS", "gps", 0, A::Record, ":/gps-QDX7800.png",
                            "4 Minutes", kGps)),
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
        writesNoRecord(test("TestDDRMemory_MZ700", "DDR Memory", "ddr", 0, A::Record, ":/mz.png",
                            "<1 Minute", "This exhaustively tests the DDR memory of the MZ700.")),
        writesNoRecord(test("TestGPS_MZ700", "GPS", "gps", 0, A::Record, ":/gps-mz700.png",
                            "4 Minutes", kGps)),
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
             PRESELECTOR_AMPLITUDE("MZ700")),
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
        writesNoRecord(test("TestGPS_NV290", "GPS", "gps", 0, A::Record, ":/gps-nv290.png",
                            "4 Minutes", kGps)),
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
        writesNoRecord(test("TestDDRMemory_MZ860", "DDR Memory", "ddr", 0, A::Record, ":/mz.png",
                            "<1 Minute", "This exhaustively tests the DDR memory of the MZ860.")),
        writesNoRecord(test("TestGPS_MZ860", "GPS", "gps", 0, A::Record, ":/gps-mz700.png",
                            "4 Minutes", kGps)),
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
             PRESELECTOR_AMPLITUDE("MZ860")),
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

} // namespace testcatalogue
