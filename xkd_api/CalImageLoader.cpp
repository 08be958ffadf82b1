#include "CalImageLoader.h"

#include "CacheFiles.h"
#include "DefaultCalImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xkd {
namespace {

constexpr int firstImagePage = 512;
constexpr std::size_t pageBytes = 1024;

bool readPages(UsbLink& link, uint8_t* bytes, std::size_t firstPage, std::size_t pageCount)
{
    for (std::size_t p = firstPage; p < firstPage + pageCount; ++p) {
        if (link.readFlashPage(firstImagePage + static_cast<int>(p), bytes + p * pageBytes) !=
            xkdNoError)
            return false;
    }
    return true;
}

// A blank calibration area may still hold timebase trims written to it since it was erased: each
// entry in use on flash takes the place of the default's. (On the XKD900A the history's first
// entry lies on the page before the others, which a trim written to entry 1 leaves blank.)
template <class Image> void readDacHistory(UsbLink& link, Image& image)
{
    constexpr std::size_t first = offsetof(Image, dacHistory);
    constexpr std::size_t bytes = sizeof(image.dacHistory);
    constexpr std::size_t firstPage = first / pageBytes;
    constexpr std::size_t lastPage = (first + bytes - 1) / pageBytes;
    std::vector<uint8_t> pages((lastPage - firstPage + 1) * pageBytes);
    for (std::size_t p = firstPage; p <= lastPage; ++p) {
        if (link.readFlashPage(firstImagePage + static_cast<int>(p),
                               pages.data() + (p - firstPage) * pageBytes) != xkdNoError)
            return;
    }
    uint16_t history[Image::dacHistoryEntries];
    std::memcpy(history, pages.data() + (first - firstPage * pageBytes), bytes);
    for (int k = 0; k < Image::dacHistoryEntries; ++k) {
        if (history[k] != freeDacEntry)
            image.dacHistory[k] = history[k];
    }
}

template <class Image> void loadImage(UsbLink& link, Image& target, int serial, bool xkd900)
{
    uint8_t first[pageBytes];
    if (link.readFlashPage(firstImagePage, first) != xkdNoError) {
        fillDefaultImage(target);
        return;
    }
    if (std::all_of(first, first + pageBytes, [](uint8_t b) { return b == 0xFF; })) {
        fillDefaultImage(target);
        readDacHistory(link, target);
        return;
    }
    int32_t flashDate = 0;
    std::memcpy(&flashDate, first, sizeof flashDate);
    const std::string name = cacheFileName(serial, xkd900);
    // Whatever a stale or short cache leaves in the image is overwritten from flash, or by the
    // defaults when that read fails.
    if (CalImageLoader::readCache(name, &target, sizeof(Image)) &&
        static_cast<uint32_t>(flashDate) <= static_cast<uint32_t>(target.calDate))
        return;
    auto* bytes = reinterpret_cast<uint8_t*>(&target);
    std::memcpy(bytes, first, pageBytes);
    if (!readPages(link, bytes, 1, sizeof(Image) / pageBytes - 1)) {
        fillDefaultImage(target);
        return;
    }
    if (!name.empty())
        CalImageLoader::writeCache(name, &target, sizeof(Image));
}

} // namespace

void CalImageLoader::load(UsbLink& link, CalTables& tables, int serial)
{
    // Read into an image of its own, which nothing but the read or the defaults fills.
    if (tables.isXkd900()) {
        std::unique_ptr<Xkd900CalData> image(new Xkd900CalData);
        loadImage(link, *image, serial, true);
        tables.install(std::move(image));
    } else {
        std::unique_ptr<Xkd80CalData> image(new Xkd80CalData);
        loadImage(link, *image, serial, false);
        tables.install(std::move(image));
    }
}

bool CalImageLoader::readCache(const std::string& name, void* image, std::size_t size)
{
    if (name.empty())
        return false;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info = {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<std::size_t>(info.st_size) == size;
    auto* out = static_cast<uint8_t*>(image);
    for (std::size_t done = 0; ok && done < size;) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

bool CalImageLoader::writeCache(const std::string& name, const void* image, std::size_t size)
{
    std::string temporary = name + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const auto* in = static_cast<const uint8_t*>(image);
    bool ok = true;
    for (std::size_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, in + done, size - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), name.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

} // namespace xkd
