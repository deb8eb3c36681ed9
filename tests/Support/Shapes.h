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

MATCHER_P3(IsAt, x, y, z, "") { return VxGeVector3d(arg.x - x, arg.y - y, arg.z - z).length() < 1e-9; }

}  // namespace Support
