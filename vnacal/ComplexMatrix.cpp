/*
 * Computes the determinant by expanding along the first row, inverts a 3x3 matrix as its adjugate
 * scaled by the determinant's reciprocal, and inverts and multiplies 2x2 matrices, all row-major
 * with index = 3·row + column or 2·row + column.
 */
#include "vnacal/ComplexMatrix.h"

namespace vnacal {

std::complex<double> determinant3x3(const Matrix3& a)
{
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
           a[2] * (a[3] * a[7] - a[4] * a[6]);
}

bool invert3x3(const Matrix3& a, Matrix3& out)
{
    const std::complex<double> d = determinant3x3(a);
    // Only an exact zero refuses; a tiny determinant still inverts, giving large entries.
    if (d.real() == 0.0 && d.imag() == 0.0)
        return false;
    // One division, then every adjugate entry is scaled by it.
    const std::complex<double> r = 1.0 / d;
    out = {(a[4] * a[8] - a[5] * a[7]) * r, (a[2] * a[7] - a[1] * a[8]) * r,
           (a[1] * a[5] - a[2] * a[4]) * r, (a[5] * a[6] - a[3] * a[8]) * r,
           (a[0] * a[8] - a[2] * a[6]) * r, (a[2] * a[3] - a[0] * a[5]) * r,
           (a[3] * a[7] - a[4] * a[6]) * r, (a[1] * a[6] - a[0] * a[7]) * r,
           (a[0] * a[4] - a[1] * a[3]) * r};
    return true;
}

bool invert2x2(const Matrix2& a, Matrix2& out)
{
    const std::complex<double> r = 1.0 / (a[0] * a[3] - a[1] * a[2]);
    out = {a[3] * r, -a[1] * r, -a[2] * r, a[0] * r};
    return true;
}

void multiply2x2(const Matrix2& a, const Matrix2& b, Matrix2& out)
{
    // Row of a times column of b: out[1] is a[0]·b[1] + a[1]·b[3].
    out = {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
           a[2] * b[1] + a[3] * b[3]};
}

} // namespace vnacal
