// The settings, preserved regions and symmetries of a shape optimisation.

#include <VandoralDataModel/Writer/Study/Appending.h>
#include <VandoralDataModel/Writer/Study/Conversions.h>

namespace Ap::Vdm {

using namespace VandoralDataModel;

namespace {

// The values are single bits, so that one number can name any combination of planes: 1 + 4 = 5
// stands for XY and YZ, and 7 for all three. They are part of what callers pass, so they must not
// be renumbered.
constexpr unsigned int kPlaneXY = 1;
constexpr unsigned int kPlaneZX = 2;
constexpr unsigned int kPlaneYZ = 4;

}  // namespace

// The settings apply to the study as a whole and get no targets. The mass target, the volume
// fraction and the iteration tolerance are stored unconverted; the member size is the one length
// among the arguments.
WriterStudy::Handle WriterStudy::addShapeOptimizationStudySettings(double iterationTolerance, bool rigidBodyModes,
                                                                   double massTarget, double volumeFraction,
                                                                   bool maximizeStiffness,
                                                                   bool preserveLoadedBoundaries,
                                                                   double minimumMemberSize) const try {
    return appendAttribute<ShapeOptimization>({}, [&](auto& settings) {
        settings.setOptimizationIterationTolerance(iterationTolerance);
        settings.setIsRigidBodyModes(rigidBodyModes);
        settings.setMassTarget(massTarget);
        settings.setVolumeFraction(volumeFraction);
        settings.setMaximizeStiffness(maximizeStiffness);
        settings.setIsPreserveLCEntityBoundaries(preserveLoadedBoundaries);
        // A NaN skips the conversion and is stored as it came, while any other value is taken as a
        // length and converted to metres. The test has to be std::isnan, because a NaN compares
        // unequal even to itself.
        settings.setMinimumMemberSize(std::isnan(minimumMemberSize) ? minimumMemberSize : inMetres(minimumMemberSize));
    });
} catch (...) {
    return refused(__func__);
}

// The three public methods for a box, a cylinder and a sphere each build their region and end
// here. There is deliberately no try block at this level: an exception travels up to the public
// method, which then reports its own name to refused.
WriterStudy::Handle WriterStudy::appendPreserveBoundary(const std::string& name,
                                                        const GeometryIdealizationBase& region) const {
    return appendAttribute<PreserveBoundary>({}, [&](auto& boundary) {
        boundary.setName(name);
        // The region is passed by its base class but is a local object of the caller, so the
        // boundary has to take over its full contents here and cannot keep a reference to it.
        boundary.getPreserveType().set(region);
    });
}

WriterStudy::Handle WriterStudy::addShapeOptimizationPreserveBoundaryBox(const std::string& name,
                                                                         const VxGePoint3d& center,
                                                                         const VxGeVector3d& lengths,
                                                                         const VxGeVector3d& xAxis,
                                                                         const VxGeVector3d& zAxis) const try {
    Box box;
    box.getCenter() = inMetres(center);
    // The lengths are the box's extents along its own axes, so they mean something only together
    // with the axes set below.
    box.getLengths() = inMetres(lengths);
    // Two axes are enough to orient the box, as the third is perpendicular to both. They pass
    // through the same conversion as the centre and the lengths.
    box.getXAxis() = inMetres(xAxis);
    box.getZAxis() = inMetres(zAxis);
    return appendPreserveBoundary(name, box);
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addShapeOptimizationPreserveBoundaryCylinder(const std::string& name,
                                                                              const VxGePoint3d& axisStart,
                                                                              const VxGePoint3d& axisEnd,
                                                                              double radius) const try {
    CylinderIdealization cylinder;
    // The two ends are positions, so they fix the cylinder's place, direction and length at once,
    // and the radius is the one further value needed. All three are converted to metres, which
    // keeps the proportions.
    cylinder.getAxisStart() = inMetres(axisStart);
    cylinder.getAxisEnd() = inMetres(axisEnd);
    cylinder.setRadius(inMetres(radius));
    return appendPreserveBoundary(name, cylinder);
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addShapeOptimizationPreserveBoundarySphere(const std::string& name,
                                                                            const VxGePoint3d& center,
                                                                            double radius) const try {
    Sphere sphere;
    // A sphere has no orientation, so the centre and the radius describe it completely.
    sphere.getCenter() = inMetres(center);
    sphere.setRadius(inMetres(radius));
    return appendPreserveBoundary(name, sphere);
} catch (...) {
    return refused(__func__);
}

// The numbers are taken by non-const reference but are only read here, so callers need variables
// to pass and find them unchanged afterwards.
WriterStudy::Handle WriterStudy::addShapeOptimizationSymmetryPlanes(const std::string& name, double& centerX,
                                                                    double& centerY, double& centerZ, double& xAxisX,
                                                                    double& xAxisY, double& xAxisZ, double& zAxisX,
                                                                    double& zAxisY, double& zAxisZ,
                                                                    unsigned int& planes) const try {
    return appendAttribute<ShapeOptimizationSymmetryPlanes>({}, [&](auto& symmetry) {
        symmetry.setName(name);
        // This is a reference into the attribute, so the assignments below fill in the attribute
        // itself. A copy would lose them. The one frame is shared by all the symmetry planes that
        // are chosen.
        PointVectorsPlane3d& frame = symmetry.getPlaneCenterAndAxis();
        frame.getCentroid() = inMetres(VxGePoint3d(centerX, centerY, centerZ));
        frame.getXAxis() = inMetres(VxGeVector3d(xAxisX, xAxisY, xAxisZ));
        frame.getZAxis() = inMetres(VxGeVector3d(zAxisX, zAxisY, zAxisZ));
        // Each bit is tested on its own, and the types are appended in the fixed order XY, ZX, YZ.
        // With planes = 5, the first and third tests pass and the list holds XY and YZ. With 0,
        // the list stays empty though the attribute is still appended, and bits above 4 have no
        // effect.
        if ((planes & kPlaneXY) != 0) symmetry.getPlaneTypes().append(PlaneType::XY);
        if ((planes & kPlaneZX) != 0) symmetry.getPlaneTypes().append(PlaneType::ZX);
        if ((planes & kPlaneYZ) != 0) symmetry.getPlaneTypes().append(PlaneType::YZ);
    });
} catch (...) {
    return refused(__func__);
}

}  // namespace Ap::Vdm
