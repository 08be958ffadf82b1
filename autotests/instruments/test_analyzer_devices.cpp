// The MZ and NV wrappers over their library stand-ins on the simulated bench: opening, the status
// rules, sweeps of a generator tone, I/Q, GPS, timebase and memory calls, and the MZ (and the KR)
// as lab spectrum analyzer.
#include "AnalyzerBench.h"
#include "DueDateCases.h"

#include "instruments/dut/KRDevice.h"
#include "instruments/dut/MZDevice.h"
#include "instruments/dut/NVDevice.h"
#include "instruments/lab/QDateDialog.h"

#include "kr_api.h"
#include "mz_api.h"
#include "nv_api.h"

#include <QCalendarWidget>
#include <QElapsedTimer>

#include <cmath>

using vtsim::SimBench;

namespace {

// Each test gets one MZ and one NV wrapper; the fixture's bench, time scale and prompts come from
// AnalyzerBench.
class AnalyzerDevices : public AnalyzerBench
{
protected:
    // kind is set before open because it decides how the unit is looked for: USB or the networked
    // address, as the first test shows.
    bool openMz(DeviceName kind)
    {
        mz.kind = kind;
        return mz.open();
    }
    // A peak sweep around a frequency with the MZ codes of the receiver tests.
    std::pair<double, double> mzPeak(double centre, double span = 1e6, double rbw = 10e3,
                                     double ref = 0.0)
    {
        // rbw is passed for both bandwidth arguments, followed by the fixed codes of the receiver
        // tests; the pair is (level, frequency).
        return mz.sweepPeak(centre, span, rbw, rbw, ref, 0, 0, 1, 2, 0, 0);
    }

