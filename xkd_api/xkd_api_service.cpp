// The calibration station's service exports (decorated names): calibration images, the timebase
// DAC, gain and attenuator, flash, firmware and impairments.
#include "xkd_api.h"

#include "ApiCall.h"
#include "CacheFiles.h"
#include "FlashServices.h"

#include <cmath>
#include <cstdio>
#include <memory>

using xkd::Device;
using xkd::FlashServices;
using xkd::withDevice;

namespace {

// The scale xkdCalSetGainAtten hands the generator when the caller names none;
// xkdCalSetGainAttenScale passes its own instead.
constexpr double calibrationScale = 0.5;
constexpr int maxPage = 65535; // the request carries the page in 16 bits
// Sector 255 starts at page 255 × 256 = 65280, so every sector's first page still fits under
// maxPage.
constexpr int maxSector = 255; // and the sector's first page

// Flash requests share the control endpoint with the stream's status reads: refused while a
// pattern repeats, else sent once the stream has drained. A non-zero arguments status (null
// pointer, value out of range) is returned after the handle check, before anything is done.
template <class Op> XkdStatus withFlash(int handle, Op op, XkdStatus arguments = xkdNoError)
{
    return withDevice(handle, [&](Device& d) {
        if (arguments != xkdNoError)
            return arguments;
        // A repeating pattern makes a flash request fail at once, where the settings calls pause
        // the pattern and restart it.
        if (d.pattern.active())
            return xkdPatternActive;
        // Only a negative drain status stops the request; zero or a positive warning lets the
        // operation run.
        const XkdStatus drained = d.generator.flushAndWait();
        if (drained < 0)
            return drained;
        // Each request gets a new FlashServices over the generator's link, and the operation's
        // status becomes the call's result.
        return op(d, FlashServices(d.generator.link()));
    });
}

// A page buffer and number as the requests take them.
XkdStatus pageArguments(const void* data, int page)
{
    // The null check comes first, so a null buffer with an out-of-range page reports -3 rather
    // than -4.
    if (data == nullptr)
        return xkdNullPointer;
    // Page -1 or 65536 gives -4; 0..65535 passes.
    return page < 0 || page > maxPage ? xkdInvalidParameter : xkdNoError;
}

// The byte count is the record type's size, so the two overloads read images of different lengths
// from the same flash start.
template <class Image> XkdStatus readRecord(int handle, Image& data)
{
    return withFlash(handle, [&](Device&, FlashServices flash) {
        return flash.readAdjustments(&data, sizeof data);
    });
}

// As readRecord, sized by the record type; the pages must already be erased.
template <class Image> XkdStatus writeRecord(int handle, const Image& data)
{
    return withFlash(handle, [&](Device&, FlashServices flash) {
        return flash.writeAdjustments(&data, sizeof data);
    });
}

// The new set starts as a copy of the current one, so setting one vector keeps the other; it is
// filled completely before it is handed to the generator.
XkdStatus setImpairment(int handle, const float* samples, int count, bool multiplicative)
{
    return withDevice(handle, [&](Device& d) {
        if (samples == nullptr)
            return xkdNullPointer;
        // count counts complex samples: count 3 reads six floats.
        if (count < 1)
            return xkdInvalidParameter;
        auto next = std::make_shared<xkd::Impairments>();
        // Without a current set (none set yet, or after xkdClearImpair), the other vector of the
        // new set starts empty.
        if (const auto current = d.generator.impairments())
            *next = *current;
        auto& vector = multiplicative ? next->multiplicative : next->additive;
        // The new length replaces the old one, so a shorter vector also shortens its cycle.
        vector.resize(static_cast<std::size_t>(count));
        for (std::size_t k = 0; k < vector.size(); ++k)
            vector[k] = {samples[2 * k], samples[2 * k + 1]};
        d.generator.setImpairments(std::move(next));
        return xkdNoError;
    });
}

XkdStatus setGainAtten(int handle, int gain, int step, double scale)
{
    return withDevice(handle, [&](Device& d) {
        // A NaN or infinite scale is refused before the pattern check; gain and step go to the
        // generator as given, and it decides their ranges.
        if (!std::isfinite(scale))
            return xkdInvalidParameter;
        if (d.pattern.active())
            return xkdPatternActive;
        return d.generator.setGainAtten(gain, step, scale);
    });
}

} // namespace

