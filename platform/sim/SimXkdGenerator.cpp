/*
 * Simulates one XKD-family generator behind the bench's USB link: the constructor builds its flash
 * (erased 0xFF, boot image at byte 0, factory calibration from page 512 unless blankCal), and
 * control, bulk and journal calls all change shared state under m_mutex. No request succeeds while
 * m_bootLoader is set, so downloadFirmware must come first for a unit that starts in its boot
 * loader. bulkOut feeds sample words to m_stream and pushes m_busyUntil forward by their play
 * time. liveSource turns the samples last played into a Source for the RF model, and only while
 * the port is attached, something has played, RF is on and the hold has not run out. Analyses of a
 * sample block are cached by a hash key with least-recently-used eviction.
 */
#include "SimXkdGenerator.h"

#include "SimBench.h"
#include "SimXkdLines.h"
#include "SimXkdNoise.h"

#include <vt_os.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace vtsim {
namespace {

// The factory calibration image goes in at byte offset kCalibrationPage * kPageBytes, and blankCal
// leaves those pages erased.
constexpr std::size_t kCalibrationPage = 512;
// Request 0xC3 queues this many bytes from the requested page on, whatever kPageBytes is, so bytes
// past the end of the flash are padded with 0xFF.
constexpr std::size_t kPageReadBytes = 8192;
// How long the bench still sees the output after the last transfer ended (real time): long
// enough that a streaming thread held up by a loaded machine does not blink the output, also
// while the host prepares the next copy of a 10 M-sample pattern.
constexpr auto kOutputHold = std::chrono::milliseconds(3000);
// Where a "spur" fault puts its line, above the strongest line.
constexpr double kSpurOffsetHz = 10e6;

// Gives the leading integer of the firmware text, so "12b" gives 12; text that std::stoi rejects
// (no leading digits, or out of int range) gives 0.
int firmwareNumber(const std::string& text)
{
    try {
        return std::stoi(text);
    } catch (...) {
        return 0;
    }
}

// The unit's "harmonics" property, a list of {"order", "dbc"} as a bench source's; the
// default (or a list that does not parse) 2 at -45 dBc and 3 at -55.
std::vector<Source::Harmonic> harmonicsOf(const DutUnit& unit)
{
    const std::vector<Source::Harmonic> fallback = {{2.0, -45.0}, {3.0, -55.0}};
    const auto it = unit.properties.find("harmonics");
    if (it == unit.properties.end())
        return fallback;
    // Parsing without exceptions turns bad JSON into a discarded value, which is not an array, so
    // it falls back too.
    const nlohmann::json list = nlohmann::json::parse(it->second, nullptr, false);
    if (!list.is_array())
        return fallback;
    std::vector<Source::Harmonic> harmonics;
    // One malformed entry discards the whole list for the fallback, not just that entry; an empty
    // JSON array gives no harmonics at all.
    for (const nlohmann::json& h : list) {
        if (!h.is_object() || !h.value("order", nlohmann::json()).is_number() ||
            !h.value("dbc", nlohmann::json()).is_number())
            return fallback;
        harmonics.push_back({h["order"].get<double>(), h["dbc"].get<double>()});
    }
    return harmonics;
}

// std::stod reads a leading number, so "1.5%" gives 1.5; text that does not start with a number,
// or is out of range, gives the fallback.
double numberProperty(const DutUnit& unit, const char* key, double fallback)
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

// The unit's modulator: I path gain over Q and phase lead as a complex factor, and the DC of
// both paths, in sample LSBs.
struct Modulator
{
    std::complex<double> iPath;
    double dcI = 0.0;
    double dcQ = 0.0;

