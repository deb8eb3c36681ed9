// Connectors, contacts, point masses and rigid bodies.

#include <VandoralDataModel/Writer/Study/Appending.h>
#include <VandoralDataModel/Writer/Study/Conversions.h>
#include <host/Design/Traversal.h>

namespace Ap::Vdm {

using namespace VandoralDataModel;
using namespace SolverUnits;

namespace {

// Turns the host's descriptions of connectors, contacts, point masses and rigid bodies into
// attributes of the study. Each add method passes appendAttribute a callback that fills in the new
// object, converts its dimensional values to solver units and hands over the geometry it refers
// to. Bolts, rigid body connectors and contacts pass an empty target list, because their geometry
// has separate roles that the callback fills itself; point masses and rigid bodies pass their
// targets directly. An exception anywhere in an add method ends in refused(), whose result is
// returned in place of a handle.
ConstraintDOFType fixedIf(bool isFixed) { return isFixed ? ConstraintDOFType::Fixed : ConstraintDOFType::Release; }

// Copies the contact settings in three groups by unit: plain numbers, lengths, and the one
// conductance. A new setting has to go through the unit of its own group, since nothing here would
// notice a length converted as a plain number.
void setContactValues(Contact& contact, const WriterContactData& settings) {
    const auto in = [](const ComplexUnit& unit, const WriterContactData::Setting& setting) {
        // A setting that was not given becomes not-a-number rather than 0, so that it stays
        // distinct from a real zero. Not-a-number compares unequal even to itself, so code that
        // reads these fields has to test with std::isnan, not with ==.
        return setting ? converted(*setting, unit) : kNotGiven;
    };
    const ComplexUnit& number = getSolverUnitForUnitless();
    const ComplexUnit& metres = getSolverUnitForLength();

    // The cast keeps the number and checks no range, so the host's contact types and ContactType
    // must stay numbered alike.
    contact.setContactType(static_cast<ContactType::Value>(settings.contactType()));
    contact.setPenetrationType(settings.isSymmetric() ? ContactPenetrationType::Symmetric
                                                      : ContactPenetrationType::Unsymmetric);
    contact.setUseMaxActivationDistance(settings.useMaxActivationDistance());
    contact.setFriction(in(number, settings.coefficientOfStaticFriction()));
    contact.setFrictionalStiffness(in(number, settings.frictionalStiffness()));
    contact.setCapTolerance(in(number, settings.capTolerance()));
    contact.setStiffnessScalingFactor(in(number, settings.stiffnessScalingFactor()));
    contact.setMaxAllowableAdjustmentRatio(in(number, settings.maxAllowableAdjustmentRatio()));
    contact.setFractionOfMaxAllowablePenetration(in(number, settings.fractionOfMaxAllowablePenetration()));
    contact.setActivationDistance(in(metres, settings.activationDistance()));
    contact.setMaxRadialActivationDistance(in(metres, settings.maxRadialActivationDistance()));
    contact.setMaxNormalActivationDistance(in(metres, settings.maxNormalActivationDistance()));
    contact.setMaxAllowablePenetrationDistance(in(metres, settings.maxAllowablePenetrationDistance()));
    contact.setMaxPenetrationSurfaceOffset(in(metres, settings.maxPenetrationSurfaceOffset()));
    contact.setMaxAllowableSlip(in(metres, settings.maxAllowableSlip()));
    contact.setThermalConductance(in(getSolverUnitForHeatConductance(), settings.thermalConductance()));
}

// The part that manual and automatic point masses have in common. It leaves the point mass type
// alone; addManualPointMass sets that itself.
void initializePointMass(PointMass& pointMass, const std::string& name, double mass, const VxGeVector3d& distance) {
    pointMass.setName(name);
    pointMass.setMass(converted(mass, getSolverUnitForMass()));
    pointMass.getDistance() = inMetres(distance);
}

/// The path of every occurrence of every body in and below a component; for any other path, that path.
std::vector<Pl::ObjectPath> bodyPathsOf(const Pl::ObjectPath& path) {
    auto* component = Pl::queryInterface<Pl::Comp::Component>(path.leaf());
    // Something that is not a component, such as a body, comes back as the only entry, so callers
    // can mix bodies and components in one list.
    if (component == nullptr) return {path};

    std::vector<Pl::ObjectPath> bodyPaths;
    const Pl::Comp::ComponentVisitor visitor(Pl::strongRef(component));
    for (const auto& [body, occurrences] : visitor.occurrencePathsByTargetBody()) {
        // The path built below needs the body and its parent collection as its last two steps, so
        // a body that lacks either is left out.
        if (!body || body->parentBodies() == nullptr) continue;
        // A body that occurs several times gets one path per occurrence, because each placement is
        // a separate piece of geometry in the study.
        for (const Pl::Comp::OccurrencePath& occurrence : occurrences) {
            Pl::ObjectPath bodyPath;
            if (!occurrence.objectPath(bodyPath)) continue;
            bodyPath.push(body->parentBodies());
            bodyPath.push(body.get());
            // It starts with the component, where `path` ends.
            bodyPath.pop_front();
            // Puts the full path in place of the component just removed. With `path` = [root, C]
            // and an occurrence path [C, D], the steps run [C, D, bodies, body], then [D, bodies,
            // body], then [root, C, D, bodies, body]. Without the removal C would stand in it
            // twice.
            bodyPath.push_front(path);
            bodyPaths.push_back(bodyPath);
        }
    }
    return bodyPaths;
}

}  // namespace

WriterStudy::Handle WriterStudy::addBoltConnector(
    const std::string& name, bool withNut, double boltDiameter, bool hasHeadWasher, double headWasherHeight,
    double headWasherDiameter, bool hasNutWasher, double nutWasherHeight, double nutWasherDiameter, double boltLength,
    double threadLength, bool isPreloadTorque, double preload, double torqueCoefficient,
    const std::string& materialName, double elasticModulus, double poissonRatio, double thermalExpansionCoefficient,
    double density, const Targets& head, const Targets& nutOrThread, const Targets&) try {
    return appendAttribute<BoltConnector>({}, [&](auto& bolt) {
        bolt.setName(name);
        bolt.setDescription("Bolt Connector");
        bolt.setBoltType(withNut ? BoltConnectorType::WithNut : BoltConnectorType::ThreadedHole);
        bolt.setBoltDiameter(inMetres(boltDiameter));
        bolt.setBoltLength(inMetres(boltLength));
        bolt.setThreadLength(inMetres(threadLength));

        // Washer sizes are written even when the matching flag is false, so a reader must look at
        // the flag before using the height or diameter.
        bolt.setHasHeadWasher(hasHeadWasher);
        bolt.setHeadWasherHeight(inMetres(headWasherHeight));
        bolt.setHeadWasherDiameter(inMetres(headWasherDiameter));
        bolt.setHasNutWasher(hasNutWasher);
        bolt.setNutWasherHeight(inMetres(nutWasherHeight));
        bolt.setNutWasherDiameter(inMetres(nutWasherDiameter));

        bolt.setPreloadType(isPreloadTorque ? BoltConnectorPreloadType::Torque : BoltConnectorPreloadType::Axial);
        // The same number is a torque or an axial force depending on the flag, so the unit must be
        // chosen by the same condition as the preload type above.
        bolt.setPreloadValue(converted(preload, isPreloadTorque ? getSolverUnitForMoment() : getSolverUnitForForce()));
        // The coefficient goes with a torque preload only; for an axial one the field keeps
        // whatever the new object starts with.
        if (isPreloadTorque) bolt.setTorqueCoefficient(torqueCoefficient);

        bolt.setMaterial(materialName);
        bolt.setElasticModulus(converted(elasticModulus, getSolverUnitForYieldStress()));
        bolt.setPoissonRatio(converted(poissonRatio, getSolverUnitForUnitless()));
        bolt.setThermalExpansionCoefficient(converted(thermalExpansionCoefficient, getSolverUnitForUnitless()));
        bolt.setDensity(converted(density, getSolverUnitForDensity()));

        assignGeometryAssignments(head, bolt.getBoltHeadLocation());
        // The second geometry list has one meaning per bolt type: the nut's seat with a nut, the
        // threaded hole without one. This choice must agree with the bolt type set above.
        assignGeometryAssignments(nutOrThread, withNut ? bolt.getNutLocation() : bolt.getThreadsLocation());
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addRigidBodyConnector(const std::string& name, bool interpolated, bool ux, bool uy,
                                                       bool uz, bool rx, bool ry, bool rz, const Targets& gridPoint,
                                                       const Targets& connected) try {
    return appendAttribute<RigidBodyConnector>({}, [&](auto& connector) {
        using Type = RigidBodyConnectorType;
        connector.setName(name);
        connector.setConnectorType(interpolated ? Type::Interpolated : Type::RigidBody);
        // For each of the six degrees of freedom, true ties it to the connector and false releases
        // it; there is no third state here, unlike in the constraints.
        connector.setUX(fixedIf(ux));
        connector.setUY(fixedIf(uy));
        connector.setUZ(fixedIf(uz));
        connector.setRX(fixedIf(rx));
        connector.setRY(fixedIf(ry));
        connector.setRZ(fixedIf(rz));
        assignGeometryAssignments(gridPoint, connector.getGridPoint());
        processGeometryAssignments(connected, connector.getEntities());
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addContact(const std::string& name, const WriterContactData& settings,
                                            const Targets& primary, const Targets& secondary) try {
    return appendAttribute<Contact>({}, [&](auto& contact) {
        contact.setName(name);
        setContactValues(contact, settings);
        // The two sides are stored apart, so swapping the arguments swaps the roles of the
        // surfaces in the contact.
        assignGeometryAssignments(primary, contact.getPrimaryGeometryAssignments());
        assignGeometryAssignments(secondary, contact.getSecondaryGeometryAssignments());
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addManualPointMass(const std::string& name, double mass, const VxGeVector3d& distance,
                                                    const Targets& targets) try {
    return appendAttribute<PointMass>(targets, [&](auto& pointMass) {
        initializePointMass(pointMass, name, mass, distance);
        pointMass.setPointMassType(PointMassType::Manual);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addAutomaticPointMass(const std::string& name, double mass,
                                                       const VxGeVector3d& distance, const Targets& targets,
                                                       const std::vector<Pl::ObjectPath>& bodiesOrComponents) try {
    return appendAttribute<PointMass>(targets, [&](auto& pointMass) {
        initializePointMass(pointMass, name, mass, distance);
        // Each path is expanded on its own and added to the same collection. A component with no
        // bodies below it contributes nothing, while a body path passes through unchanged.
        for (const Pl::ObjectPath& path : bodiesOrComponents) {
            collectBodiesGeomAssignments(bodyPathsOf(path), pointMass.getBodies());
        }
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addRigidBody(const Targets& targets) try {
    // The callback is empty because a rigid body carries no values of its own here; it consists of
    // its targets.
    return appendAttribute<RigidBody>(targets, [](auto&) {});
} catch (...) {
    return refused(__func__);
}

}  // namespace Ap::Vdm
