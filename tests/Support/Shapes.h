#pragma once

#include <host/Base/Text.h>
#include <host/Design/Design.h>

#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <vector>

inline std::ostream& operator<<(std::ostream& out, const VxGeVector3d& v) {
    return out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

inline std::ostream& operator<<(std::ostream& out, const VxGePoint3d& p) { return out << p - VxGePoint3d::kOrigin; }

namespace Support {

/// 10 by 6 by 1, with a hole of radius 0.5 around (3, 2): 7 faces, 15 edges and 10 vertices.
inline Pl::Shape drilledPlate() {
    return Pl::Shape::box({0, 0, 0}, {10, 6, 1}).cut(Pl::Shape::cylinder({3, 2, -1}, {0, 0, 3}, 0.5));
}

/// What one of the kernel's listing functions gives for a body.
template <class Kind>
std::vector<Kind*> listed(bool (*list)(BODY*, std::vector<Kind*>&), BODY* body) {
    std::vector<Kind*> entities;
    EXPECT_TRUE(list(body, entities));
    return entities;
}

/// The body in a kernel file; null when it cannot be read.
inline Pl::GKMInterface::OwnedBody readKernelFile(const std::string& path) {
    std::vector<BODY*> bodies;
    return Pl::GKMInterface::OwnedBody(Pl::GKMInterface::loadSatFile(Pl::ToIString(path), bodies) ? bodies.at(0)
                                                                                                  : nullptr);
}

/// Closer than this, in centimetres, a solver cannot tell two shapes apart: ten times the kernel's tolerance.
inline constexpr double kTolerance = 1e-6;

/// A part before and after a change that leaves its vertices where they were, and most also the middle of each edge and
/// of each face's parameters, with a point that lies on a face of both.
struct QuietChange {
    const char* name;
    Pl::Shape before;
    Pl::Shape after;
    VxGePoint3d onBoth;
};

inline std::vector<QuietChange> quietChanges() {
    constexpr double kQuarterTurn = 1.5707963267948966;
    // The one vertex of each lies on the x axis, where a turn about the axis leaves it.
    const Pl::Shape disc = Pl::Shape::disc({0, 0, 0}, {0, 0, 1}, 3);
    const Pl::Shape ring = Pl::Shape::torus({0, 0, 0}, {0, 0, 1}, 3, 0.5);
    const Pl::Shape box = Pl::Shape::box({0, 0, 0}, {4, 4, 4});
    // The middle of a cubic spline with seven control points a row does not feel the second of them.
    std::vector<std::vector<VxGePoint3d>> flat(7);
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 7; ++j) flat[i].emplace_back(i, j, 0);
    }
    std::vector<std::vector<VxGePoint3d>> bumped = flat;
    bumped[1][1].z = 1;
    const Pl::Shape sheet = Pl::Shape::sheet({0, 0, 0}, {4, 0, 0}, {0, 4, 0});
    // Both rims start at the same vertex, and have no curve in space.
    const auto drilledSheet = [](const VxGePoint3d& centre) {
        return Pl::Shape::sheetWithHole({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, centre, {7.5, 6.25, 0});
    };
    return {{"a disc tilted about a diameter", disc, disc.moved(VxGeMatrix3d::rotation(0.5, {1, 0, 0})), {0, 0, 0}},
            {"an O-ring turned about an axis through its centre",
             ring,
             ring.moved(VxGeMatrix3d::rotation(kQuarterTurn, {1, 0, 0})),
             {3.5, 0, 0}},
            {"a sheet turned over", sheet, sheet.reversed(), {1, 1, 0}},
            {"a bump inside a spline's boundary", Pl::Shape::spline(flat), Pl::Shape::spline(bumped), {3, 3, 0}},
            {"a solid that became a closed shell", box, box.shells(), {2, 2, 4}},
            {"a hole whose rim lies only on its sheet, halved",
             drilledSheet({6.5, 6.25, 0}),
             drilledSheet({7, 6.25, 0}),
             {2, 2, 0}}};
}

MATCHER_P3(IsAt, x, y, z, "") { return VxGeVector3d(arg.x - x, arg.y - y, arg.z - z).length() < 1e-9; }

}  // namespace Support
