/*
 * Checks the FFT wrapper in float and double against a direct long-double DFT, for sizes 1 to
 * 2048. Each size is run in place and out of place, on 64-byte-aligned buffers and on buffers one
 * element off. Further tests cover divide-by-N scaling, out-of-range orders and repeatable
 * results. The file also covers the whole-array vector operations, the accurate sum, and the
 * aligned allocators, including mapped storage that reads zero when fresh.
 */
#include "AlignedBuffer.h"
#include "Fft.h"
#include "VectorOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

using vtdsp::Fft;
using vtdsp::FftScaling;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The transform by its definition, in long double.
std::vector<std::complex<long double>> naiveDft(const std::vector<std::complex<long double>>& x,
                                                int sign)
{
    // The twiddles are built once. The index (k·m) mod n keeps every angle below 2π, because
    // e^(±2πi·km/n) repeats with period n. sign is -1 for the forward transform and +1 for the
    // inverse. For n = 1 the output equals the input.
    const std::size_t n = x.size();
    std::vector<std::complex<long double>> twiddle(n);
    for (std::size_t j = 0; j < n; ++j) {
        const long double angle = sign * 2.0L * kPi * static_cast<long double>(j) / n;
        twiddle[j] = {std::cos(angle), std::sin(angle)};
    }
    std::vector<std::complex<long double>> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<long double> sum = 0;
        for (std::size_t m = 0; m < n; ++m)
            sum += x[m] * twiddle[(k * m) % n];
        out[k] = sum;
    }
    return out;
}

// Where runTransform places input and output, so that each transform is also tried on misaligned
// data.
enum class Layout
{
    InPlaceAligned,
    OutOfPlaceAligned,
    InPlaceUnaligned,
    OutOfPlaceUnaligned,
};

// Runs one transform with the data placed as the layout says; returns the output and checks that
// an out-of-place input is left as it was.
template <typename T>
std::vector<std::complex<T>> runTransform(const Fft<T>& fft, bool isForward,
                                          const std::vector<std::complex<T>>& x, Layout layout)
{
    const int n = static_cast<int>(x.size());
    const bool unaligned =
        layout == Layout::InPlaceUnaligned || layout == Layout::OutOfPlaceUnaligned;
    const bool inPlace = layout == Layout::InPlaceAligned || layout == Layout::InPlaceUnaligned;
    // One element in from a 64-byte boundary is off every vector alignment FFTW uses.
    const int offset = unaligned ? 1 : 0;
    // One spare element lets the offset-1 layouts still hold n values.
    vtdsp::AlignedBuffer<std::complex<T>> in(n + 1), out(n + 1);
    std::copy(x.begin(), x.end(), in.data() + offset);
    std::complex<T>* src = in.data() + offset;
    // In place, the destination is the source itself.
    std::complex<T>* dst = inPlace ? src : out.data() + offset;
    if (isForward)
        inPlace ? fft.forward(src) : fft.forward(src, dst);
    else
        inPlace ? fft.inverse(src) : fft.inverse(src, dst);
    // An out-of-place transform must leave its input unchanged.
    if (!inPlace) {
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(src[i], x[i]) << "input changed at " << i;
    }
    // The result is copied out because both aligned buffers are freed on return.
    return std::vector<std::complex<T>>(dst, dst + n);
}

template <typename T> void checkAgainstDefinition(double tolerance)
{
    // The fixed seed makes any failing case repeat.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    struct Direction
    {
        bool isForward;
        FftScaling scaling;
    };
    const Direction directions[] = {
        {true, FftScaling::ForwardByN}, {true, FftScaling::None}, {false, FftScaling::ForwardByN}};
    const Layout layouts[] = {Layout::InPlaceAligned, Layout::OutOfPlaceAligned,
                              Layout::InPlaceUnaligned, Layout::OutOfPlaceUnaligned};
    for (int order : {0, 1, 2, 3, 4, 5, 9, 11}) {
        const int n = 1 << order;
        std::vector<std::complex<T>> x(n);
        std::vector<std::complex<long double>> xl(n);
        for (int i = 0; i < n; ++i) {
            x[i] = {static_cast<T>(uniform(rng)), static_cast<T>(uniform(rng))};
            xl[i] = {x[i].real(), x[i].imag()};
        }
        for (const Direction& d : directions) {
            auto expected = naiveDft(xl, d.isForward ? -1 : +1);
            // Only a forward transform under ForwardByN divides by n.
            if (d.isForward && d.scaling == FftScaling::ForwardByN) {
                for (auto& v : expected)
                    v /= static_cast<long double>(n);
            }
            // The tolerance scales with the largest expected magnitude, so the bound stays
            // relative whether or not the output was divided by n.
            long double scale = 0;
            for (const auto& v : expected)
                scale = std::max(scale, std::abs(v));
            // An order of k gives size 2^k, so order 0 is the one-point transform.
            const Fft<T> fft(order, d.scaling);
            ASSERT_TRUE(fft.isValid());
            ASSERT_EQ(fft.size(), n);
            for (Layout layout : layouts) {
                const auto got = runTransform(fft, d.isForward, x, layout);
                long double worst = 0;
                for (int k = 0; k < n; ++k)
                    worst = std::max(
                        worst, std::abs(std::complex<long double>(got[k].real(), got[k].imag()) -
                                        expected[k]));
                EXPECT_LE(worst, tolerance * scale)
                    << "order " << order << (d.isForward ? " forward" : " inverse")
                    << (d.scaling == FftScaling::ForwardByN ? " /N" : "") << " layout "
                    << static_cast<int>(layout);
            }
        }
    }
}

} // namespace