    MZDevice mz;
    NVDevice nv;
};

// The cases cover both addresses. Kinds 13 and 14 open only a unit without the networked address,
// and kinds 15, 18 and 19 open only one that has it. Kind 13 is also tried on a networked unit,
// where it is refused. A refusal shows exactly one box with status -3.
TEST_F(AnalyzerDevices, MzOpensOverUsbOrByTheNetworkAddressByKind)
{
    struct Case
    {
        int kind;
        bool networkedUnit; // the bench's MZ has the networked address
        bool opens;
    };
    const Case cases[] = {{13, false, true},  {14, false, true},  {15, false, false},
                          {18, false, false}, {19, false, false}, {15, true, true},
                          {18, true, true},   {19, true, true},   {13, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // editUnit reloads the whole bench, so the networked address set in one case does not
        // carry into the next.
        editUnit("MZ", [&](nlohmann::json& u) {
            if (c.networkedUnit)
                u["address"] = MZDevice::kDeviceAddress;
        });
        prompts.clear();
        EXPECT_EQ(openMz(static_cast<DeviceName>(c.kind)), c.opens);
        EXPECT_EQ(mz.isOpen(), c.opens);
        if (c.opens) {
            EXPECT_EQ(mz.serialNumber(), 70342);
            EXPECT_EQ(mz.modelName(), QStringLiteral("MZ700A"));
            EXPECT_EQ(mz.firmwareString(), QStringLiteral("5.3.0"));
            // Kind 19 expects the IF-output option, which the bench's unit has not.
            EXPECT_EQ(prompts.count(), c.kind == 19 ? 1 : 0);
        } else {
            ASSERT_EQ(prompts.count(), 1);
            EXPECT_EQ(prompts.last().title, QStringLiteral("MZ Device Error"));
            EXPECT_EQ(prompts.last().text,
                      QStringLiteral("MZ Device Open Error -3\nNo MZ device found"));
        }
        mz.close();
        EXPECT_EQ(mzSimOpenHandleCount(), 0);
    }
}

// Positive statuses do not mean the same in both families. MZ opens on 1 but refuses 9, while NV
// opens on 9 and refuses 6. Every case shows one box whose text carries the status number.
TEST_F(AnalyzerDevices, OpenStatusesShowTheBoxAndRefuseAsTheFamilyRuleSays)
{
    struct Case
    {
        const char* function;
        double status;
        bool opens;
        const char* title;
    };
    const Case cases[] = {{"mzOpenDevice", 1, true, "MZ Device Error"},
                          {"mzOpenDevice", 9, false, "MZ Device Error"},
                          {"mzOpenDevice", -3, false, "MZ Device Error"},
                          {"nvOpenDevice", 9, true, "NV290 Device Error"},
                          {"nvOpenDevice", 6, false, "NV290 Device Error"},
                          {"nvOpenDevice", -3, false, "NV290 Device Error"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.status));
        // The bench is reloaded for every case so that each one starts from the same bench.
        useBench();
        // The fault's target follows the function's first letter: mz... faults the MZ units, nv...
        // the NV ones.
        statusFault(c.function, c.function[0] == 'm' ? "MZ" : "NV", c.status);
        prompts.clear();
        const bool opened = c.function[0] == 'm' ? openMz(DeviceName::MZ700A) : nv.open();
        EXPECT_EQ(opened, c.opens);
        ASSERT_EQ(prompts.count(), 1);
        EXPECT_EQ(prompts.last().title, QString::fromLatin1(c.title));
        EXPECT_TRUE(prompts.last().text.contains(QString::number(int(c.status))));
        // Both wrappers are closed whichever one was opened, so the handle check counts both
        // families.
        mz.close();
        nv.close();
        EXPECT_EQ(mzSimOpenHandleCount() + nvSimOpenHandleCount(), 0);
    }
}

// Type 3 makes the unit an MZ860B. The device opens in every case, and a warning shows only when
// the unit's IF-output option differs from the one the chosen kind expects.
TEST_F(AnalyzerDevices, Mz860OptionMismatchShowsItsBoxAndStillOpens)
{
    struct Case
    {
        DeviceName kind;
        bool unitHasIf;
        const char* text; // null: no box
    };
    const Case cases[] = {
        {DeviceName::MZ860B, true,
         "MZ860 Option: IF Output connected. Open a new session by selecting this device from "
         "Start New Test menu."},
        {DeviceName::MZ860B, false, nullptr},
        {DeviceName::MZ860BOptIF, false,
         "MZ860 Standard (non-Option: IF Output) connected. Open a new session by selecting this "
         "device from Start New Test menu."},
        {DeviceName::MZ860BOptIF, true, nullptr},
    };
    for (const Case& c : cases) {
        editUnit("MZ", [&](nlohmann::json& u) {
            u["type"] = 3;
            if (c.unitHasIf)
                u["properties"]["ifOutput"] = "1";
        });
        prompts.clear();
        EXPECT_TRUE(openMz(c.kind));
        EXPECT_EQ(mz.modelName(), QStringLiteral("MZ860B"));
        if (c.text == nullptr) {
            EXPECT_EQ(prompts.count(), 0);
        } else {
            ASSERT_EQ(prompts.count(), 1);
            EXPECT_EQ(prompts.last().title, QStringLiteral("Warning"));
            EXPECT_EQ(prompts.last().text, QString::fromLatin1(c.text));
        }
        mz.close();
    }
}

// Versions are compared part by part: 3.4.1 opens although its last part is below 7, and 3.3.6 is
// refused. A refused unit is released, since its handle count is 0.
TEST_F(AnalyzerDevices, NvFirmwareOlderThan337IsRefusedAndReleased)
{
    const struct
    {
        const char* firmware;
        bool opens;
    } cases[] = {{"3.3.7", true},  {"4.0.0", true},  {"3.4.1", true},
                 {"3.3.6", false}, {"3.2.9", false}, {"2.9.9", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmware);
        editUnit("NV", [&](nlohmann::json& u) { u["firmware"] = c.firmware; });
        prompts.clear();
        EXPECT_EQ(nv.open(), c.opens);
        EXPECT_EQ(nv.isOpen(), c.opens);
        EXPECT_EQ(nv.firmwareString(), QString::fromLatin1(c.firmware));
        EXPECT_EQ(nvSimOpenHandleCount(), c.opens ? 1 : 0);
        if (!c.opens) {
            ASSERT_EQ(prompts.count(), 1);
            EXPECT_EQ(prompts.last().title, QStringLiteral("NV290 Firmware Error"));
            EXPECT_EQ(prompts.last().text,
                      QStringLiteral("Firmware %1 is outdated. Must be at least 3.3.7.")
                          .arg(QString::fromLatin1(c.firmware)));
        }
        // Firmware, device type and model are still reported after a refusal, so they are read
        // before the version check closes the unit.
        EXPECT_EQ(nv.deviceType(), 0);
        EXPECT_EQ(nv.modelName(), QStringLiteral("NV290"));
        nv.close();
    }
}

// The expected level is the generator level minus the bench's loss from sigGen to dut. For
// example, -10 dBm through 3 dB reads -13 dBm; with no path the loss is 1000 dB.
TEST_F(AnalyzerDevices, GeneratorToneShowsAtItsLevelAndFrequency)
{
    ASSERT_TRUE(openMz(DeviceName::MZ700A));
    ASSERT_TRUE(nv.open());
    generatorTone(1e9, -10.0);
    const double expected = -10.0 - pathLoss(1e9);

    const auto [level, frequency] = mzPeak(1e9);
    EXPECT_NEAR(level, expected, 0.5);
    EXPECT_NEAR(frequency, 1e9, mz.lastTrace().binSize());
    EXPECT_EQ(mz.lastTrace().size(), mz.sweepPoints());

    const auto [nvLevel, nvFrequency] = nv.sweepPeak(1e9, 1e6, 10e3, 10e3, 0.0, 0, 1, 2, 0);
    EXPECT_NEAR(nvLevel, expected + 0.05, 0.5); // the NV reads 0.05 dB high
    EXPECT_NEAR(nvFrequency, 1e9, nv.lastTrace().binSize());

    // A unit's gain error moves the reading, the others' not.
    SimBench::instance().setFault("gainError", "MZ", 3.0);
    EXPECT_NEAR(mzPeak(1e9).first, expected + 3.0, 0.5);
    EXPECT_NEAR(nv.sweepPeak(1e9, 1e6, 10e3, 10e3, 0.0, 0, 1, 2, 0).first, expected + 0.05, 0.5);
}

TEST_F(AnalyzerDevices, TimebaseErrorShowsAndCoarseTuneTakesItBack)
{
    ASSERT_TRUE(openMz(DeviceName::MZ700A));
    generatorTone(1e9, -10.0);
    // RBW 100 Hz: bins of 24.4 Hz, so that 1 ppm (1 kHz) stands out.
    const double bin = 100.0 / 4.096;
    EXPECT_NEAR(mzPeak(1e9, 20e3, 100.0).second, 1e9, bin);

    // A timebase error of 1 ppm moves a 1 GHz tone by 1 kHz, about 41 bins of 24.4 Hz, far outside
    // the one-bin tolerance.
    SimBench::instance().setFault("timebaseError", "MZ", 1.0);
    EXPECT_NEAR(mzPeak(1e9, 20e3, 100.0).second, 1e9 + 1e3, bin);

    // 1 ppm is 8000 steps of 1/8 ppb.
    const uint16_t nominal = mz.coarseTuneValue();
    EXPECT_EQ(nominal, 32768);
    // 32768 + 8000 = 40768 still fits the 16-bit tune value and cancels the 1 ppm error, bringing
    // the peak back to 1 GHz.
    mz.setCoarseTuneValue(nominal + 8000);
    EXPECT_EQ(mz.coarseTuneValue(), nominal + 8000);
    EXPECT_NEAR(mzPeak(1e9, 20e3, 100.0).second, 1e9, bin);

    // The stored calibration: written, then reloaded over a later change.
    EXPECT_EQ(mz.writeNewTimebaseCal(nominal + 8000), 0);
    mz.setCoarseTuneValue(nominal);
    EXPECT_EQ(mz.loadFlashTimebaseCal(), 0);
    EXPECT_EQ(mz.coarseTuneValue(), nominal + 8000);
}

TEST_F(AnalyzerDevices, SweepLevelAtCentreTakesTheNearestBinAndGuardsAFailedSweep)
{
    ASSERT_TRUE(openMz(DeviceName::MZ700A));
    generatorTone(1e9, -10.0);
    // RBW 4.096 MHz gives 1 MHz bins: span 20 MHz starts at 990 MHz, the centre is bin 10.
    const double level = mz.sweepLevelAtCentre(1e9, 20e6, 4.096e6, 4.096e6, 0.0, 0, 0, 1, 2, 0, 0);
    ASSERT_EQ(mz.lastTrace().size(), 21);
    EXPECT_DOUBLE_EQ(mz.lastTrace().startFrequency(), 990e6);
    EXPECT_DOUBLE_EQ(mz.lastTrace().binSize(), 1e6);
    // The centre level is that bin's value exactly, with no interpolation between bins.
    EXPECT_EQ(level, mz.lastTrace().max[10]);
    EXPECT_NEAR(level, -10.0 - pathLoss(1e9), 0.5);

    // A failed sweep gives -1000 dBm, an empty trace and a closed device, so no stale trace can be
    // read as a measurement.
    statusFault("mzGetSweep", "MZ", -10);
    EXPECT_EQ(mz.sweepLevelAtCentre(1e9, 20e6, 4.096e6, 4.096e6, 0.0, 0, 0, 1, 2, 0, 0), -1000.0);
    EXPECT_EQ(mz.lastTrace().size(), 0);
    EXPECT_FALSE(mz.isOpen());
}

// The overflow code differs by family: status 2 flags it on the MZ, 3 on the NV, and the other
// code flags nothing. A negative status closes either one. The fault hits only the first call, so
// the second sweep runs clean.
TEST_F(AnalyzerDevices, MeasurementStatusesFollowEachFamilysRule)
{
    struct Case
    {
        bool isMz;
        double status;
        bool overflow;
        bool closes;
    };
    const Case cases[] = {{true, 2, true, false},   {true, 3, false, false},
                          {true, -5, false, true},  {false, 3, true, false},
                          {false, 2, false, false}, {false, -5, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.isMz) + " " + std::to_string(c.status));
        useBench();
        generatorTone(1e9, -10.0);
        ASSERT_TRUE(c.isMz ? openMz(DeviceName::MZ700A) : nv.open());
        // The shared checks go through the AnalyzerDevice base, whichever family the case uses.
        AnalyzerDevice& device = c.isMz ? static_cast<AnalyzerDevice&>(mz) : nv;
        statusFault(c.isMz ? "mzGetSweep" : "nvGetSweep", c.isMz ? "MZ" : "NV", c.status, 1);

        const auto peak = c.isMz ? mzPeak(1e9) : nv.sweepPeak(1e9, 1e6, 10e3, 10e3, 0, 0, 1, 2, 0);
        EXPECT_EQ(device.adcOverflowed(), c.overflow);
        EXPECT_EQ(device.isOpen(), !c.closes);
        if (c.closes) {
            // No old or zero-filled values: an empty trace, -1000 dBm.
            EXPECT_EQ(device.lastTrace().size(), 0);
            EXPECT_EQ(peak.first, -1000.0);
        } else {
            EXPECT_NEAR(peak.first, -10.0 - pathLoss(1e9), 0.6);
            // The next sweep clears the flag.
            if (c.isMz)
                mzPeak(1e9);
            else
                nv.sweepPeak(1e9, 1e6, 10e3, 10e3, 0, 0, 1, 2, 0);
            EXPECT_FALSE(device.adcOverflowed());
        }
        mz.close();
        nv.close();
    }
}

