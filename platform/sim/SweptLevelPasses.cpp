#include "SweptLevelPasses.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VTSIM_LEVELS_AVX2 1
#endif

namespace vtsim {
namespace sweptlevels {
namespace {

constexpr double kDbToNeper = 0.230258509299404568;   // ln(10) / 10
constexpr double kNeperToDb = 4.34294481903251827651; // 10 / ln(10)

// exp and ln for the per-bin sums, which run over every bin a line reaches (all 262,145 of a
// wide sweep under a strong line's skirt): a table of 2^(j/64) or of 1/c and ln c, and a short
// series, inlined into the loop instead of two library calls per bin. Both stay within 1e-13
// relative, 1e-12 dB on a level.
struct LevelTables
{
    static constexpr int kExpSteps = 64; // exp: 2^(j/64), j = 0..63
    static constexpr int kLnBits = 7;    // ln: the mantissa's first 7 bits pick c
    double powerOfTwo[kExpSteps];
    double inverse[1 << kLnBits];   // 1/c for c the middle of each cell, rounded
    double lnInverse[1 << kLnBits]; // -ln(inverse): ln m = this + ln(m x inverse)
};

const LevelTables& levelTables()
{
    static const LevelTables t = [] {
        LevelTables l{};
        for (int j = 0; j < LevelTables::kExpSteps; ++j)
            l.powerOfTwo[j] = std::exp2(static_cast<double>(j) / LevelTables::kExpSteps);
        constexpr int kCells = 1 << LevelTables::kLnBits;
        for (int i = 0; i < kCells; ++i) {
            l.inverse[i] = 1.0 / (1.0 + (i + 0.5) / kCells);
            l.lnInverse[i] = -std::log(l.inverse[i]);
        }
        return l;
    }();
    return t;
}

double expOf(const LevelTables& t, double x)
{
    // x = (64 n + j) ln2 / 64 + f with |f| <= ln 2 / 128; exp(f) by its series to f^4 / 4!,
    // whose remainder is below 4e-14 there (summed in pairs: a shorter chain of operations).
    constexpr double kSteps = LevelTables::kExpSteps;
    constexpr double kStepsPerNeper = kSteps * 1.4426950408889634074;
    constexpr double kLn2Hi = 0.693147180369123816490 / kSteps; // n x this is exact
    constexpr double kLn2Lo = 1.90821492927058770002e-10 / kSteps;
    constexpr double kRound = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer
    x = std::clamp(x, -700.0, 700.0);
    const double steps = (x * kStepsPerNeper + kRound) - kRound;
    const double f = (x - steps * kLn2Hi) - steps * kLn2Lo;
    const auto whole = static_cast<std::int64_t>(steps);
    const double f2 = f * f;
    const double p = (1.0 + f) + f2 * ((0.5 + f * (1.0 / 6.0)) + f2 * (1.0 / 24.0));
    // 2^n x 2^(j/64): n added to the table entry's exponent.
    const double table = t.powerOfTwo[whole & (LevelTables::kExpSteps - 1)];
    std::uint64_t bits = 0;
    std::memcpy(&bits, &table, sizeof bits);
    bits += static_cast<std::uint64_t>(whole >> 6) << 52; // kExpSteps = 2^6
    double scaled = 0.0;
    std::memcpy(&scaled, &bits, sizeof scaled);
    return scaled * p;
}

// ln of a normal positive number.
double lnOf(const LevelTables& t, double y)
{
    // y = 2^e m with m in [1, 2); m x inverse = 1 + r with |r| < 1/256 (inverse is about 1/c,
    // c the middle of m's cell of 1/128), and ln(1 + r) by its series to r^4 / 4 has a
    // remainder below 2e-13.
    constexpr double kLn2 = 0.693147180559945309417;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &y, sizeof bits);
    const double e = static_cast<double>(static_cast<int>((bits >> 52) & 0x7ff) - 1023);
    const auto cell = static_cast<size_t>((bits >> (52 - LevelTables::kLnBits)) &
                                          ((1u << LevelTables::kLnBits) - 1));
    bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double m = 0.0;
    std::memcpy(&m, &bits, sizeof m);
    const double r = m * t.inverse[cell] - 1.0;
    const double r2 = r * r;
    const double series = (r - r2 * 0.5) + r2 * (r * (1.0 / 3.0) - r2 * 0.25);
    return e * kLn2 + t.lnInverse[cell] + series;
}

} // namespace

void relativeToNoisePlain(double* added, const double* out, const double* segmentFloor,
                          std::size_t from, std::size_t to)
{
    const LevelTables& tables = levelTables();
    for (std::size_t b = from; b <= to; ++b) {
        if (added[b] < segmentFloor[b / kSegment])
            added[b] = 0.0;
        else
            added[b] *= expOf(tables, -kDbToNeper * out[b]);
    }
}

void addShowingPlain(double* added, double* out, double showsAbove, std::size_t from,
                     std::size_t to)
{
    const LevelTables& tables = levelTables();
    for (std::size_t b = from; b <= to; ++b) {
        if (added[b] > showsAbove)
            out[b] += lnOf(tables, 1.0 + added[b]) * kNeperToDb;
        added[b] = 0.0;
    }
}

void addStraightPlain(double* added, long long at, int side, double start, double slope,
                      long long first, long long count)
{
    for (long long i = 0; i < count; ++i)
        added[at + side * i] += start + slope * static_cast<double>(first + i);
}

#ifdef VTSIM_LEVELS_AVX2
namespace {

// expOf on four values, operation for operation.
__attribute__((target("avx2"))) __m256d expOf4(const LevelTables& t, __m256d x)
{
    constexpr double kSteps = LevelTables::kExpSteps;
    constexpr double kStepsPerNeper = kSteps * 1.4426950408889634074;
    constexpr double kLn2Hi = 0.693147180369123816490 / kSteps;
    constexpr double kLn2Lo = 1.90821492927058770002e-10 / kSteps;
    constexpr double kRound = 6755399441055744.0;
    x = _mm256_min_pd(_mm256_max_pd(x, _mm256_set1_pd(-700.0)), _mm256_set1_pd(700.0));
    const __m256d round = _mm256_set1_pd(kRound);
    const __m256d shifted = _mm256_add_pd(_mm256_mul_pd(x, _mm256_set1_pd(kStepsPerNeper)), round);
    const __m256d steps = _mm256_sub_pd(shifted, round);
    const __m256d f = _mm256_sub_pd(_mm256_sub_pd(x, _mm256_mul_pd(steps, _mm256_set1_pd(kLn2Hi))),
                                    _mm256_mul_pd(steps, _mm256_set1_pd(kLn2Lo)));
    // shifted = 1.5 x 2^52 + whole exactly: whole is the difference of the two bit patterns.
    const __m256i whole =
        _mm256_sub_epi64(_mm256_castpd_si256(shifted), _mm256_castpd_si256(round));
    const __m256d f2 = _mm256_mul_pd(f, f);
    const __m256d p = _mm256_add_pd(
        _mm256_add_pd(_mm256_set1_pd(1.0), f),
        _mm256_mul_pd(f2, _mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(0.5),
                                                      _mm256_mul_pd(f, _mm256_set1_pd(1.0 / 6.0))),
                                        _mm256_mul_pd(f2, _mm256_set1_pd(1.0 / 24.0)))));
    const __m256i index = _mm256_and_si256(whole, _mm256_set1_epi64x(LevelTables::kExpSteps - 1));
    const __m256d table = _mm256_i64gather_pd(t.powerOfTwo, index, 8);
    // (whole >> 6) << 52, as (whole with its low 6 bits cleared) << 46.
    const __m256i exponent = _mm256_slli_epi64(
        _mm256_and_si256(whole, _mm256_set1_epi64x(~std::int64_t(LevelTables::kExpSteps - 1))), 46);
    const __m256d scaled =
        _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(table), exponent));
    return _mm256_mul_pd(scaled, p);
}

