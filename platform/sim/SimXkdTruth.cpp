/*
 * Builds the simulated unit's truth from a bench entry's properties and derives what the generator
 * is expected to report from it. levelAtHalfScaleDbm gives the output level per attenuation, and
 * fillImage uses it to fill a model's calibration image with a level table, negated DC offsets,
 * flatness, I/Q tables and a DAC history. firmwareImage builds a boot image with one data section,
 * a terminating section and a checksum, and firmwareChecksumValid walks the same layout to check
 * it.
 */
#include "SimXkdTruth.h"

#include <FirDesign.h>
#include <XkdCalData.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string>

namespace vtsim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Returns fallback when the key is absent or std::stod throws on its text.
double property(const DutUnit& unit, const char* key, double fallback)
{
    const auto it = unit.properties.find(key);
    if (it == unit.properties.end())
        return fallback;
    try {
        return std::stod(it->second);
    } catch (...) {
        return fallback;
    }
}

// The 40 gain steps of both models: gain index, attenuator step, nominal digital scale.
struct Step
{
    int gain;
    int attenuator;
    double scale;
};

// Worked mapping: s 0..2 give gain 2, step 0 at scale 0.9/0.7/0.5; s 3..13 give gain 2, steps
// 1..11; s 14..24 give gain 1, steps 1..11; s 25 and up give gain 0, step s-24.
Step gainStep(int s)
{
    if (s < 3)
        return {2, 0, s == 0 ? 0.9 : (s == 1 ? 0.7 : 0.5)};
    if (s < 14)
        return {2, s - 2, 0.5};
    if (s < 25)
        return {1, s - 13, 0.5};
    return {0, s - 24, 0.5};
}

// The calibration grid points in Hz of each model.
double gridHz(bool xkd900, int point)
{
    // Example: XKD900A point 19 is 200 MHz and point 20 is 220 MHz; XKD80A point 20 is 250 MHz and
    // point 21 is 260 MHz.
    if (xkd900)
        return (point < 20 ? 10.0 + 10.0 * point : 220.0 + 20.0 * (point - 20)) * 1e6;
    return (point < 21 ? 50.0 + 10.0 * point : 260.0 + 20.0 * (point - 21)) * 1e6;
}

// |H| of the library's 16-tap correction prototype at an offset, at a 50 MHz stream clock: the
// unit's flatness entry is its inverse, so that the corrected output of a good unit is flat.
double prototypeMagnitude(const double* taps, double offsetHz)
{
    // Offset normalised to the 50 MHz stream clock, then H(nu) = sum of taps[n]·e^(-j2πnu·n).
    const double nu = offsetHz / 50e6;
    std::complex<double> h;
    for (int n = 0; n < 16; ++n)
        h += taps[n] * std::polar(1.0, -2.0 * kPi * nu * n);
    return std::abs(h);
}

template <class Image> void fillImage(Image& image, const SimXkdTruth& truth, bool fullHistory)
{
    // Every byte not written below stays 0xFF.
    std::memset(&image, 0xFF, sizeof(Image));
    image.calDate = truth.calDate;
    for (int b = 0; b < Image::temperatureBlocks; ++b)
        image.temperatures[b] = static_cast<float>(10.0 + 10.0 * b);
    double taps[16];
    vtdsp::designWindowedSinc(taps, 16, 0.47, vtdsp::FirWindow::Hamming, true);
    float flatness[Image::offsetPoints];
    // The offset grid starts at -25 MHz in 1.5625 MHz steps (k = 16 is 0 Hz). The values are the
    // same for every block and grid point, so they are computed once here.
    for (int k = 0; k < Image::offsetPoints; ++k)
        flatness[k] = static_cast<float>(1.0 / prototypeMagnitude(taps, -25e6 + 1.5625e6 * k));
    for (int b = 0; b < Image::temperatureBlocks; ++b) {
        for (int p = 0; p < Image::gridPoints; ++p) {
            const double hz = gridHz(truth.isXkd900(), p);
            for (int s = 0; s < Image::gainSteps; ++s) {
                const Step step = gainStep(s);
                const int x = (2 - step.gain) * 11 + step.attenuator;
                // The level at x gets 20·log10(scale/0.5) added: about +5.1 dB for scale 0.9, +2.9
                // dB for 0.7 and 0 for 0.5.
                image.levelTable[b][p][s] = static_cast<float>(truth.levelAtHalfScaleDbm(x, hz) +
                                                               20.0 * std::log10(step.scale / 0.5));
            }
            // Stored negated so that applying the table cancels the modulator DC; dcI 14 is stored
            // as -14.
            image.dcOffsetTable[b][p][0] = static_cast<float>(-truth.dcI);
            image.dcOffsetTable[b][p][1] = static_cast<float>(-truth.dcQ);
            for (int k = 0; k < Image::offsetPoints; ++k) {
                image.flatnessTable[b][p][k] = flatness[k];
                image.reservedTable[b][p][k] = 0.0f;
                image.iqGainTable[b][p][k] = static_cast<float>(truth.iqGain);
                image.iqPhaseTable[b][p][k] = static_cast<float>(truth.iqPhaseRad);
            }
        }
    }
    image.dacStepsPerPpm = SimXkdTruth::dacStepsPerPpm;
    // The first entry always holds the zero-ppm word; the rest hold it too only when fullHistory
    // is set, and 0xFFFF otherwise.
    for (int e = 0; e < Image::dacHistoryEntries; ++e)
        image.dacHistory[e] = (e == 0 || fullHistory) ? SimXkdTruth::zeroPpmDacWord : 0xFFFF;
}

