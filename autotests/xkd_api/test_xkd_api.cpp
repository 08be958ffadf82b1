// The library's exports through its public interface, against the bench's simulated generators:
// the handle and pointer checks of every export, the clamps and their statuses, the device lists
// and the limit of eight open devices.
#include "XkdApiFixture.h"

#include <cstring>
#include <string>

namespace {

using namespace xkdapitest;

// One export called on a handle, with arguments that are valid in every other respect.
struct HandleCall
{
    // Printed beside a failing expectation so the export that misbehaved can be picked out of the
    // loop's output.
    const char* name;
    // Receives the handle under test and returns the export's status widened to int, so every
    // export fits one table whatever its return type.
    std::function<int(int)> call;
};

// The arguments live in function-local statics, so the captureless lambdas can name them without
// capturing anything and they outlive the returned vector; calling this again rebuilds the rows
// over the same statics.
std::vector<HandleCall> handleCalls()
{
    // One record of each family, so the 80 and 900 overloads of the calibration-data and
    // adjustment exports each get their own row.
    static auto image80 = std::make_unique<Xkd80CalData>();
    static auto image900 = std::make_unique<Xkd900CalData>();
    // 64 samples, the same count passed in every waveform and impairment row, so those rows differ
    // from a valid call only in the handle.
    static std::vector<float> iq = toneIq(64, 0.1);
    // One flash page of 1024 bytes, the page size the flash rows and the flash tests read and
    // write.
    static unsigned char page[1024] = {};
    static int i = 0;
    static double d = 0.0;
    static short s1 = 0, s2 = 0;
    static float f = 0.0f;
    static unsigned short w = 0;
    static bool b = false;
    // Held as a plain pointer into the static vector, so the lambdas that capture it by value
    // still point at live data after this function returns.
    const float* samples = iq.data();
    return {
        {"xkdCloseDevice", [](int h) { return xkdCloseDevice(h); }},
        {"xkdPreset", [](int h) { return xkdPreset(h); }},
        {"xkdAbort", [](int h) { return xkdAbort(h); }},
        {"xkdRecal", [](int h) { return xkdRecal(h); }},
        {"xkdGetUSBStatus", [](int h) { return xkdGetUSBStatus(h); }},
        {"xkdGetSerialNumber", [](int h) { return xkdGetSerialNumber(h, &i); }},
        {"xkdGetDeviceType", [](int h) { return xkdGetDeviceType(h, &i); }},
        {"xkdGetFirmwareVersion", [](int h) { return xkdGetFirmwareVersion(h, &i); }},
        {"xkdGetRFOutputState", [](int h) { return xkdGetRFOutputState(h, &i); }},
        {"xkdGetTimebase", [](int h) { return xkdGetTimebase(h, &i); }},
        {"xkdGetTimebaseOffset", [](int h) { return xkdGetTimebaseOffset(h, &d); }},
        {"xkdGetFrequency", [](int h) { return xkdGetFrequency(h, &d); }},
        {"xkdGetSampleRate", [](int h) { return xkdGetSampleRate(h, &d); }},
        {"xkdGetLevel", [](int h) { return xkdGetLevel(h, &d); }},
        {"xkdGetIQScale", [](int h) { return xkdGetIQScale(h, &d); }},
        {"xkdGetIQOffset", [](int h) { return xkdGetIQOffset(h, &s1, &s2); }},
        {"xkdGetDigitalTuning", [](int h) { return xkdGetDigitalTuning(h, &i); }},
        {"xkdGetTriggerLength", [](int h) { return xkdGetTriggerLength(h, &d); }},
        {"xkdIsWaveformActive", [](int h) { return xkdIsWaveformActive(h, &i); }},
        {"xkdReadTemperature", [](int h) { return xkdReadTemperature(h, &f); }},
        {"xkdSetFrequency", [](int h) { return xkdSetFrequency(h, 2e9); }},
        {"xkdSetSampleRate", [](int h) { return xkdSetSampleRate(h, 10e6); }},
        {"xkdSetLevel", [](int h) { return xkdSetLevel(h, -20.0); }},
        {"xkdSetAtten", [](int h) { return xkdSetAtten(h, -10); }},
        {"xkdSetIQOffset", [](int h) { return xkdSetIQOffset(h, 10, 20); }},
        {"xkdSetDigitalTuning", [](int h) { return xkdSetDigitalTuning(h, 0); }},
        {"xkdSetTriggerLength", [](int h) { return xkdSetTriggerLength(h, 1e-3); }},
        {"xkdSetRFOutputState", [](int h) { return xkdSetRFOutputState(h, 0); }},
        {"xkdSetTimebase", [](int h) { return xkdSetTimebase(h, 1); }},
        {"xkdSetTimebaseOffset", [](int h) { return xkdSetTimebaseOffset(h, 0.5); }},
        {"xkdSubmitIQ", [samples](int h) { return xkdSubmitIQ(h, samples, 64); }},
        {"xkdSubmitTrigger", [](int h) { return xkdSubmitTrigger(h); }},
        {"xkdFlush", [](int h) { return xkdFlush(h); }},
        {"xkdFlushAndWait", [](int h) { return xkdFlushAndWait(h); }},
        {"xkdOutputWaveform", [samples](int h) { return xkdOutputWaveform(h, samples, 64); }},
        {"xkdRepeatWaveform", [samples](int h) { return xkdRepeatWaveform(h, samples, 64); }},
        {"xkdOutputCW", [](int h) { return xkdOutputCW(h); }},
        {"xkdGetCalDate", [](int h) { return xkdGetCalDate(h, &i); }},
        {"xkdCalGetDAC", [](int h) { return xkdCalGetDAC(h, &w); }},
        {"xkdSetAdjustMode", [](int h) { return xkdSetAdjustMode(h, true, 2); }},
        {"xkdSetCalData 80", [](int h) { return xkdSetCalData(h, *image80); }},
        {"xkdSetCalData 900", [](int h) { return xkdSetCalData(h, *image900); }},
        {"xkdGetCalData 80", [](int h) { return xkdGetCalData(h, *image80); }},
        {"xkdGetCalData 900", [](int h) { return xkdGetCalData(h, *image900); }},
        {"xkdCalSetDAC", [](int h) { return xkdCalSetDAC(h, 40000); }},
        {"xkdGetAvailableDACWrites", [](int h) { return xkdGetAvailableDACWrites(h, i); }},
        {"xkdWriteNewDACToFlash", [](int h) { return xkdWriteNewDACToFlash(h, 40000); }},
        {"xkdCalSetGainAtten", [](int h) { return xkdCalSetGainAtten(h, 1, 3); }},
        {"xkdCalSetGainAttenScale", [](int h) { return xkdCalSetGainAttenScale(h, 1, 3, 0.3); }},
        {"xkdMemSetSpiMode", [](int h) { return xkdMemSetSpiMode(h, true); }},
        {"xkdMemReadFlashPage", [](int h) { return xkdMemReadFlashPage(h, 600, page); }},
        {"xkdMemWriteFlashPage", [](int h) { return xkdMemWriteFlashPage(h, 600, page); }},
        {"xkdMemClearFlashPage", [](int h) { return xkdMemClearFlashPage(h, 2); }},
        {"xkdMemReadAdjustments 80", [](int h) { return xkdMemReadAdjustments(h, *image80); }},
        {"xkdMemReadAdjustments 900", [](int h) { return xkdMemReadAdjustments(h, *image900); }},
        {"xkdMemWriteAdjustments 80", [](int h) { return xkdMemWriteAdjustments(h, *image80); }},
        {"xkdMemWriteAdjustments 900", [](int h) { return xkdMemWriteAdjustments(h, *image900); }},
        {"xkdMemClearAdjustments", [](int h) { return xkdMemClearAdjustments(h); }},
        {"xkdMemHasAdjustments", [](int h) { return xkdMemHasAdjustments(h, b); }},
        {"xkdMemWriteFX3", [](int h) { return xkdMemWriteFX3(h, "/nonexistent/fx3.img", 1); }},
        {"xkdMemClearFX3", [](int h) { return xkdMemClearFX3(h); }},
        {"xkdMemHasFX3", [](int h) { return xkdMemHasFX3(h, b); }},
        {"xkdSetImpairMul", [samples](int h) { return xkdSetImpairMul(h, samples, 64); }},
        {"xkdSetImpairAdd", [samples](int h) { return xkdSetImpairAdd(h, samples, 64); }},
        {"xkdClearImpair", [](int h) { return xkdClearImpair(h); }},
    };
}

// Each row is called with three bad handles and must return xkdInvalidDeviceIndex without any
// request reaching a unit; the open handle must then still hold its defaults.
TEST_F(XkdApiTest, EveryHandleExportChecksItsHandleAndDoesNothingForABadOne)
{
    const int open = openUnit(kUnit900);
    // Opened and closed at once, so its number is a slot that was valid a moment ago, not just a
    // value out of range.
    const int closed = openUnit(kUnit80);
    ASSERT_EQ(xkdCloseDevice(closed), xkdNoError);
    // Journaling starts after the opens and the close, so anything recorded afterwards comes from
    // the loop's calls.
    for (const int serial : {kUnit900, kUnit80, kSpare})
        simUnit(serial)->setJournal(true);
    const auto calls = handleCalls();
    // Fails when a row is added or removed without the count being updated.
    EXPECT_EQ(calls.size(), 65u); // every export but the ten that take no handle
    // -1 is below the slot range, 8 is one past the eight slots, and closed is an empty slot
    // inside the range.
    for (const int bad : {-1, 8, closed}) {
        for (const HandleCall& c : calls)
            EXPECT_EQ(c.call(bad), xkdInvalidDeviceIndex) << c.name << " " << bad;
    }
    // An empty journal on all three units shows that no bad-handle call sent a request to any
    // unit, the open one included.
    for (const int serial : {kUnit900, kUnit80, kSpare})
        EXPECT_TRUE(simUnit(serial)->journal().empty()) << serial;
    double hz = 0;
    int active = 1;
    // The table holds xkdSetFrequency(h, 2e9) and xkdOutputCW; if either had reached the open
    // slot, this would read 2e9 or the pattern would show as active.
    EXPECT_EQ(xkdGetFrequency(open, &hz), xkdNoError);
    EXPECT_EQ(hz, 1e9);
    EXPECT_EQ(xkdIsWaveformActive(open, &active), xkdNoError);
    EXPECT_EQ(active, 0);
    // The same calls work on the open handle (the table's arguments are valid).
    EXPECT_EQ(xkdSetFrequency(open, 2e9), xkdNoError);
}

// Each row passes null for exactly one required pointer and must get xkdNullPointer while a
// pattern plays, without stopping it and without any request reaching a unit.
TEST_F(XkdApiTest, EveryRequiredNullPointerGivesMinusThreeAndDoesNothing)
{
    const int h = openUnit(kUnit900);
    // i and s are the valid partners in the rows that take two pointers, so each row tests a
    // single null.
    int i = 0;
    short s = 0;
    // The device-list and open rows ignore the handle they are given; they are in this table only
    // to share the loop.
    const std::vector<HandleCall> calls = {
        {"xkdGetSerialNumber", [](int h) { return xkdGetSerialNumber(h, nullptr); }},
        {"xkdGetDeviceType", [](int h) { return xkdGetDeviceType(h, nullptr); }},
        {"xkdGetFirmwareVersion", [](int h) { return xkdGetFirmwareVersion(h, nullptr); }},
        {"xkdGetRFOutputState", [](int h) { return xkdGetRFOutputState(h, nullptr); }},
        {"xkdGetTimebase", [](int h) { return xkdGetTimebase(h, nullptr); }},
        {"xkdGetTimebaseOffset", [](int h) { return xkdGetTimebaseOffset(h, nullptr); }},
        {"xkdGetFrequency", [](int h) { return xkdGetFrequency(h, nullptr); }},
        {"xkdGetSampleRate", [](int h) { return xkdGetSampleRate(h, nullptr); }},
        {"xkdGetLevel", [](int h) { return xkdGetLevel(h, nullptr); }},
        {"xkdGetIQScale", [](int h) { return xkdGetIQScale(h, nullptr); }},
        {"xkdGetIQOffset I", [&](int h) { return xkdGetIQOffset(h, nullptr, &s); }},
        {"xkdGetIQOffset Q", [&](int h) { return xkdGetIQOffset(h, &s, nullptr); }},
        {"xkdGetDigitalTuning", [](int h) { return xkdGetDigitalTuning(h, nullptr); }},
        {"xkdGetTriggerLength", [](int h) { return xkdGetTriggerLength(h, nullptr); }},
        {"xkdIsWaveformActive", [](int h) { return xkdIsWaveformActive(h, nullptr); }},
        {"xkdReadTemperature", [](int h) { return xkdReadTemperature(h, nullptr); }},
        {"xkdGetCalDate", [](int h) { return xkdGetCalDate(h, nullptr); }},
        {"xkdCalGetDAC", [](int h) { return xkdCalGetDAC(h, nullptr); }},
        {"xkdSubmitIQ", [](int h) { return xkdSubmitIQ(h, nullptr, 10); }},
        {"xkdOutputWaveform", [](int h) { return xkdOutputWaveform(h, nullptr, 10); }},
        {"xkdRepeatWaveform", [](int h) { return xkdRepeatWaveform(h, nullptr, 10); }},
        {"xkdSetImpairMul", [](int h) { return xkdSetImpairMul(h, nullptr, 10); }},
        {"xkdSetImpairAdd", [](int h) { return xkdSetImpairAdd(h, nullptr, 10); }},
        {"xkdMemReadFlashPage", [](int h) { return xkdMemReadFlashPage(h, 600, nullptr); }},
        {"xkdMemWriteFlashPage", [](int h) { return xkdMemWriteFlashPage(h, 600, nullptr); }},
        {"xkdMemWriteFX3", [](int h) { return xkdMemWriteFX3(h, nullptr, 12345678); }},
        {"xkdGetDeviceList serials", [&](int) { return xkdGetDeviceList(nullptr, &i); }},
        {"xkdGetDeviceList count", [&](int) { return xkdGetDeviceList(&i, nullptr); }},
        {"xkdGetDeviceList2 count", [&](int) { return xkdGetDeviceList2(&i, &i, nullptr); }},
        {"xkdOpenDevice", [](int) { return xkdOpenDevice(nullptr); }},
        {"xkdOpenDeviceBySerial", [](int) { return xkdOpenDeviceBySerial(nullptr, kSpare); }},
    };
    // A pattern plays: a refused call must not stop it either.
    ASSERT_EQ(xkdOutputCW(h), xkdNoError);
    // Journaling starts only after xkdOutputCW, so its own requests are kept out of the check
    // below.
    for (const int serial : {kUnit900, kUnit80, kSpare})
        simUnit(serial)->setJournal(true);
    for (const HandleCall& c : calls)
        EXPECT_EQ(c.call(h), xkdNullPointer) << c.name;
    // Starts at 0, so reading 1 proves the getter wrote it and the pattern survived every refused
    // call.
    int active = 0;
    EXPECT_EQ(xkdIsWaveformActive(h, &active), xkdNoError);
    EXPECT_EQ(active, 1);
    // Nothing was opened, and no request reached the playing unit but the status reads the
    // stream makes of its own while it plays.
    for (const int serial : {kUnit80, kSpare})
        EXPECT_EQ(unit(serial).openCount, 0) << serial;
    // Requests carry their code in bits 16 and up; the only request allowed here is code 0xB1 with
    // zero in the low 16 bits.
    constexpr uint32_t statusRead = 0xB1u << 16;
    for (const auto& e : simUnit(kUnit900)->journal()) {
        if (e.kind == vtsim::SimXkdEvent::Request) {
            EXPECT_EQ(e.value, statusRead) << std::hex << e.value;
        }
    }
    // Optional pointers are not required.
    int count = 3;
    // Only the count pointer is given; it reads 2 because the list leaves out kUnit900, which this
    // test has open.
    EXPECT_EQ(xkdGetDeviceList2(nullptr, nullptr, &count), xkdNoError);
    EXPECT_EQ(count, 2);
    // Passing null here only has to return without a crash; the call returns nothing to check.
    xkdIsPowerSavingCpuModeEnabled(nullptr);
}

TEST_F(XkdApiTest, ErrorTexts)
{
    // A status value that has no text of its own gets the fallback string.
    EXPECT_STREQ(xkdGetErrorString(XkdStatus(-6)), "Unknown status");
    // The trailing space is part of the expected text; STREQ compares it byte for byte.
    EXPECT_STREQ(xkdGetErrorString(xkdMemoryError), "Internal memory error. ");
    EXPECT_STREQ(xkdGetErrorString(xkdPatternActive), "The auto pattern output is already active.");
    // The API version string is checked here together with the error texts.
    EXPECT_STREQ(xkdGetAPIVersion(), "1.1.0");
}

// One setting: its call, the status it returns and what the getters read afterwards.
struct SettingCase
{
    // Printed with any failing expectation and passed on to check.
    const char* name;
    // Picks which of the two open handles the case runs on.
    int serial;
    std::function<int(int)> call;
    // The status call must return: 0 when accepted, 2 (xkdSettingsAdjusted) when clamped, -4 when
    // rejected with the value left unchanged.
    int status;
    // Runs after the call with the handle and name, and reads back what the setting became.
    std::function<void(int, const std::string&)> check;
};

// value starts as NaN, so a getter that returns success without writing fails every equality check
// that uses the result, since NaN compares equal to nothing.
double readDouble(int h, XkdStatus (*getter)(int, double*))
{
    double value = NAN;
    EXPECT_EQ(getter(h, &value), xkdNoError);
    return value;
}

// Every case starts from 1 GHz, 50 MHz and -100 dBm. Out-of-range values are clamped (status 2) or
// rejected (-4) according to the table.
TEST_F(XkdApiTest, SettingsClampAndReportAsTheyShould)
{
    // Builds a check that compares the frequency exactly, because a clamp lands on the limit
    // itself.
    const auto frequency = [](double want) {
        return [want](int h, const std::string& name) {
            EXPECT_EQ(readDouble(h, xkdGetFrequency), want) << name;
        };
    };
    // For calls with no getter to read back, where the status alone is checked.
    const auto none = [](int, const std::string&) {};
    const auto offset = [](short wantI, short wantQ) {
        return [=](int h, const std::string& name) {
            short i = 0, q = 0;
            EXPECT_EQ(xkdGetIQOffset(h, &i, &q), xkdNoError);
            EXPECT_EQ(i, wantI) << name;
            EXPECT_EQ(q, wantQ) << name;
        };
    };
    // A general check for double getters; EXPECT_DOUBLE_EQ allows for rounding in values such as
    // 0.1 s and 1e-7 s.
    const auto getter = [](XkdStatus (*get)(int, double*), double want) {
        return [=](int h, const std::string& name) {
            EXPECT_DOUBLE_EQ(readDouble(h, get), want) << name;
        };
    };
    // Clamps land on the limit, e.g. XKD80A 10 GHz reads 6 GHz and 10 MHz reads 30 MHz, and IQ
    // offset 2000 reads 1024. Level is different: +15 and -130 return 0 yet read 10 and -120.
    // Rejections keep the reset value, e.g. a NaN frequency leaves 1e9. Sample rate 12,499 is
    // rejected while 12,500 is accepted.
    const SettingCase cases[] = {
        {"XKD80A 10 GHz", kUnit80, [](int h) { return xkdSetFrequency(h, 10e9); }, 2,
         frequency(6e9)},
        {"XKD80A 10 MHz", kUnit80, [](int h) { return xkdSetFrequency(h, 10e6); }, 2,
         frequency(30e6)},
        {"XKD900A 50 kHz", kUnit900, [](int h) { return xkdSetFrequency(h, 50e3); }, 2,
         frequency(100e3)},
        {"XKD900A 25 GHz", kUnit900, [](int h) { return xkdSetFrequency(h, 25e9); }, 2,
         frequency(20e9)},
        {"XKD900A 2.5 GHz", kUnit900, [](int h) { return xkdSetFrequency(h, 2.5e9); }, 0,
         frequency(2.5e9)},
        {"frequency NaN", kUnit900, [](int h) { return xkdSetFrequency(h, NAN); }, -4,
         frequency(1e9)},
        {"rate 12,499", kUnit900, [](int h) { return xkdSetSampleRate(h, 12499); }, -4,
         getter(xkdGetSampleRate, 50e6)},
        {"rate 54,000,001", kUnit900, [](int h) { return xkdSetSampleRate(h, 54000001); }, -4,
         getter(xkdGetSampleRate, 50e6)},
        {"rate NaN", kUnit900, [](int h) { return xkdSetSampleRate(h, NAN); }, -4,
         getter(xkdGetSampleRate, 50e6)},
        {"rate 12,500", kUnit80, [](int h) { return xkdSetSampleRate(h, 12500); }, 0,
         getter(xkdGetSampleRate, 12500)},
        {"level +15", kUnit900, [](int h) { return xkdSetLevel(h, 15); }, 0,
         getter(xkdGetLevel, 10)},
        {"level -130", kUnit900, [](int h) { return xkdSetLevel(h, -130); }, 0,
         getter(xkdGetLevel, -120)},
        {"level NaN", kUnit900, [](int h) { return xkdSetLevel(h, NAN); }, -4,
         getter(xkdGetLevel, -100)},
        {"atten odd", kUnit900, [](int h) { return xkdSetAtten(h, -21); }, -4, none},
        {"atten +22", kUnit900, [](int h) { return xkdSetAtten(h, 22); }, -4, none},
        {"atten -52", kUnit900, [](int h) { return xkdSetAtten(h, -52); }, -4, none},
        {"IQ offset clamped", kUnit900, [](int h) { return xkdSetIQOffset(h, 2000, -5); }, 2,
         offset(1024, -5)},
        {"IQ offset -2000", kUnit80, [](int h) { return xkdSetIQOffset(h, 3, -2000); }, 2,
         offset(3, -1024)},
        {"IQ offset", kUnit900, [](int h) { return xkdSetIQOffset(h, 10, -10); }, 0,
         offset(10, -10)},
        {"trigger 1 s", kUnit900, [](int h) { return xkdSetTriggerLength(h, 1.0); }, 2,
         getter(xkdGetTriggerLength, 0.1)},
        {"trigger 1 ns", kUnit900, [](int h) { return xkdSetTriggerLength(h, 1e-9); }, 2,
         getter(xkdGetTriggerLength, 1e-7)},
        {"trigger 1 ms", kUnit900, [](int h) { return xkdSetTriggerLength(h, 1e-3); }, 0,
         getter(xkdGetTriggerLength, 1e-3)},
        {"timebase offset 3", kUnit900, [](int h) { return xkdSetTimebaseOffset(h, 3.0); }, 2,
         getter(xkdGetTimebaseOffset, 2.0)},
        {"timebase offset -3", kUnit80, [](int h) { return xkdSetTimebaseOffset(h, -3.0); }, 2,
         getter(xkdGetTimebaseOffset, -2.0)},
        {"timebase offset 0.5", kUnit900, [](int h) { return xkdSetTimebaseOffset(h, 0.5); }, 0,
         getter(xkdGetTimebaseOffset, 0.5)},
        {"digital tuning 2", kUnit900, [](int h) { return xkdSetDigitalTuning(h, 2); }, -4, none},
        {"timebase 2", kUnit900, [](int h) { return xkdSetTimebase(h, 2); }, -4, none},
        {"RF state 2", kUnit900, [](int h) { return xkdSetRFOutputState(h, 2); }, -4, none},
        {"adjust block 7", kUnit900, [](int h) { return xkdSetAdjustMode(h, true, 7); }, 2, none},
        {"adjust block -1", kUnit900, [](int h) { return xkdSetAdjustMode(h, true, -1); }, 2, none},
        {"adjust block 3", kUnit900, [](int h) { return xkdSetAdjustMode(h, true, 3); }, 0, none},
        {"gain scale NaN", kUnit900, [](int h) { return xkdCalSetGainAttenScale(h, 1, 2, NAN); },
         -4, none},
        {"gain scale 0.3", kUnit900, [](int h) { return xkdCalSetGainAttenScale(h, 1, 2, 0.3); }, 0,
         getter(xkdGetIQScale, 0.3)},
        {"flash page -1", kUnit900,
         [](int h) {
             // A page number of -1 has to be refused with -4; the buffer is only there to make the
             // pointer argument valid.
             unsigned char page[1024];
             return xkdMemReadFlashPage(h, -1, page);
         },
         -4, none},
        {"flash page 65536", kUnit900,
         [](int h) {
             // 65536 is out of the accepted page range and has to be refused with -4 even though
             // the data is valid.
             const unsigned char page[1024] = {};
             return xkdMemWriteFlashPage(h, 65536, page);
         },
         -4, none},
        {"sector 256", kUnit900, [](int h) { return xkdMemClearFlashPage(h, 256); }, -4, none},
        {"repeat 0 samples", kUnit900,
         [](int h) {
             // A zero count is rejected here, while xkdSubmitIQ with zero samples returns no
             // error.
             const float iq[2] = {1, 0};
             return xkdRepeatWaveform(h, iq, 0);
         },
         -4, none},
        {"impairment 0 samples", kUnit900,
         [](int h) {
             const float iq[2] = {1, 0};
             return xkdSetImpairMul(h, iq, 0);
         },
         -4, none},
        {"abort, nothing playing", kUnit900, [](int h) { return xkdAbort(h); }, 0, none},
    };
    // Both units stay open for the whole table; each case reaches its unit through the handle
    // chosen below.
    const int h900 = openUnit(kUnit900);
    const int h80 = openUnit(kUnit80);
    for (const SettingCase& c : cases) {
        const int h = c.serial == kUnit80 ? h80 : h900;
        // From the defaults each time.
        ASSERT_EQ(xkdSetFrequency(h, 1e9), xkdNoError);
        // These resets give every case the same known starting point, which is what the -4 cases
        // read back.
        ASSERT_EQ(xkdSetSampleRate(h, 50e6), xkdNoError);
        ASSERT_EQ(xkdSetLevel(h, -100), xkdNoError);
        // A wrong status is reported but the loop goes on, so one failing case does not hide the
        // rest.
        EXPECT_EQ(c.call(h), c.status) << c.name;
        c.check(h, c.name);
        // Undoes the settings that some cases change but the resets at the top of the loop do not
        // cover; the statuses are not checked.
        xkdSetIQOffset(h, 0, 0);
        xkdSetTimebaseOffset(h, 0.0);
        xkdSetAdjustMode(h, false, 0);
        xkdSetTriggerLength(h, 1e-5);
    }
    // A second 3 ppm finds the stored 2 ppm different: computed again, and again 2.
    EXPECT_EQ(xkdSetTimebaseOffset(h900, 3.0), xkdSettingsAdjusted);
    // The second 3 ppm call is expected to return xkdSettingsAdjusted again.
    EXPECT_EQ(xkdSetTimebaseOffset(h900, 3.0), xkdSettingsAdjusted);
    EXPECT_EQ(xkdSetTimebaseOffset(h900, 2.0), xkdNoError); // equal: nothing written
}

// Each dB setting maps to a gain index and a step. The simulator reports the attenuation as (2 -
// gain) * 11 + step, e.g. -22 dB is gain 0, step 1, giving 2 * 11 + 1 = 23.
TEST_F(XkdApiTest, AttenuatorSettingsMapOntoGainAndStep)
{
    const int h = openUnit(kUnit900);
    const struct
    {
        int dB;
        int gain;
        int step;
    } cases[] = {{20, 2, 0}, {0, 2, 10}, {-2, 1, 1}, {-20, 1, 10}, {-22, 0, 1}, {-50, 0, 15}};
    for (const auto& c : cases) {
        ASSERT_EQ(xkdSetAtten(h, c.dB), xkdNoError) << c.dB;
        // Waits until the stream has delivered the control words, so the simulator's snapshot
        // shows the new setting.
        ASSERT_EQ(xkdFlushAndWait(h), xkdNoError);
        EXPECT_EQ(unit(kUnit900).attenuation, (2 - c.gain) * 11 + c.step) << c.dB;
        // Each manual setting reads back an IQ scale of 0.5.
        EXPECT_DOUBLE_EQ(readDouble(h, xkdGetIQScale), 0.5);
    }
    // Manual until the next level: a re-tune keeps the step.
    ASSERT_EQ(xkdSetFrequency(h, 2e9), xkdNoError);
    ASSERT_EQ(xkdFlushAndWait(h), xkdNoError);
    // 37 is the -50 dB setting from the last case, kept through the retune to 2 GHz.
    EXPECT_EQ(unit(kUnit900).attenuation, 2 * 11 + 15);
    ASSERT_EQ(xkdSetLevel(h, -10), xkdNoError);
    ASSERT_EQ(xkdFlushAndWait(h), xkdNoError);
    // After a level is set, the attenuator setting no longer stays at 37; only the change is
    // checked.
    EXPECT_NE(unit(kUnit900).attenuation, 2 * 11 + 15);
}

TEST_F(XkdApiTest, FlushReportsWhetherAnythingWasPending)
{
    const int h = openUnit(kUnit80);
    const std::vector<float> iq = toneIq(5000, 0.01);
    // Right after the open, nothing is pending.
    EXPECT_EQ(xkdFlush(h), xkdNoPendingOperations); // right after the open
    ASSERT_EQ(xkdSubmitIQ(h, iq.data(), 5000), xkdNoError);
    EXPECT_EQ(xkdFlush(h), xkdNoError);
    EXPECT_EQ(xkdFlush(h), xkdNoPendingOperations);
    // A zero-sample submit is accepted but queues nothing, so the next flush still finds nothing
    // pending.
    EXPECT_EQ(xkdSubmitIQ(h, iq.data(), 0), xkdNoError); // queues nothing
    EXPECT_EQ(xkdFlush(h), xkdNoPendingOperations);
    ASSERT_EQ(xkdRepeatWaveform(h, iq.data(), 5000), xkdNoError);
    // While a repeating pattern plays, the two flush calls and the two calibration calls below
    // return xkdPatternActive.
    EXPECT_EQ(xkdFlush(h), xkdPatternActive);
    EXPECT_EQ(xkdFlushAndWait(h), xkdPatternActive);
    EXPECT_EQ(xkdCalSetDAC(h, 40000), xkdPatternActive);
    EXPECT_EQ(xkdCalSetGainAtten(h, 1, 1), xkdPatternActive);
    // Abort stops the pattern, after which xkdFlushAndWait returns no error again.
    EXPECT_EQ(xkdAbort(h), xkdNoError);
    EXPECT_EQ(xkdFlushAndWait(h), xkdNoError);
}

// Nine units on the bench.
class XkdApiNineUnitsTest : public XkdApiTest
{
protected:
    // Nine units, one more than the eight handles, so the ninth can only be refused for lack of a
    // slot.
    const char* benchText() const override
    {
        return R"json({ "duts": { "XKD": [
          { "serial": 20040001, "type": 1, "firmware": "1030", "port": "u1" },
          { "serial": 20040002, "type": 0, "firmware": "770", "port": "u2" },
          { "serial": 20040003, "type": 1, "firmware": "1030", "port": "u3" },
          { "serial": 20040004, "type": 0, "firmware": "770", "port": "u4" },
          { "serial": 20040005, "type": 1, "firmware": "1030", "port": "u5" },
          { "serial": 20040006, "type": 0, "firmware": "770", "port": "u6" },
          { "serial": 20040007, "type": 0, "firmware": "770", "port": "u7" },
          { "serial": 20040008, "type": 0, "firmware": "770", "port": "u8" },
          { "serial": 20040009, "type": 1, "firmware": "1030", "port": "u9" } ] } })json";
    }
};