// lnOf on four normal positive values, operation for operation.
__attribute__((target("avx2"))) __m256d lnOf4(const LevelTables& t, __m256d y)
{
    constexpr double kLn2 = 0.693147180559945309417;
    constexpr double kTwo52 = 4503599627370496.0;
    const __m256i bits = _mm256_castpd_si256(y);
    // The biased exponent as a double, exactly: 2^52 + e read as a double, less 2^52.
    const __m256i biased = _mm256_and_si256(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(0x7ff));
    const __m256d e =
        _mm256_sub_pd(_mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(
                                        biased, _mm256_castpd_si256(_mm256_set1_pd(kTwo52)))),
                                    _mm256_set1_pd(kTwo52)),
                      _mm256_set1_pd(1023.0));
    const __m256i cell = _mm256_and_si256(_mm256_srli_epi64(bits, 52 - LevelTables::kLnBits),
                                          _mm256_set1_epi64x((1 << LevelTables::kLnBits) - 1));
    const __m256d m = _mm256_castsi256_pd(
        _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi64x(0x000fffffffffffffLL)),
                        _mm256_set1_epi64x(0x3ff0000000000000LL)));
    const __m256d inverse = _mm256_i64gather_pd(t.inverse, cell, 8);
    const __m256d lnInverse = _mm256_i64gather_pd(t.lnInverse, cell, 8);
    const __m256d r = _mm256_sub_pd(_mm256_mul_pd(m, inverse), _mm256_set1_pd(1.0));
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d series =
        _mm256_add_pd(_mm256_sub_pd(r, _mm256_mul_pd(r2, _mm256_set1_pd(0.5))),
                      _mm256_mul_pd(r2, _mm256_sub_pd(_mm256_mul_pd(r, _mm256_set1_pd(1.0 / 3.0)),
                                                      _mm256_mul_pd(r2, _mm256_set1_pd(0.25)))));
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(e, _mm256_set1_pd(kLn2)), lnInverse), series);
}

