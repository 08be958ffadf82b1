// Constructor facts of the fixture and system test classes: ZD600, JDLT-7, TWX70, TWX3, the
// chamber lines and the phase-noise test system.
#include "session/TestCatalogueRows.h"

namespace testcatalogue {

namespace {

using A = TestArguments;

// Page description shared by the TWX70 and TWX3 port rows. Those two rows differ only in class
// name and picture: both read five limits under the "port" key, pass A::RecordPort, and carry a %d
// in both the title and the picture path. Editing this text changes both pages at once.
constexpr const char* kPortSwitch =
    "This tests the insertion loss, VSWR, and adjacent channel isolation of the port.";

// A chamber-line test: one flex cable, no limits, review on fail.
TestClassInfo lineTest(const char* className, const char* picture, const char* time,
                       const char* description)
{
    // Builds the row with an empty limits key and a limit count of zero, so the line carries no
    // limits. It passes A::LineStart and then wraps the result in reviewOnFail, which sets that
    // flag on top of test()'s usual ones. Callers supply only what differs between lines: class
    // name, picture, time text and description.
    return reviewOnFail(
        test(className, "Flex Cable %d", "", 0, A::LineStart, picture, time, description));
}

} // namespace

// Returns the fixture and system rows in the order written, nineteen in all: five ZD600, four
// JDLT7, two switch, six chamber-line and two phase-noise-system rows. Each className must equal a
// name in TestFactory's registeredTests exactly. Otherwise TestFactory::create stops the program
// with qFatal when that row is built.
std::vector<TestClassInfo> fixtureTests()
{
    // Arguments to test() are, in order: class name, page title, limits key, limit count, argument
    // kind, picture resource, time text and description. TestPort_ZD600 passes A::Port with four
    // limits, where the switch rows use A::RecordPort. The supply-voltage and voltage-readback
    // rows point at the same picture, so replacing that image changes both pages.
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

        // Chamber lines: one test per flex cable, titled line + 1
        lineTest("TestLine_VORTA_Fwd", ":/vorta-fwd.png", "<13 Minutes",
                 "This measures the path loss for the VORTA in the direction used to "
                 "chamber KR and LT series devices."),
        lineTest("TestLine_VORTA_Rev", ":/vorta-rev.png", "<13 Minutes",
                 "This measures the path loss for the VORTA in the reverse direction "
                 "used to chamber XKD80 series devices."),
        lineTest("TestLine_SP6T_20G", ":/mz700_chamber.png", "<20 Minutes",
                 "This measures the path loss for the SP6T used to chamber MZ700 series "
                 "devices."),
        lineTest("TestLine_SP6T_20G_XKD", ":/mz700_chamber.png", "<20 Minutes",
                 "This measures the path loss for the SP6T used to chamber XKD900 series "
                 "devices."),
        lineTest("TestLine_SP6T_44G", ":/mz860_chamber.png", "<50 Minutes",
                 "This test characterizes the path loss for the SP6T and flex cables "
                 "used in the MZ860 chamber adjustment."),
        lineTest("TestLine_SP6T_44G_20G", ":/mz860_chamber.png", "<20 Minutes",
                 "This test characterizes the path loss for the SP6T and flex cables "
                 "used in the MZ860 chamber for MZ700 adjustment runs."),

        // Phase-noise test system
        test("TestAccuracy_PhaseNoiseTestSystem", "Phase Noise Accuracy", "phase_noise_accuracy", 1,
             A::None, ":/phase_noise_test_system_2step.png", "1 Minute",
             "This tests the phase noise accuracy."),
        test("TestSensitivity_PhaseNoiseTestSystem", "Phase Noise Sensitivity",
             "phase_noise_sensitivity", 5, A::None, ":/phase_noise_test_system.png", "1 Minute",
             "This tests the phase noise sensitivity."),
    };
}

} // namespace testcatalogue