TEST_F(AnalyzerDevices, ToneAboveTheReferenceLevelOverflows)
{
    ASSERT_TRUE(openMz(DeviceName::MZ700A));
    generatorTone(1e9, 5.0);
    // The fourth argument is the reference level. A +5 dBm tone under a +10 dBm reference does not
    // overflow, but under -10 dBm it does, and overflow alone leaves the device open.
    mzPeak(1e9, 1e6, 10e3, 10.0);
    EXPECT_FALSE(mz.adcOverflowed());
    mzPeak(1e9, 1e6, 10e3, -10.0);
    EXPECT_TRUE(mz.adcOverflowed());
    EXPECT_TRUE(mz.isOpen());
}

// The cases probe one block's edges: its last serial is in, and the serial after it and the one
// before its start are out. Two more serials fall inside other blocks, and the bench's own serial
// 70342 is in none of them.
TEST_F(AnalyzerDevices, Ip2ExceptionSerialsAreThreeBlocksOfAThousand)
{
    const struct
    {
        long long serial;
        bool exception;
    } cases[] = {{22104000 + 999, true}, {22104000 + 1000, false}, {22104000 - 1, false},
                 {22227000, true},       {22217000 + 500, true},   {70342, false}};
    for (const auto& c : cases) {
        editUnit("MZ", [&](nlohmann::json& u) { u["serial"] = c.serial; });
        ASSERT_TRUE(openMz(DeviceName::MZ700A));
        EXPECT_EQ(mz.isIp2ExceptionSerial(), c.exception) << c.serial;
        mz.close();
    }
}

