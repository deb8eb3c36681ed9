#pragma once

#include <Support/Assembly.h>

#include <initializer_list>
#include <limits>
#include <optional>
#include <string>

namespace Support {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// For tests that fill a study on the exported assembly, within one load case. Whatever a test leaves in the project
/// is saved, loaded and compared when it ends.
///
/// Expected numbers are worked out from the host's kg, cm and s. One host unit is 0.01 m, m/s, m/s² or N; 0.0001 N·m
/// or W; 100 Pa, W/m³ or kg/(m·s); 1e6 kg/m³; 1e-6 m³ or m³/s; and 1 kg, s, rad, K, W/m² or W/(m²·K).
struct StudyTest : AssemblyTest {
    using Handle = Ap::Vdm::WriterStudy::Handle;
    using ModelRef = Ap::Vdm::ModelRef;

    struct Added {
        Handle handle;
        std::string description;
    };

    explicit StudyTest(bool generative = false);
    void TearDown() override;

    /// A reference that is up to date.
    static ModelRef picked(const Pl::ObjectPath& path, const std::optional<VxGePoint2d>& location = {});

    Ap::Vdm::WriterStudy& study() const { return writer->study(); }
    VandoralDataModel::ProblemDefinitionStudyBase& model() const { return _vdm_internal_cast(study()); }

    /// Adds a load case and has the builder know it by that number. Gives its id.
    VandoralDataModel::VandoralUniqueId addLoadCase(std::uint64_t number) const;

    /// The class, and every property that differs from that of a new object, so that a stray value shows as well as a
    /// wrong one. Geometries go by the names left, right, cube and skin, and load cases are left out.
    std::string describe(const VandoralDataModel::VandoralObject& object) const;

    /// The same followed by what the study assigns the object to, as in "RigidBody{} on cube[Body 0]"; or "nothing".
    std::string describe(const Handle& handle) const;

    /// Expects each handle to name the object described, and those objects to be all that `sequence` holds.
    void expectAdded(const VandoralDataModel::ObjectSequence& sequence, std::initializer_list<Added> added) const;

    // The faces of a box are numbered -x, +x, -y, +y, -z, +z.
    ModelRef wholeCube = picked(cube);
    ModelRef side = picked(faceNear(cube, {2, 1, 1}));             ///< Face 1.
    ModelRef roof = picked(faceNear(cube, {1, 1, 2}));             ///< Face 5.
    ModelRef ridge = picked(edgeNear(cube, {0, 1, 2}));            ///< Edge 1.
    ModelRef corner = picked(vertexNear(cube, {0, 2, 2}));         ///< Vertex 2.
    ModelRef hole = picked(faceNear(rightPlate, {23.5, 2, 5.5}));  ///< Face 6.
    ModelRef nowhere = picked({});
    ModelRef unexported = picked(design.pathOf({hidden}, plateBody));

    VandoralDataModel::VandoralUniqueId loadCaseId;
};

struct GenerativeStudyTest : StudyTest {
    GenerativeStudyTest() : StudyTest(true) {}

    VandoralDataModel::ProblemDefinitionStudy& generative() const {
        return Ap::Vdm::ProjectUtils::GenerativeDesign::study(model());
    }
    VandoralDataModel::ShapeGenerationSetup& setup() const { return generative().getShapeGenerationSetup(); }
};

/// Has a container refuse changes, as after a partial load, for as long as this exists.
class Refusing {
public:
    explicit Refusing(VandoralDataModel::VandoralObject& container) : container_(container) {
        container_.setLoadState(true);
    }
    Refusing(const Refusing&) = delete;
    Refusing& operator=(const Refusing&) = delete;
    ~Refusing() { container_.setLoadState(false); }

private:
    VandoralDataModel::VandoralObject& container_;
};

}  // namespace Support
