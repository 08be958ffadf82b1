/*
 * Turns a catalogue row into a live test object by looking up the row's class name in a fixed
 * table of name and maker pairs. registeredTests builds that table once, as a function-local
 * static, and hands out a reference to it. makerFor walks the table front to back and returns the
 * first maker whose name matches, or nullptr. create resolves and calls the maker, copies the
 * row's writesRecord flag onto the new test and, when a bench is given, sets its DUT port setup
 * through setupDutBox. An unregistered name or a null maker result ends the program through
 * qFatal.
 */
#include "session/TestFactory.h"

#include "instruments/DutWrapper.h"

#include "suites/analyzers/TestAmplitudeHi_KR80A.h"
#include "suites/analyzers/TestAmplitudeHi_KR80C.h"
#include "suites/analyzers/TestAmplitudeHi_KR80D.h"
#include "suites/analyzers/TestAmplitudeLo_KR80A.h"
#include "suites/analyzers/TestAmplitudeLo_LT12A.h"
#include "suites/analyzers/TestAmplitudeLo_LT12B.h"
#include "suites/analyzers/TestAmplitudeLo_LT390A.h"
#include "suites/analyzers/TestAmplitudeLo_LT390B.h"
#include "suites/analyzers/TestAmplitudeHi_LT390A.h"
#include "suites/analyzers/TestAmplitudeHi_LT390B.h"
#include "suites/analyzers/TestAmplitudeBroadband_LT390A.h"
#include "suites/analyzers/TestAmplitudeBroadband_LT390B.h"
#include "suites/analyzers/TestAmplitudeHi_LT12A.h"
#include "suites/analyzers/TestAmplitudeHi_LT12B.h"
#include "suites/analyzers/TestAmplitudeVsIF_LT390A.h"
#include "suites/analyzers/TestAmplitudeVsIF_LT390B.h"
#include "suites/analyzers/TestAmplitudeLo_KR80C.h"
#include "suites/analyzers/TestAmplitudeLo_KR80D.h"
#include "suites/analyzers/TestCompression_KR80A.h"
#include "suites/analyzers/TestCompression_KR80C.h"
#include "suites/analyzers/TestCompression_KR80D.h"
#include "suites/analyzers/TestCompression_LT12A.h"
#include "suites/analyzers/TestCompression_LT12B.h"
#include "suites/analyzers/TestPhaseNoise_KR80A.h"
#include "suites/analyzers/TestPhaseNoise_KR80C.h"
#include "suites/analyzers/TestPhaseNoise_KR80D.h"
#include "suites/analyzers/TestPhaseNoise_LT12A.h"
#include "suites/analyzers/TestPhaseNoise_LT12B.h"
#include "suites/analyzers/TestPhaseNoise_LT390A.h"
#include "suites/analyzers/TestPhaseNoise_LT390B.h"
#include "suites/analyzers/TestDANL_KR80A.h"
#include "suites/analyzers/TestDANL_KR80C.h"
#include "suites/analyzers/TestDANL_KR80D.h"
#include "suites/analyzers/TestDANL_LT12A.h"
#include "suites/analyzers/TestDANL_LT12B.h"
#include "suites/analyzers/TestDANL_LT390A.h"
#include "suites/analyzers/TestDANL_LT390B.h"
#include "suites/analyzers/TestResiduals_KR80A.h"
#include "suites/analyzers/TestResiduals_KR80C.h"
#include "suites/analyzers/TestResiduals_KR80D.h"
#include "suites/analyzers/TestResiduals_LT12A.h"
#include "suites/analyzers/TestResiduals_LT12B.h"
#include "suites/analyzers/TestResiduals_LT390A.h"
#include "suites/analyzers/TestResiduals_LT390B.h"
#include "suites/analyzers/TestLOLeakage_KR80A.h"
#include "suites/analyzers/TestLOLeakage_KR80C.h"
#include "suites/analyzers/TestLOLeakage_KR80D.h"
#include "suites/analyzers/TestSFDR_KR80C.h"
#include "suites/analyzers/TestSFDR_KR80D.h"
#include "suites/analyzers/TestTOI_KR80C.h"
#include "suites/analyzers/TestIP2_KR80D.h"
#include "suites/analyzers/TestIP3_KR80D.h"
#include "suites/analyzers/TestTimebase_KR80A.h"
#include "suites/analyzers/TestTimebase_KR80C.h"
#include "suites/analyzers/TestTimebase_KR80D.h"
#include "suites/analyzers/TestTimebase_LT12A.h"
#include "suites/analyzers/TestTimebase_LT12B.h"
#include "suites/analyzers/TestTimebase_LT390A.h"
#include "suites/analyzers/TestTimebase_LT390B.h"
#include "suites/generators/TestAmplitude_HW17A.h"
#include "suites/generators/TestDynamicRange_YLM700.h"
#include "suites/generators/TestUncorrectedErrorTerms_YLM700.h"
#include "suites/generators/CollectHarmonicData_YLM700.h"
#include "suites/generators/TestGageConnector_YLM700.h"
#include "suites/generators/TestSourcePower_YLM700.h"
#include "suites/generators/TestSpurious_YLM700.h"
#include "suites/generators/TestTimebase_YLM700.h"
#include "suites/generators/TestTraceNoise_YLM700.h"
#include "suites/generators/TestAmplitude_HW380A.h"
#include "suites/generators/TestTimebase_HW17A.h"
#include "suites/generators/TestTimebase_HW380A.h"
#include "suites/generators/TestAmplitude_XKD37A.h"
#include "suites/generators/TestModRelAmplitude_XKD37A.h"
#include "suites/generators/TestPulseRatio_XKD37A.h"
#include "suites/generators/TestTHD_XKD37A.h"
#include "suites/generators/TestTimebase_XKD37A.h"
#include "suites/generators/TestTimebase_XKD80A.h"
#include "suites/generators/TestTimebase_XKD900A.h"
#include "suites/generators/TestPhaseNoise_XKD80A.h"
#include "suites/generators/TestPhaseNoise_XKD900A.h"
#include "suites/generators/TestEVM_XKD900A.h"
#include "suites/generators/TestEVM_XKD80A.h"
#include "suites/generators/TestACPR_XKD900A.h"
#include "suites/generators/TestACPR_XKD80A.h"
#include "suites/generators/TestHarmonics_XKD900A.h"
#include "suites/generators/TestHarmonics_XKD80A.h"
#include "suites/generators/TestCarrierFeedthrough_XKD900A.h"
#include "suites/generators/TestCarrierFeedthrough_XKD80A.h"
#include "suites/generators/TestImageResponseNarrow_XKD900A.h"
#include "suites/generators/TestImageResponseNarrow_XKD80A.h"
#include "suites/generators/TestImageResponseFull_XKD900A.h"
#include "suites/generators/TestImageResponseFull_XKD80A.h"
#include "suites/generators/TestSpurious_XKD900A.h"
#include "suites/generators/TestSpurious_XKD80A.h"
#include "suites/generators/TestAmplitude_XKD80A.h"
#include "suites/generators/TestAmplitude_XKD900A.h"
#include "suites/generators/TestIFFlatness_XKD80A.h"
#include "suites/generators/TestIFFlatness_XKD900A.h"
#include "suites/fixtures/TestCurrentReadback_ZD600.h"
#include "suites/fixtures/TestAccuracy_PhaseNoiseTestSystem.h"
#include "suites/fixtures/TestOutputPower_JDLT7.h"
#include "suites/fixtures/TestPhaseNoise_JDLT7.h"
#include "suites/fixtures/TestFrequency_JDLT7.h"
#include "suites/fixtures/TestSpectralPurity_JDLT7.h"
#include "suites/fixtures/TestPort_TWX3.h"
#include "suites/fixtures/TestPort_TWX70.h"
#include "suites/fixtures/TestPort_ZD600.h"
#include "suites/fixtures/TestSensitivity_PhaseNoiseTestSystem.h"
#include "suites/fixtures/TestSupplyVoltage_ZD600.h"
#include "suites/fixtures/TestTuneVoltage_ZD600.h"
#include "suites/fixtures/TestVoltageReadback_ZD600.h"
#include "suites/fixtures/TestLine_SP6T_20G.h"
#include "suites/fixtures/TestLine_SP6T_20G_XKD.h"
#include "suites/fixtures/TestLine_SP6T_44G.h"
#include "suites/fixtures/TestLine_SP6T_44G_20G.h"
#include "suites/fixtures/TestLine_VORTA_Fwd.h"
#include "suites/fixtures/TestLine_VORTA_Rev.h"
#include "suites/receivers/TestAmplitudeHi_MZ700.h"
#include "suites/receivers/TestAmplitudeHi_MZ860.h"
#include "suites/receivers/TestAmplitudeHi_NV290.h"
#include "suites/receivers/TestAmplitudeLo_MZ700.h"
#include "suites/receivers/TestAmplitudeLo_MZ860.h"
#include "suites/receivers/TestAmplitudeLo_NV290.h"
#include "suites/receivers/TestAmplitude_QDX7800.h"
#include "suites/receivers/TestDANL_MZ700.h"
#include "suites/receivers/TestDANL_MZ860.h"
#include "suites/receivers/TestDANL_NV290.h"
#include "suites/receivers/TestDANL_QDX7800.h"
#include "suites/receivers/TestDDRMemory_MZ700.h"
#include "suites/receivers/TestDDRMemory_MZ860.h"
#include "suites/receivers/TestGPS_MZ700.h"
#include "suites/receivers/TestGPS_MZ860.h"
#include "suites/receivers/TestIFOutputAmplitude_MZ860.h"
#include "suites/receivers/TestIFOutputImageResponse_MZ860.h"
#include "suites/receivers/TestVSGAmplitude_QDX7800.h"
#include "suites/receivers/TestVSGCarrierFT_QDX7800.h"
#include "suites/receivers/TestVSGIQImbalance_QDX7800.h"
#include "suites/receivers/TestVSWR_MZ860.h"
#include "suites/receivers/TestGPS_NV290.h"
#include "suites/receivers/TestGPS_QDX7800.h"
#include "suites/receivers/TestPhaseNoiseHigh_MZ860.h"
#include "suites/receivers/TestPhaseNoiseLow_MZ860.h"
#include "suites/receivers/TestPhaseNoise_MZ700.h"
#include "suites/receivers/TestPhaseNoise_NV290.h"
#include "suites/receivers/TestPhaseNoise_QDX7800.h"
#include "suites/receivers/TestResiduals_MZ700.h"
#include "suites/receivers/TestResiduals_MZ860.h"
#include "suites/receivers/TestResiduals_NV290.h"
#include "suites/receivers/TestResiduals_QDX7800.h"
#include "suites/receivers/TestTimebase_MZ700.h"
#include "suites/receivers/TestTimebase_MZ860.h"
#include "suites/receivers/TestTimebase_NV290.h"
#include "suites/receivers/TestTimebase_QDX7800.h"
#include "suites/receivers/TestPreselectorAccuracy_MZ700.h"
#include "suites/receivers/TestPreselectorAccuracy_MZ860.h"
#include "suites/receivers/TestSpurious_MZ700.h"
#include "suites/receivers/TestSpurious_MZ860.h"
#include "suites/receivers/TestSpurious_NV290.h"
#include "suites/receivers/TestSpurious_QDX7800.h"
#include "suites/receivers/TestLOLeakage_MZ700.h"
#include "suites/receivers/TestLOLeakage_MZ860.h"
#include "suites/receivers/TestLOLeakage_NV290.h"
#include "suites/receivers/TestLOLeakage_QDX7800.h"
#include "suites/receivers/TestIP2_MZ700.h"
#include "suites/receivers/TestIP2_MZ860.h"
#include "suites/receivers/TestIP2_NV290.h"
#include "suites/receivers/TestIP2_QDX7800.h"
#include "suites/receivers/TestIP3_MZ700.h"
#include "suites/receivers/TestIP3_MZ860.h"
#include "suites/receivers/TestIP3_NV290.h"
#include "suites/receivers/TestIP3_QDX7800.h"

