// Small stateless helpers shared by the test suites: level conversions, tolerance and rounding,
// band power and window peaks of a trace, orderings, and the stored I/Q waveform loader.
#pragma once

#include <QString>

#include <complex>
#include <utility>
#include <vector>

// A level point: (frequency in Hz, level in dB).
using LevelPoint = std::pair<double, double>;
using IqSample = std::complex<float>;

double dbToLinear(double x);
double linearToDb(double x);

// Whether a level reading is one: not NaN or infinite, and neither the -1000 dBm of an empty
// trace nor the 1000 dBm of a sensor that gave none (nor beyond them). A point judged on a
// reading that is not one fails.
bool isLevelReading(double dbm);

// What a value resting on a failed reading prints and is stored as: the level of an empty
// trace, so that no difference of two failure values and no NaN passes for a reading.
constexpr double kFailedReading = -1000.0;

// value when it was measured and is a number, else kFailedReading.
double readingOrFailed(double value, bool measured = true);

// A level reading, or kFailedReading when it is none.
double levelOrFailed(double dbm);

// The difference a - b of two level readings; kFailedReading when either is none.
double levelDifference(double a, double b);

// True when tolerance > |a - b| (strict).
bool withinTolerance(double a, double b, double tolerance);

// Rounds to hundredths, half away from zero for both signs; a zero result is +0.
double roundToHundredths(double x);

// Raises value to lo, then lowers it to hi (so lo > hi leaves hi).
void clampInt(int& value, int lo, int hi);

// Ordering by level, for maximum searches (the first of equal maxima wins).
bool levelLess(const LevelPoint& a, const LevelPoint& b);

// Three-way comparison of two doubles for qsort: ascending; 0 for equal or unordered.
int compareDoubles(const void* a, const void* b);

// Power in dB of the band around carrierIndex + offset; the mean over the full band's bins.
// -infinity when the band holds no bin of the trace.
double bandPowerDb(const double* trace, int count, int carrierIndex, double offset, double binSize);

// Peak of the trace in [centre - span/2, centre + span/2], held in single precision:
// -1.0 when the window reaches outside the trace, -500 when no bin exceeds -500.
double traceMaxInWindow(const double* trace, int count, double startFrequency, double binSize,
                        double centreFrequency, double span);

// Loads a stored 16-bit little-endian I/Q waveform, each value scaled by 2^-15 and by scale.
// False (vector unchanged) when the file cannot be read whole or its size is not whole samples.
bool loadIqWaveform(const QString& resourcePath, std::vector<IqSample>& iq, double scale);

// The per-user application-data folder, created when missing; ends in "/".
QString appDataFolder();
