#pragma once

#include <DataModel/DataModel.h>
#include <VandoralDataModel/Utility/SequenceIndex.h>
#include <VandoralDataModel/Writer/Body.h>
#include <VandoralDataModel/Writer/ClientDataAnnotation.h>
#include <VandoralDataModel/Writer/ModelRef.h>
#include <VandoralDataModel/Writer/ObjectHandle.h>
#include <VandoralDataModel/Writer/WriterProject.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ap::Vdm {

/// Fills one study of a writer's project, after `Writer::writeModel` has put the geometry there.
///
/// The writer must outlive its builders. The study need not: once it has been removed, or the project cleared, a
/// builder no longer reaches the project, and gives empty handles.
class WriterStudy {
public:
    /// The values are those of `SimulationType`.
    enum class EType : std::int32_t {
        Undefined = 0,
        GenerativeDesign = 1,
        Simulation = 2,
        LinearStress = 3,
        Modal = 4,
        Ecooling = 5,
        Thermal = 6,
        ThermalStress = 7,
        Buckling = 8,
        Nonlinear = 9,
        Explicit = 10,
        ShapeOptimization = 11,
        InjectionMolding = 12,
        ExplicitQuasiStatic = 13,
    };

    /// Whether the edges of a face or edge that carries an attribute are kept from being merged.
    static constexpr bool ADD_NO_MERGE_ATTRIBUTE = true;

    /// A builder on a new study. Throws `std::bad_cast` when the type does not suit the project's.
    static WriterStudy make(WriterProject& project, EType type);
    static std::shared_ptr<WriterStudy> make_shared(WriterProject& project, EType type);

    /// A builder on the study with that id. It knows nothing of the load cases and materials of other builders.
    static std::optional<WriterStudy> findExisting(WriterProject& project, const std::string& id);

    /// Does nothing when there is no study with that id.
    static void remove(WriterProject& project, const std::string& id);

    /// The source stays on its study, but without its load cases and materials.
    WriterStudy(WriterStudy&& source) noexcept;
    WriterStudy& operator=(WriterStudy&& source) noexcept;

    /// Makes the study a new one of its type, id included, and forgets the load cases and materials that it had.
    void clear();

    const std::string& id() const { return study_->id().text(); }

    /// Ignored unless the text is a valid id and the study has never been saved or loaded.
    void id(const std::string& text) { study_->setId(text); }

    const std::string& name() const { return study_->getName(); }
    void name(const std::string& text) { study_->setName(text); }
    const std::string& description() const { return study_->getDescription(); }
    void description(const std::string& text) { study_->setDescription(text); }
    EType type() const;

    Writer& writer() const { return project_->writer(); }
    WriterProject& project() const { return *project_; }
    VandoralDataModel::ProjectBase& projectBase() const { return project_->projectBase(); }

    /// These two are for generative-design studies, and throw `std::bad_cast` for others. The volume is not converted.
    bool hasMaterials() const;
    void initialShapeVolume(double volume);

    // Load cases. A load or constraint belongs to the load case whose number was pushed last; without one, it is not
    // made and an alert is raised.

    void pushParent(std::uint64_t loadCaseNumber) { parents_.push_back(loadCaseNumber); }
    void popParent();

    /// Says which load case of the study a number of the host's stands for. The first word on a number holds.
    void mapLoadCase(std::uint64_t loadCaseNumber, const VandoralDataModel::LoadCase* loadCase);

    // The host's own data. Annotations work as the project's do, and are kept apart for each study.

    std::shared_ptr<ObjectHandle> makeAnnotation(const std::string& name, const Pl::JSONNode& json);
    std::shared_ptr<ObjectHandle> makeAnnotation(const ClientDataAnnotation& annotation);
    bool getAnnotation(const std::string& name, Pl::JSONNode& json) const;
    bool getAnnotation(const std::string& name, ClientDataAnnotation& annotation) const;

