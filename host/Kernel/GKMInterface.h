#pragma once

#include <host/Base/Status.h>
#include <host/Geometry/Geometry.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Pl::GKMInterface {
struct Record;
}

/// A piece of the modelling kernel's topology. A body owns its lumps, faces, edges and vertices; their addresses hold
/// for as long as it lives, also when it is moved or approximated.
class ENTITY {
public:
    ENTITY() = default;
    ENTITY(const ENTITY&) = delete;
    ENTITY& operator=(const ENTITY&) = delete;
    virtual ~ENTITY() = default;

    /// The kernel's own data, which is opaque outside it.
    virtual Pl::GKMInterface::Record& record() = 0;
    virtual const Pl::GKMInterface::Record& record() const = 0;
};

class BODY : public ENTITY {};
class LUMP : public ENTITY {};
class FACE : public ENTITY {};
class EDGE : public ENTITY {};
class VERTEX : public ENTITY {};

/// The modelling kernel. Nothing here throws: a failure, or a null entity, gives false, null or an empty list.
namespace Pl::GKMInterface {

void versionNumber(int& major, int& minor);

// Ownership

/// Frees a body. Any other entity goes with its body, and is left alone here.
void deleteEntity(ENTITY* entity);

template <class T>
struct GkmEntityDeleter {
    void operator()(T* entity) const { deleteEntity(entity); }
};

using OwnedBody = std::unique_ptr<BODY, GkmEntityDeleter<BODY>>;

/// An entity of unknown kind on its way to or from a host body. It owns nothing.
class SafeEntityPtr {
public:
    explicit SafeEntityPtr(ENTITY* entity = nullptr) : entity_(entity) {}

    ENTITY* ptr() const { return entity_; }
    FACE* ptrAsFace() const { return dynamic_cast<FACE*>(entity_); }
    EDGE* ptrAsEdge() const { return dynamic_cast<EDGE*>(entity_); }

private:
    ENTITY* entity_;
};

// Topology. Each list replaces what the vector held, in an order that a body shares with its copies and its files.

bool getLumpsFromBody(BODY* body, std::vector<LUMP*>& lumps);
bool getFacesFromBody(BODY* body, std::vector<FACE*>& faces);
bool getEdgesFromBody(BODY* body, std::vector<EDGE*>& edges);
bool getVerticesFromBody(BODY* body, std::vector<VERTEX*>& vertices);
bool getEdgesFromFace(const FACE* face, std::vector<EDGE*>& edges);
bool getEdgesFromVertex(const VERTEX* vertex, std::vector<EDGE*>& edges);
std::size_t countEdgesInBody(const BODY* body);

/// The same vertex at both ends of a closed edge.
VERTEX* getEdgeStartVertex(const EDGE* edge);
VERTEX* getEdgeEndVertex(const EDGE* edge);

/// Whether there are faces and all of them bound material.
bool isSolidBody(const BODY* body);

/// Whether there are faces and they leave no edge free.
bool isClosedBody(const BODY* body);

/// Whether the face has material on neither side, as in a sheet.
bool isFaceDoubleSided(const FACE* face);

// Geometry, in the body's own space

/// The origin when there is no vertex.
VxGePoint3d getPosFromVertex(const VERTEX* vertex);

bool isFaceCylindrical(const FACE* face);

/// The axis runs from one end of the face to the other. A pin is convex, a hole is not.
bool getCylinderInfo(const FACE* face, double& radius, VxGePoint3d& axisPoint, VxGeVector3d& axisVector, bool& convex);

/// The point at the parameters of the face's surface; the origin when there is none.
VxGePoint3d evalPointOnFace(const FACE* face, double u, double v);

/// The unit normal nearest to `point`, pointing out of the material. On failure `normal` is unchanged.
bool getFaceNormal(const FACE* face, const VxGePoint3d& point, VxGeVector3d& normal);

/// From the nearest point of the entity; infinite when it cannot be had.
double distanceToEntity(const ENTITY* entity, const VxGePoint3d& point);

/// Whether a solver could not tell the bodies apart: they would write the same geometry into their kernel files, the
/// same entities in the same order, bound alike, with the same curves and surfaces, each face on the same side and each
/// lump of the same kind. So are a body, its copies and its kernel files; an approximation, a change at the tolerance
/// or another order of the same entities is not. Numbers and attributes do not count.
bool isSameGeometry(const BODY* body, const BODY* other);

// Numbers and attributes. They stay with their entities through every operation below, files included.

/// False, with `number` unchanged, when the entity has no persistent number.
bool getPidIndex(const ENTITY* entity, int& number);
void setPidIndex(ENTITY* entity, int number);
void removePid(ENTITY* entity);

/// An entity may carry several values under one name, which keep the order in which they were added.
void addGenericNameAttribute(ENTITY* entity, const std::string& name, const std::string& value);
bool findGenericNameAttribute(const ENTITY* entity, const std::string& name, std::string& firstValue);
bool findGenericNameAttributes(const ENTITY* entity, const std::string& name, std::vector<std::string>& values);

/// Removes the first value under the name.
void removeGenericNameAttribute(ENTITY* entity, const std::string& name);

/// Marks edges that must not be merged away.
void addNoMergeAttrib(const std::vector<EDGE*>& edges);
bool hasNoMergeAttrib(const EDGE* edge);

// Whole bodies. On failure a body is as it was.

/// The copy shares nothing with the body, and is the caller's to delete.
bool deepCopy(const BODY* body, BODY*& copy);

/// A failure also adds an error to `status`.
bool transformBody(BODY* body, const VxGeMatrix3d& placement, Status& status);

/// Turns every curve and surface into a spline, the one form that all releases of the kernel read.
bool approxBody(BODY* body);

/// Writes a kernel file: Open CASCADE's BRep text in centimetres, then a section with the version, numbers and
/// attributes. A failure may leave a part of the file behind.
bool saveSatFile(const std::wstring& path, const BODY* body, int majorVersion, double minorVersion = 1.0);

/// Appends the bodies of a kernel file, which are the caller's to delete. False for a file that is not whole.
bool loadSatFile(const std::wstring& path, std::vector<BODY*>& bodies);

/// The major version that a kernel file was written with. False, with `majorVersion` unchanged, for a file that is not
/// whole.
bool getSatFileVersion(const std::wstring& path, int& majorVersion);

}  // namespace Pl::GKMInterface
