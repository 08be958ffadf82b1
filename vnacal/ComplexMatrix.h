// Small complex matrices of the error-term solutions, row-major.
#pragma once

#include <array>
#include <complex>

namespace vnacal {

using Matrix2 = std::array<std::complex<double>, 4>;
using Matrix3 = std::array<std::complex<double>, 9>;

std::complex<double> determinant3x3(const Matrix3& a);
// False, leaving `out` untouched, when the determinant is exactly 0.
bool invert3x3(const Matrix3& a, Matrix3& out);
// No test for a zero determinant: the entries then are not finite. Always true.
bool invert2x2(const Matrix2& a, Matrix2& out);
void multiply2x2(const Matrix2& a, const Matrix2& b, Matrix2& out);

} // namespace vnacal
