#pragma once

#include <array>
#include <cstddef>

// Points, vectors and placements. Lengths are in centimetres and angles in radians, as everywhere in the host.

class VxGeMatrix3d;

struct VxGeTol {
    /// A vector no longer than this has no direction.
    double equalVector = 1e-12;
};

struct VxGeContext {
    static constexpr VxGeTol gTol{};
};

struct VxGePoint2d {
    constexpr VxGePoint2d() = default;
    constexpr VxGePoint2d(double x, double y) : x(x), y(y) {}

    bool operator==(const VxGePoint2d&) const = default;

    double x = 0.0;
    double y = 0.0;
};

struct VxGeVector3d {
    static const VxGeVector3d kZAxis;

    constexpr VxGeVector3d() = default;
    constexpr VxGeVector3d(double x, double y, double z) : x(x), y(y), z(z) {}

    double length() const;

    /// Scales to length 1. A vector without direction stays as it is.
    VxGeVector3d& normalize(const VxGeTol& tolerance = VxGeContext::gTol);
    VxGeVector3d& negate() { return *this = {-x, -y, -z}; }

    /// Only turns: a vector has no position to move.
    VxGeVector3d& transformBy(const VxGeMatrix3d& placement);

    VxGeVector3d operator*(double factor) const { return {x * factor, y * factor, z * factor}; }
    bool operator==(const VxGeVector3d&) const = default;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct VxGePoint3d {
    static const VxGePoint3d kOrigin;

    constexpr VxGePoint3d() = default;
    constexpr VxGePoint3d(double x, double y, double z) : x(x), y(y), z(z) {}

    VxGePoint3d& transformBy(const VxGeMatrix3d& placement);

    VxGePoint3d operator+(const VxGeVector3d& step) const { return {x + step.x, y + step.y, z + step.z}; }
    VxGeVector3d operator-(const VxGePoint3d& from) const { return {x - from.x, y - from.y, z - from.z}; }
    bool operator==(const VxGePoint3d&) const = default;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline constexpr VxGeVector3d VxGeVector3d::kZAxis{0.0, 0.0, 1.0};
inline constexpr VxGePoint3d VxGePoint3d::kOrigin{};

/// A rigid motion; the identity by default.
class VxGeMatrix3d {
public:
    static VxGeMatrix3d translation(const VxGeVector3d& step);

    /// About an axis through the origin, anticlockwise as seen from its tip. Without a direction, the identity.
    static VxGeMatrix3d rotation(double angle, const VxGeVector3d& axis);

    /// Rows 0 to 2; columns 0 to 2 turn and column 3 moves.
    double operator()(std::size_t row, std::size_t column) const { return rows_[row][column]; }

    /// The motion that does `first` and then this one.
    VxGeMatrix3d operator*(const VxGeMatrix3d& first) const;
    VxGeMatrix3d inverse() const;

    bool operator==(const VxGeMatrix3d&) const = default;

private:
    std::array<std::array<double, 4>, 3> rows_{{{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}}};
};
