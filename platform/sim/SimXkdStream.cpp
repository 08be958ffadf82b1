#include "SimXkdStream.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vtsim {
namespace {

// Output division of the LO's channel divider for its code g.
int divisionOf(int g)
{
    if (g <= 2)
        return 2 * (g + 1);
    if (g % 2 == 1)
        return 8 << ((g - 3) / 2);
    return 12 << ((g - 4) / 2);
}

// The XKD900A's band filters by band code: the output range (MHz, low exclusive) each passes.
struct Band
{
    int code;
    double lowMhz;
    double highMhz;
};
constexpr Band kXkd900Bands[] = {
    {0xF, 14000, 1e9}, {0xD, 8000, 14000}, {0xE, 6000, 8000}, {0x6, 5000, 6000}, {0x7, 3500, 5000},
    {0x8, 2900, 3500}, {0x9, 1700, 2900},  {0xA, 940, 1700},  {0xB, 700, 940},   {0x5, 340, 700},
    {0x4, 180, 340},   {0x3, 110, 180},    {0x2, 80, 110},    {0x1, 17.5, 80},
};

// Total attenuation of an XKD900A front end from its band class, output code and attenuator
// field; -1 when the word does not name one.
int xkd900Attenuation(int bandClass, int code, int field)
{
    if (bandClass == 0)
        return code == 1 ? field + 10 : (code == 0 ? field - 2 : -1);
    if (bandClass == 3) {
        switch (code) {
        case 12:
            return field + 28;
        case 6:
            return field + 19;
        case 5:
            return field + 10;
        case 7:
            return field;
        default:
            return -1;
        }
    }
    switch (code) {
    case 4:
        return 22 + field;
    case 14:
        return 11 + field;
    case 11:
    case 1:
        return field;
    default:
        return -1;
    }
}

} // namespace

SimXkdStream::SimXkdStream(bool xkd900) : m_xkd900(xkd900)
{
    m_history.assign(kHistory, 0);
}

void SimXkdStream::reset()
{
    m_rfOn = false;
    m_blockLeft = 0;
    m_next = 0;
    m_counters = Counters{};
    std::fill(m_history.begin(), m_history.end(), 0u);
    m_historyCount = 0;
    m_steadySamples = 0;
    m_outputToggle = m_toggle;
    ++m_generation;
}

bool SimXkdStream::Fingerprint::near(const Fingerprint& other) const
{
    // Far above the rounding of the samples to whole LSBs, far below any change of level (0.01 dB
    // is 2.3e-3) or frequency a setting makes.
    constexpr double tolerance = 1e-4;
    const double scale = std::max(power, other.power) * tolerance;
    return std::fabs(power - other.power) <= scale && std::fabs(lagRe - other.lagRe) <= scale &&
           std::fabs(lagIm - other.lagIm) <= scale;
}

std::vector<uint32_t> SimXkdStream::recentSamples() const
{
    std::vector<uint32_t> out;
    out.reserve(m_historyCount);
    const std::size_t first = (m_next + kHistory - m_historyCount) % kHistory;
    for (std::size_t i = 0; i < m_historyCount; ++i)
        out.push_back(m_history[(first + i) % kHistory]);
    return out;
}

void SimXkdStream::keepSamples(const std::vector<std::pair<const uint32_t*, std::size_t>>& runs)
{
    std::size_t total = 0;
    for (const auto& run : runs)
        total += run.second;
    // Only the last kHistory of them can be kept.
    std::size_t skip = total > kHistory ? total - kHistory : 0;
    for (const auto& [from, count] : runs) {
        if (skip >= count) {
            skip -= count;
            continue;
        }
        const uint32_t* words = from + skip;
        const std::size_t kept = count - skip;
        skip = 0;
        for (std::size_t done = 0; done < kept;) {
            const std::size_t n = std::min(kept - done, kHistory - m_next);
            uint32_t* to = m_history.data() + m_next;
            for (std::size_t k = 0; k < n; ++k)
                to[k] = words[done + k] & ~1u;
            m_next = (m_next + n) % kHistory;
            done += n;
        }
    }
    m_historyCount = std::min(m_historyCount + std::min(total, kHistory), kHistory);
}