template <class Image> std::vector<uint8_t> imageBytes(const SimXkdTruth& truth, bool fullHistory)
{
    auto image = std::make_unique<Image>();
    fillImage(*image, truth, fullHistory);
    // The vector copies the object's bytes in their in-memory layout.
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.get());
    return std::vector<uint8_t>(bytes, bytes + sizeof(Image));
}

// Appends the word little-endian, low byte first.
void putWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int b = 0; b < 4; ++b)
        bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
}

// Little-endian read; the caller must ensure offset+3 is inside data.
uint32_t wordAt(const uint8_t* data, std::size_t offset)
{
    return uint32_t{data[offset]} | uint32_t{data[offset + 1]} << 8 |
           uint32_t{data[offset + 2]} << 16 | uint32_t{data[offset + 3]} << 24;
}

} // namespace

SimXkdTruth SimXkdTruth::fromUnit(const DutUnit& unit)
{
    SimXkdTruth t;
    // Any type other than 0 becomes the XKD900A; absent properties keep the member defaults.
    t.type = unit.type == 0 ? 0 : 1;
    t.levelOffsetDb = property(unit, "levelOffsetDb", t.levelOffsetDb);
    t.iqGain = property(unit, "iqGain", t.iqGain);
    t.iqPhaseRad = property(unit, "iqPhaseRad", t.iqPhaseRad);
    t.dcI = static_cast<int>(property(unit, "dcI", t.dcI));
    t.dcQ = static_cast<int>(property(unit, "dcQ", t.dcQ));
    t.temperatureC = property(unit, "temperatureC", t.temperatureC);
    t.calDate = static_cast<int32_t>(property(unit, "calDate", t.calDate));
    const auto boot = unit.properties.find("bootLoader");
    // Only the exact text "true" sets it.
    t.bootLoader = boot != unit.properties.end() && boot->second == "true";
    return t;
}

double SimXkdTruth::levelAtHalfScaleDbm(int attenuation, double frequencyHz) const
{
    // 2 dB per attenuator step, a gain index worth 11 steps, and a gentle roll-off with
    // frequency.
    return 8.0 - 2.0 * attenuation - 0.25 * frequencyHz / 1e9 + levelOffsetDb;
}

std::vector<uint8_t> SimXkdTruth::factoryImage(bool dacHistoryFull) const
{
    return isXkd900() ? imageBytes<Xkd900CalData>(*this, dacHistoryFull)
                      : imageBytes<Xkd80CalData>(*this, dacHistoryFull);
}

std::vector<uint8_t> SimXkdTruth::firmwareImage(long long serial)
{
    std::vector<uint8_t> data;
    constexpr int dataWords = 256;
    for (int i = 0; i < dataWords; ++i)
        putWord(data, 0x9E3779B9u * static_cast<uint32_t>(i + 1));
    // The serial as UTF-16LE text, where the boot image keeps its placeholder.
    const std::string digits = std::to_string(serial);
    // At most the first 8 characters are written, one per UTF-16 unit starting at data byte 64;
    // the rest of the pattern stays.
    for (std::size_t c = 0; c < digits.size() && c < 8; ++c) {
        data[64 + 2 * c] = static_cast<uint8_t>(digits[c]);
        data[64 + 2 * c + 1] = 0;
    }
    // Layout: a 4-byte header, a section (length word, address word, data words), a zero-length
    // section with its address word, then the 32-bit wrapping sum of the data words.
    std::vector<uint8_t> image = {'C', 'Y', 0x1C, 0xB0};
    putWord(image, dataWords);
    putWord(image, 0x40000000u);
    image.insert(image.end(), data.begin(), data.end());
    putWord(image, 0);
    putWord(image, 0x40000100u);
    uint32_t sum = 0;
    for (int i = 0; i < dataWords; ++i)
        sum += wordAt(data.data(), 4 * i);
    putWord(image, sum);
    return image;
}

bool SimXkdTruth::firmwareChecksumValid(const uint8_t* data, std::size_t size)
{
    if (size < 4 || data[0] != 'C' || data[1] != 'Y')
        return false;
    std::size_t at = 4;
    uint32_t sum = 0;
    // Each section is a length word and an address word followed by length data words; a zero
    // length ends the walk, and the word after its address word must equal the running sum.
    while (at + 8 <= size) {
        const uint32_t length = wordAt(data, at);
        if (length == 0)
            return at + 12 <= size && wordAt(data, at + 8) == sum;
        at += 8;
        // Rejects a length whose data would run past the end; dividing the remaining size avoids
        // overflowing length·4.
        if (length > (size - at) / 4)
            return false;
        for (uint32_t w = 0; w < length; ++w, at += 4)
            sum += wordAt(data, at);
    }
    // The data ran out before a zero-length section.
    return false;
}

} // namespace vtsim
