#pragma once

#include <DataModel/DataModel.h>
#include <VandoralDataModel/Utility/SequenceIndex.h>
#include <VandoralDataModel/Writer/Body.h>
#include <VandoralDataModel/Writer/ClientDataAnnotation.h>
#include <VandoralDataModel/Writer/GenericSolverParameters.h>
#include <VandoralDataModel/Writer/ModelRef.h>
#include <VandoralDataModel/Writer/ObjectHandle.h>
#include <VandoralDataModel/Writer/StudyCodes.h>
#include <VandoralDataModel/Writer/WriterContactData.h>
#include <VandoralDataModel/Writer/WriterProject.h>
#include <host/Materials/PhysicalMaterial.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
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

    // The host's codes for these are the model's own.
    using EPrescribedRotationType = VandoralDataModel::PrescribedRotationType::Value;
    using EPrescribedTranslationType = VandoralDataModel::PrescribedTranslationType::Value;
    using EMeshFieldType = VandoralDataModel::MeshFieldType::Value;
    using EElementDeletionCriteriaType = VandoralDataModel::ElementDeletionCriteriaType::Value;
    using EMeshElementOrder = VandoralDataModel::MeshElementOrderType::Value;

    enum class EProcessType : std::int32_t {
        MeshingScaleFactor = 1,
        MeshLayers = 2,
        MeltTemperature = 3,
        MoldTemperature = 4,
        ShrinkageCompensationFactor = 5,
        FillInjectionTime = 6,
        FillInjectionFlowRate = 7,
    };

    enum class EProfileType : std::int32_t {
        PressureVsTimePackingProfile = 1,
        PercentageVsTimePackingProfile = 2,
        FillFlowVsShotProfile = 3,
        FillSpeedVsStrokeProfile = 4,
    };

    using Handle = std::shared_ptr<ObjectHandle>;
    using Targets = std::vector<ModelRef>;
    using Table = std::vector<std::pair<double, double>>;
    using MaterialEdit = std::function<void(VandoralDataModel::Material&)>;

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
    void id(const std::string& text) try { study_->setId(text); } catch (...) {
        refused(__func__);
    }

    const std::string& name() const { return study_->getName(); }
    void name(const std::string& text) try { study_->setName(text); } catch (...) {
        refused(__func__);
    }
    const std::string& description() const { return study_->getDescription(); }
    void description(const std::string& text) try { study_->setDescription(text); } catch (...) {
        refused(__func__);
    }
    EType type() const;

    Writer& writer() const { return project_->writer(); }
    WriterProject& project() const { return *project_; }
    VandoralDataModel::ProjectBase& projectBase() const { return project_->projectBase(); }

    /// These two are for generative-design studies, and throw `std::bad_cast` for others. The volume is not converted.
    bool hasMaterials() const;
    void initialShapeVolume(double volume);

    // Load cases. A load or constraint belongs to the load case whose number was pushed last; without one, it is not
    // made and an alert is raised.

    /// Should that fail, as for a lack of memory, no load case is current until the next.
    void pushParent(std::uint64_t loadCaseNumber);
    void popParent();

    /// Says which load case of the study a number of the host's stands for. The first word on a number holds.
    void mapLoadCase(std::uint64_t loadCaseNumber, const VandoralDataModel::LoadCase* loadCase);

    // The host's own data. Annotations work as the project's do, and are kept apart for each study.

    std::shared_ptr<ObjectHandle> makeAnnotation(const std::string& name, const Pl::JSONNode& json);
    std::shared_ptr<ObjectHandle> makeAnnotation(const ClientDataAnnotation& annotation);
    bool getAnnotation(const std::string& name, Pl::JSONNode& json) const;
    bool getAnnotation(const std::string& name, ClientDataAnnotation& annotation) const;

    /// A text kept with the study under a name; empty when there is none.
    std::string externalData(const std::string& entryName) const try {
        return study_->customEntry(entryName);
    } catch (...) {
        refused(__func__);
        return {};
    }
    void externalData(const std::string& entryName, const std::string& text) try {
        study_->setCustomEntry(entryName, text);
    } catch (...) {
        refused(__func__);
    }

    /// Keeps the node's text under `entryName`. The first argument has no effect.
    void addCustomExternalDataItem(const std::string& label, const Pl::JSONNode& json, const std::string& entryName);

    // What follows adds objects to the study. Unless a comment says otherwise:
    //
    // - Every number is passed in the host's internal units (cm, kg, s, rad, K; so a force of 100 is 1 N). A unit that
    //   a comment names is the one that the project stores it in, an SI unit; lengths and points are stored in metres.
    //   A number stored "as given" is not converted, so the caller must pass it in the unit that the solver expects.
    // - A target that lies on no exported body is passed over, and one that does is tagged in the kernel file.
    // - The result names the new object, and is empty when there is none.
    // - A failure on the way, as for a lack of memory, is logged, and the result is empty or false.

    // Targets

    /// Gives each entity a role of its own. Targets that are not up to date are passed over. At the first one that
    /// cannot be resolved it logs a warning and gives false; those before it stay.
    bool addTarget(const Targets& targets, EGeometryType type);

    /// The same for faces, but all those of one body and type share a designation, and a target that cannot be
    /// resolved leaves the study unchanged.
    bool addFluidTarget(const Targets& targets, EGeometryFluidType type);

    /// Has the body that the target lies on take part in a simulation.
    Handle addAnalysisTarget(const ModelRef& target);

    /// Keeps the design this far from the bodies that the targets lie on, stored in m, and tags nothing. Throws
    /// `std::bad_cast` for a simulation study.
    Handle addObstacleOffset(double offset, const Targets& targets);

    // Structural loads. A vector is stored as its length and its direction. An unnamed flag has no effect.

    /// Stored in N. `reverse` counts only with `alongNormal`, and then negates both magnitude and direction. A target
    /// with a location limits the force to a circle around it; it must be up to date and the only one, or the load is
    /// refused with an alert.
    Handle addForceLoad(const std::string& name, const VxGeVector3d& force, bool reverse, bool alongNormal,
                        const Targets& targets, bool perEntity);

    /// The same, with multipliers against time, both as given.
    Handle addTransientForceLoad(const std::string& name, const VxGeVector3d& force, bool reverse, bool alongNormal,
                                 const Table& multipliers, const Targets& targets, bool perEntity);

    /// Stored in Pa, negated by `reverse`. Raises an alert, and goes on, unless some target is up to date and has no
    /// location.
    Handle addPressure(const std::string& name, double pressure, bool reverse, const Targets& targets);

    /// The same, with multipliers against time, both as given.
    Handle addTransientPressure(const std::string& name, double pressure, bool reverse, const Table& multipliers,
                                const Targets& targets);

    /// Below a free surface through `surfacePoint`. Stored in kg/m³ and m.
    Handle addHydrostaticPressureLoad(const std::string& name, const std::string& fluidName, double fluidDensity,
                                      const VxGeVector3d& surfacePoint, const Targets& targets);

    /// Stored in N, spread over a quarter turn.
    Handle addBearingLoad(const std::string& name, const VxGeVector3d& force, bool, const Targets& targets);

    /// Stored in N·m.
    Handle addMomentLoad(const std::string& name, const VxGeVector3d& moment, bool, const Targets& targets);

    /// Acting at `position`. Stored in N and N·m, and m.
    Handle addRemoteForceLoad(const std::string& name, const VxGeVector3d& force, bool, const VxGeVector3d& position,
                              const Targets& targets);
    Handle addRemoteMomentLoad(const std::string& name, const VxGeVector3d& moment, bool, const VxGeVector3d& position,
                               const Targets& targets);

    /// Of the whole model. Stored in m/s².
    Handle addLinearAcceleration(const std::string& name, const VxGeVector3d& acceleration, bool);

    /// Stored in m/s, component by component.
    Handle addLinearVelocity(const std::string& name, const VxGeVector3d& velocity, const Targets& targets);

    /// About an axis through `axisPoint`. Stored in rad/s² and rad/s, and m.
    Handle addAngularAcceleration(const std::string& name, const VxGeVector3d& acceleration,
                                  const VxGeVector3d& axisPoint, bool, const Targets& targets);
    Handle addAngularVelocity(const std::string& name, const VxGeVector3d& velocity, const VxGeVector3d& axisPoint,
                              bool, const Targets& targets);

    // Thermal and flow loads. Their temperatures are stored in kelvin.

    Handle addTemperatureLoad(const std::string& name, double temperature, const Targets& targets);

    /// Stored in W/(m²·K).
    Handle addConvectionLoad(const std::string& name, double coefficient, double ambientTemperature,
                             const Targets& targets);

    Handle addRadiationLoad(const std::string& name, double emissivity, double absorptivity, double ambientTemperature,
                            const Targets& targets);

    /// Stored in W/m².
    Handle addHeatSourceLoad(const std::string& name, double heatFlux, const Targets& targets);

    /// Stored in W.
    Handle addHeatPowerLoad(const std::string& name, double power, const Targets& targets);

    /// Stored in W/m³ and W, and the same against temperature. With `wholeBody`, on the bodies that the targets lie on.
    Handle addInternalHeatLoad(const std::string& name, double heat, const Targets& targets, bool wholeBody,
                               const Table& byTemperature);
    Handle addTotalHeatGenerationLoad(const std::string& name, double power, const Targets& targets, bool wholeBody,
                                      const Table& byTemperature);

    /// The gap and the direction as given.
    Handle addHeatSink(const std::string& name, double finGapSize, const VxGeVector3d& direction,
                       const Targets& targets, bool simplify);

    /// Stored in m³/s.
    Handle addForcedFlow(const std::string& name, const VxGeVector3d& flowRate, const Targets& targets, bool simplify);

    /// Stored in m/s.
    Handle addInletVelocity(const std::string& name, const VxGeVector3d& velocity, const Targets& targets);

    // Constraints. The prescribed ones take no notice of their coordinate system.

    Handle addConstraint(const std::string& name, EDOFType ux, EDOFType uy, EDOFType uz, EDOFType rx, EDOFType ry,
                         EDOFType rz, ECoordsysType coordinateSystem, const Targets& targets, EConstraintType type);

    /// Acts through `position`, stored in m. Its type is stored as `Fixed`.
    Handle addRemoteConstraint(const std::string& name, const EDOFType& ux, const EDOFType& uy, const EDOFType& uz,
                               const EDOFType& rx, const EDOFType& ry, const EDOFType& rz,
                               const ECoordsysType& coordinateSystem, const VxGePoint3d& position,
                               const Targets& targets);

    /// Stored in m.
    Handle addPrescribedDisplacementConstraint(const std::string& name, const VxGeVector3d& displacement, ECoordsysType,
                                               const Targets& targets);

    /// Stored by `type` in rad, rad/s or rad/s², and in m, m/s or m/s². Any other type is refused. The table holds
    /// multipliers against time, stored in s.
    Handle addPrescribedRotationConstraint(const std::string& name, EPrescribedRotationType type,
                                           const VxGeVector3d& motion, ECoordsysType, const Table& multipliers,
                                           const Targets& targets);
    Handle addPrescribedTranslationConstraint(const std::string& name, EPrescribedTranslationType type,
                                              const VxGeVector3d& motion, ECoordsysType, const Table& multipliers,
                                              const Targets& targets);

    // Connections and masses. The head and the nut or thread of a bolt, a grid point and a side of a contact must each
    // lie on a single body.

    /// The preload is stored as a torque in N·m, with its coefficient, or else as a force in N; the lengths in m, the
    /// modulus in Pa, the density in kg/m³, the expansion coefficient as given. The last argument has no effect.
    Handle addBoltConnector(const std::string& name, bool withNut, double boltDiameter, bool hasHeadWasher,
                            double headWasherHeight, double headWasherDiameter, bool hasNutWasher,
                            double nutWasherHeight, double nutWasherDiameter, double boltLength, double threadLength,
                            bool isPreloadTorque, double preload, double torqueCoefficient,
                            const std::string& materialName, double elasticModulus, double poissonRatio,
                            double thermalExpansionCoefficient, double density, const Targets& head,
                            const Targets& nutOrThread, const Targets&);

    /// Each of the six flags fixes its degree of freedom, or else releases it.
    Handle addRigidBodyConnector(const std::string& name, bool interpolated, bool ux, bool uy, bool uz, bool rx,
                                 bool ry, bool rz, const Targets& gridPoint, const Targets& connected);

    /// Distances, offsets and slip are stored in m, the conductance in W/(m²·K).
    Handle addContact(const std::string& name, const WriterContactData& settings, const Targets& primary,
                      const Targets& secondary);

    /// Offset by `distance`. Stored in kg and m.
    Handle addManualPointMass(const std::string& name, double mass, const VxGeVector3d& distance,
                              const Targets& targets);

    /// The same in place of some bodies. The path of a component stands for all bodies in and below it.
    Handle addAutomaticPointMass(const std::string& name, double mass, const VxGeVector3d& distance,
                                 const Targets& targets, const std::vector<Pl::ObjectPath>& bodiesOrComponents);

    Handle addRigidBody(const Targets& targets);

    // Materials

    /// Adds the names, ids and appearance of a material of the host's library, for the body unless its path is empty.
    /// `edit` supplies the rest, in SI units; an empty one throws `std::bad_function_call`.
    ///
    /// A material that this builder has added before is only assigned to the body: `edit` is not called, and the
    /// result is empty.
    Handle addMaterial(const Pl::PhysicalMaterial& material, const Pl::ObjectPath& body, MaterialEdit edit);

    /// The same with the ways in which it can be worked, and a new material on every call.
    Handle addMaterialWithMethods(const Pl::PhysicalMaterial& material,
                                  const std::vector<StudyManufacturingMethods::EStudyManufacturingMethods>& methods,
                                  const Pl::ObjectPath& body, MaterialEdit edit);

    /// Has the design tried in that material. Empty for an empty handle. Throws `std::bad_cast` for a simulation study.
    Handle addMaterialVariation(const Handle& material);

    /// A plastic grade, on no body, from its JSON record in the host's database. Numbers as given.
    Handle addGlobalMaterial(const std::string& record);

    /// The fluid of the Hivern solver, on no body, stored in kg/m³ and kg/(m·s).
    Handle addHivernMaterial(const std::wstring& name, double density, double dynamicViscosity);

    // Analysis settings. Temperatures are stored in kelvin, other numbers as given unless a unit is named. A count is
    // truncated, and is 0 when negative or not a number.

    Handle addLSSStudySettings(bool rigidBody) const;
    Handle addNonLinearStressStudySettings(double numberOfSteps, bool rigidBodyModes) const;
    Handle addBucklingStudySettings(double numberOfModes) const;

    /// The number of modes and the range each count only with their flag.
    Handle addModalStudySettings(bool limitModes, double numberOfModes, bool useRange, double lowerFrequency,
                                 double upperFrequency, bool computePreloadedModes) const;

    Handle addEventSimStudySettings(unsigned int solveType, unsigned int quasiStaticSteps, double totalDuration,
                                    unsigned int resultIntervals, unsigned int historyIntervals,
                                    unsigned int restartIntervals, unsigned int heartbeat,
                                    double timeStepReductionFactor) const;
    Handle addSteadyThermalStudySettings(double initialTemperature) const;
    Handle addThermalStressStudySettings(double stressFreeTemperature, bool rigidBodyModes) const;

    /// Rayleigh damping: `alpha` goes with the mass, `beta` with the stiffness.
    Handle addDampingSettings(double alpha, double beta) const;

    /// The tolerance is stored in m.
    Handle addSurfaceContactSettings(double tolerance, double shellGapToleranceRatio) const;

    Handle addRequestedResultSettings(const std::vector<EMeshFieldType>& results) const;
    Handle addElementDeletionCriteria(const std::string& name, EElementDeletionCriteriaType criterion, double limit,
                                      const Targets& targets);

    /// Stored in m.
    Handle addShellSettings(double thickness, const Targets& targets);

    Handle addCriticalComponentTemperature(double temperature, const Targets& targets);

    // Meshing

    /// Replaces the study's mesh settings. With `absoluteSizing` the absolute size, stored in m, counts, without it the
    /// size fraction. The other numbers as given, the angle too. A generative-design study saves none of this.
    Handle addMeshSettingsVariablesQUOLT(double absoluteSize, bool conformingShellsAtContacts, bool partBased,
                                         bool hexahedral, bool mixed, bool quadrilateralShells, double gradingFactor,
                                         EMeshElementOrder elementOrder, bool keepElementsCurved, double maxAspectRatio,
                                         double maxTurnAngle, double sizeFraction, double sizeFractionInShells,
                                         double minSizeFraction, bool absoluteSizing);

    /// Stored in m. Refused, with the study unchanged, unless every target that is up to date is an exported body, face
    /// or edge.
    Handle addLocalMeshRefinement(double elementSize, const std::string& name, const Targets& targets);

    /// With `resultDriven` the refinement threshold and the target result count, without it the mode. All as given.
    Handle addAdaptiveMeshRefinementSettings(double threshold, bool globalRefinement, unsigned long long maxRefinements,
                                             double refinementThreshold, EMeshFieldType targetResult, int mode,
                                             bool resultDriven);

    // Solvers. All numbers as given.

    /// The codes are a `ResolutionType`, a `CFDAnalysisType` and a `BoundingBoxType`. Any fluid other than "Air" is the
    /// solver's second one. The experimental parameters replace the study's entry "ExperimentalParameters".
    Handle addCFDParameters(int resolutionType, double resolution, int analysisType, int numberOfIterations,
                            int boundingBoxMin, double boundingBoxPercent, int boundingBoxType, bool gpu,
                            double environmentTemperature, const std::wstring& fluidName,
                            const std::map<std::string, std::vector<std::string>>& experimentalParameters);

    /// The resolution needs its type, and each list of diameters the other, or they are left out.
    Handle addGenericSolverParameters(const GenericSolverParameters& settings, bool includeAllDiameters,
                                      std::unordered_map<std::string, std::string> customEntries);

    /// The study's injection-moulding solver, which is added only if there is none.
    Handle addSolverParams();

    // Generative design. These throw `std::bad_cast` for a simulation study. Each objective and each process also gets
    // the variation that has the design tried with it.

    /// The target mass is stored in kg.
    Handle addOptimizationObjectiveMaximizeStiffness(double safetyFactor, double targetMass);

    Handle addOptimizationObjectiveMinimizeMass(double safetyFactor);

    /// The target volume is stored in m³.
    Handle addOptimizationObjectiveMinimizePressureDrop(double targetVolume, double volumeReductionPercentage);

    /// These four add a limit to the study's first objective, and are refused while it has none. The frequency as
    /// given; a maximum, stored in m, counts only with its flag.
    Handle addOptimizationObjectiveBucklingSafetyFactor(double safetyFactor);
    Handle addOptimizationObjectiveModalFrequencyConstraint(double minimumFrequency);
    Handle addOptimizationObjectiveGlobalDisplacementConstraint(bool limitX, bool limitY, bool limitZ, double maximumX,
                                                                double maximumY, double maximumZ);
    Handle addOptimizationObjectiveLocalDisplacementConstraint(bool limitX, bool limitY, bool limitZ,
                                                               VxGeVector3d maxima, const Targets& targets);

    /// All as given, the distance too.
    Handle addSymmetryPlane(double normalX, double normalY, double normalZ, double distance);

    Handle addProcessConditionUnrestricted();

    /// Stored in rad and m; the direction as given.
    Handle addProcessConditionAdditive(double maximumOverhangAngle, double minimumWallThickness,
                                       const VxGeVector3d& makeDirection);

    /// Stored in m. Five-axis milling has no directions. A type that is not supported logs a warning, and gives a
    /// two-and-a-half-axis condition without directions.
    Handle addProcessConditionMilling(EMillingType type, bool plusX, bool plusY, bool plusZ, bool minusX, bool minusY,
                                      bool minusZ, double toolDiameter, double headDiameter, double toolLength,
                                      double minimumThickness);

    /// Stored in m, as two-axis milling.
    Handle addProcessConditionCutting(ECuttingOrientationType orientation, double minimumThickness);

    /// Stored in rad and m; the directions as given, and only read.
    Handle addProcessConditionDiecasting(EMaximumThicknessScheme thicknessScheme, EDraftScheme draftScheme,
                                         double draftAngle, double minimumThickness, double maximumThickness,
                                         std::vector<VxGeVector3d>& ejectionDirections);

    // Shape optimisation. Axes are converted as lengths are, so a unit vector is stored 0.01 long.

    /// The member size is stored in m, or is not a number for none; the others as given.
    Handle addShapeOptimizationStudySettings(double iterationTolerance, bool rigidBodyModes, double massTarget,
                                             double volumeFraction, bool maximizeStiffness,
                                             bool preserveLoadedBoundaries, double minimumMemberSize) const;

    Handle addShapeOptimizationPreserveBoundaryBox(const std::string& name, const VxGePoint3d& center,
                                                   const VxGeVector3d& lengths, const VxGeVector3d& xAxis,
                                                   const VxGeVector3d& zAxis) const;
    Handle addShapeOptimizationPreserveBoundaryCylinder(const std::string& name, const VxGePoint3d& axisStart,
                                                        const VxGePoint3d& axisEnd, double radius) const;
    Handle addShapeOptimizationPreserveBoundarySphere(const std::string& name, const VxGePoint3d& center,
                                                      double radius) const;

    /// `planes` is a sum of 1 for XY, 2 for ZX and 4 for YZ. No argument is changed.
    Handle addShapeOptimizationSymmetryPlanes(const std::string& name, double& centerX, double& centerY,
                                              double& centerZ, double& xAxisX, double& xAxisY, double& xAxisZ,
                                              double& zAxisX, double& zAxisY, double& zAxisZ,
                                              unsigned int& planes) const;

    // Injection moulding. All numbers as given, temperatures too.

    /// Where the study's first material enters; if there is none, it is made from the record as by
    /// `addGlobalMaterial`. The first argument has no effect. Throws `std::bad_cast` for a generative-design study.
    Handle addInjectionPoint(const std::string&, const std::string& materialRecord, const ModelRef& location);

    /// Throws `std::bad_cast` for a generative-design study.
    Handle addVisualSurface(const Targets& faces);

    /// Both append to the solver of `addSolverParams`, which they add even when they refuse an unknown type.
    Handle addProcessSetting(EProcessType type, double value);
    Handle addProfileSetting(EProfileType type, const std::vector<VxGePoint2d>& points);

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

    /// Within the handler of an operation that failed, such as for a lack of memory: logs the reason and gives the
    /// empty handle. The exceptions that the operations throw for a study of the other kind or an empty edit pass on.
    static Handle refused(const char* operation);

    /// Undefined, after an alert, when there is no current load case.
    VandoralDataModel::VandoralUniqueId currentLoadCaseId() const;

    /// Appends a copy to a sequence of the study or of an object embedded in it. Empty when that is refused.
    template <class T>
    std::shared_ptr<ObjectHandle> append(Sequence<T>& sequence, const VandoralDataModel::VandoralObject& object) const {
        return makeArrayItemHandle(sequence, sequence.addCopy(object), isInProject_);
    }

    // Each makes an object, has `fill` set what is its own, assigns it to the targets and appends it. For a load or a
    // constraint, `fill` may refuse by giving false.
    template <class Object, class Fill>
    Handle appendAttribute(const Targets& targets, Fill fill) const;
    template <class Object, class Fill>
    Handle appendLoad(const std::string& name, const char* caption, const Targets& targets, Fill fill) const;
    template <class Object, class Fill>
    Handle appendConstraint(const std::string& name, const char* caption, const Targets& targets, Fill fill) const;
    template <class Object, class Base, class Fill>
    Handle appendForLoadCase(Sequence<Base>& sequence, const std::string& name, const char* caption,
                             const Targets& targets, Fill fill) const;

    Handle appendMaterial(const VandoralDataModel::Material& material, const Pl::ObjectPath& body) const;
    Handle appendObjective(const VandoralDataModel::OptimizationObjectiveBase& objective) const;
    Handle appendLimit(const VandoralDataModel::OptimizationLimitBase& limit, const Targets& targets = {}) const;
    Handle appendProcessConditions(const VandoralDataModel::ProcessConditionsBase& conditions) const;
    Handle appendPreserveBoundary(const std::string& name,
                                  const VandoralDataModel::GeometryIdealizationBase& region) const;

    /// Appends an assignment for this one reference, even when the geometry has one already. Tags nothing.
    void appendSeparateAssignment(const VandoralDataModel::Attribute& attribute,
                                  const VandoralDataModel::Geometry& geometry,
                                  const VandoralDataModel::GeometryReference& reference) const;

    /// Empty, after a warning, when the target lies on no exported body.
    std::optional<Exported> resolveTarget(const ModelRef& target) const;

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