    /// A text kept with the study under a name; empty when there is none.
    std::string externalData(const std::string& entryName) const { return study_->customEntry(entryName); }
    void externalData(const std::string& entryName, const std::string& text) {
        study_->setCustomEntry(entryName, text);
    }

    /// Keeps the node's text under `entryName`. The first argument has no effect.
    void addCustomExternalDataItem(const std::string& label, const Pl::JSONNode& json, const std::string& entryName);

private:
    template <class T>
    using Sequence = VandoralDataModel::VandoralObjectsArray<T>;

    /// The exported body that a path lies on.
    struct Exported {
        const Body& body;
        const VandoralDataModel::Geometry& geometry;
    };

    friend VandoralDataModel::ProblemDefinitionStudyBase& _vdm_internal_cast(WriterStudy& builder);

    WriterStudy(WriterProject& project, std::shared_ptr<VandoralDataModel::ProblemDefinitionStudyBase> study);

    Sequence<VandoralDataModel::LoadBase>& loads() const;
    Sequence<VandoralDataModel::ConstraintBase>& constraints() const;
    Sequence<VandoralDataModel::Material>& materials() const;

    /// Both throw `std::bad_cast` for a simulation study.
    VandoralDataModel::ProblemDefinitionStudy& generativeStudy() const;
    VandoralDataModel::ShapeGenerationSetup& generativeShapeSetup() const;

    /// Undefined, after an alert, when there is no current load case.
    VandoralDataModel::VandoralUniqueId currentLoadCaseId() const;

    /// Appends a copy to a sequence of the study or of an object embedded in it. Empty when that is refused.
    template <class T>
    std::shared_ptr<ObjectHandle> append(Sequence<T>& sequence, const VandoralDataModel::VandoralObject& object) const {
        return makeArrayItemHandle(sequence, sequence.addCopy(object), isInProject_);
    }

    /// Empty when the path lies on no exported body.
    std::optional<Exported> findExported(const Pl::ObjectPath& path) const;

    /// Records in the study that the attribute acts on the target, and tags the target in the kernel. A target that
    /// cannot be resolved is passed over.
    void assignAttributeToGeometry(const ModelRef& target, const VandoralDataModel::Attribute& attribute) const;
    void assignAttributeToGeometries(const std::vector<ModelRef>& targets,
                                     const VandoralDataModel::Attribute& attribute) const;

    /// Fills one assignment from entities of one body. Given a second body, it is left without components.
    void processGeometryAssignments(const std::vector<Pl::ObjectPath>& paths,
                                    VandoralDataModel::GeometryAssignment& assignment) const;
    void assignGeometryAssignments(const std::vector<ModelRef>& targets,
                                   VandoralDataModel::GeometryAssignment& assignment) const;

    /// Appends one assignment for every target, even one that cannot be resolved.
    void processGeometryAssignments(const std::vector<ModelRef>& targets,
                                    Sequence<VandoralDataModel::GeometryAssignment>& assignments) const;

    /// Appends one assignment for every path that is not empty.
    void collectBodiesGeomAssignments(const std::vector<Pl::ObjectPath>& paths,
                                      Sequence<VandoralDataModel::GeometryAssignment>& assignments) const;

    /// Leaves the referenced entity of the geometry's kernel body with exactly one tag.
    void addGKMVandoralTag(const VandoralDataModel::Geometry& geometry,
                           const VandoralDataModel::GeometryReference& reference, bool addNoMerge) const;

    WriterProject* project_;
    std::shared_ptr<VandoralDataModel::ProblemDefinitionStudyBase> study_;
    ObjectHandle::Lifeline isInProject_;
    std::vector<std::uint64_t> parents_;
    std::map<std::uint64_t, VandoralDataModel::VandoralUniqueId> loadCaseIds_;
    std::map<std::wstring, VandoralDataModel::Material> materialsByKey_;
    mutable SequenceIndex index_;
};

/// The study that a builder fills.
VandoralDataModel::ProblemDefinitionStudyBase& _vdm_internal_cast(WriterStudy& builder);

}  // namespace Ap::Vdm