    std::vector<std::complex<double>> apply(const std::vector<uint32_t>& words) const
    {
        std::vector<std::complex<double>> y(words.size());
        for (std::size_t k = 0; k < words.size(); ++k) {
            const double i = static_cast<int16_t>(words[k] & 0xFFFF) + dcI;
            const double q = static_cast<int16_t>(words[k] >> 16) + dcQ;
            y[k] = (iPath * i + std::complex<double>(0.0, q)) / 32768.0;
        }
        return y;
    }
};

// What an output's faults add to its error vector: the power of y left once the part it
// shares with the fault-free output (any gain and phase, which a demodulator takes out) is
// taken away, relative to that part.
double errorRatio(const std::vector<std::complex<double>>& y,
                  const std::vector<std::complex<double>>& clean)
{
    // cross / norm is the least-squares complex gain that maps clean onto y, so any plain gain or
    // phase change leaves no error: y = 2·clean gives gain 2 and ratio 0. clean must hold at least
    // as many samples as y.
    std::complex<double> cross;
    double norm = 0.0;
    for (std::size_t k = 0; k < y.size(); ++k) {
        cross += std::conj(clean[k]) * y[k];
        norm += std::norm(clean[k]);
    }
    // A silent fault-free output has nothing to compare with and counts as no error.
    if (norm <= 0.0)
        return 0.0;
    const std::complex<double> gain = cross / norm;
    double error = 0.0;
    for (std::size_t k = 0; k < y.size(); ++k)
        error += std::norm(y[k] - gain * clean[k]);
    // Example: the residual power is 0.01 of the gain-scaled clean power, so the ratio is 0.01;
    // liveSource adds 1e4 · 0.01 = 100 under its square root, which is 10 % EVM on its own.
    return error / (std::norm(gain) * norm);
}

// The unit's phase-noise profile from its property; a property that is not a profile is none.
Curve xkdPhaseNoiseProfile(const DutUnit& unit)
{
    // A bare number gives a Curve from that number; an array must hold [offsetHz, dBc] pairs with
    // positive offsets, and one bad pair or an empty array gives the fallback built from -140.
    const Curve fallback(-140.0);
    const auto it = unit.properties.find("phaseNoiseDbcHz");
    if (it == unit.properties.end())
        return fallback;
    const nlohmann::json v = nlohmann::json::parse(it->second, nullptr, false);
    if (v.is_number())
        return Curve(v.get<double>());
    if (!v.is_array() || v.empty())
        return fallback;
    std::vector<Curve::Point> points;
    for (const nlohmann::json& p : v) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
            !(p[0].get<double>() > 0.0))
            return fallback;
        points.push_back({p[0].get<double>(), p[1].get<double>()});
    }
    return Curve(std::move(points));
}

} // namespace

// m_flash starts all 0xFF, as erased flash, before the images are copied in.
SimXkdGenerator::SimXkdGenerator(const DutUnit& unit, bool blankCal, bool dacHistoryFull)
    : m_unit(unit), m_id(dutId(unit.family, unit.serial)), m_truth(SimXkdTruth::fromUnit(unit)),
      m_firmware(firmwareNumber(unit.firmware)), m_harmonics(harmonicsOf(unit)),
      m_evmPercent(numberProperty(unit, "evmPercent", 1.0)),
      m_phaseNoiseDbcHz(xkdPhaseNoiseProfile(unit)), m_bootLoader(m_truth.bootLoader),
      m_flash(kFlashBytes, 0xFF), m_stream(m_truth.isXkd900())
{
    const std::vector<uint8_t> boot = SimXkdTruth::firmwareImage(unit.serial);
    std::copy(boot.begin(), boot.end(), m_flash.begin());
    if (!blankCal) {
        const std::vector<uint8_t> image = m_truth.factoryImage(dacHistoryFull);
        std::copy(image.begin(), image.end(), m_flash.begin() + kCalibrationPage * kPageBytes);
    }
}

std::optional<double> SimXkdGenerator::fault(const std::string& name) const
{
    return SimBench::instance().fault(name, m_id);
}

bool SimXkdGenerator::bootLoaderRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bootLoader;
}

// The checksum is checked before the lock is taken. Once the application runs, another download
// returns false, because m_bootLoader is already false.
bool SimXkdGenerator::downloadFirmware(const uint8_t* data, std::size_t size)
{
    // The boot loader checks the image before it runs it.
    if (data == nullptr || !SimXkdTruth::firmwareChecksumValid(data, size))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bootLoader)
        return false;
    m_bootLoader = false;
    return true;
}

