// The generator library's status texts, the byte image of its default calibration records and
// the names of its cache files.
#include "CacheFiles.h"
#include "DefaultCalImage.h"
#include "XkdCalData.h"
#include "xkd_api.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(XkdStatusTexts, EveryStatusHasItsTextAndOthersAreUnknown)
{
    // Each known status maps to its own text. The last three cases are codes with no text: a gap
    // at -6 among the negative codes, one past the positive codes, and a far value. All three must
    // give the same fallback text.
    const struct
    {
        int status;
        const char* text;
    } cases[] = {
        {0, "Function returned successfully. No error."},
        {1, "There are no pending operations."},
        {2, "One or more of the provided settings were adjusted."},
        {-1, "Unable to open device."},
        {-2, "User specified invalid device index."},
        {-3, "One or more required pointer parameters were null."},
        {-4, "Required parameter found to have invalid value."},
        {-5, "There was a problem during USB data transfer."},
        {-9, "The waveform is already inactive."},
        {-10, "The auto pattern output is already active."},
        {-11, "Internal invalid operation error."},
        {-999, "Internal memory error. "},
        {-1000, "Internal file I/O error."},
        {-6, "Unknown status"},
        {3, "Unknown status"},
        {-12345678, "Unknown status"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(xkdGetErrorString(static_cast<XkdStatus>(c.status)), c.text) << c.status;
}

// A run of bytes of an image that repeats one little-endian value.
struct Region
{
    // Byte position of the region's first byte within the image.
    size_t offset;
    size_t size;
    // Repeated cyclically over the region, so byte i of the region must equal pattern[i %
    // pattern.size()].
    std::vector<uint8_t> pattern;
};

// Copies the float's four bytes as they lie in memory, so floatBytes(1.0f) is exactly what the
// image holds for a stored 1.0.
std::vector<uint8_t> floatBytes(float value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::vector<uint8_t> u16Bytes(uint16_t value)
{
    // Low byte first, matching the little-endian layout the regions describe.
    return {uint8_t(value & 0xFF), uint8_t(value >> 8)};
}

// Checks that the regions tile the image and that each holds its pattern throughout.
void expectRegions(const uint8_t* image, size_t imageSize, const std::vector<Region>& regions)
{
    size_t expectedOffset = 0;
    for (const Region& region : regions) {
        // Each region must start where the previous one ended, so a gap or overlap in the expected
        // layout fails here instead of leaving bytes unchecked.
        ASSERT_EQ(region.offset, expectedOffset) << "regions must tile the image";
        for (size_t i = 0; i < region.size; ++i) {
            const uint8_t want = region.pattern[i % region.pattern.size()];
            if (image[region.offset + i] != want) {
                // Only the first wrong byte is reported before returning, so a wholly wrong image
                // gives one message, not millions.
                ADD_FAILURE() << "byte " << region.offset + i << " is "
                              << int(image[region.offset + i]) << ", expected " << int(want);
                return;
            }
        }
        expectedOffset += region.size;
    }
    // Together the regions must cover exactly imageSize bytes, so a layout that is too short or
    // too long fails.
    EXPECT_EQ(expectedOffset, imageSize);
}

std::vector<Region> defaultRegions(size_t points, size_t spare, size_t tail)
{
    // Table sizes in bytes: 6 temperature blocks x points grid points x 40 gain steps, 2 DC
    // values, or 33 offset points, at 4 bytes per float.
    const size_t levels = 6 * points * 40 * 4;
    const size_t dc = 6 * points * 2 * 4;
    const size_t table = 6 * points * 33 * 4;
    std::vector<Region> regions;
    size_t at = 0;
    // Each region starts at the running offset, so the list tiles from byte 0 by construction.
    auto add = [&](size_t size, std::vector<uint8_t> pattern) {
        regions.push_back({at, size, std::move(pattern)});
        at += size;
    };
    add(4, {0});               // date
    add(24, floatBytes(0.0f)); // temperatures
    add(levels, floatBytes(0.0f));
    add(dc, floatBytes(0.0f));
    add(table, floatBytes(1.0f)); // flatness
    add(table, floatBytes(0.0f)); // reserved
    add(table, floatBytes(1.0f)); // I/Q gain
    add(table, floatBytes(0.0f)); // I/Q phase
    add(spare, {0xFF});
    add(2, u16Bytes(4196));  // DAC steps per ppm
    add(2, u16Bytes(42654)); // DAC history entry 0
    add(511 * 2, {0xFF});    // free history entries
    // With 309 points and 281426 spare bytes the regions sum to exactly 1572864. With 1010 points
    // and 1024064 spare bytes they reach 5242878, so a 2-byte tail is needed to fill 5242880.
    if (tail > 0)
        add(tail, {0xFF});
    return regions;
}

TEST(XkdCalImages, DefaultImagesHoldTheDefaultsByteByByte)
{
    auto xkd80 = std::make_unique<Xkd80CalData>();
    // Every byte starts as 0x5A, so a byte that fillDefaultImage leaves untouched shows as a
    // mismatch rather than happening to match a zero or 0xFF pattern.
    std::memset(xkd80.get(), 0x5A, sizeof(Xkd80CalData));
    xkd::fillDefaultImage(*xkd80);
    expectRegions(reinterpret_cast<const uint8_t*>(xkd80.get()), 1572864,
                  defaultRegions(309, 281426, 0));

    auto xkd900 = std::make_unique<Xkd900CalData>();
    std::memset(xkd900.get(), 0x5A, sizeof(Xkd900CalData));
    xkd::fillDefaultImage(*xkd900);
    expectRegions(reinterpret_cast<const uint8_t*>(xkd900.get()), 5242880,
                  defaultRegions(1010, 1024064, 2));
}

// Points VT_PROGRAMDATA elsewhere for one test.
class ProgramDataOverride
{
public:
    // The old value is saved so the destructor can put it back, and later tests then see the
    // environment's own program-data folder.
    explicit ProgramDataOverride(const std::string& folder) : m_saved(std::getenv("VT_PROGRAMDATA"))
    {
        setenv("VT_PROGRAMDATA", folder.c_str(), 1);
    }
    ~ProgramDataOverride() { setenv("VT_PROGRAMDATA", m_saved.c_str(), 1); }

private:
    std::string m_saved;
};

TEST(XkdCacheFiles, NamesLieInTheCalFilesFolderOfTheProgramData)
{
    const std::string programData = TestEnvironment::current().programData().toStdString();
    const std::string folder = programData + "/Veltrace/cal_files/";
    // Asking for the folder also creates it, as the directory check below shows.
    EXPECT_EQ(xkd::calFilesFolder(), folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // The serial is zero-padded to eight digits, and the flag chooses the xkd900 suffix over the
    // xkd80a one.
    EXPECT_EQ(xkd::cacheFileName(12345, false), folder + "00012345.xkd80a_adjust");
    EXPECT_EQ(xkd::cacheFileName(87654321, true), folder + "87654321.xkd900_adjust");
}

TEST(XkdCacheFiles, AFolderThatCannotBeMadeGivesNoNameAtAll)
{
    // A plain file where the program-data folder should be: nothing can be made below it.
    const std::string blocker = TestEnvironment::current().programData().toStdString() + "/file";
    // A regular file at this path means no folder can be created anywhere below it.
    std::ofstream(blocker) << "not a folder";
    ProgramDataOverride override(blocker + "/below");

    // When the folder cannot be made, the folder and every cache file name come back empty, for
    // both models.
    EXPECT_EQ(xkd::calFilesFolder(), "");
    EXPECT_EQ(xkd::cacheFileName(12345, false), "");
    EXPECT_EQ(xkd::cacheFileName(12345, true), "");
}

} // namespace
