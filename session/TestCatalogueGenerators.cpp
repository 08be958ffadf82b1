// Constructor facts of the generator and network-analyzer test classes: YLM700, XKD900A,
// XKD80A, XKD37A, HW380A, HW17A.
#include "session/TestCatalogueRows.h"

namespace testcatalogue {

namespace {

using A = TestArguments;

// Timebase text used only by the two XKD_ROWS expansions, XKD900A and XKD80A. Unlike
// kTimebaseFactory from the rows header, it points to a mechanical adjustment. The XKD37A row
// below writes its own copy with a 5 ppm threshold instead of 1 ppm.
constexpr const char* kTimebaseMechanical =
    "This tests the accuracy of the internal timebase. If the error is more than 1 part per "
    "million, you may wish to mechanically adjust the timebase according to the manual.";

} // namespace

// Expands to eleven comma-separated test() rows, IF flatness through ACPR, all with A::Record, and
// ends without a trailing comma, so each use inside the braced list needs one after it. model must
// be a string literal, because it is joined to neighbouring literals by adjacent-literal
// concatenation and passed on to GENERATOR_AMPLITUDE. For example, XKD_ROWS("XKD80A", ...) yields
// "TestIFFlatness_XKD80A" and "TestEVM_XKD80A", and each such name needs a registeredTests entry.
// ifPicture feeds only the IF flatness row, amplitudePicture only the amplitude row, and picture
// the other nine.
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

// Returns the generator and network-analyzer rows in the order written: eight YLM700 rows, two
// eleven-row XKD_ROWS blocks, five XKD37A rows, then two rows each for HW380A and HW17A.
// CollectHarmonicData_YLM700 has an empty limits key and zero limits and is wrapped in
// internalNotRequired. It is the only row in this list whose flags differ from test()'s defaults.
std::vector<TestClassInfo> generatorTests()
{
    // The YLM700 rows that pass A::RecordPort carry a %d in both title and picture path; the other
    // YLM700 rows and the XKD rows use A::Record, and the XKD37A, HW380A and HW17A rows use
    // A::None. TestFactory::create calls qFatal when a row's maker returns null for the row's
    // arguments, so a changed argument kind must stay in step with what that class's maker
    // accepts. kTimebaseFactory is shared by the YLM700, HW380A and HW17A timebase rows.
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

} // namespace testcatalogue