void SimXkdGenerator::attach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Opens are counted, not flagged, so each attach needs its own detach before the output is
    // dropped.
    ++m_openCount;
}

void SimXkdGenerator::detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the last detach clears m_played, which makes liveSource report nothing; a detach at
    // zero is ignored.
    if (m_openCount > 0 && --m_openCount == 0)
        m_played = false;
}

// Bits 0–11 hold |temperature| × 16, capped at 0xFFF, bit 12 the sign and bit 14 the stream's
// output toggle: -25.5 °C gives 408 = 0x198, plus 0x1000, so 0x1198.
uint16_t SimXkdGenerator::statusWordLocked() const
{
    const double t = m_truth.temperatureC;
    const auto magnitude =
        static_cast<uint16_t>(std::min(std::lround(std::fabs(t) * 16.0), 0xFFFL));
    uint16_t word = magnitude;
    if (t < 0.0)
        word |= 1u << 12;
    if (m_stream.outputToggleBit())
        word |= 1u << 14;
    return word;
}

// Programming ANDs new bytes into the cells, so bits only go from 1 to 0; writing over a page
// without erasing it (request 0xC4) leaves the AND of old and new. It needs flash access (request
// 0xB4), exactly kPageBytes of data and a page inside the flash.
bool SimXkdGenerator::programPageLocked(uint16_t page, const uint8_t* data, std::size_t length,
                                        int stuckMask)
{
    if (!m_flashAccess || data == nullptr || length != kPageBytes ||
        (std::size_t(page) + 1) * kPageBytes > kFlashBytes)
        return false;
    uint8_t* cell = m_flash.data() + std::size_t(page) * kPageBytes;
    for (std::size_t i = 0; i < kPageBytes; ++i)
        cell[i] &= data[i];
    // The stuckBits fault forces its bits to 1 in the page's first byte, whatever was written
    // there.
    cell[0] |= static_cast<uint8_t>(stuckMask);
    return true;
}

