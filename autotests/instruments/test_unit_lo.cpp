// The receivers' own LO as the bench sees it: swept through their wrappers, the MZ, NV and QDX
// units put their LO out of their input at the tuned frequency plus their first IF, at the unit's
// leakage level and its "loLeakage" fault by the LO's frequency; a unit never sees its own LO; the
// QDX's leaves with the abort that stops its acquisition, the others' with the close.
#include "AnalyzerBench.h"

#include "instruments/dut/MZDevice.h"
#include "instruments/dut/NVDevice.h"
#include "instruments/dut/QDXDevice.h"

#include <memory>

using vtsim::SimBench;

namespace {

struct UnitLoCase
{
    const char* what;
    const char* family;
    const char* model;
    const char* unitId;
    double offsetHz;
    bool leavesAtAbort; // the QDX's acquisition stop takes it in
};

// One unit through its wrapper: open, a 1 MHz sweep left tuned (the QDX's acquisition running),
// stop, close.
class LoUnit
{
public:
    explicit LoUnit(const UnitLoCase& c) : family(c.family)
    {
        if (family == "MZ") {
            mz = std::make_unique<MZDevice>();
            mz->kind = std::string(c.model) == "MZ860B" ? DeviceName::MZ860B : DeviceName::MZ700A;
        } else if (family == "NV") {
            nv = std::make_unique<NVDevice>();
        } else {
            qdx = std::make_unique<QDXDevice>();
        }
    }
    AnalyzerDevice& device()
    {
        if (mz)
            return *mz;
        if (nv)
            return *nv;
        return *qdx;
    }
    bool open() { return device().open(); }
    double sweepPeakAt(double centreHz)
    {
        if (qdx)
            return qdx->sweepPeak(0, centreHz, 1e6, 10e3, 10e3, -20.0, false, 0, 1, 2, 0).first;
        return device().sweepPeak({centreHz, 1e6, 10e3, 10e3, -20.0, 0, 0, 1, 2, 0, 0}).first;
    }
    void stop()
    {
        if (qdx)
            qdx->abortIfOpen();
        if (mz)
            mz->abortIfOpen();
    }
    void close() { device().close(); }

private:
    std::string family;
    std::unique_ptr<MZDevice> mz;
    std::unique_ptr<NVDevice> nv;
    std::unique_ptr<QDXDevice> qdx;
};

class UnitLo : public AnalyzerBench, public ::testing::WithParamInterface<UnitLoCase>
{
};

TEST_P(UnitLo, LeavesTheInputAboveTheTunedFrequencyWhileTuned)
{
    const UnitLoCase& c = GetParam();
    SimBench& bench = SimBench::instance();
    ASSERT_TRUE(bench.plugIn(c.model));
    LoUnit unit(c);
    ASSERT_TRUE(unit.open());
    const std::string lo = SimBench::loSourceId(c.unitId);
    EXPECT_FALSE(bench.source(lo).has_value()) << "before any sweep";

    unit.sweepPeakAt(5e9);
    auto source = bench.source(lo);
    ASSERT_TRUE(source.has_value());
    EXPECT_DOUBLE_EQ(source->frequencyHz, 5e9 + c.offsetHz);
    EXPECT_DOUBLE_EQ(source->levelDbm, -110.0);
    EXPECT_EQ(source->port, "dut");

    // 50 dB stronger from 5.01 to 9.99 GHz: by where the LO stands, not the tuned frequency.
    vtsim::Fault stronger;
    stronger.name = "loLeakage";
    stronger.target = c.family;
    stronger.value = 50.0;
    stronger.minHz = 5.01e9;
    stronger.maxHz = 9.99e9;
    bench.setFault(stronger);
    unit.sweepPeakAt(5e9);
    EXPECT_DOUBLE_EQ(bench.source(lo)->levelDbm, -60.0);
    unit.sweepPeakAt(4.96e9);
    EXPECT_DOUBLE_EQ(bench.source(lo)->levelDbm, 4.96e9 + c.offsetHz >= 5.01e9 ? -60.0 : -110.0);

    // Tuned where its -60 dBm LO stood, the unit sees only its floor.
    unit.sweepPeakAt(5e9);
    EXPECT_LT(unit.sweepPeakAt(5e9 + c.offsetHz), -100.0);
    EXPECT_DOUBLE_EQ(bench.source(lo)->frequencyHz, 5e9 + 2 * c.offsetHz);

    unit.stop();
    EXPECT_EQ(bench.source(lo).has_value(), !c.leavesAtAbort) << "after the stop";
    unit.sweepPeakAt(5e9);
    unit.close();
    EXPECT_FALSE(bench.source(lo).has_value()) << "after the close";
}

INSTANTIATE_TEST_SUITE_P(
    Units, UnitLo,
    ::testing::Values(UnitLoCase{"MZ700A", "MZ", "MZ700A", "MZ:70342", 39e6, false},
                      UnitLoCase{"MZ860B", "MZ", "MZ860B", "MZ:86031", 39.0625e6, false},
                      UnitLoCase{"NV290", "NV", "NV290", "NV:29011", 23.04e6, false},
                      UnitLoCase{"QDX7800", "QDX", "QDX7800", "QDX:78001", 23.4375e6, true}),
    [](const ::testing::TestParamInfo<UnitLoCase>& info) { return std::string(info.param.what); });

// The QDX's sweeps that stop their acquisition leave no LO on the bench.
TEST_F(AnalyzerBench, AQdxSweepThatStopsLeavesNoLo)
{
    QDXDevice qdx;
    ASSERT_TRUE(qdx.open());
    qdx.sweepPeak(2, 3e9, 1e6, 10e3, 10e3, -20.0, true, 0, 1, 2, 0);
    EXPECT_FALSE(SimBench::instance().source(SimBench::loSourceId("QDX:78001")).has_value());
    qdx.close();
}

} // namespace