// The first bin from `from` on a boundary of four, at most to + 1.
std::size_t alignedFrom(std::size_t from, std::size_t to)
{
    return std::min((from + 3) & ~std::size_t(3), to + 1);
}

__attribute__((target("avx2"))) void relativeToNoiseAvx2(double* added, const double* out,
                                                         const double* segmentFloor,
                                                         std::size_t from, std::size_t to)
{
    const LevelTables& tables = levelTables();
    // Groups of four start on a boundary of four, so that each lies in one segment.
    const std::size_t head = alignedFrom(from, to);
    if (head > from)
        relativeToNoisePlain(added, out, segmentFloor, from, head - 1);
    const __m256d toNeper = _mm256_set1_pd(-kDbToNeper);
    std::size_t b = head;
    for (; b + 3 <= to; b += 4) {
        const __m256d power = _mm256_loadu_pd(added + b);
        const __m256d under =
            _mm256_cmp_pd(power, _mm256_set1_pd(segmentFloor[b / kSegment]), _CMP_LT_OQ);
        if (_mm256_movemask_pd(under) == 0xf) {
            _mm256_storeu_pd(added + b, _mm256_setzero_pd());
            continue;
        }
        const __m256d relative =
            _mm256_mul_pd(power, expOf4(tables, _mm256_mul_pd(toNeper, _mm256_loadu_pd(out + b))));
        _mm256_storeu_pd(added + b, _mm256_andnot_pd(under, relative));
    }
    if (b <= to)
        relativeToNoisePlain(added, out, segmentFloor, b, to);
}