bool SimXkdGenerator::controlOut(uint8_t request, uint16_t value, const uint8_t* data,
                                 std::size_t length)
{
    int stuckMask = 0;
    // The fault is read from the bench before m_mutex is taken. A positive value uses its low 8
    // bits, and zero or a negative value means bit 0.
    if (request == 0xC2) {
        if (const auto stuck = fault("stuckBits"))
            stuckMask = *stuck > 0.0 ? (static_cast<int>(*stuck) & 0xFF) : 0x01;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Every request is counted and journaled, even one refused below because the boot loader runs.
    ++m_requests[request];
    journalRequestLocked(request, value);
    if (m_bootLoader)
        return false;
    switch (request) {
    case 0xB2: {
        if (data == nullptr || length != 4)
            return false;
        // Four bytes make two little-endian 16-bit values: {0x34, 0x12, 0x78, 0x56} gives 0x1234
        // and 0x5678.
        m_stream.writeClockRegister(static_cast<uint16_t>(data[0] | data[1] << 8),
                                    static_cast<uint16_t>(data[2] | data[3] << 8));
        return true;
    }
    case 0xB4:
        // Any nonzero value enables flash access for requests 0xC2, 0xC3 and 0xC4; reset (0xE0)
        // disables it again.
        m_flashAccess = value != 0;
        return true;
    case 0xC2:
        return programPageLocked(value, data, length, stuckMask);
    case 0xC3: {
        if (!m_flashAccess || (std::size_t(value) + 1) * kPageBytes > kFlashBytes)
            return false;
        // The device answers with 8 KB from the page on; what lies beyond the flash reads 0xFF.
        m_bulkIn.assign(kPageReadBytes, 0xFF);
        const std::size_t from = std::size_t(value) * kPageBytes;
        // For a page near the end, n is only what remains of the flash, and the rest of m_bulkIn
        // keeps its 0xFF.
        const std::size_t n = std::min(kPageReadBytes, kFlashBytes - from);
        std::copy_n(m_flash.begin() + from, n, m_bulkIn.begin());
        return true;
    }
    case 0xC4: {
        const std::size_t first = value;
        // first is a page number and must start a sector; the whole sector must lie inside the
        // flash.
        if (!m_flashAccess || first % kSectorPages != 0 ||
            (first + kSectorPages) * kPageBytes > kFlashBytes)
            return false;
        std::fill_n(m_flash.begin() + first * kPageBytes, kSectorPages * kPageBytes, 0xFF);
        return true;
    }
    case 0xE0:
        m_stream.reset();
        m_flashAccess = false;
        m_played = false;
        // Setting m_busyUntil to the epoch makes the next bulkOut time its play from now.
        m_busyUntil = Clock::time_point{};
        return true;
    default:
        return false;
    }
}

bool SimXkdGenerator::controlIn(uint8_t request, uint16_t value, uint8_t* data, std::size_t& length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_requests[request];
    journalRequestLocked(request, value);
    if (m_bootLoader || data == nullptr)
        return false;
    // A buffer that is too short makes the request fail and leaves length unchanged.
    if (request == 0xB1 && length >= 2) {
        const uint16_t word = statusWordLocked();
        data[0] = static_cast<uint8_t>(word);
        data[1] = static_cast<uint8_t>(word >> 8);
        length = 2;
        return true;
    }
    if (request == 0xB7 && length >= 8) {
        std::fill_n(data, 8, 0);
        // The firmware number goes big-endian into bytes 6 and 7 after six zero bytes: firmware
        // 258 gives data[6] = 1, data[7] = 2.
        data[6] = static_cast<uint8_t>(m_firmware >> 8);
        data[7] = static_cast<uint8_t>(m_firmware);
        length = 8;
        return true;
    }
    return false;
}

SimXkdGenerator::Transfer SimXkdGenerator::bulkOut(const uint8_t* data, std::size_t length)
{
    const bool stall = fault("stall").has_value();
    const long shortBy = std::lround(fault("shortTransfer").value_or(0.0));
    std::lock_guard<std::mutex> lock(m_mutex);
    Transfer t;
    // A default Transfer is returned, with its end left unset.
    if (stall || data == nullptr || m_bootLoader)
        return t; // it never ends
    t.bytes = static_cast<long>(length);
    // shortBy is the fault value rounded; the reported count never drops below 0, and nothing of
    // the transfer is played.
    if (shortBy > 0) {
        // The device dropped the end of the transfer: what it carried is lost and the output
        // stops.
        t.bytes = std::max(0L, t.bytes - shortBy);
        m_played = false;
        t.end = Clock::now();
        return t;
    }
    // Only whole 4-byte words are played, but t.bytes and m_bytes still count the trailing 1–3
    // bytes. m_transferWords is reused and only ever grows.
    const std::size_t count = length / 4;
    if (m_transferWords.size() < count)
        m_transferWords.resize(count);
    std::memcpy(m_transferWords.data(), data, count * 4);
    const double seconds = m_stream.play(m_transferWords.data(), count);
    const Clock::time_point now = Clock::now();
    const auto playTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(seconds * vtos::timeScale()));
    // Transfers queue back to back: a new one starts when the last one's play ends, or now if that
    // has passed. With a timeScale of 0.1, 1 s of samples adds 100 ms.
    m_busyUntil = std::max(now, m_busyUntil) + playTime;
    m_played = true;
    ++m_transfers;
    m_bytes += static_cast<long long>(length);
    m_playedSeconds += seconds;
    t.end = m_busyUntil;
    return t;
}

// The queued page read is handed out once and then cleared, so a second bulkIn returns false with
// length 0. shortFlashRead halves what is copied.
bool SimXkdGenerator::bulkIn(uint8_t* data, std::size_t& length)
{
    const bool shortRead = fault("shortFlashRead").has_value();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bulkIn.empty() || data == nullptr) {
        length = 0;
        return false;
    }
    std::size_t n = std::min(length, m_bulkIn.size());
    if (shortRead)
        n /= 2;
    std::copy_n(m_bulkIn.begin(), n, data);
    m_bulkIn.clear();
    length = n;
    return true;
}