#include <QtDebug>

#include <vector>

namespace {

// One table entry: a catalogue class name and the maker that builds that class. It is a plain
// aggregate, so the table below is written as braced pairs.
struct RegisteredTest
{
    // Compared against the catalogue row's className, so it must match character for character,
    // including case and suffixes such as "_XKD80A". A near miss like "TestLine_SP6T_20G_xkd"
    // finds nothing, and create then stops with qFatal.
    const char* className;
    // Address of makeTest instantiated for the named class; create calls it with the
    // TestConstruction and treats a null result as fatal. The name string and the template
    // argument are written separately on each row, so they must name the same class or the wrong
    // test is built under that name.
    TestMaker make;
};

// The measuring class of every test the sessions name, by its catalogue class name.
const std::vector<RegisteredTest>& registeredTests()
{
    // Initialised once, on the first call, and reused by every later call. The language serialises
    // that first initialisation when several threads arrive at once. Order matters only if a name
    // appears twice, since makerFor returns the first match. Besides the classes from the fixture,
    // generator and receiver lists, the table also registers KR80, LT12 and LT390 classes.
    static const std::vector<RegisteredTest> table = {
        {"TestAmplitude_QDX7800", &makeTest<TestAmplitude_QDX7800>},
        {"TestAmplitudeHi_MZ700", &makeTest<TestAmplitudeHi_MZ700>},
        {"TestAmplitudeLo_MZ700", &makeTest<TestAmplitudeLo_MZ700>},
        {"TestAmplitudeHi_NV290", &makeTest<TestAmplitudeHi_NV290>},
        {"TestAmplitudeLo_NV290", &makeTest<TestAmplitudeLo_NV290>},
        {"TestAmplitudeHi_MZ860", &makeTest<TestAmplitudeHi_MZ860>},
        {"TestAmplitudeLo_MZ860", &makeTest<TestAmplitudeLo_MZ860>},
        {"TestPreselectorAccuracy_MZ700", &makeTest<TestPreselectorAccuracy_MZ700>},
        {"TestPreselectorAccuracy_MZ860", &makeTest<TestPreselectorAccuracy_MZ860>},
        {"TestAmplitudeHi_KR80A", &makeTest<TestAmplitudeHi_KR80A>},
        {"TestAmplitudeHi_KR80C", &makeTest<TestAmplitudeHi_KR80C>},
        {"TestAmplitudeHi_KR80D", &makeTest<TestAmplitudeHi_KR80D>},
        {"TestAmplitudeLo_KR80A", &makeTest<TestAmplitudeLo_KR80A>},
        {"TestAmplitudeLo_KR80C", &makeTest<TestAmplitudeLo_KR80C>},
        {"TestAmplitudeLo_KR80D", &makeTest<TestAmplitudeLo_KR80D>},
        {"TestAmplitudeLo_LT390A", &makeTest<TestAmplitudeLo_LT390A>},
        {"TestAmplitudeLo_LT390B", &makeTest<TestAmplitudeLo_LT390B>},
        {"TestAmplitudeLo_LT12A", &makeTest<TestAmplitudeLo_LT12A>},
        {"TestAmplitudeLo_LT12B", &makeTest<TestAmplitudeLo_LT12B>},
        {"TestAmplitudeHi_LT390A", &makeTest<TestAmplitudeHi_LT390A>},
        {"TestAmplitudeHi_LT390B", &makeTest<TestAmplitudeHi_LT390B>},
        {"TestAmplitudeBroadband_LT390A", &makeTest<TestAmplitudeBroadband_LT390A>},
        {"TestAmplitudeBroadband_LT390B", &makeTest<TestAmplitudeBroadband_LT390B>},
        {"TestAmplitudeHi_LT12A", &makeTest<TestAmplitudeHi_LT12A>},
        {"TestAmplitudeHi_LT12B", &makeTest<TestAmplitudeHi_LT12B>},
        {"TestAmplitudeVsIF_LT390A", &makeTest<TestAmplitudeVsIF_LT390A>},
        {"TestAmplitudeVsIF_LT390B", &makeTest<TestAmplitudeVsIF_LT390B>},
        {"TestCompression_KR80A", &makeTest<TestCompression_KR80A>},
        {"TestCompression_KR80C", &makeTest<TestCompression_KR80C>},
        {"TestCompression_KR80D", &makeTest<TestCompression_KR80D>},
        {"TestCompression_LT12A", &makeTest<TestCompression_LT12A>},
        {"TestCompression_LT12B", &makeTest<TestCompression_LT12B>},
        {"TestPhaseNoise_KR80A", &makeTest<TestPhaseNoise_KR80A>},
        {"TestPhaseNoise_KR80C", &makeTest<TestPhaseNoise_KR80C>},
        {"TestPhaseNoise_KR80D", &makeTest<TestPhaseNoise_KR80D>},
        {"TestPhaseNoise_LT390A", &makeTest<TestPhaseNoise_LT390A>},
        {"TestPhaseNoise_LT390B", &makeTest<TestPhaseNoise_LT390B>},
        {"TestPhaseNoise_LT12A", &makeTest<TestPhaseNoise_LT12A>},
        {"TestPhaseNoise_LT12B", &makeTest<TestPhaseNoise_LT12B>},
        {"TestTimebase_KR80A", &makeTest<TestTimebase_KR80A>},
        {"TestTimebase_KR80C", &makeTest<TestTimebase_KR80C>},
        {"TestTimebase_KR80D", &makeTest<TestTimebase_KR80D>},
        {"TestTimebase_LT390A", &makeTest<TestTimebase_LT390A>},
        {"TestTimebase_LT390B", &makeTest<TestTimebase_LT390B>},
        {"TestTimebase_LT12A", &makeTest<TestTimebase_LT12A>},
        {"TestTimebase_LT12B", &makeTest<TestTimebase_LT12B>},
        {"TestTimebase_HW380A", &makeTest<TestTimebase_HW380A>},
        {"TestTimebase_HW17A", &makeTest<TestTimebase_HW17A>},
        {"TestAmplitude_HW380A", &makeTest<TestAmplitude_HW380A>},
        {"TestAmplitude_HW17A", &makeTest<TestAmplitude_HW17A>},
        {"TestSupplyVoltage_ZD600", &makeTest<TestSupplyVoltage_ZD600>},
        {"TestTuneVoltage_ZD600", &makeTest<TestTuneVoltage_ZD600>},
        {"TestVoltageReadback_ZD600", &makeTest<TestVoltageReadback_ZD600>},
        {"TestCurrentReadback_ZD600", &makeTest<TestCurrentReadback_ZD600>},
        {"TestPort_ZD600", &makeTest<TestPort_ZD600>},
        {"TestAccuracy_PhaseNoiseTestSystem", &makeTest<TestAccuracy_PhaseNoiseTestSystem>},
        {"TestSensitivity_PhaseNoiseTestSystem", &makeTest<TestSensitivity_PhaseNoiseTestSystem>},
        {"TestOutputPower_JDLT7", &makeTest<TestOutputPower_JDLT7>},
        {"TestPhaseNoise_JDLT7", &makeTest<TestPhaseNoise_JDLT7>},
        {"TestFrequency_JDLT7", &makeTest<TestFrequency_JDLT7>},
        {"TestSpectralPurity_JDLT7", &makeTest<TestSpectralPurity_JDLT7>},
        {"TestPort_TWX70", &makeTest<TestPort_TWX70>},
        {"TestPort_TWX3", &makeTest<TestPort_TWX3>},
        {"TestLine_VORTA_Fwd", &makeTest<TestLine_VORTA_Fwd>},
        {"TestLine_VORTA_Rev", &makeTest<TestLine_VORTA_Rev>},
        {"TestLine_SP6T_20G", &makeTest<TestLine_SP6T_20G>},
        {"TestLine_SP6T_20G_XKD", &makeTest<TestLine_SP6T_20G_XKD>},
        {"TestLine_SP6T_44G", &makeTest<TestLine_SP6T_44G>},
        {"TestLine_SP6T_44G_20G", &makeTest<TestLine_SP6T_44G_20G>},
        {"TestDANL_QDX7800", &makeTest<TestDANL_QDX7800>},
        {"TestDANL_MZ700", &makeTest<TestDANL_MZ700>},
        {"TestDANL_NV290", &makeTest<TestDANL_NV290>},
        {"TestDANL_MZ860", &makeTest<TestDANL_MZ860>},
        {"TestResiduals_QDX7800", &makeTest<TestResiduals_QDX7800>},
        {"TestResiduals_MZ700", &makeTest<TestResiduals_MZ700>},
        {"TestResiduals_NV290", &makeTest<TestResiduals_NV290>},
        {"TestResiduals_MZ860", &makeTest<TestResiduals_MZ860>},
        {"TestTimebase_QDX7800", &makeTest<TestTimebase_QDX7800>},
        {"TestTimebase_MZ700", &makeTest<TestTimebase_MZ700>},
        {"TestTimebase_NV290", &makeTest<TestTimebase_NV290>},
        {"TestTimebase_MZ860", &makeTest<TestTimebase_MZ860>},
        {"TestDDRMemory_MZ700", &makeTest<TestDDRMemory_MZ700>},
        {"TestDDRMemory_MZ860", &makeTest<TestDDRMemory_MZ860>},
        {"TestDANL_KR80A", &makeTest<TestDANL_KR80A>},
        {"TestDANL_KR80C", &makeTest<TestDANL_KR80C>},
        {"TestDANL_KR80D", &makeTest<TestDANL_KR80D>},
        {"TestDANL_LT390A", &makeTest<TestDANL_LT390A>},
        {"TestDANL_LT390B", &makeTest<TestDANL_LT390B>},
        {"TestDANL_LT12A", &makeTest<TestDANL_LT12A>},
        {"TestDANL_LT12B", &makeTest<TestDANL_LT12B>},
        {"TestResiduals_KR80A", &makeTest<TestResiduals_KR80A>},
        {"TestResiduals_KR80C", &makeTest<TestResiduals_KR80C>},
        {"TestResiduals_KR80D", &makeTest<TestResiduals_KR80D>},
        {"TestResiduals_LT390A", &makeTest<TestResiduals_LT390A>},
        {"TestResiduals_LT390B", &makeTest<TestResiduals_LT390B>},
        {"TestResiduals_LT12A", &makeTest<TestResiduals_LT12A>},
        {"TestResiduals_LT12B", &makeTest<TestResiduals_LT12B>},
        {"TestLOLeakage_KR80A", &makeTest<TestLOLeakage_KR80A>},
        {"TestLOLeakage_KR80C", &makeTest<TestLOLeakage_KR80C>},
        {"TestLOLeakage_KR80D", &makeTest<TestLOLeakage_KR80D>},
        {"TestSFDR_KR80C", &makeTest<TestSFDR_KR80C>},
        {"TestSFDR_KR80D", &makeTest<TestSFDR_KR80D>},
        {"TestTOI_KR80C", &makeTest<TestTOI_KR80C>},
        {"TestIP2_KR80D", &makeTest<TestIP2_KR80D>},
        {"TestIP3_KR80D", &makeTest<TestIP3_KR80D>},
        {"TestGPS_QDX7800", &makeTest<TestGPS_QDX7800>},
        {"TestGPS_MZ700", &makeTest<TestGPS_MZ700>},
        {"TestGPS_NV290", &makeTest<TestGPS_NV290>},
        {"TestGPS_MZ860", &makeTest<TestGPS_MZ860>},
        {"TestTimebase_XKD37A", &makeTest<TestTimebase_XKD37A>},
        {"TestAmplitude_XKD37A", &makeTest<TestAmplitude_XKD37A>},
        {"TestModRelAmplitude_XKD37A", &makeTest<TestModRelAmplitude_XKD37A>},
        {"TestTHD_XKD37A", &makeTest<TestTHD_XKD37A>},
        {"TestPulseRatio_XKD37A", &makeTest<TestPulseRatio_XKD37A>},
        {"TestTimebase_XKD900A", &makeTest<TestTimebase_XKD900A>},
        {"TestTimebase_XKD80A", &makeTest<TestTimebase_XKD80A>},
        {"TestPhaseNoise_XKD900A", &makeTest<TestPhaseNoise_XKD900A>},
        {"TestPhaseNoise_XKD80A", &makeTest<TestPhaseNoise_XKD80A>},
        {"TestEVM_XKD900A", &makeTest<TestEVM_XKD900A>},
        {"TestEVM_XKD80A", &makeTest<TestEVM_XKD80A>},
        {"TestACPR_XKD900A", &makeTest<TestACPR_XKD900A>},
        {"TestACPR_XKD80A", &makeTest<TestACPR_XKD80A>},
        {"TestHarmonics_XKD900A", &makeTest<TestHarmonics_XKD900A>},
        {"TestHarmonics_XKD80A", &makeTest<TestHarmonics_XKD80A>},
        {"TestCarrierFeedthrough_XKD900A", &makeTest<TestCarrierFeedthrough_XKD900A>},
        {"TestCarrierFeedthrough_XKD80A", &makeTest<TestCarrierFeedthrough_XKD80A>},
        {"TestImageResponseNarrow_XKD900A", &makeTest<TestImageResponseNarrow_XKD900A>},
        {"TestImageResponseNarrow_XKD80A", &makeTest<TestImageResponseNarrow_XKD80A>},
        {"TestImageResponseFull_XKD900A", &makeTest<TestImageResponseFull_XKD900A>},
        {"TestImageResponseFull_XKD80A", &makeTest<TestImageResponseFull_XKD80A>},
        {"TestSpurious_XKD900A", &makeTest<TestSpurious_XKD900A>},
        {"TestSpurious_XKD80A", &makeTest<TestSpurious_XKD80A>},
        {"TestAmplitude_XKD900A", &makeTest<TestAmplitude_XKD900A>},
        {"TestAmplitude_XKD80A", &makeTest<TestAmplitude_XKD80A>},
        {"TestIFFlatness_XKD900A", &makeTest<TestIFFlatness_XKD900A>},
        {"TestIFFlatness_XKD80A", &makeTest<TestIFFlatness_XKD80A>},
        {"TestUncorrectedErrorTerms_YLM700", &makeTest<TestUncorrectedErrorTerms_YLM700>},
        {"TestDynamicRange_YLM700", &makeTest<TestDynamicRange_YLM700>},
        {"TestSpurious_YLM700", &makeTest<TestSpurious_YLM700>},
        {"CollectHarmonicData_YLM700", &makeTest<CollectHarmonicData_YLM700>},
        {"TestTimebase_YLM700", &makeTest<TestTimebase_YLM700>},
        {"TestSourcePower_YLM700", &makeTest<TestSourcePower_YLM700>},
        {"TestTraceNoise_YLM700", &makeTest<TestTraceNoise_YLM700>},
        {"TestGageConnector_YLM700", &makeTest<TestGageConnector_YLM700>},
        {"TestPhaseNoise_QDX7800", &makeTest<TestPhaseNoise_QDX7800>},
        {"TestPhaseNoise_MZ700", &makeTest<TestPhaseNoise_MZ700>},
        {"TestPhaseNoise_NV290", &makeTest<TestPhaseNoise_NV290>},
        {"TestPhaseNoiseLow_MZ860", &makeTest<TestPhaseNoiseLow_MZ860>},
        {"TestPhaseNoiseHigh_MZ860", &makeTest<TestPhaseNoiseHigh_MZ860>},
        {"TestSpurious_QDX7800", &makeTest<TestSpurious_QDX7800>},
        {"TestSpurious_MZ700", &makeTest<TestSpurious_MZ700>},
        {"TestSpurious_NV290", &makeTest<TestSpurious_NV290>},
        {"TestSpurious_MZ860", &makeTest<TestSpurious_MZ860>},
        {"TestLOLeakage_QDX7800", &makeTest<TestLOLeakage_QDX7800>},
        {"TestLOLeakage_MZ700", &makeTest<TestLOLeakage_MZ700>},
        {"TestLOLeakage_NV290", &makeTest<TestLOLeakage_NV290>},
        {"TestLOLeakage_MZ860", &makeTest<TestLOLeakage_MZ860>},
        {"TestIFOutputAmplitude_MZ860", &makeTest<TestIFOutputAmplitude_MZ860>},
        {"TestIFOutputImageResponse_MZ860", &makeTest<TestIFOutputImageResponse_MZ860>},
        {"TestIP2_QDX7800", &makeTest<TestIP2_QDX7800>},
        {"TestIP2_MZ700", &makeTest<TestIP2_MZ700>},
        {"TestIP2_NV290", &makeTest<TestIP2_NV290>},
        {"TestIP2_MZ860", &makeTest<TestIP2_MZ860>},
        {"TestIP3_QDX7800", &makeTest<TestIP3_QDX7800>},
        {"TestIP3_MZ700", &makeTest<TestIP3_MZ700>},
        {"TestIP3_NV290", &makeTest<TestIP3_NV290>},
        {"TestIP3_MZ860", &makeTest<TestIP3_MZ860>},
        {"TestVSGAmplitude_QDX7800", &makeTest<TestVSGAmplitude_QDX7800>},
        {"TestVSGCarrierFT_QDX7800", &makeTest<TestVSGCarrierFT_QDX7800>},
        {"TestVSGIQImbalance_QDX7800", &makeTest<TestVSGIQImbalance_QDX7800>},
        {"TestVSWR_MZ860", &makeTest<TestVSWR_MZ860>},
    };
    // Returns a reference to the static, which lives until program exit, so callers can keep it
    // without copying the table.
    return table;
}

} // namespace