TEST(DspFft, SinglePrecisionMatchesTheDefinitionInEveryLayout)
{
    // Float accuracy is checked at 2e-6 of the largest output, double at 1e-14.
    checkAgainstDefinition<float>(2e-6);
}

TEST(DspFft, DoublePrecisionMatchesTheDefinitionInEveryLayout)
{
    checkAgainstDefinition<double>(1e-14);
}

TEST(DspFft, AUnitToneReadsOneInItsBinWhenTheForwardIsDividedByN)
{
    // The sixteen-point double transform of a generator's correction design, and a spectrum size.
    for (int order : {4, 10}) {
        const int n = 1 << order;
        const int bin = 3;
        std::vector<std::complex<double>> x(n);
        for (int i = 0; i < n; ++i)
            x[i] = std::polar(1.0, 2.0 * kPi * bin * i / n);
        Fft<double>(order).forward(x.data());
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(std::abs(x[k]), k == bin ? 1.0 : 0.0, 1e-12)
                << "order " << order << " bin " << k;
        // The inverse is not divided: it gives the tone back.
        Fft<double>(order).inverse(x.data());
        // The undivided inverse restores sample 5 of the tone.
        EXPECT_NEAR(x[5].real(), std::cos(2.0 * kPi * bin * 5 / n), 1e-12);
    }
}

TEST(DspFft, AnOrderOutsideTheRangeTransformsNothing)
{
    // -1, one past kMaxOrder, and 40 all give an invalid transform. Calling forward or inverse on
    // it leaves the data as it was.
    for (int order : {-1, Fft<float>::kMaxOrder + 1, 40}) {
        const Fft<float> fft(order);
        EXPECT_FALSE(fft.isValid()) << order;
        std::vector<std::complex<float>> x(4, {1.0f, 2.0f});
        fft.forward(x.data());
        fft.inverse(x.data(), x.data());
        EXPECT_EQ(x, std::vector<std::complex<float>>(4, {1.0f, 2.0f})) << order;
    }
}

TEST(DspFft, RepeatedTransformsOfOneOrderGiveTheSameNumbers)
{
    std::vector<std::complex<float>> x(1024);
    for (int i = 0; i < 1024; ++i)
        x[i] = {std::sin(0.1f * i), std::cos(0.37f * i)};
    auto a = x, b = x;
    // Two separately built transforms of one order must give bit-identical results.
    Fft<float>(10).forward(a.data());
    Fft<float>(10).forward(b.data());
    EXPECT_EQ(a, b);
}

