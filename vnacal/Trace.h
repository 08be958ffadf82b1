// One measured or computed trace of the network analyzer: a complex value per sweep point.
#pragma once

#include <QVector>

#include <complex>

namespace vnacal {

using Trace = QVector<std::complex<double>>;

// Counts read from files or given by callers may be negative; a resize below 0 is a resize to 0.
inline int clampedCount(int n)
{
    return n < 0 ? 0 : n;
}

} // namespace vnacal
