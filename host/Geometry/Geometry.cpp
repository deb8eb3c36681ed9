/*
 * Measures, turns and moves vectors and points, and combines and inverts placements. A placement's
 * fourth row, 0 0 0 1, is implied, so its move column is handled apart.
 */
#include <host/Geometry/Geometry.h>

#include <cmath>

namespace {

constexpr std::size_t kAxes = 3;
constexpr std::size_t kMove = 3;

}  // namespace

double VxGeVector3d::length() const { return std::hypot(std::hypot(x, y), z); }

VxGeVector3d& VxGeVector3d::normalize(const VxGeTol& tolerance) {
    const double size = length();
    if (size > tolerance.equalVector) *this = {x / size, y / size, z / size};
    return *this;
}

VxGeVector3d& VxGeVector3d::transformBy(const VxGeMatrix3d& placement) {
    const auto along = [&](std::size_t row) {
        return placement(row, 0) * x + placement(row, 1) * y + placement(row, 2) * z;
    };
    // All three sums are taken before the assignment, since each needs the old x, y and z.
    return *this = {along(0), along(1), along(2)};
}

VxGePoint3d& VxGePoint3d::transformBy(const VxGeMatrix3d& placement) {
    const VxGePoint3d movedOrigin(placement(0, kMove), placement(1, kMove), placement(2, kMove));
    // With no turn, a move of (5, 0, 0) takes (1, 2, 3) to (6, 2, 3).
    return *this = movedOrigin + (*this - kOrigin).transformBy(placement);
}

VxGeMatrix3d VxGeMatrix3d::translation(const VxGeVector3d& step) {
    VxGeMatrix3d result;
    result.rows_[0][kMove] = step.x;
    result.rows_[1][kMove] = step.y;
    result.rows_[2][kMove] = step.z;
    return result;
}

VxGeMatrix3d VxGeMatrix3d::rotation(double angle, const VxGeVector3d& axis) {
    VxGeMatrix3d result;
    // The formula below needs a unit axis, which normalize cannot make of one this short.
    if (axis.length() <= VxGeContext::gTol.equalVector) return result;
    const auto [x, y, z] = VxGeVector3d(axis).normalize();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    // A quarter turn about z has c = 0, s = 1, t = 1, so the first column is (0, 1, 0): x goes to
    // y.
    result.rows_ = {{{t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0.0},
                     {t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0.0},
                     {t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0.0}}};
    return result;
}

VxGeMatrix3d VxGeMatrix3d::operator*(const VxGeMatrix3d& first) const {
    VxGeMatrix3d result;
    for (std::size_t row = 0; row < kAxes; ++row) {
        for (std::size_t column = 0; column <= kMove; ++column) {
            // This motion's own move enters unturned, while the loop turns the move of `first`.
            double sum = column == kMove ? rows_[row][kMove] : 0.0;
            for (std::size_t k = 0; k < kAxes; ++k) sum += rows_[row][k] * first.rows_[k][column];
            result.rows_[row][column] = sum;
        }
    }
    return result;
}

VxGeMatrix3d VxGeMatrix3d::inverse() const {
    VxGeMatrix3d turnBack;
    for (std::size_t row = 0; row < kAxes; ++row) {
        for (std::size_t column = 0; column < kAxes; ++column) turnBack.rows_[row][column] = rows_[column][row];
    }
    // The transpose undoes the turn because the rows are orthonormal. The move is taken back
    // first, so it stands on the right.
    return turnBack * translation({-rows_[0][kMove], -rows_[1][kMove], -rows_[2][kMove]});
}