__attribute__((target("avx2"))) void addShowingAvx2(double* added, double* out, double showsAbove,
                                                    std::size_t from, std::size_t to)
{
    const LevelTables& tables = levelTables();
    const __m256d threshold = _mm256_set1_pd(showsAbove);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d toDb = _mm256_set1_pd(kNeperToDb);
    std::size_t b = from;
    for (; b + 3 <= to; b += 4) {
        const __m256d power = _mm256_loadu_pd(added + b);
        const __m256d shows = _mm256_cmp_pd(power, threshold, _CMP_GT_OQ);
        _mm256_storeu_pd(added + b, _mm256_setzero_pd());
        if (_mm256_movemask_pd(shows) == 0)
            continue;
        const __m256d level = _mm256_loadu_pd(out + b);
        const __m256d raised =
            _mm256_add_pd(level, _mm256_mul_pd(lnOf4(tables, _mm256_add_pd(one, power)), toDb));
        _mm256_storeu_pd(out + b, _mm256_blendv_pd(level, raised, shows));
    }
    if (b <= to)
        addShowingPlain(added, out, showsAbove, b, to);
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// GCC 12 takes the AVX-512 intrinsics' own undefined vectors (a value set from itself) for
// uninitialized values; they are not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// The first pass eight bins at a time with AVX-512, again operation for operation. (The second
// stays at four: its two table look-ups per bin make the wider gathers slower, not faster.)
__attribute__((target("avx512f"))) __m512d expOf8(const LevelTables& t, __m512d x)
{
    constexpr double kSteps = LevelTables::kExpSteps;
    constexpr double kStepsPerNeper = kSteps * 1.4426950408889634074;
    constexpr double kLn2Hi = 0.693147180369123816490 / kSteps;
    constexpr double kLn2Lo = 1.90821492927058770002e-10 / kSteps;
    constexpr double kRound = 6755399441055744.0;
    x = _mm512_min_pd(_mm512_max_pd(x, _mm512_set1_pd(-700.0)), _mm512_set1_pd(700.0));
    const __m512d round = _mm512_set1_pd(kRound);
    const __m512d shifted = _mm512_add_pd(_mm512_mul_pd(x, _mm512_set1_pd(kStepsPerNeper)), round);
    const __m512d steps = _mm512_sub_pd(shifted, round);
    const __m512d f = _mm512_sub_pd(_mm512_sub_pd(x, _mm512_mul_pd(steps, _mm512_set1_pd(kLn2Hi))),
                                    _mm512_mul_pd(steps, _mm512_set1_pd(kLn2Lo)));
    const __m512i whole =
        _mm512_sub_epi64(_mm512_castpd_si512(shifted), _mm512_castpd_si512(round));
    const __m512d f2 = _mm512_mul_pd(f, f);
    const __m512d p = _mm512_add_pd(
        _mm512_add_pd(_mm512_set1_pd(1.0), f),
        _mm512_mul_pd(f2, _mm512_add_pd(_mm512_add_pd(_mm512_set1_pd(0.5),
                                                      _mm512_mul_pd(f, _mm512_set1_pd(1.0 / 6.0))),
                                        _mm512_mul_pd(f2, _mm512_set1_pd(1.0 / 24.0)))));
    const __m512i index = _mm512_and_si512(whole, _mm512_set1_epi64(LevelTables::kExpSteps - 1));
    const __m512d table = _mm512_i64gather_pd(index, t.powerOfTwo, 8);
    const __m512i exponent = _mm512_slli_epi64(
        _mm512_and_si512(whole, _mm512_set1_epi64(~std::int64_t(LevelTables::kExpSteps - 1))), 46);
    const __m512d scaled =
        _mm512_castsi512_pd(_mm512_add_epi64(_mm512_castpd_si512(table), exponent));
    return _mm512_mul_pd(scaled, p);
}

__attribute__((target("avx512f"))) void relativeToNoiseAvx512(double* added, const double* out,
                                                              const double* segmentFloor,
                                                              std::size_t from, std::size_t to)
{
    const LevelTables& tables = levelTables();
    // Groups of eight start on a boundary of eight, so that each lies in one segment.
    const std::size_t head = std::min((from + 7) & ~std::size_t(7), to + 1);
    if (head > from)
        relativeToNoisePlain(added, out, segmentFloor, from, head - 1);
    const __m512d toNeper = _mm512_set1_pd(-kDbToNeper);
    std::size_t b = head;
    for (; b + 7 <= to; b += 8) {
        const __m512d power = _mm512_loadu_pd(added + b);
        const __mmask8 under =
            _mm512_cmp_pd_mask(power, _mm512_set1_pd(segmentFloor[b / kSegment]), _CMP_LT_OQ);
        if (under == 0xff) {
            _mm512_storeu_pd(added + b, _mm512_setzero_pd());
            continue;
        }
        const __m512d relative =
            _mm512_mul_pd(power, expOf8(tables, _mm512_mul_pd(toNeper, _mm512_loadu_pd(out + b))));
        _mm512_storeu_pd(added + b, _mm512_maskz_mov_pd(static_cast<__mmask8>(~under), relative));
    }
    if (b <= to)
        relativeToNoisePlain(added, out, segmentFloor, b, to);
}

// Eight bins of a straight piece at a time; downwards, the eight bins below `at - i` in
// reverse.
__attribute__((target("avx512f,avx512dq"))) void addStraightAvx512(double* added, long long at,
                                                                   int side, double start,
                                                                   double slope, long long first,
                                                                   long long count)
{
    const __m512d startV = _mm512_set1_pd(start);
    const __m512d slopeV = _mm512_set1_pd(slope);
    const __m512i lanes = side > 0 ? _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7)
                                   : _mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0);
    long long i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m512i offsets = _mm512_add_epi64(_mm512_set1_epi64(first + i), lanes);
        const __m512d value =
            _mm512_add_pd(startV, _mm512_mul_pd(slopeV, _mm512_cvtepi64_pd(offsets)));
        double* bins = side > 0 ? added + at + i : added + at - i - 7;
        _mm512_storeu_pd(bins, _mm512_add_pd(_mm512_loadu_pd(bins), value));
    }
    if (i < count)
        addStraightPlain(added, at + side * i, side, start, slope, first + i, count - i);
}

