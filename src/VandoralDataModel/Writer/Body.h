#pragma once

#include <VandoralDataModel/Writer/BodyInfo.h>
#include <host/Kernel/GKMInterface.h>
#include <host/Units/Units.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace Ap::Vdm {

/// What a study asks about an exported body: which number the entity at a host path has, and whether it is a cylinder.
class Body {
public:
    /// An entity has its persistent number, and its rank among the body's entities of its kind, counted from 0.
    enum IDType : std::int32_t { PID = 0, ORDINAL = 1 };

    /// The id of an entity that the body does not have.
    static constexpr int NOENTITY = -1;

    /// A cylindrical face as the kernel describes it.
    struct CylinderInfoWithConvex {
        double radius = 0.0;
        VxGePoint3d axisPoint;
        VxGeVector3d axisVector;
        bool convex = false;
    };

    /// Describes the kernel body, with its cylinders in `lengthUnit` if they are asked for. Paths that it already
    /// knows keep their ids. False, with nothing changed, when the kernel cannot list the faces.
    bool build(BODY* body, const BodyInfo& info, const Pl::Units::ComplexUnit& lengthUnit, bool withCylinders);

    const Pl::ObjectPath& bodyPath() const { return path_; }

    /// The ordinal is always 0, and so is the number of a kernel body that carries none.
    int bodyID(IDType type) const { return ids_.of(type); }

    int lookupFaceID(const Pl::ObjectPath& path, IDType type) const { return lookup(faces_, path, type); }
    int lookupEdgeID(const Pl::ObjectPath& path, IDType type) const { return lookup(edges_, path, type); }
    int lookupVertexID(const Pl::ObjectPath& path, IDType type) const { return lookup(vertices_, path, type); }

    bool isFaceCylinder(const Pl::ObjectPath& path) const { return cylinders_.contains(path); }

    /// Each end of the axis is three coordinates in the assembly's space. False, with nothing written, for any other
    /// face.
    bool faceCylinderInfo(const Pl::ObjectPath& path, double* axisStart, double* axisEnd, double& radius) const;

    /// The size of the body's mesh. An export leaves meshing to the solver, so it has none.
    std::uint64_t nodeCount() const { return nodes_.size(); }
    std::uint64_t elementCount() const { return elements_.size(); }

private:
    struct Ids {
        int number = 0;
        int ordinal = 0;

        int of(IDType type) const { return type == PID ? number : ordinal; }
    };
    using IdsByPath = std::map<Pl::ObjectPath, Ids>;

    struct Cylinder {
        std::array<double, 3> axisStart;
        std::array<double, 3> axisEnd;
        double radius;
    };

    static int lookup(const IdsByPath& entities, const Pl::ObjectPath& path, IDType type);
    static void rank(const BodyInfo::EntityMap& numbered, IdsByPath& entities);

    void storeBodyInformation(BODY* body, const BodyInfo& info);
    void cylinderIdealization(const std::vector<FACE*>& faces, const Pl::Units::ComplexUnit& lengthUnit,
                              const BodyInfo& info);
    void addFaceCylinderInfo(FACE* face, const BodyInfo& info, const CylinderInfoWithConvex& cylinder);

    Pl::ObjectPath path_;
    Ids ids_;
    std::vector<std::array<double, 3>> nodes_;
    std::vector<std::array<std::int32_t, 3>> elements_;
    IdsByPath faces_;
    IdsByPath edges_;
    IdsByPath vertices_;
    std::map<Pl::ObjectPath, Cylinder> cylinders_;
};

}  // namespace Ap::Vdm