void SimXkdGenerator::transferFailed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_played = false;
}

std::optional<Source> SimXkdGenerator::liveSource(const RfModel::Context& context)
{
    // The unit's faults hold at the frequency it is tuned to, so that a fault limited to a band
    // acts there only.
    double tunedHz = NAN;
    {
        // Only the LO frequency is read under the lock; the fault lookups below run without it.
        std::unique_lock<std::mutex> lock(m_mutex);
        tunedHz = m_stream.loHz();
    }
    const double imbalance = context.fault("iqImbalance", m_id, tunedHz).value_or(0.0);
    const double dcOffset = context.fault("dcOffset", m_id, tunedHz).value_or(0.0);
    const double phaseNoiseRaise = context.fault("phaseNoise", m_id, tunedHz).value_or(0.0);
    std::unique_lock<std::mutex> lock(m_mutex);
    // Each of these stops the output: no open port, nothing played since the last reset, detach or
    // failure, RF off, or more than kOutputHold since the queued play ended.
    if (m_openCount == 0 || !m_played || !m_stream.rfOn() ||
        Clock::now() > m_busyUntil + kOutputHold)
        return std::nullopt;

    // The analysis is redone only when the stream's generation or the fault values change. A NaN
    // fault never compares equal, so it forces a new analysis on every call.
    if (!m_analysis || m_analysedGeneration != m_stream.generation() ||
        m_analysedImbalance != imbalance || m_analysedDcOffset != dcOffset) {
        m_analysis = analysisLocked(m_stream.recentSamples(), imbalance, dcOffset);
        m_analysedGeneration = m_stream.generation();
        m_analysedImbalance = imbalance;
        m_analysedDcOffset = dcOffset;
    }
    const Analysis& a = *m_analysis;
    // A spread band with power wins over the lines; without it, the first line must have a
    // positive amplitude.
    const bool spread = a.spread && a.spread->power > 0.0;
    if (!spread && (a.lines.empty() || a.lines.front().second <= 0.0))
        return std::nullopt;

    const double lo = m_stream.loHz();
    const double fs = m_stream.streamClockHz();
    // The trim DAC word's distance from the zero-ppm word, in ppm, scales every frequency:
    // dacStepsPerPpm steps above it gives 1 + 1e-6.
    const double scale = 1.0 + (double(m_stream.trimDacWord()) - SimXkdTruth::zeroPpmDacWord) /
                                   SimXkdTruth::dacStepsPerPpm * 1e-6;
    // The carrier: the strongest line, or the spread band; power relative to half scale.
    const double carrierCycles = spread ? a.spread->cycles : a.lines.front().first;
    // A line's power is its amplitude squared, with full scale at 1, so amplitude 0.5 is half
    // scale, 0.25, and adds 0 dB; full scale adds 6.02 dB.
    const double carrierPower =
        spread ? a.spread->power : a.lines.front().second * a.lines.front().second;
    Source s;
    s.id = m_id;
    s.port = m_unit.port;
    s.phaseNoiseDbcHz = m_phaseNoiseDbcHz.shifted(phaseNoiseRaise);
    // Carrier cycles are a fraction of the stream clock: an LO of 1 GHz, 0.1 cycles and a 10 MHz
    // stream clock give 1.001 GHz before trim.
    s.frequencyHz = (lo + carrierCycles * fs) * scale;
    s.levelDbm = m_truth.levelAtHalfScaleDbm(m_stream.attenuation(), std::fabs(s.frequencyHz)) +
                 10.0 * std::log10(carrierPower / 0.25);
    // Every other line becomes a tone, offset from the carrier and in dB relative to it: half the
    // carrier's amplitude gives -6.02 dB.
    for (std::size_t k = 1; k < a.lines.size(); ++k) {
        const auto [cycles, amplitude] = a.lines[k];
        s.tones.push_back({(cycles - carrierCycles) * fs * scale,
                           20.0 * std::log10(amplitude / a.lines.front().second)});
    }
    if (a.playedNoise)
        s.phaseNoiseDbcHz = sumOfProfiles(s.phaseNoiseDbcHz, *a.playedNoise);
    if (spread) {
        s.modulation.kind = "QAM";
        s.modulation.symbolRateHz = a.spread->widthCycles * fs * scale;
        // The unit's own EVM and the fault error add as root sum of squares: 1 % and an errorRatio
        // of 0.0003 give sqrt(1 + 3) = 2 %.
        s.modulation.evmPercent = std::sqrt(m_evmPercent * m_evmPercent + 1e4 * a.errorRatio);
    }
    // The lock is released before the output faults are looked up in the context.
    lock.unlock();

    // The faults of what it puts out, at the frequency it is tuned to.
    const auto harmonic = context.fault("harmonic", m_id, tunedHz);
    const auto spur = context.fault("spur", m_id, tunedHz);
    const auto regrowth = context.fault("regrowth", m_id, tunedHz);
    if (spread && regrowth)
        s.modulation.shoulderDbc = *regrowth;
    s.harmonics = m_harmonics;
    // The harmonic fault sets the second harmonic's level, replacing the unit's own or adding one.
    if (harmonic) {
        auto second = std::find_if(s.harmonics.begin(), s.harmonics.end(),
                                   [](const Source::Harmonic& h) { return h.order == 2.0; });
        if (second != s.harmonics.end())
            second->dbc = *harmonic;
        else
            s.harmonics.push_back({2.0, *harmonic});
    }
    if (spur)
        s.spurs.push_back({kSpurOffsetHz, *spur});
    return s;
}

