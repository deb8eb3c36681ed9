#pragma once

#include <host/Base/ObjectPath.h>
#include <host/Materials/PhysicalMaterial.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Pl {
class Segment;
}

namespace Ap::Vdm {

class BodyInfoBuilder;

/// What the writer records about a body while it copies and numbers it. It never changes afterwards.
class BodyInfo {
public:
    enum class EBodyType : std::int32_t { Unknown = 0, Solid = 1, ThinShell = 2, NativeSurface = 3, OffsetShell = 4 };

    /// From the persistent number of an entity of the copy to the path of the host's entity.
    using EntityMap = std::map<int, Pl::ObjectPath>;

    /// Each is a thickness in metres, and the numbers of the faces that have it.
    using OffsetShellDefinitions = std::vector<std::pair<double, std::set<int>>>;

    explicit BodyInfo(BodyInfoBuilder&& builder);

    const std::wstring& userName() const { return fields_.userName; }

    /// The name that the kernel copy carries.
    const std::string& internalName() const { return fields_.internalName; }
    const Pl::ObjectPath& objectPath() const { return fields_.objectPath; }
    const EntityMap& facesMap() const { return fields_.faces; }
    const EntityMap& edgesMap() const { return fields_.edges; }
    const EntityMap& verticesMap() const { return fields_.vertices; }
    Pl::Segment* segment() const { return fields_.segment; }
    EBodyType bodyType() const { return fields_.bodyType; }

    /// In metres; 0 for a solid.
    double shellThickness() const { return fields_.shellThickness; }
    const OffsetShellDefinitions& getOffsetShellDefinitions() const { return fields_.offsetShells; }
    const Pl::PhysicalMaterial& physicalMaterial() const { return fields_.material; }
    std::uint32_t numLumps() const { return fields_.numLumps; }

    /// Whether `path` is that of one of the faces, edges or vertices. The body's own does not count.
    bool containsGeometry(const Pl::ObjectPath& path) const;

private:
    friend class BodyInfoBuilder;

    struct Fields {
        std::wstring userName;
        std::string internalName;
        Pl::ObjectPath objectPath;
        EntityMap faces;
        EntityMap edges;
        EntityMap vertices;
        Pl::Segment* segment = nullptr;
        EBodyType bodyType = EBodyType::Unknown;
        double shellThickness = 0.0;
        OffsetShellDefinitions offsetShells;
        Pl::PhysicalMaterial material;
        std::uint32_t numLumps = 0;
    };

    Fields fields_;
};

/// Gathers the contents of a BodyInfo.
class BodyInfoBuilder {
public:
    using EntityMap = BodyInfo::EntityMap;

    BodyInfoBuilder& withUserName(std::wstring name) { return set(fields_.userName, name); }
    BodyInfoBuilder& withInternalName(std::string name) { return set(fields_.internalName, name); }
    BodyInfoBuilder& withObjectPath(Pl::ObjectPath path) { return set(fields_.objectPath, path); }
    BodyInfoBuilder& withFacesMap(EntityMap faces) { return set(fields_.faces, faces); }
    BodyInfoBuilder& withEdgesMap(EntityMap edges) { return set(fields_.edges, edges); }
    BodyInfoBuilder& withVerticesMap(EntityMap vertices) { return set(fields_.vertices, vertices); }
    BodyInfoBuilder& withSegment(Pl::Segment* segment) { return set(fields_.segment, segment); }
    BodyInfoBuilder& withBodyType(BodyInfo::EBodyType type) { return set(fields_.bodyType, type); }
    BodyInfoBuilder& withShellThickness(double thickness) { return set(fields_.shellThickness, thickness); }
    BodyInfoBuilder& withOffsetShellDefinitions(BodyInfo::OffsetShellDefinitions definitions) {
        return set(fields_.offsetShells, definitions);
    }
    BodyInfoBuilder& withPhysicalMaterial(Pl::PhysicalMaterial material) { return set(fields_.material, material); }
    BodyInfoBuilder& withNumLumps(std::uint32_t count) { return set(fields_.numLumps, count); }

private:
    friend class BodyInfo;

    template <class T>
    BodyInfoBuilder& set(T& field, T& value) {
        field = std::move(value);
        return *this;
    }

    BodyInfo::Fields fields_;
};

}  // namespace Ap::Vdm
