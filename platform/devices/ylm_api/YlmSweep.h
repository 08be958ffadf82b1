// One sweep of a YLM700 unit: the points appear one after the other at the unit's pace and are
// written into the caller's buffers as they are done.
//
// Thread contract: fill() runs on one thread (the caller's for a blocking sweep, the sweep's own
// worker for a background one). cancel() may come from any other thread: it takes the lock the
// writer holds while it writes, so once it returns nothing more is written; it wakes the writer
// from its wait at once. done() may be read from any thread.
#pragma once

#include "VnaModel.h"

#include <array>
#include <atomic>
#include <chrono>
#include <complex>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace ylm {

// What a sweep was configured with, as ylmReconfigure applied it.
struct SweepConfig
{
    int dataType = 0;
    bool port1 = true;
    bool port2 = true;
    int points = 201;
    double startHz = 40e6;
    double stopHz = 40e9;
    double ifbwHz = 20000.0;
    bool rfEnabled = true;
    bool levelMode = false; // true: levelDbm; false: attenuationDb
    double levelDbm = -20.0;
    int attenuationDb = 0;
    bool hdr1 = true;
    bool hdr2 = true;
    bool solrModel = false;
};

class SweepRun
{
public:
    // stallAfter >= 0: the sweep stops counting after that many points (a stalled unit) and
    // waits until it is ended.
    SweepRun(const SweepConfig& config, vtsim::VnaModel model,
             vtsim::VnaModel::Connection connection, std::uint64_t noiseKey, double* const* traces,
             int stallAfter = -1);
    ~SweepRun();
    SweepRun(const SweepRun&) = delete;
    SweepRun& operator=(const SweepRun&) = delete;

    // Sweeps every point on this thread; true when all were done, false when cancelled.
    bool fill();
    // Starts fill() on a thread of its own.
    void start();
    // Ends the sweep; returns when nothing more will be written. Joins its own thread.
    void cancel();
    bool complete() const { return m_done.load() >= m_config.points; }
    bool cancelled() const;
    int done() const { return m_done.load(); }

private:
    // The eight values of point i for the configured data type.
    void renderPoint(int i, std::complex<double>* out) const;

    const SweepConfig m_config;
    const vtsim::VnaModel m_model;
    const vtsim::VnaModel::Connection m_connection;
    const std::uint64_t m_noiseKey;
    const int m_stallAfter;
    std::array<double*, 16> m_traces{};
    std::chrono::steady_clock::time_point m_start;
    std::chrono::duration<double> m_pointTime{0.0};

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancelled = false;
    std::atomic<int> m_done{0};
    std::thread m_thread;
};

} // namespace ylm
