/*
 * Reads, writes and erases the generator's flash over m_link: the firmware pages from page 0, the
 * calibration record from calibrationPage up to a model-dependent end page, and single entries of
 * the timebase DAC history. Each flash operation runs inside withFlashAccess, which switches the
 * link into SPI mode, runs it and switches back, and each page or sector loop stops at its first
 * failure. Presence checks look for any byte other than 0xFF in chosen pages. bootStrapDevice
 * instead loads a firmware file into the RAM of a unit whose USB boot loader is running.
 */
#include "FlashServices.h"

#include "DefaultCalImage.h"
#include "Fx3Image.h"

#include <UsbBootLoader.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace xkd {
namespace {

constexpr int xkd80LastPage = 2048;  // the first page past the XKD80A image
constexpr int xkd900LastPage = 5632; // the first page past the XKD900A image

int calibrationEnd(bool xkd900)
{
    return xkd900 ? xkd900LastPage : xkd80LastPage;
}

bool allErased(const uint8_t* bytes, int count)
{
    return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0xFF; });
}

} // namespace

template <class Op> XkdStatus FlashServices::withFlashAccess(Op op)
{
    // If SPI mode cannot be entered the operation never runs; once it has run, SPI mode is
    // switched off whatever it returned, and the operation's error wins over the switch-off's.
    const XkdStatus on = m_link.setSpiMode(true);
    if (on != xkdNoError)
        return on;
    const XkdStatus status = op();
    const XkdStatus off = m_link.setSpiMode(false);
    return status != xkdNoError ? status : off;
}

XkdStatus FlashServices::clearFx3()
{
    return withFlashAccess([&] {
        XkdStatus status = xkdNoError;
        // Erases sectors 0 to firmwarePages / sectorPages - 1, stopping at the first failing
        // erase.
        for (int sector = 0; sector < firmwarePages / sectorPages && status == xkdNoError; ++sector)
            status = m_link.eraseSector(sector);
        return status;
    });
}

XkdStatus FlashServices::hasFx3(bool& has)
{
    // Looks only at the first pages of sectors 0 and 1.
    return anyProgrammed({0, sectorPages}, has);
}

XkdStatus FlashServices::writeFx3(const char* path, int serial)
{
    return withFlashAccess([&] {
        bool tooLarge = false;
        Fx3Image image(Fx3Image::readFileBytes(path, Fx3Image::flashBytes, &tooLarge));
        if (tooLarge)
            return xkdInvalidParameter; // it would not fit: a truncated firmware is never written
        if (image.bytes().empty())
            return xkdFileIoError;
        // Written whether or not the serial went in, as the unit's own tools do.
        image.patchSerial(serial);
        // Pads a short file with zeros up to Fx3Image::flashBytes, so pages past its end are
        // written as zeros.
        image.bytes().resize(Fx3Image::flashBytes, 0);
        uint8_t readBack[pageBytes];
        for (int p = 0; p < firmwarePages; ++p) {
            const uint8_t* page = image.bytes().data() + static_cast<std::size_t>(p) * pageBytes;
            XkdStatus status = m_link.writeFlashPage(p, page);
            if (status == xkdNoError)
                status = m_link.readFlashPage(p, readBack);
            if (status != xkdNoError)
                return status;
            // Each page is read back right after it is written; the first mismatch stops with
            // xkdMemoryError, leaving later pages untouched.
            if (std::memcmp(page, readBack, pageBytes) != 0)
                return xkdMemoryError;
        }
        return xkdNoError;
    });
}

XkdStatus FlashServices::clearAdjustments(bool xkd900)
{
    return withFlashAccess([&] {
        XkdStatus status = xkdNoError;
        // Erases each sector from the one holding calibrationPage up to the model's end page, 2048
        // for the XKD80A and 5632 for the XKD900A.
        for (int first = calibrationPage; first < calibrationEnd(xkd900) && status == xkdNoError;
             first += sectorPages)
            status = m_link.eraseSector(first / sectorPages);
        return status;
    });
}

XkdStatus FlashServices::hasAdjustments(bool xkd900, bool& has)
{
    std::vector<int> firstPages;
    for (int p = calibrationPage; p < calibrationEnd(xkd900); p += sectorPages)
        firstPages.push_back(p);
    return anyProgrammed(firstPages, has);
}