// There is no pattern check or flash access here: the date comes from the tables the generator
// holds.
XkdStatus xkdGetCalDate(int handle, int* date)
{
    return withDevice(handle, [&](Device& d) {
        if (date == nullptr)
            return xkdNullPointer;
        *date = d.generator.tables().calDate();
        return xkdNoError;
    });
}

XkdStatus xkdCalGetDAC(int handle, unsigned short* word)
{
    return withDevice(handle, [&](Device& d) {
        if (word == nullptr)
            return xkdNullPointer;
        *word = d.generator.timebaseDac();
        return xkdNoError;
    });
}

XkdStatus xkdSetAdjustMode(int handle, bool on, int block)
{
    // Clamping the block and the status 2 both come from the tables' setAdjustMode, returned
    // unchanged.
    return withDevice(handle,
                      [&](Device& d) { return d.generator.tables().setAdjustMode(on, block); });
}

XkdStatus xkdSetCalData(int handle, const Xkd80CalData& data)
{
    return withDevice(handle, [&](Device& d) {
        // The whole image slot for this model is replaced in memory; flash keeps its own copy
        // until xkdMemWriteAdjustments.
        d.generator.tables().xkd80Image() = data;
        return xkdNoError;
    });
}

XkdStatus xkdSetCalData(int handle, const Xkd900CalData& data)
{
    return withDevice(handle, [&](Device& d) {
        d.generator.tables().xkd900Image() = data;
        return xkdNoError;
    });
}

XkdStatus xkdGetCalData(int handle, Xkd80CalData& data)
{
    return withDevice(handle, [&](Device& d) {
        data = d.generator.tables().xkd80Image();
        return xkdNoError;
    });
}

XkdStatus xkdGetCalData(int handle, Xkd900CalData& data)
{
    return withDevice(handle, [&](Device& d) {
        data = d.generator.tables().xkd900Image();
        return xkdNoError;
    });
}

XkdStatus xkdCalSetDAC(int handle, unsigned short word)
{
    return withDevice(handle, [&](Device& d) {
        if (d.pattern.active())
            return xkdPatternActive;
        // Unlike xkdSetTimebaseOffset, this leaves the stored offset alone, so
        // xkdGetTimebaseOffset still reports the last offset applied.
        return d.generator.writeTimebaseDac(word);
    });
}

XkdStatus xkdGetAvailableDACWrites(int handle, int& count)
{
    return withDevice(handle, [&](Device& d) {
        count = d.generator.tables().availableDacWrites();
        return xkdNoError;
    });
}

XkdStatus xkdWriteNewDACToFlash(int handle, unsigned short word)
{
    return withFlash(handle, [&](Device& d, FlashServices flash) {
        xkd::XkdGenerator& g = d.generator;
        // Checked before any flash access, so a full history returns -11 with flash untouched.
        if (g.tables().availableDacWrites() == 0)
            return xkdInvalidOperation;
        const XkdStatus status = flash.appendDacWord(g.tables(), word);
        // The next open reads the image from flash again.
        const std::string cache =
            xkd::cacheFileName(g.link().serialNumber(), g.tables().isXkd900());
        // The cache file is removed whatever the append returned; an empty name removes nothing.
        if (!cache.empty())
            std::remove(cache.c_str());
        // The word the unit runs is now the calibrated one: its offset from it is none.
        if (status == xkdNoError && word == g.timebaseDac())
            g.setTimebaseOffset(0.0);
        return status;
    });
}

