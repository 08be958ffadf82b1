// The calibration station's services over a generator's flash: the USB controller's firmware
// (pages 0..511), the calibration image (pages 512 on: 1536 pages for the XKD80A, 5120 for the
// XKD900A) and the timebase DAC history within it. Pages hold 1024 bytes, sectors 256 pages;
// programming only clears bits, so an area is erased before new content is written, except
// where only free (all-ones) bytes change.
//
// Every multi-page operation switches flash access mode on first (2 s) and off at the end, also
// after a failed step, which ends it. The caller's thread uses them only while the stream is
// drained.
#pragma once

#include "CalTables.h"
#include "UsbLink.h"
#include "xkd_api.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xkd {

class FlashServices
{
public:
    static constexpr int pageBytes = 1024;
    static constexpr int sectorPages = 256;
    static constexpr int firmwarePages = 512;
    static constexpr int calibrationPage = 512;

    explicit FlashServices(UsbLink& link) : m_link(link) {}

    // The firmware area: erased (sectors 0 and 1), checked for content (pages 0 and 256), or
    // written from a boot-image file with the serial patched in, each page read back and compared
    // (-999 for a difference, -1000 when the file cannot be read, -4 when it does not fit).
    XkdStatus clearFx3();
    XkdStatus hasFx3(bool& has);
    XkdStatus writeFx3(const char* path, int serial);

    // The calibration area of a model: erased sector by sector, or checked for content on the
    // first page of each sector.
    XkdStatus clearAdjustments(bool xkd900);
    XkdStatus hasAdjustments(bool xkd900, bool& has);
    // A record of size bytes, page by page from page 512 on.
    XkdStatus readAdjustments(void* record, std::size_t size);
    XkdStatus writeAdjustments(const void* record, std::size_t size);

    // Appends the word to the DAC history of the tables' own image: the first free entry is
    // programmed into the page as it reads back from flash, so nothing else on flash changes;
    // the in-memory image takes the word once it is written. -11 when the history is full, or
    // when that entry is not free on flash (programming could not store the word).
    XkdStatus appendDacWord(CalTables& tables, uint16_t word);

    // Loads a firmware file into the RAM of the first USB controller found running its boot
    // loader; true when one took it.
    static bool bootStrapDevice(const char* path);

private:
    // Runs op between flash access mode on and off; a failed switch on is returned at once.
    template <class Op> XkdStatus withFlashAccess(Op op);
    // Reads the pages (stopping at a failed read): has tells whether any byte is programmed.
    XkdStatus anyProgrammed(const std::vector<int>& pages, bool& has);
    // Runs op(page, byte offset) on the pages of a record of size bytes from page 512 on, within
    // flash access mode, stopping at the first failure.
    template <class PageOp> XkdStatus recordPages(std::size_t size, PageOp op);
    template <class Image> XkdStatus appendDacWord(Image& image, uint16_t word);

    UsbLink& m_link;
};

} // namespace xkd