#pragma GCC diagnostic pop

bool hasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}

bool hasAvx512dq()
{
    static const bool has = __builtin_cpu_supports("avx512dq");
    return has;
}

} // namespace
#endif

void relativeToNoise(double* added, const double* out, const double* segmentFloor, std::size_t from,
                     std::size_t to, int widest)
{
#ifdef VTSIM_LEVELS_AVX2
    if (widest >= 8 && hasAvx512())
        return relativeToNoiseAvx512(added, out, segmentFloor, from, to);
    if (widest >= 4 && hasAvx2())
        return relativeToNoiseAvx2(added, out, segmentFloor, from, to);
#endif
    relativeToNoisePlain(added, out, segmentFloor, from, to);
}

void addShowing(double* added, double* out, double showsAbove, std::size_t from, std::size_t to,
                int widest)
{
#ifdef VTSIM_LEVELS_AVX2
    if (widest >= 4 && hasAvx2())
        return addShowingAvx2(added, out, showsAbove, from, to);
#endif
    addShowingPlain(added, out, showsAbove, from, to);
}

void addStraight(double* added, long long at, int side, double start, double slope, long long first,
                 long long count, int widest)
{
#ifdef VTSIM_LEVELS_AVX2
    if (widest >= 8 && hasAvx512() && hasAvx512dq())
        return addStraightAvx512(added, at, side, start, slope, first, count);
#endif
    addStraightPlain(added, at, side, start, slope, first, count);
}

} // namespace sweptlevels
} // namespace vtsim