TEST_F(XkdApiNineUnitsTest, EightOpenTheNinthIsRefusedAndTheListsSkipOpenUnits)
{
    int serials[16] = {};
    int types[16] = {};
    // The capacity of 16 exceeds the nine units, so the whole list fits.
    int count = 16;
    ASSERT_EQ(xkdGetDeviceList2(serials, types, &count), xkdNoError);
    ASSERT_EQ(count, 9);
    EXPECT_EQ(serials[0], 20040001);
    // Types follow the bench's "type" fields in bench order: 1 for the first unit and 0 for the
    // second.
    EXPECT_EQ(types[0], 1);
    EXPECT_EQ(types[1], 0);
    // With capacity 4, the list stops at the first four units in bench order.
    count = 4;
    ASSERT_EQ(xkdGetDeviceList(serials, &count), xkdNoError);
    EXPECT_EQ(count, 4); // no more than the capacity
    EXPECT_EQ(serials[3], 20040004);

    // xkdOpenDevice, given no serial, opens units in list order, and handles come out as 0 to 7.
    for (int k = 0; k < 8; ++k) {
        int handle = -1;
        ASSERT_EQ(xkdOpenDevice(&handle), xkdNoError) << k;
        EXPECT_EQ(handle, k);
        int serial = 0;
        ASSERT_EQ(xkdGetSerialNumber(handle, &serial), xkdNoError);
        EXPECT_EQ(serial, 20040001 + k);
    }
    // Journaling starts after the eight opens, so the check below sees only what the refused opens
    // do.
    for (int serial = 20040001; serial <= 20040009; ++serial)
        simUnit(serial)->setJournal(true);
    // 77 is a marker: a refused open must leave the handle unwritten.
    int handle = 77;
    EXPECT_EQ(xkdOpenDevice(&handle), xkdUnableToOpenDevice);
    // Refused even by serial, although the ninth unit is free, because all eight slots are taken.
    EXPECT_EQ(xkdOpenDeviceBySerial(&handle, 20040009), xkdUnableToOpenDevice);
    EXPECT_EQ(handle, 77);
    for (int serial = 20040001; serial <= 20040009; ++serial)
        EXPECT_TRUE(simUnit(serial)->journal().empty()) << serial;
    // The refused opens never opened the ninth unit in the simulator.
    EXPECT_EQ(unit(20040009).openCount, 0);
    // The eight open handles still work after the refusals.
    for (int k = 0; k < 8; ++k) {
        int serial = 0;
        EXPECT_EQ(xkdGetSerialNumber(k, &serial), xkdNoError);
        EXPECT_EQ(serial, 20040001 + k);
    }
    count = 16;
    ASSERT_EQ(xkdGetDeviceList2(serials, types, &count), xkdNoError);
    // The list leaves out open units, so only the ninth is left.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(serials[0], 20040009);
    EXPECT_EQ(types[0], 1);
    EXPECT_TRUE(xkdDeviceIsPresent());

    // A closed unit can be opened again at once, into the slot it left.
    ASSERT_EQ(xkdCloseDevice(3), xkdNoError);
    // The closed unit 20040004 is listed again, next to the ninth: 2 units.
    count = 16;
    ASSERT_EQ(xkdGetDeviceList(serials, &count), xkdNoError);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(xkdOpenDeviceBySerial(&handle, 20040004), xkdNoError);
    // Slot 3, freed by the close, is the handle given out.
    EXPECT_EQ(handle, 3);
    // The same serial twice in one process is refused.
    EXPECT_EQ(xkdOpenDeviceBySerial(&handle, 20040004), xkdUnableToOpenDevice);
}