// Fields are compared in the listed order. A NaN field would break this ordering, which is why
// analysisLocked never stores a key with a non-finite fault.
bool SimXkdGenerator::BlockKey::operator<(const BlockKey& other) const
{
    return std::tie(hashA, hashB, count, imbalance, dcOffset, streamClockHz) <
           std::tie(other.hashA, other.hashB, other.count, other.imbalance, other.dcOffset,
                    other.streamClockHz);
}

// Two independent 64-bit hashes of the words, with the word count, fault values and stream clock,
// identify a sample block. A hit refreshes its use counter; at kKeptAnalyses entries, the least
// recently used entry is evicted first.
std::shared_ptr<const SimXkdGenerator::Analysis>
SimXkdGenerator::analysisLocked(const std::vector<uint32_t>& words, double imbalance,
                                double dcOffset)
{
    BlockKey key;
    key.hashA = 0xCBF29CE484222325ull;
    key.hashB = 0x9E3779B97F4A7C15ull;
    for (const uint32_t w : words) {
        key.hashA = (key.hashA ^ w) * 0x100000001B3ull;
        key.hashB = (key.hashB + w) * 0xBF58476D1CE4E5B9ull;
        key.hashB ^= key.hashB >> 31;
    }
    key.count = words.size();
    key.imbalance = imbalance;
    key.dcOffset = dcOffset;
    key.streamClockHz = m_stream.streamClockHz();
    // A fault that is not a number is never the same as before.
    const bool keep = std::isfinite(imbalance) && std::isfinite(dcOffset);
    const auto kept = keep ? m_keptAnalyses.find(key) : m_keptAnalyses.end();
    if (kept != m_keptAnalyses.end()) {
        kept->second.lastUse = ++m_analysisUses;
        return kept->second.analysis;
    }
    // On a miss the block is analysed with m_mutex still held, because liveSource calls this under
    // the lock.
    std::shared_ptr<const Analysis> a = analysisOf(words, imbalance, dcOffset, key.streamClockHz);
    if (!keep)
        return a;
    if (m_keptAnalyses.size() >= kKeptAnalyses) {
        const auto oldest = std::min_element(
            m_keptAnalyses.begin(), m_keptAnalyses.end(),
            [](const auto& p, const auto& q) { return p.second.lastUse < q.second.lastUse; });
        m_keptAnalyses.erase(oldest);
    }
    m_keptAnalyses[key] = {a, ++m_analysisUses};
    return a;
}