TEST(DspVectorOps, WholeArrayOperationsMatchTheirDefinitions)
{
    const std::vector<std::complex<float>> a{{1, 2}, {-3, 0.5f}, {0, 0}, {2.5f, -1}, {7, 3}};
    const std::vector<std::complex<float>> b{{0.5f, -1}, {2, 2}, {4, 1}, {-1, -1}, {0, 1}};
    const int n = static_cast<int>(a.size());

    std::vector<std::complex<float>> product(n);
    vtdsp::multiply(a.data(), b.data(), product.data(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(product[i], a[i] * b[i]) << i;
    auto inPlace = a;
    // The output may alias the first input.
    vtdsp::multiply(inPlace.data(), b.data(), inPlace.data(), n);
    EXPECT_EQ(inPlace, product);

    std::vector<float> power(n);
    vtdsp::magnitudeSquared(a.data(), power.data(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(power[i], std::norm(a[i])) << i;

    std::vector<float> logs{1.0f, 0.0f, 2.718281828f, 1e-30f, -1.0f};
    // Works in place: ln 1 = 0, ln 0 is minus infinity, and a negative input gives NaN.
    vtdsp::naturalLog(logs.data(), logs.data(), n);
    EXPECT_EQ(logs[0], 0.0f);
    EXPECT_TRUE(std::isinf(logs[1]) && logs[1] < 0);
    EXPECT_NEAR(logs[2], 1.0f, 1e-6);
    EXPECT_NEAR(logs[3], std::log(1e-30), 1e-4);
    EXPECT_TRUE(std::isnan(logs[4]));

    std::vector<float> values{1.0f, -2.0f, 0.5f};
    // Multiplies each value in place by the factor.
    vtdsp::scale(values.data(), 3, 4.0f);
    EXPECT_EQ(values, (std::vector<float>{4.0f, -8.0f, 2.0f}));
}

TEST(DspAlignedMemory, BuffersStartOnA64ByteBoundaryAndRefuseWhatCannotBeHad)
{
    for (std::size_t bytes :
         {std::size_t{1}, std::size_t{8}, std::size_t{100}, std::size_t{1} << 20}) {
        // Each size, down to a single byte, must start on a 64-byte boundary.
        void* p = vtdsp::alignedMalloc(bytes);
        ASSERT_NE(p, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u) << bytes;
        vtdsp::alignedFree(p);
    }
    // Zero bytes and sizes above kMaxAllocationBytes give null, and freeing null is accepted.
    EXPECT_EQ(vtdsp::alignedMalloc(0), nullptr);
    EXPECT_EQ(vtdsp::alignedMalloc(vtdsp::kMaxAllocationBytes + 1), nullptr);
    vtdsp::alignedFree(nullptr);

    vtdsp::AlignedBuffer<std::complex<float>> buffer(33);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % 64, 0u);
    // The last of the 33 elements reads as zero.
    EXPECT_EQ(buffer[32], std::complex<float>());
    // kMaxAllocationBytes doubles need eight times the limit in bytes, so construction throws.
    EXPECT_THROW(vtdsp::AlignedBuffer<double>(vtdsp::kMaxAllocationBytes), std::bad_alloc);
}

// Sample vectors below and at the mapped size: aligned, and storage taken afresh at the mapped
// size reads zero, also after earlier storage of that size was written and given back.
TEST(DspAlignedMemory, SampleVectorsAreAlignedAndFreshMappedStorageReadsZero)
{
    using Samples = std::vector<float, vtdsp::AlignedAllocator<float>>;
    // The element count that reaches kMappedAllocationBytes. One element fewer carries no zero
    // guarantee.
    const std::size_t mapped = vtdsp::kMappedAllocationBytes / sizeof(float);
    EXPECT_FALSE(Samples::allocator_type::readsZeroWhenFresh(mapped - 1));
    EXPECT_TRUE(Samples::allocator_type::readsZeroWhenFresh(mapped));
    for (std::size_t count : {std::size_t{5}, mapped}) {
        SCOPED_TRACE(count);
        // The second round takes storage again at a size the first round wrote 1.5 into and gave
        // back, and it must still read zero.
        for (int round = 0; round < 2; ++round) {
            Samples values;
            values.resize(count);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % 64, 0u);
            if (Samples::allocator_type::readsZeroWhenFresh(count))
                EXPECT_TRUE(
                    std::all_of(values.begin(), values.end(), [](float v) { return v == 0.0f; }));
            std::fill(values.begin(), values.end(), 1.5f);
            values.push_back(2.0f); // grows: the held values move to the new storage
            EXPECT_EQ(values[count - 1], 1.5f);
            EXPECT_EQ(values[count], 2.0f);
        }
    }
    // mapZeroed refuses sizes below the mapped threshold and above the maximum; unmapping null is
    // accepted.
    EXPECT_EQ(vtdsp::mapZeroed(vtdsp::kMappedAllocationBytes - 1), nullptr);
    EXPECT_EQ(vtdsp::mapZeroed(vtdsp::kMaxAllocationBytes + 1), nullptr);
    vtdsp::unmap(nullptr, vtdsp::kMappedAllocationBytes);
}

namespace {

// A large value with many small ones: a plain float sum loses the small ones, the accurate sum
// keeps them whatever the order.
TEST(DspVectorOps, AccurateSumKeepsSmallTermsBesideALargeOne)
{
    // There is one 1e8 and 1,048,575 ones, so the exact sum is 101,048,575. Floats near 1e8 are 8
    // apart, so a plain float sum drops every added 1. The tolerance of 8 is that spacing.
    std::vector<float> values(1 << 20, 1.0f);
    values[0] = 1e8f;
    const double exact = 1e8 + ((1 << 20) - 1);
    EXPECT_NEAR(vtdsp::sumAccurate(values.data(), static_cast<int>(values.size())), exact, 8.0);
    // Reversed, the large value comes last, after the ones.
    std::reverse(values.begin(), values.end());
    EXPECT_NEAR(vtdsp::sumAccurate(values.data(), static_cast<int>(values.size())), exact, 8.0);
    // A count of zero sums to 0.
    EXPECT_EQ(vtdsp::sumAccurate(values.data(), 0), 0.0f);
}

TEST(DspVectorOps, ComplexTimesRealWindow)
{
    const std::vector<std::complex<float>> a = {{1, 2}, {-3, 0.5f}, {0, 0}};
    const std::vector<float> w = {2, -1, 7};
    std::vector<std::complex<float>> out(3);
    // The complex-by-real overload scales each element by its weight: (-3, 0.5) × -1 = (3, -0.5).
    vtdsp::multiply(a.data(), w.data(), out.data(), 3);
    EXPECT_EQ(out[0], std::complex<float>(2, 4));
    EXPECT_EQ(out[1], std::complex<float>(3, -0.5f));
    EXPECT_EQ(out[2], std::complex<float>(0, 0));
}

} // namespace
