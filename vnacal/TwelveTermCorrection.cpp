#include "vnacal/TwelveTermCorrection.h"

#include "KernelClones.h"

#include <algorithm>

namespace vnacal {

namespace {

// Plain complex arithmetic: the library's division guards against overflow and infinities at a
// cost several times the whole correction, and the terms here are never near either.
struct C
{
    double re;
    double im;
};

inline C operator+(C a, C b)
{
    return {a.re + b.re, a.im + b.im};
}
inline C operator-(C a, C b)
{
    return {a.re - b.re, a.im - b.im};
}
inline C operator*(C a, C b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline C operator*(C a, double x)
{
    return {a.re * x, a.im * x};
}
inline C conjugate(C a)
{
    return {a.re, -a.im};
}
inline double norm(C a)
{
    return a.re * a.re + a.im * a.im;
}
inline C onePlus(C a)
{
    return {1.0 + a.re, a.im};
}

// The points are corrected in blocks whose traces are first split into real and imaginary
// arrays, so that the arithmetic runs on whole vectors of points.
constexpr int kBlock = 32;
constexpr int kInputs = 16; // the twelve terms EDF ... EXR, then M11, M21, M12, M22

struct Block
{
    double re[kInputs][kBlock];
    double im[kInputs][kBlock];
    double outRe[4][kBlock];
    double outIm[4][kBlock];
    double divisors[kBlock]; // 0 where a divisor was 0
};

inline C input(const Block& b, int k, int j)
{
    return {b.re[k][j], b.im[k][j]};
}

inline __attribute__((always_inline)) void correctBlock(Block& b, int m)
{
    for (int j = 0; j < m; ++j) {
        const C edf = input(b, 0, j);
        const C esf = input(b, 1, j);
        const C elf = input(b, 2, j);
        const C erf = input(b, 3, j);
        const C etf = input(b, 4, j);
        const C exf = input(b, 5, j);
        const C edr = input(b, 6, j);
        const C esr = input(b, 7, j);
        const C elr = input(b, 8, j);
        const C err = input(b, 9, j);
        const C etr = input(b, 10, j);
        const C exr = input(b, 11, j);
        // One division for the four trackings: 1/|a|^2 = |b|^2 |c|^2 |d|^2 / (|a|^2 |b|^2
        // |c|^2 |d|^2). A tracking of 0 makes the product 0 and every quotient NaN.
        const double nrf = norm(erf);
        const double ntf = norm(etf);
        const double ntr = norm(etr);
        const double nrr = norm(err);
        const double forwardNorms = nrf * ntf;
        const double reverseNorms = ntr * nrr;
        const double inverse = 1.0 / (forwardNorms * reverseNorms);
        const C n11 = (input(b, 12, j) - edf) * conjugate(erf) * (ntf * reverseNorms * inverse);
        const C n21 = (input(b, 13, j) - exf) * conjugate(etf) * (nrf * reverseNorms * inverse);
        const C n12 = (input(b, 14, j) - exr) * conjugate(etr) * (nrr * forwardNorms * inverse);
        const C n22 = (input(b, 15, j) - edr) * conjugate(err) * (ntr * forwardNorms * inverse);
        const C forward = onePlus(n11 * esf);
        const C reverse = onePlus(n22 * esr);
        const C n2112 = n21 * n12;
        const C d = forward * reverse - n2112 * elf * elr;
        const double nd = norm(d);
        const C inverseD = conjugate(d) * (1.0 / nd);
        const C s11 = (n11 * reverse - elf * n2112) * inverseD;
        const C s21 = n21 * onePlus(n22 * (esr - elf)) * inverseD;
        const C s12 = n12 * onePlus(n11 * (esf - elr)) * inverseD;
        const C s22 = (n22 * forward - elr * n2112) * inverseD;
        b.outRe[0][j] = s11.re;
        b.outIm[0][j] = s11.im;
        b.outRe[1][j] = s21.re;
        b.outIm[1][j] = s21.im;
        b.outRe[2][j] = s12.re;
        b.outIm[2][j] = s12.im;
        b.outRe[3][j] = s22.re;
        b.outIm[3][j] = s22.im;
        b.divisors[j] = (forwardNorms * reverseNorms == 0.0 || nd == 0.0) ? 0.0 : 1.0;
    }
}

// std::complex<double> is laid out as two doubles, real part first.
inline const double* raw(const Trace& trace)
{
    return reinterpret_cast<const double*>(trace.constData());
}

// Points [0, count) of the sources (the twelve terms and four raw traces, each interleaved from
// its point start) into the destinations, block by block. Built for AVX2 as well, without fused
// multiply-adds: the same roundings on every processor.
VTDSP_KERNEL ZeroDivisors correctRun(const double* const* source, double* const* destination,
                                     int start, int count)
{
    ZeroDivisors zeros;
    Block block;
    for (int first = 0; first < count; first += kBlock) {
        const int m = std::min(kBlock, count - first);
        for (int k = 0; k < kInputs; ++k) {
            const double* from = source[k] + 2 * first;
            for (int j = 0; j < m; ++j) {
                block.re[k][j] = from[2 * j];
                block.im[k][j] = from[2 * j + 1];
            }
        }
        correctBlock(block, m);
        for (int t = 0; t < 4; ++t) {
            double* to = destination[t] + 2 * first;
            for (int j = 0; j < m; ++j) {
                to[2 * j] = block.outRe[t][j];
                to[2 * j + 1] = block.outIm[t][j];
            }
        }
        for (int j = 0; j < m; ++j) {
            if (block.divisors[j] == 0.0) {
                if (zeros.count == 0)
                    zeros.first = start + first + j;
                ++zeros.count;
            }
        }
    }
    return zeros;
}

} // namespace

ZeroDivisors correctTwelveTerms(const std::array<Trace, 12>& terms,
                                const std::array<const Trace*, 4>& measured, int start, int count,
                                const std::array<std::complex<double>*, 4>& corrected)
{
    std::array<const double*, kInputs> source;
    for (size_t t = 0; t < terms.size(); ++t)
        source[t] = raw(terms[t]) + 2 * start;
    for (size_t t = 0; t < measured.size(); ++t)
        source[terms.size() + t] = raw(*measured[t]) + 2 * start;
    std::array<double*, 4> destination;
    for (size_t t = 0; t < corrected.size(); ++t)
        destination[t] = reinterpret_cast<double*>(corrected[t]);
    return correctRun(source.data(), destination.data(), start, count);
}

ZeroDivisors correctTwelveTerms(const std::array<Trace, 12>& terms,
                                const std::array<const Trace*, 4>& measured, SParams& out)
{
    const int n = measured[0]->size();
    std::array<std::complex<double>*, 4> corrected;
    Trace* traces[] = {&out.S11, &out.S21, &out.S12, &out.S22};
    for (size_t t = 0; t < corrected.size(); ++t) {
        traces[t]->resize(n);
        corrected[t] = traces[t]->data();
    }
    return correctTwelveTerms(terms, measured, 0, n, corrected);
}

} // namespace vnacal
