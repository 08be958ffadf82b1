/*
 * Delivers one sweep's points at a paced rate. fill() works out from the elapsed time how many
 * points are due and renders up to kChunk of them through renderPoint and the model without
 * holding the lock. It then copies them into the caller's traces under m_mutex and publishes the
 * count in m_done. cancel() sets m_cancelled under the same mutex and wakes the wait, so a copy in
 * progress finishes and no later one starts. With a stall limit, fill() stops short and waits for
 * cancel.
 */
#include "YlmSweep.h"

#include "CounterNoise.h"
#include "vt_os.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ylm {
namespace {

// Points rendered between two looks at the cancel flag.
constexpr int kChunk = 256;
// What each point takes besides the IF bandwidth's settling.
constexpr double kPointOverheadS = 20e-6;

} // namespace

SweepRun::SweepRun(const SweepConfig& config, vtsim::VnaModel model,
                   vtsim::VnaModel::Connection connection, std::uint64_t noiseKey,
                   double* const* traces, int stallAfter)
    : m_config(config), m_model(std::move(model)), m_connection(std::move(connection)),
      m_noiseKey(noiseKey), m_stallAfter(stallAfter)
{
    // Sixteen trace pointers are read: 0-7 receive the point values and 8-15 the frequency of each
    // point; a null pointer is skipped.
    std::copy(traces, traces + 16, m_traces.begin());
    m_start = std::chrono::steady_clock::now();
    // With ifbwHz 20000 a point takes 50 µs + 20 µs = 70 µs, scaled by timeScale().
    m_pointTime =
        std::chrono::duration<double>((1.0 / config.ifbwHz + kPointOverheadS) * vtos::timeScale());
}

SweepRun::~SweepRun()
{
    // Joins the worker so it cannot write through this object after destruction.
    cancel();
}

void SweepRun::start()
{
    m_thread = std::thread([this] { fill(); });
}

void SweepRun::cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
    }
    m_wake.notify_all();
    // A cancel from the worker itself, or on a run whose fill() runs on the caller's thread, only
    // sets the flag and wakes the wait; a thread cannot join itself.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool SweepRun::cancelled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancelled;
}

void SweepRun::renderPoint(int i, std::complex<double>* out) const
{
    const SweepConfig& c = m_config;
    const double step = c.points > 1 ? (c.stopHz - c.startHz) / (c.points - 1) : 0.0;
    const double f = c.startHz + step * i;
    vtsim::VnaModel::Conditions conditions;
    conditions.ifbwHz = c.ifbwHz;
    conditions.rfEnabled = c.rfEnabled;
    conditions.sourceDbm =
        c.levelMode ? c.levelDbm : m_model.sourceLevelDbm(f, double(c.attenuationDb));
    auto measure = [&](int port) {
        conditions.lowNoiseHdr = port == 0 ? c.hdr1 : c.hdr2;
        // Each point and port gets its own noise key, 2i + port, so point 5 on port 2 uses 11, and
        // a sweep repeated with the same noise key gives the same noise.
        const std::uint64_t key =
            vtsim::CounterNoise::subKey(m_noiseKey, 2 * std::uint64_t(i) + port);
        return m_model.measure(port, f, m_connection, conditions, key);
    };
    // Data type 1 keeps the raw waves of one port, port 1 when it is enabled; set 0 goes to values
    // 0-3 and set 1 to values 4-7.
    if (c.dataType == 1) {
        const auto m = measure(c.port1 ? 0 : 1);
        for (int set = 0; set < 2; ++set)
            std::copy(m.sets[set].begin(), m.sets[set].end(), out + 4 * set);
        return;
    }
    // Waves a1, b1, b2, a2: S11 = b1 / a1, S21 = b2 / a1, S12 = b1 / a2, S22 = b2 / a2; the
    // driving port's reference wave is 0 (port 1) or 3 (port 2), its traces 0-1 or 2-3.
    const bool drives[2] = {c.port1, c.port2};
    for (int port = 0; port < 2; ++port) {
        if (!drives[port])
            continue;
        const auto m = measure(port);
        const int reference = port == 0 ? 0 : 3;
        for (int set = 0; set < 2; ++set) {
            const auto& w = m.sets[set];
            // Port 0 fills values 0-1 (S11, S21) and 4-5; port 1 divides by a2 and fills values
            // 2-3 (S12, S22) and 6-7. A port that is not driven leaves its values at the zeros
            // fill() cleared.
            out[4 * set + 2 * port] = w[1] / w[reference];
            out[4 * set + 2 * port + 1] = w[2] / w[reference];
        }
    }
}

bool SweepRun::fill()
{
    using Clock = std::chrono::steady_clock;
    // A stalled unit delivers its first points, then nothing until the sweep is ended.
    const int points =
        m_stallAfter >= 0 ? std::min(m_config.points, m_stallAfter) : m_config.points;
    const double step =
        m_config.points > 1 ? (m_config.stopHz - m_config.startHz) / (m_config.points - 1) : 0.0;
    // Traces a data type does not fill for a disabled port stay as the caller left them.
    std::array<bool, 8> wanted{};
    for (int k = 0; k < 8; ++k) {
        // Within each group of four, values 0-1 belong to port 1 and 2-3 to port 2: k = 5 belongs
        // to port 1, k = 6 to port 2.
        const bool port1Trace = k % 4 < 2;
        wanted[k] = m_config.dataType == 1 || (port1Trace ? m_config.port1 : m_config.port2);
    }
    std::vector<std::complex<double>> chunk(size_t(kChunk) * 8);
    int i = 0;
    while (i < points) {
        const double pointS = m_pointTime.count();
        int due = points;
        // When the time per point is zero, every point is due at once.
        if (pointS > 0.0) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
            // After 1 ms at 70 µs a point, floor(14.3) = 14 points are due.
            due = std::min(points, int(std::floor(elapsed / pointS)));
        }
        if (due <= i) {
            // Sleeps until point i falls due, or until cancel() wakes it.
            const auto deadline =
                m_start + std::chrono::duration_cast<Clock::duration>(m_pointTime * (i + 1));
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait_until(lock, deadline, [this] { return m_cancelled; });
            if (m_cancelled)
                return false;
            continue;
        }
        // Rendering happens outside the lock, so cancel() only ever waits for the copy.
        const int end = std::min(due, i + kChunk);
        std::fill(chunk.begin(), chunk.end(), std::complex<double>());
        for (int p = i; p < end; ++p)
            renderPoint(p, chunk.data() + size_t(p - i) * 8);

        std::lock_guard<std::mutex> lock(m_mutex);
        // This is checked under the lock that cancel() takes, so once cancel() returns no trace is
        // touched again.
        if (m_cancelled)
            return false;
        for (int p = i; p < end; ++p) {
            const std::complex<double>* values = chunk.data() + size_t(p - i) * 8;
            for (int k = 0; k < 16; ++k) {
                double* trace = m_traces[k];
                if (trace == nullptr || (k < 8 && !wanted[k]))
                    continue;
                const std::complex<double> v =
                    k < 8 ? values[k] : std::complex<double>(m_config.startHz + step * p, 0.0);
                trace[2 * p] = v.real();
                trace[2 * p + 1] = v.imag();
            }
        }
        // The count is published only after the values are in the traces, so done() never counts a
        // point that has not been written yet.
        m_done.store(end);
        i = end;
    }
    // A stalled run never reaches the configured count, so complete() stays false and fill()
    // returns false once the run is cancelled.
    if (points < m_config.points) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_cancelled; });
        return false;
    }
    return true;
}

} // namespace ylm