// On a type 0 unit the check returns false without calling the library, which is why the silent
// fault cannot slow it. A type 1 unit passes until the ddrFail fault is set.
TEST_F(AnalyzerDevices, FullMemoryCheckOnlyForTypesOneToFour)
{
    ASSERT_TRUE(openMz(DeviceName::MZ700A)); // type 0
    SimBench::instance().setFault("silent", "MZ");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(mz.fullMemoryCheck());
    EXPECT_LT(timer.elapsed(), 100); // no call: a silent unit would have held it half a second
    mz.close();
    SimBench::instance().clearFaults();

    editUnit("MZ", [](nlohmann::json& u) { u["type"] = 1; });
    ASSERT_TRUE(openMz(DeviceName::MZ700B));
    EXPECT_TRUE(mz.fullMemoryCheck());
    SimBench::instance().setFault("ddrFail", "MZ");
    EXPECT_FALSE(mz.fullMemoryCheck());
}

TEST_F(AnalyzerDevices, GpsLocksThenDisciplinesUnlessItHasNoFix)
{
    ASSERT_TRUE(openMz(DeviceName::MZ700A));
    ASSERT_TRUE(nv.open());
    std::vector<int> mzStates, nvStates;
    for (int i = 0; i < 6; ++i) {
        mzStates.push_back(mz.gpsState());
        nvStates.push_back(nv.gpsState());
    }
    // Six calls step through 0, 0, 1, 1, 2, 2, two calls per state, and the NV follows the same
    // sequence.
    EXPECT_EQ(mzStates, (std::vector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(nvStates, mzStates);

    SimBench::instance().setFault("gpsNoLock", "NV");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nv.gpsState(), 0);
    // A failed call is no fix either.
    mz.close();
    EXPECT_EQ(mz.gpsState(), 0);
}

TEST_F(AnalyzerDevices, ClosedHandlesAnswerInvalidDevice)
{
    int handle = -1;
    ASSERT_EQ(mzOpenDevice(&handle), mzNoError);
    ASSERT_EQ(mzCloseDevice(handle), mzNoError);
    int state = 0;
    EXPECT_EQ(mzGetGPSState(handle, &state), mzInvalidDeviceErr);
    EXPECT_EQ(mzCloseDevice(handle), mzInvalidDeviceErr);
    // The unit opens again on a new handle.
    int again = -1;
    ASSERT_EQ(mzOpenDevice(&again), mzNoError);
    EXPECT_NE(again, handle);
    EXPECT_EQ(mzOpenDevice(&handle), mzDeviceNotFoundErr); // one unit, open already
    // Closed so that no handle stays open into later tests.
    mzCloseDevice(again);
}

TEST_F(AnalyzerDevices, SilentUnitTimesOutWithinASecondAndCloses)
{
    // Real time, so the one-second limit is measured in real milliseconds; TearDown restores the
    // saved scale.
    vtos::setTimeScale(1.0);
    ASSERT_TRUE(openMz(DeviceName::MZ700A));
    SimBench::instance().setFault("silent", "MZ");
    QElapsedTimer timer;
    timer.start();
    const auto peak = mzPeak(1e9);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(peak.first, -1000.0);
    EXPECT_FALSE(mz.isOpen());
}

TEST_F(AnalyzerDevices, CaptureRendersTheToneAndAFailedCaptureIsZeroed)
{
    ASSERT_TRUE(openMz(DeviceName::MZ700A));
    generatorTone(1e9 + 1e6, -10.0);
    mz.setRefLevel(0.0);
    // The tone sits 1 MHz off the capture centre, inside the capture's band.
    mz.configureIq(1e9, 4, 1, 2.5e6); // 12.5 MHz
    // configureIq must not prompt; any box it raised is listed as a failure.
    for (const auto& p : prompts.asked())
        ADD_FAILURE() << p.title.toStdString() << ": " << p.text.toStdString();
    mz.captureIq(4096);
    ASSERT_EQ(mz.lastCapture().count, 4096);
    EXPECT_TRUE(mz.lastCapture().purge);
    double power = 0.0;
    for (int i = 0; i < 4096; ++i)
        power += std::norm(mz.lastCapture().samples[i]);
    // The mean of |s|² over the 4096 samples, in dB, must match the tone's level at the port.
    EXPECT_NEAR(10 * std::log10(power / 4096), -10.0 - pathLoss(1e9 + 1e6), 0.5);

    statusFault("mzGetIQ", "MZ", -8);
    mz.captureIq(4096);
    // A failed capture leaves all 4096 samples zero rather than the previous capture's values, and
    // closes the device.
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(mz.lastCapture().samples[i], std::complex<float>());
    EXPECT_FALSE(mz.isOpen());
}

TEST_F(AnalyzerDevices, RejectedIqSetUpIsShownOnTheGuiThread)
{
    ASSERT_TRUE(nv.open());
    // A request of 20 MHz of bandwidth is rejected with one box carrying the library's own
    // configuration-error text, and the device stays open.
    nv.configureIq(1e9, 16, 20e6); // 20 MHz of bandwidth at 3.125 MHz
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Warning"));
    EXPECT_EQ(prompts.last().text, QString::fromLatin1(nvGetErrorString(nvConfigurationErr)));
    EXPECT_TRUE(nv.isOpen());
}

TEST_F(AnalyzerDevices, PhaseNoiseSpectrumOfACarrierPeaksNearZeroDbAtTheCentre)
{
    editUnit("MZ", [](nlohmann::json& u) { u["type"] = 2; }); // 200 MHz converter: code x 4
    ASSERT_TRUE(openMz(DeviceName::MZ700A));
    generatorTone(1e9, 0.0);
    const double* p = mz.phaseNoiseSpectrum(1e9, 5.0, 14, 16, 2.5e6, 3.125e6);
    const Trace& t = mz.lastTrace();
    ASSERT_EQ(t.size(), 1 << 14);
    // The returned pointer is the last trace's own max array, so it stays valid only until the
    // next sweep replaces that trace.
    EXPECT_EQ(p, t.max.data());
    // 3.125 MHz over 16384 bins is about 190.7 Hz per bin, so the peak must lie within about 572
    // Hz of 1 GHz.
    EXPECT_DOUBLE_EQ(t.binSize(), 3.125e6 / (1 << 14));
    const Trace::Peak peak = t.peak();
    EXPECT_GT(peak.level, -3.0);
    EXPECT_NEAR(peak.frequency, 1e9, 3 * t.binSize());
    EXPECT_EQ(mz.lastCapture().count, 1 << 14);

    // No carrier: the spectrum is noise far below it.
    SimBench::instance().useSetup("terminated");
    // The terminated setup leaves no carrier at the port, so the same call must find only noise.
    mz.phaseNoiseSpectrum(1e9, 5.0, 14, 16, 2.5e6, 3.125e6);
    EXPECT_LT(mz.lastTrace().peak().level, -10.0);
}

TEST_F(AnalyzerDevices, ProbeResetsTheDefaultSweep)
{
    EXPECT_FALSE(mz.isConnected());
    ASSERT_TRUE(openMz(DeviceName::MZ700A));
    ASSERT_TRUE(nv.open());
    EXPECT_TRUE(mz.isConnected());
    EXPECT_TRUE(nv.isConnected());
    // 20 MHz in bins of 10 kHz / 4.096.
    EXPECT_EQ(mz.sweepPoints(), 8193);
    EXPECT_EQ(mz.lastTrace().size(), 8193);
    EXPECT_DOUBLE_EQ(mz.lastTrace().startFrequency(), 990e6);
    mz.close();
    // Closing resets the serial to -1 and the connected state to false.
    EXPECT_EQ(mz.serialNumber(), -1);
    EXPECT_FALSE(mz.isConnected());
}

// connectAsEquipment of the MZ and the KR: the stored due date and the operator's answers decide.
TEST_F(AnalyzerDevices, ConnectAsEquipmentAsksForAValidDueDate)
{
    const struct
    {
        const char* serial;
        const char* family;
        std::function<std::shared_ptr<AnalyzerDevice>()> make; // deleted as what it is
        std::function<bool(AnalyzerDevice&)> connect;
        // Each family's open-handle counter, so every case can check that a refused date leaves
        // nothing open.
        int (*handles)();
    } families[] = {
        {"70342", "MZ700", [] { return std::make_shared<MZDevice>(); },
         [](AnalyzerDevice& d) { return static_cast<MZDevice&>(d).connectAsEquipment(); },
         mzSimOpenHandleCount},
        {"80110", "KR80", [] { return std::make_shared<KRDevice>(); },
         [](AnalyzerDevice& d) { return static_cast<KRDevice&>(d).connectAsEquipment(); },
         krSimOpenHandleCount},
    };
    for (const auto& family : families) {
        for (const DueDateCase& c : dueDateCases()) {
            SCOPED_TRACE(std::string(family.family) + ": " + c.what);
            const QString serial = QString::fromLatin1(family.serial);
            QString dialogTitle;
            // The case is set up for this family's serial, and the title of any date dialog it
            // shows is captured for the check below.
            prepareDueDateCase(c, serial, prompts, dialogTitle);
            std::shared_ptr<AnalyzerDevice> device = family.make();
            EXPECT_EQ(family.connect(*device), c.connects);
            EXPECT_EQ(device->isOpen(), c.connects);
            EXPECT_EQ(device->isUsedAsSpectrumAnalyzer(), c.connects);
            EXPECT_EQ(device->calDueDate(), c.result);
            // A refused date leaves no handle open.
            EXPECT_EQ(family.handles(), c.connects ? 1 : 0);
            expectDueDateOutcome(c, serial, QString::fromLatin1(family.family), prompts,
                                 dialogTitle);
            device->close();
        }
    }
}

TEST_F(AnalyzerDevices, ChangeCalDueDateKeepsTheOldDateForToday)
{
    // mz is opened and then closed before device connects, because the simulated unit can be open
    // on only one handle at a time.
    ASSERT_TRUE(openMz(DeviceName::MZ700A));
    const QDate kept = QDate::currentDate().addMonths(2);
    DueDateSettings().setValue(QStringLiteral("70342"), kept);
    prompts.clear();
    MZDevice device;
    mz.close();
    ASSERT_TRUE(device.connectAsEquipment());
    // The date dialog is answered with today.
    prompts.answerDialog([](QDialog* d) {
        static_cast<QDateDialog*>(d)->calendar->setSelectedDate(QDate::currentDate());
        return int(QDialog::Accepted);
    });
    device.changeCalDueDate();
    // Today is not taken as a due date: the earlier stored date stays, both on the device and in
    // the settings.
    EXPECT_EQ(device.calDueDate(), kept);
    EXPECT_EQ(DueDateSettings().value(QStringLiteral("70342")).toDate(), kept);
}

} // namespace