SimXkdStream::Fingerprint SimXkdStream::newestFingerprint(std::size_t count) const
{
    Fingerprint print;
    count = std::min(count, m_historyCount);
    if (count == 0)
        return print;
    const std::size_t first = (m_next + kHistory - count) % kHistory;
    double previousI = 0.0;
    double previousQ = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const uint32_t w = m_history[(first + k) % kHistory];
        const double i = static_cast<int16_t>(w & 0xFFFF);
        const double q = static_cast<int16_t>(w >> 16);
        print.power += i * i + q * q;
        if (k > 0) {
            print.lagRe += i * previousI + q * previousQ;
            print.lagIm += q * previousI - i * previousQ;
        }
        previousI = i;
        previousQ = q;
    }
    print.power /= double(count);
    if (count > 1) {
        print.lagRe /= double(count - 1);
        print.lagIm /= double(count - 1);
    }
    return print;
}

void SimXkdStream::followOutput(bool changed, std::size_t samplesAfterChange, std::size_t total)
{
    const bool settled = !changed && m_steadySamples >= kHistory;
    m_steadySamples = changed ? samplesAfterChange : m_steadySamples + total;
    if (m_steadySamples >= kHistory)
        m_outputToggle = m_toggle;
    if (changed && total == 0) {
        ++m_generation; // a setting with no samples after it
        return;
    }
    if (total == 0)
        return;
    // Until the history holds only samples played since the output last changed, every transfer
    // changes what an analysis sees; after that only samples unlike those analysed do.
    const Fingerprint print = newestFingerprint(std::min(total, kFingerprintSamples));
    if (!settled || !print.near(m_reference)) {
        m_reference = print;
        ++m_generation;
    }
}

void SimXkdStream::writeClockRegister(uint16_t address, uint16_t value)
{
    m_clockRegisters[address] = value;
    if (address != 0x00)
        return;
    const auto reg = [this](uint16_t a) {
        const auto it = m_clockRegisters.find(a);
        return it != m_clockRegisters.end() ? double(it->second) : 0.0;
    };
    const double b = reg(72);
    const double a = reg(47) == 0x0208 ? 5.0 : 4.0;
    const double denominator = reg(34) * 65536.0 + reg(33);
    if (b <= 0.0 || denominator <= 0.0)
        return;
    const double n = reg(30) + (reg(32) * 65536.0 + reg(31)) / denominator;
    m_sampleClockHz = 80e6 * n / (a * b);
    m_steadySamples = 0;
    ++m_generation;
}

void SimXkdStream::controlWord(uint32_t word, bool armed)
{
    m_lastControl = word;
    m_lowClock = (word >> 28) & 1u;
    const int code = (word >> 8) & 0xF;
    const int field = (word >> 24) & 0xF;
    if (!m_xkd900) {
        m_rfOn = code != 12;
        const int gain = code == 4 ? 0 : (code == 14 ? 1 : (code == 11 || code == 1 ? 2 : -1));
        if (gain >= 0)
            m_attenuation = (2 - gain) * 11 + field;
        return;
    }
    m_rfOn = !(code == 12 && ((word >> 17) & 1u) == 0);
    // The XKD900A's band and gain follow only the control word of its own sequence, which a
    // front-end register write (0x5D) or the high-band trim frame arms.
    if (!armed || !m_rfOn)
        return;
    m_bandCode = (word >> 12) & 0xF;
    const int x = xkd900Attenuation((word >> 16) & 3, code, field);
    if (x >= 0)
        m_attenuation = x;
}