XkdStatus xkdCalSetGainAtten(int handle, int gain, int step)
{
    return setGainAtten(handle, gain, step, calibrationScale);
}

XkdStatus xkdCalSetGainAttenScale(int handle, int gain, int step, double scale)
{
    return setGainAtten(handle, gain, step, scale);
}

XkdStatus xkdMemSetSpiMode(int handle, bool on)
{
    // Even the mode switch waits for the stream to drain and is refused while a pattern repeats.
    return withFlash(handle,
                     [&](Device& d, FlashServices) { return d.generator.link().setSpiMode(on); });
}

XkdStatus xkdMemReadFlashPage(int handle, int page, unsigned char* data)
{
    return withFlash(
        handle,
        [&](Device& d, FlashServices) { return d.generator.link().readFlashPage(page, data); },
        pageArguments(data, page));
}

XkdStatus xkdMemWriteFlashPage(int handle, int page, const unsigned char* data)
{
    return withFlash(
        handle,
        [&](Device& d, FlashServices) { return d.generator.link().writeFlashPage(page, data); },
        pageArguments(data, page));
}

XkdStatus xkdMemClearFlashPage(int handle, int sector)
{
    return withFlash(
        handle, [&](Device& d, FlashServices) { return d.generator.link().eraseSector(sector); },
        sector < 0 || sector > maxSector ? xkdInvalidParameter : xkdNoError);
}

XkdStatus xkdMemReadAdjustments(int handle, Xkd80CalData& data)
{
    return readRecord(handle, data);
}

XkdStatus xkdMemReadAdjustments(int handle, Xkd900CalData& data)
{
    return readRecord(handle, data);
}

XkdStatus xkdMemWriteAdjustments(int handle, const Xkd80CalData& data)
{
    return writeRecord(handle, data);
}

XkdStatus xkdMemWriteAdjustments(int handle, const Xkd900CalData& data)
{
    return writeRecord(handle, data);
}

XkdStatus xkdMemClearAdjustments(int handle)
{
    return withFlash(handle, [](Device& d, FlashServices flash) {
        // The model in the tables decides which pages are cleared.
        return flash.clearAdjustments(d.generator.tables().isXkd900());
    });
}

XkdStatus xkdMemHasAdjustments(int handle, bool& has)
{
    return withFlash(handle, [&](Device& d, FlashServices flash) {
        return flash.hasAdjustments(d.generator.tables().isXkd900(), has);
    });
}

XkdStatus xkdMemWriteFX3(int handle, const char* path, int serial)
{
    return withFlash(
        handle, [&](Device&, FlashServices flash) { return flash.writeFx3(path, serial); },
        path == nullptr ? xkdNullPointer : xkdNoError);
}

XkdStatus xkdMemClearFX3(int handle)
{
    return withFlash(handle, [](Device&, FlashServices flash) { return flash.clearFx3(); });
}

XkdStatus xkdMemHasFX3(int handle, bool& has)
{
    return withFlash(handle, [&](Device&, FlashServices flash) { return flash.hasFx3(has); });
}

XkdStatus xkdBootStrapDevice(const char* path, bool& ok)
{
    // Set before the guarded call, so ok stays false if bootStrapDevice throws and the exception
    // becomes a status.
    ok = false;
    return xkd::guarded([&] {
        ok = FlashServices::bootStrapDevice(path);
        return xkdNoError;
    });
}

XkdStatus xkdSetImpairMul(int handle, const float* samples, int count)
{
    return setImpairment(handle, samples, count, true);
}

XkdStatus xkdSetImpairAdd(int handle, const float* samples, int count)
{
    return setImpairment(handle, samples, count, false);
}

XkdStatus xkdClearImpair(int handle)
{
    return withDevice(handle, [](Device& d) {
        // A null set drops both vectors at once.
        d.generator.setImpairments(nullptr);
        return xkdNoError;
    });
}