TEST_F(XkdApiTest, PresetResetsTheUnitAndClosesTheHandle)
{
    // A nonzero scale makes the unit's restart wait take real, though shortened, time, so it can
    // be measured.
    vtos::setTimeScale(0.001);
    const int h = openUnit(kUnit80);
    simUnit(kUnit80)->setJournal(true);
    const auto start = Clock::now();
    EXPECT_EQ(xkdPreset(h), xkdNoError);
    EXPECT_GE(secondsSince(start), 0.003); // the unit's restart, on the time scale
    const auto events = simUnit(kUnit80)->journal();
    // The reset shows up as a request with code 0xE0 in the upper bits.
    const bool reset = std::any_of(events.begin(), events.end(), [](const vtsim::SimXkdEvent& e) {
        return e.kind == vtsim::SimXkdEvent::Request && (e.value >> 16) == 0xE0;
    });
    EXPECT_TRUE(reset);
    int serial = 0;
    // After the preset the handle no longer works.
    EXPECT_EQ(xkdGetSerialNumber(h, &serial), xkdInvalidDeviceIndex);
    EXPECT_EQ(unit(kUnit80).openCount, 0);
    // The unit was closed in the simulator too, and opening it again gets the same slot back.
    EXPECT_EQ(openUnit(kUnit80), h);
}

TEST_F(XkdApiTest, PowerSavingModeIsProcessWide)
{
    // -1 is a marker that the getter has to overwrite.
    int flag = -1;
    xkdIsPowerSavingCpuModeEnabled(&flag);
    // Power saving is off by default.
    EXPECT_EQ(flag, 0);
    xkdEnablePowerSavingCpuMode(1);
    xkdIsPowerSavingCpuModeEnabled(&flag);
    EXPECT_EQ(flag, 1);
    // The processing threads still do their work while spinning.
    const int h = openUnit(kUnit900);
    const std::vector<float> iq = toneIq(20000, 0.01);
    EXPECT_EQ(xkdOutputWaveform(h, iq.data(), 20000), xkdNoError);
    // Only 1 is shown to turn the mode on; passing 2 reads back as 0.
    xkdEnablePowerSavingCpuMode(2);
    xkdIsPowerSavingCpuModeEnabled(&flag);
    EXPECT_EQ(flag, 0);
}

} // namespace