double SimXkdStream::play(const uint32_t* words, std::size_t count)
{
    double sampleCycles = 0.0; // at the sample clock
    long long samples = 0;     // at the stream clock
    bool changed = false;
    std::size_t samplesAfterChange = 0;
    m_runs.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (m_blockLeft > 0) {
            // The rest of the block, or of the transfer, at once.
            const std::size_t run = std::min(std::size_t(m_blockLeft), count - i);
            m_runs.emplace_back(words + i, run);
            m_counters.sampleWords += static_cast<long long>(run);
            if (m_journal != nullptr) {
                for (std::size_t k = 0; k < run; ++k)
                    m_journal->push_back({SimXkdEvent::Sample, words[i + k] & ~1u});
            }
            m_counters.words += static_cast<long long>(run);
            m_blockLeft -= static_cast<int>(run);
            samples += static_cast<long long>(run);
            samplesAfterChange += run;
            i += run - 1;
            continue;
        }
        const uint32_t w = words[i];
        ++m_counters.words;
        const int low = w & 0xFF;
        if ((low & 1) == 0) {
            ++m_counters.strayWords;
            continue;
        }
        if (m_journal != nullptr && w != 0x0000001Fu)
            m_journal->push_back({SimXkdEvent::Word, w});
        const int opcode = (low & 0xCF) == 0x0B ? 0x0B : low;
        // Every word but a block header of the same pattern and padding changes what the unit
        // plays, or marks a new start of its stream.
        if ((opcode == 0x0B && bool((w >> 4) & 1u) != m_toggle) ||
            (opcode != 0x0B && w != 0x0000001Fu)) {
            changed = true;
            samplesAfterChange = 0;
        }
        ++m_counters.byOpcode[opcode];
        switch (opcode) {
        case 0x0B: {
            ++m_counters.headers;
            m_blockLeft = (w >> 16) & 0x3FFF;
            const bool toggle = (w >> 4) & 1u;
            // A new pattern is not out yet: until its samples fill the history the status shows
            // the bit of the one before, also when that one never filled it, so a start never
            // takes an older pattern's bit for its own.
            if (toggle != m_toggle)
                m_outputToggle = m_toggle;
            m_toggle = toggle;
            break;
        }
        case 0x0D:
            m_lo[w >> 24] = static_cast<uint16_t>(w >> 8);
            break;
        case 0x09:
            sampleCycles += double(w >> 16) + 9.0;
            break;
        case 0x1F:
            if (w == 0x0000001Fu)
                ++m_counters.paddingWords;
            sampleCycles += double(w >> 16);
            break;
        case 0x29:
        case 0x19:
        case 0x3D:
        case 0x4D:
        case 0x5D:
            break;
        case 0x2D:
            if ((w >> 24) == 0x18)
                m_trimWord = static_cast<uint16_t>(w >> 8);
            break;
        case 0x2F: {
            const uint32_t p = m_previousWord;
            controlWord(w, (p & 0xFF) == 0x5D || ((p & 0xFF) == 0x2D && (p >> 24) == 0x19));
            break;
        }
        case 0x3F: {
            // 12-bit two's complement fields.
            const auto field = [](uint32_t v) {
                return static_cast<int16_t>(v & 0x800 ? int(v) - 0x1000 : int(v));
            };
            m_offsetI = field((w >> 8) & 0xFFF);
            m_offsetQ = field((w >> 20) & 0xFFF);
            break;
        }
        default:
            --m_counters.byOpcode[opcode];
            ++m_counters.strayWords;
            break;
        }
        m_previousWord = w;
    }
    keepSamples(m_runs);
    followOutput(changed, samplesAfterChange, static_cast<std::size_t>(samples));
    return double(samples) / streamClockHz() + sampleCycles / m_sampleClockHz;
}

double SimXkdStream::loHz() const
{
    const double c = double(m_lo[38]) * 65536.0 + m_lo[39];
    if (c <= 0.0)
        return 0.0;
    const double vcoMhz = 160.0 * (m_lo[36] + (double(m_lo[42]) * 65536.0 + m_lo[43]) / c);
    const int written = (m_lo[75] - 0x0800) >> 6;
    const int g = written > 10 ? written - 1 : written;
    if (!m_xkd900) {
        const double d = vcoMhz / divisionOf(std::max(g, 0));
        return ((m_lo[44] & 0xFF) == 0xA4 ? d : d / 2.0) * 1e6;
    }
    if (m_bandCode == 0)
        return 0.0;
    const double d = (m_lo[45] & 0x0800) ? vcoMhz : vcoMhz / divisionOf(std::max(g, 0));
    // The band filter decides which of the LO's outputs (halved, direct, doubled) leaves.
    const Band* band = nullptr;
    for (const Band& b : kXkd900Bands) {
        if (b.code == m_bandCode)
            band = &b;
    }
    if (band == nullptr)
        return d * 1e6;
    double best = d;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const double f : {d / 2.0, d, 2.0 * d}) {
        const double distance =
            f <= band->lowMhz ? band->lowMhz - f : (f > band->highMhz ? f - band->highMhz : 0.0);
        if (distance < bestDistance) {
            best = f;
            bestDistance = distance;
        }
    }
    return best * 1e6;
}

} // namespace vtsim