// Linear search, one string comparison per entry until a hit, so the cost grows with the table.
// The first row whose name equals className wins. No match, including an empty className, gives
// nullptr. For "TestPort_TWX3" it returns &makeTest<TestPort_TWX3>; "testport_twx3" gives nullptr
// because the comparison is case-sensitive.
TestMaker TestFactory::makerFor(const QString& className)
{
    // Iterates by const reference into the shared static table, so no rows are copied per lookup.
    for (const RegisteredTest& row : registeredTests()) {
        // QLatin1String only wraps the stored char pointer, so the table side of the comparison
        // needs no temporary QString.
        if (className == QLatin1String(row.className))
            return row.make;
    }
    // nullptr is the only not-found signal. create turns it into a fatal error; any other caller
    // has to check for it itself.
    return nullptr;
}

// Preconditions: c.entry and c.entry->testClass must be non-null, since both are dereferenced
// before any check; c.bench may be null. The order is fixed: the maker builds the object, then the
// catalogue flag is written, then the DUT port setup. Both later assignments therefore overwrite
// whatever the constructor left in those members.
CalTest* TestFactory::create(const TestConstruction& c)
{
    // The name comes from the catalogue row, so the row lists in the catalogue sources decide
    // which class gets built here.
    const char* className = c.entry->testClass->className;
    // Converted with fromLatin1 to match the Latin-1 reading makerFor applies to the table names,
    // so both sides of the comparison decode bytes the same way.
    const TestMaker make = makerFor(QString::fromLatin1(className));
    // qFatal ends the process, by default through abort, so an unregistered catalogue name never
    // reaches a session as a null test. The message names the class that has no table entry.
    if (make == nullptr)
        qFatal("Test class %s is not registered", className);
    // The maker receives the whole construction, including entry, bench and kind.
    CalTest* test = make(c);
    // A registered maker can still return null. The message ties this case to the row's arguments,
    // so a row whose argument kind does not suit its class also stops the program here.
    if (test == nullptr)
        qFatal("Test class %s has no constructor for its catalogue row's arguments", className);
    // Set after construction, so the catalogue row decides it: rows wrapped in writesNoRecord,
    // such as the GPS and DDR memory rows, carry their own value of this flag, and whatever the
    // constructor assigned is replaced.
    test->writesResultsRecord = c.entry->testClass->writesRecord;
    // Runs only when a bench is supplied; without one, setupDutPort keeps the value the
    // constructor gave it. setupDutBox receives the bench together with the construction's kind.
    if (c.bench != nullptr)
        test->setupDutPort = setupDutBox(*c.bench, c.kind);
    // Returned as the raw pointer the maker produced; this function keeps no copy of it.
    return test;
}
