#include "Fft.h"

#include "KernelClones.h"

#include <fftw3.h>

#include <atomic>
#include <mutex>

namespace vtdsp {

namespace {

// The FFTW calls of one precision.
template <typename T> struct Fftw;

template <> struct Fftw<float>
{
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;
    static void makePlannerThreadSafe() { fftwf_make_planner_thread_safe(); }
    static Plan plan(int n, Complex* in, Complex* out, int sign, unsigned flags)
    {
        return fftwf_plan_dft_1d(n, in, out, sign, flags);
    }
    static void execute(Plan p, Complex* in, Complex* out) { fftwf_execute_dft(p, in, out); }
    static void* allocate(std::size_t bytes) { return fftwf_malloc(bytes); }
    static void release(void* p) { fftwf_free(p); }
    static int alignmentOf(const void* p)
    {
        return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(p)));
    }
};

template <> struct Fftw<double>
{
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static void makePlannerThreadSafe() { fftw_make_planner_thread_safe(); }
    static Plan plan(int n, Complex* in, Complex* out, int sign, unsigned flags)
    {
        return fftw_plan_dft_1d(n, in, out, sign, flags);
    }
    static void execute(Plan p, Complex* in, Complex* out) { fftw_execute_dft(p, in, out); }
    static void* allocate(std::size_t bytes) { return fftw_malloc(bytes); }
    static void release(void* p) { fftw_free(p); }
    static int alignmentOf(const void* p)
    {
        return fftw_alignment_of(static_cast<double*>(const_cast<void*>(p)));
    }
};

// Plans of one precision, by order and layout. Lookups read an atomic slot; only the first use of
// a slot takes the lock and plans. Never destroyed, so threads may transform up to process exit.
template <typename T> class PlanCache
{
public:
    using Api = Fftw<T>;
    using Plan = typename Api::Plan;

    static PlanCache& instance()
    {
        static PlanCache* cache = new PlanCache;
        return *cache;
    }

    Plan plan(int order, bool isForward, bool inPlace, bool aligned)
    {
        std::atomic<Plan>& slot =
            slots_[order][(isForward ? 4 : 0) + (inPlace ? 2 : 0) + (aligned ? 1 : 0)];
        if (Plan p = slot.load(std::memory_order_acquire))
            return p;
        std::lock_guard<std::mutex> lock(mutex_);
        if (Plan p = slot.load(std::memory_order_relaxed))
            return p;
        Plan p = makePlan(order, isForward, inPlace, aligned);
        ++made_;
        slot.store(p, std::memory_order_release);
        return p;
    }

    long made() const { return made_.load(); }

private:
    PlanCache() { Api::makePlannerThreadSafe(); }

    // FFTW_ESTIMATE reads no data and gives the same plan, hence the same numbers, on every run.
    // The arrays only show FFTW the layout; untouched, they cost address space, not memory.
    static Plan makePlan(int order, bool isForward, bool inPlace, bool aligned)
    {
        const int n = 1 << order;
        using C = typename Api::Complex;
        const std::size_t bytes = sizeof(C) * (static_cast<std::size_t>(n) + 1);
        auto* in = static_cast<C*>(Api::allocate(bytes));
        auto* out = inPlace ? in : static_cast<C*>(Api::allocate(bytes));
        unsigned flags = FFTW_ESTIMATE;
        if (!inPlace)
            flags |= FFTW_PRESERVE_INPUT;
        if (!aligned)
            flags |= FFTW_UNALIGNED;
        // One element in, so an unaligned plan is also made on unaligned arrays.
        const int offset = aligned ? 0 : 1;
        Plan p = Api::plan(n, in + offset, out + offset, isForward ? FFTW_FORWARD : FFTW_BACKWARD,
                           flags);
        if (out != in)
            Api::release(out);
        Api::release(in);
        return p;
    }

    std::mutex mutex_;
    std::atomic<long> made_{0};
    std::atomic<Plan> slots_[Fft<T>::kMaxOrder + 1][8] = {};
};

template <typename T>
VTDSP_KERNEL void scaleValues(T* __restrict values, std::size_t count, T factor)
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] *= factor;
}

} // namespace

template <typename T> Fft<T>::Fft(int order, FftScaling scaling) : order_(order), scaling_(scaling)
{
    if (order >= 0 && order <= kMaxOrder)
        size_ = 1 << order;
}

template <typename T> long Fft<T>::plansMade()
{
    return PlanCache<T>::instance().made();
}

template <typename T> void Fft<T>::forward(Complex* data) const
{
    transform(true, data, data);
}

template <typename T> void Fft<T>::forward(const Complex* in, Complex* out) const
{
    transform(true, in, out);
}

template <typename T> void Fft<T>::inverse(Complex* data) const
{
    transform(false, data, data);
}

template <typename T> void Fft<T>::inverse(const Complex* in, Complex* out) const
{
    transform(false, in, out);
}

template <typename T> void Fft<T>::transform(bool isForward, const Complex* in, Complex* out) const
{
    if (!isValid())
        return;
    using Api = Fftw<T>;
    using C = typename Api::Complex;
    const bool inPlace = in == out;
    // A plan made on aligned arrays may only run on arrays of the same alignment.
    const bool aligned = Api::alignmentOf(in) == 0 && Api::alignmentOf(out) == 0;
    const auto plan = PlanCache<T>::instance().plan(order_, isForward, inPlace, aligned);
    // std::complex<T> and FFTW's T[2] share one layout; an out-of-place plan leaves `in` as it was.
    Api::execute(plan, reinterpret_cast<C*>(const_cast<Complex*>(in)), reinterpret_cast<C*>(out));
    if (isForward && scaling_ == FftScaling::ForwardByN)
        scaleValues(reinterpret_cast<T*>(out), 2 * static_cast<std::size_t>(size_),
                    T(1) / T(size_)); // exact: N is a power of two
}

template class Fft<float>;
template class Fft<double>;

} // namespace vtdsp