XkdStatus FlashServices::anyProgrammed(const std::vector<int>& pages, bool& has)
{
    // has is cleared before SPI mode is entered, so it reads false when that fails; a failing page
    // read stops the scan with has as earlier pages left it.
    has = false;
    return withFlashAccess([&] {
        uint8_t bytes[pageBytes];
        for (const int p : pages) {
            const XkdStatus status = m_link.readFlashPage(p, bytes);
            if (status != xkdNoError)
                return status;
            has = has || !allErased(bytes, pageBytes);
        }
        return xkdNoError;
    });
}

template <class PageOp> XkdStatus FlashServices::recordPages(std::size_t size, PageOp op)
{
    return withFlashAccess([&] {
        // Byte o of the record lives on page calibrationPage + o / pageBytes; only size /
        // pageBytes whole pages are transferred, so a trailing part shorter than a page is not.
        for (std::size_t p = 0; p < size / pageBytes; ++p) {
            const XkdStatus status = op(calibrationPage + static_cast<int>(p), p * pageBytes);
            if (status != xkdNoError)
                return status;
        }
        return xkdNoError;
    });
}

XkdStatus FlashServices::readAdjustments(void* record, std::size_t size)
{
    auto* bytes = static_cast<uint8_t*>(record);
    return recordPages(
        size, [&](int page, std::size_t at) { return m_link.readFlashPage(page, bytes + at); });
}

XkdStatus FlashServices::writeAdjustments(const void* record, std::size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(record);
    return recordPages(
        size, [&](int page, std::size_t at) { return m_link.writeFlashPage(page, bytes + at); });
}

template <class Image> XkdStatus FlashServices::appendDacWord(Image& image, uint16_t word)
{
    const uint16_t* first = std::begin(image.dacHistory);
    const uint16_t* last = std::end(image.dacHistory);
    // The first 0xFFFF entry is the next free one; a full history gives xkdInvalidOperation with
    // nothing written.
    const uint16_t* free = std::find(first, last, freeDacEntry);
    if (free == last)
        return xkdInvalidOperation;
    const std::size_t entry = static_cast<std::size_t>(free - first);
    // Entries lie at even offsets: one never straddles two pages.
    const std::size_t offset = offsetof(Image, dacHistory) + entry * sizeof(uint16_t);
    const int page = calibrationPage + static_cast<int>(offset / pageBytes);
    const std::size_t at = offset % pageBytes;
    const XkdStatus status = withFlashAccess([&] {
        uint8_t bytes[pageBytes];
        const XkdStatus read = m_link.readFlashPage(page, bytes);
        if (read != xkdNoError)
            return read;
        // The entry must be erased in flash as well as in the image; otherwise xkdInvalidOperation
        // is returned and the page is not rewritten.
        if (bytes[at] != 0xFF || bytes[at + 1] != 0xFF)
            return xkdInvalidOperation;
        // The word is stored low byte first, and the rest of the page is written back as read.
        bytes[at] = static_cast<uint8_t>(word);
        bytes[at + 1] = static_cast<uint8_t>(word >> 8);
        return m_link.writeFlashPage(page, bytes);
    });
    // The image takes the word only after the flash write succeeded.
    if (status == xkdNoError)
        image.dacHistory[entry] = word;
    return status;
}

XkdStatus FlashServices::appendDacWord(CalTables& tables, uint16_t word)
{
    return tables.isXkd900() ? appendDacWord(tables.xkd900Image(), word)
                             : appendDacWord(tables.xkd80Image(), word);
}

bool FlashServices::bootStrapDevice(const char* path)
{
    const std::vector<uint8_t> image = Fx3Image::readFileBytes(path, Fx3Image::flashBytes);
    if (image.empty())
        return false;
    vtusb::UsbBootLoader kit;
    // The first unit whose boot loader is running gets the image in RAM and that download's result
    // is returned; other units are closed and skipped.
    for (int i = 0; i < kit.deviceCount(); ++i) {
        const bool running = kit.open(i) && kit.bootLoaderRunning();
        if (running) {
            const bool ok = kit.downloadToRam(image.data(), image.size());
            kit.close();
            return ok;
        }
        kit.close();
    }
    return false;
}

} // namespace xkd
