// The swept renderer's two passes over a run of bins where lines reach: the lines' power made
// relative to the noise the floor drew, then, where a line shows, the bin's level raised by it.
// Each runs as four bins at a time with AVX2 (the first as eight with AVX-512) where the processor
// has it, doing the same operations in the same order as the plain loop, so that every bin rounds
// to the same bits. `widest` caps the loops' width (8, 4 or 1 bin at a time), for the tests that
// compare each kind with the plain loops.
#pragma once

#include <cstddef>

namespace vtsim {
namespace sweptlevels {

// For each bin i of [from, to]: added[i] = 0 when added[i] < segmentFloor[i / kSegment] (a line
// that cannot show over the segment's least noise), else added[i] x 10^(-out[i] / 10).
void relativeToNoise(double* added, const double* out, const double* segmentFloor, std::size_t from,
                     std::size_t to, int widest = 8);
// For each bin i of [from, to]: out[i] += 10 log10(1 + added[i]) when added[i] > showsAbove;
// added[i] = 0 (the working storage is left clear for the next sweep).
void addShowing(double* added, double* out, double showsAbove, std::size_t from, std::size_t to,
                int widest = 8);

// A straight piece of a line's skirt: for i in [0, count), added[at + side x i] += start + slope x
// (first + i), side 1 (upwards from at) or -1 (downwards).
void addStraight(double* added, long long at, int side, double start, double slope, long long first,
                 long long count, int widest = 8);

// The plain loops, one bin at a time, on every processor: what the vector ones must match.
void relativeToNoisePlain(double* added, const double* out, const double* segmentFloor,
                          std::size_t from, std::size_t to);
void addShowingPlain(double* added, double* out, double showsAbove, std::size_t from,
                     std::size_t to);
void addStraightPlain(double* added, long long at, int side, double start, double slope,
                      long long first, long long count);

constexpr std::size_t kSegment = 64; // bins per entry of segmentFloor; a multiple of 4

} // namespace sweptlevels
} // namespace vtsim