std::shared_ptr<const SimXkdGenerator::Analysis>
SimXkdGenerator::analysisOf(const std::vector<uint32_t>& words, double imbalance, double dcOffset,
                            double streamClockHz) const
{
    auto a = std::make_shared<Analysis>();
    // The unit's modulator: I path gain G and phase lead P over Q, DC on both paths.
    const Modulator modulator{std::polar(m_truth.iqGain, m_truth.iqPhaseRad + imbalance),
                              m_truth.dcI + dcOffset, m_truth.dcQ + dcOffset};
    const std::vector<std::complex<double>> y = modulator.apply(words);
    const SimXkdLines::Analysis analysis = SimXkdLines::analyse(y);
    if (!analysis.spread) {
        // Noise played beside the lines: the peaks of the noise are no lines, and the carrier
        // carries the noise as its phase-noise profile.
        const SimXkdNoise noise(y, analysis.lines);
        // Lines keep the order analyse gives them, and liveSource takes the first one as the
        // carrier and the reference for all others.
        for (const SimXkdLines::Line& l : analysis.lines) {
            if (noise.standsOut(l.cycles, l.amplitude))
                a->lines.emplace_back(l.cycles, l.amplitude);
        }
        if (noise.holdsNoise() && !a->lines.empty())
            a->playedNoise = noise.phaseNoise(a->lines.front().first, a->lines.front().second,
                                              streamClockHz);
    }
    a->spread = analysis.spread;
    // The error against the fault-free output is worked out only for a spread band with a fault
    // applied; otherwise errorRatio keeps its default.
    if (a->spread && (imbalance != 0.0 || dcOffset != 0.0)) {
        const Modulator clean{std::polar(m_truth.iqGain, m_truth.iqPhaseRad), double(m_truth.dcI),
                              double(m_truth.dcQ)};
        a->errorRatio = errorRatio(y, clean.apply(words));
    }
    return a;
}

void SimXkdGenerator::journalRequestLocked(uint8_t request, uint16_t value)
{
    // Request and value pack into one word, the request in bits 16–23: request 0xC3 with value 5
    // gives 0x00C30005.
    if (m_journalOn)
        m_journal.push_back({SimXkdEvent::Request, uint32_t{request} << 16 | value});
}

void SimXkdGenerator::setJournal(bool on)
{
    // Either switch clears the journal. When on, the stream writes its own events into the same
    // journal, so they come in order with the requests.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_journalOn = on;
    m_journal.clear();
    m_stream.setJournal(on ? &m_journal : nullptr);
}

std::vector<SimXkdEvent> SimXkdGenerator::journal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy is returned, so the caller can read it without the lock.
    return m_journal;
}

SimXkdSnapshot SimXkdGenerator::snapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // All fields are read under one lock, so they describe a single moment. trimPpm uses the same
    // conversion as the frequency scale in liveSource.
    SimXkdSnapshot s;
    s.serial = m_unit.serial;
    s.productId = productId();
    s.firmware = m_firmware;
    s.bootLoaderRunning = m_bootLoader;
    s.openCount = m_openCount;
    s.flashAccess = m_flashAccess;
    s.rfOn = m_stream.rfOn();
    s.loHz = m_stream.loHz();
    s.sampleClockHz = m_stream.sampleClockHz();
    s.streamClockHz = m_stream.streamClockHz();
    s.lowClock = m_stream.lowClock();
    s.attenuation = m_stream.attenuation();
    s.toggleBit = m_stream.toggleBit();
    s.trimDacWord = m_stream.trimDacWord();
    s.trimPpm = (double(s.trimDacWord) - SimXkdTruth::zeroPpmDacWord) / SimXkdTruth::dacStepsPerPpm;
    s.offsetI = m_stream.offsetI();
    s.offsetQ = m_stream.offsetQ();
    s.lastControlWord = m_stream.lastControlWord();
    s.transfers = m_transfers;
    s.bytes = m_bytes;
    s.playedSeconds = m_playedSeconds;
    s.words = m_stream.counters();
    s.requests = m_requests;
    s.recentSamples = m_stream.recentSamples();
    return s;
}

} // namespace vtsim
