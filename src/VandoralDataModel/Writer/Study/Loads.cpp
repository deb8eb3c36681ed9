// Structural, thermal and flow loads.

#include <VandoralDataModel/Writer/Study/Appending.h>
#include <VandoralDataModel/Writer/Study/Conversions.h>
#include <host/Base/AppLog.h>

#include <algorithm>
#include <numbers>

namespace Ap::Vdm {

using namespace VandoralDataModel;
using namespace SolverUnits;

namespace {

// Adds structural, thermal and flow loads to the study. Each add method hands appendLoad a name, a
// caption, the targets and a callback that converts the host's values into the new load, and turns
// an exception into the result of refused(). Most vector loads are split by setVector into a
// magnitude with a unit and a direction without one. Static and transient variants share an
// initializer and differ by the multiplier curve. The force loads' callbacks also return a bool,
// which tells appendLoad whether the targets were acceptable.
constexpr double kQuarterTurn = std::numbers::pi / 2;

// The parameter is taken by value because normalize works on the vector itself; the caller's
// vector, whose length is still needed for the magnitude, stays as it was. For example, (3, 0, 4)
// gives (0.6, 0, 0.8).
Vector3d directionOf(VxGeVector3d vector) { return asGiven(vector.normalize(VxGeContext::gTol)); }

// The host gives positions as vectors from the origin. Adding them to the origin makes a point,
// which selects the overload of inMetres that returns a Point3d instead of a Vector3d.
Point3d positionInMetres(const VxGeVector3d& fromOrigin) { return inMetres(VxGePoint3d::kOrigin + fromOrigin); }

// Splits a vector into length and direction. A vector (0, 0, -10) gives a magnitude of 10,
// converted to the unit, and the direction (0, 0, -1). The magnitude is therefore not negative
// before conversion, and the sense of the load lies in the direction alone.
template <class Load>
void setVector(Load& load, const VxGeVector3d& vector, const ComplexUnit& unit) {
    load.setMagnitude(converted(vector.length(), unit));
    load.getDirectionUnitVector() = directionOf(vector);
}

/// False when a target has a location that cannot be the load's limit.
bool limitToLocation(ForceLoad& load, const WriterStudy::Targets& targets) {
    // Targets without a location are skipped, so a load on whole faces or edges, or on nothing,
    // passes and gets no limit.
    for (const ModelRef& target : targets) {
        if (!target.location()) continue;
        // A load can hold a single limit, so a target with a location must be the only target, and
        // it must still be up to date. A face together with a located target is refused, whichever
        // comes first.
        if (targets.size() > 1 || !target.upToDate()) {
            Pl::bugAlertInternal(L"Limit target invalid or multiple geometries detected, which is not allowed.",
                                 "Ap::Vdm::WriterStudy::initializeForceLoad", __FILE__, __LINE__);
            return false;
        }
        // If no location and normal can be found, the limit stays unset and the load is still
        // accepted.
        if (const auto found = target.findLocationAndNormal()) {
            CircleIdealization circle;
            circle.getCenter() = inMetres(found->location);
            circle.setRadius(inMetres(target.radius()));
            // The normal is a direction, so it is copied without unit conversion, while the centre
            // and the radius are lengths.
            circle.getNormal() = asGiven(found->normal);
            load.getLimitTarget().set(circle);
        }
    }
    return true;
}

// Fills in the part common to static and transient force loads. `force` is a copy, since it may be
// turned round below.
bool initializeForceLoad(ForceLoad& load, VxGeVector3d force, bool reverse, bool alongNormal, bool perEntity,
                         const WriterStudy::Targets& targets) {
    // Along the normal a solver reads the sign of the magnitude; the direction is turned round as well.
    const bool isReversed = reverse && alongNormal;
    // `reverse` counts only together with `alongNormal`. With both set, a force of (0, 0, -5)
    // gives a magnitude of -5 before conversion and the direction (0, 0, 1). With `reverse` alone,
    // the magnitude stays 5 and the direction (0, 0, -1).
    load.setMagnitude(converted(isReversed ? -force.length() : force.length(), getSolverUnitForForce()));
    load.getDirectionUnitVector() = directionOf(isReversed ? force.negate() : force);
    load.setActAlongNormal(alongNormal);
    load.setPerEntity(perEntity);
    // The limit is checked last and its verdict is the result, so the other fields are already
    // filled in when this returns false.
    return limitToLocation(load, targets);
}

void initializePressureLoad(PressureLoad& load, double pressure, bool reverse, const WriterStudy::Targets& targets) {
    const auto isWholeEntity = [](const ModelRef& target) { return target.upToDate() && !target.location(); };
    // A pressure needs an area, so at least one target should be a current, whole entity. An empty
    // list is reported too, because none_of is true for an empty range. The report does not stop
    // the load from being filled in.
    if (std::none_of(targets.begin(), targets.end(), isWholeEntity)) {
        Pl::bugAlertInternal(
            "std::any_of(rGeometries.begin(), rGeometries.end(), "
            "[](const auto& rRef) -> bool { return rRef.upToDate() && !rRef.location(); })",
            "Ap::Vdm::WriterStudy::initializePressureLoad", __FILE__, __LINE__);
    }
    // A pressure has no direction vector, so reversal is expressed by the sign alone: 200 becomes
    // -200 before conversion.
    load.setMagnitude(converted(reverse ? -pressure : pressure, getSolverUnitForPressure()));
}

// Replaces each target by a reference to the body on its path. The result has one entry per
// target, so targets that lead to the same body are not merged here.
WriterStudy::Targets bodiesOf(const WriterStudy::Targets& targets) {
    WriterStudy::Targets bodies;
    for (const ModelRef& target : targets) bodies.emplace_back(target.objectPath().qualified(Pl::ClientType::Body));
    return bodies;
}

}  // namespace

WriterStudy::Handle WriterStudy::addForceLoad(const std::string& name, const VxGeVector3d& force, bool reverse,
                                              bool alongNormal, const Targets& targets, bool perEntity) try {
    return appendLoad<ForceLoad>(name, "", targets, [&](auto& load) {
        // The result must be returned, because it carries the verdict on the limit target to
        // appendLoad.
        return initializeForceLoad(load, force, reverse, alongNormal, perEntity, targets);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addTransientForceLoad(const std::string& name, const VxGeVector3d& force, bool reverse,
                                                       bool alongNormal, const Table& multipliers,
                                                       const Targets& targets, bool perEntity) try {
    return appendLoad<TransientForceLoad>(name, "", targets, [&](auto& load) {
        // The curve is added before the shared initializer so that the initializer's result can be
        // the callback's own.
        appendRows(load.getMultiplierCurveData(), multipliers);
        return initializeForceLoad(load, force, reverse, alongNormal, perEntity, targets);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addPressure(const std::string& name, double pressure, bool reverse,
                                             const Targets& targets) try {
    return appendLoad<PressureLoad>(name, "", targets,
                                    [&](auto& load) { initializePressureLoad(load, pressure, reverse, targets); });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addTransientPressure(const std::string& name, double pressure, bool reverse,
                                                      const Table& multipliers, const Targets& targets) try {
    return appendLoad<TransientPressureLoad>(name, "", targets, [&](auto& load) {
        initializePressureLoad(load, pressure, reverse, targets);
        appendRows(load.getMultiplierCurveData(), multipliers);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addHydrostaticPressureLoad(const std::string& name, const std::string& fluidName,
                                                            double fluidDensity, const VxGeVector3d& surfacePoint,
                                                            const Targets& targets) try {
    return appendLoad<HydrostaticPressureLoad>(name, "Hydrostatic Pressure Load", targets, [&](auto& load) {
        load.setFluidName(fluidName);
        load.setFluidDensity(converted(fluidDensity, getSolverUnitForDensity()));
        load.getLocation() = positionInMetres(surfacePoint);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addBearingLoad(const std::string& name, const VxGeVector3d& force, bool,
                                                const Targets& targets) try {
    return appendLoad<BearingLoad>(name, "", targets, [&](auto& load) {
        // The angle is fixed at a quarter turn, in radians (about 1.5708), and does not depend on
        // the force.
        load.setAngle(kQuarterTurn);
        setVector(load, force, getSolverUnitForForce());
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addMomentLoad(const std::string& name, const VxGeVector3d& moment, bool,
                                               const Targets& targets) try {
    return appendLoad<MomentLoad>(name, "", targets,
                                  [&](auto& load) { setVector(load, moment, getSolverUnitForMoment()); });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addRemoteForceLoad(const std::string& name, const VxGeVector3d& force, bool,
                                                    const VxGeVector3d& position, const Targets& targets) try {
    return appendLoad<RemoteForceLoad>(name, "Remote Force Load", targets, [&](auto& load) {
        setVector(load, force, getSolverUnitForForce());
        // The position is a length and is converted separately from the force; the targets say
        // what the force acts on, not where it is applied.
        load.getPosition() = positionInMetres(position);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addRemoteMomentLoad(const std::string& name, const VxGeVector3d& moment, bool,
                                                     const VxGeVector3d& position, const Targets& targets) try {
    return appendLoad<RemoteMomentLoad>(name, "Remote Moment Load", targets, [&](auto& load) {
        setVector(load, moment, getSolverUnitForMoment());
        load.getPosition() = positionInMetres(position);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addLinearAcceleration(const std::string& name, const VxGeVector3d& acceleration,
                                                       bool) try {
    // The target list is empty because this acceleration is not tied to particular geometry.
    return appendLoad<LinearAcceleration>(name, "Linear acceleration", {}, [&](auto& load) {
        setVector(load, acceleration, getSolverUnitForAcceleration());
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addLinearVelocity(const std::string& name, const VxGeVector3d& velocity,
                                                   const Targets& targets) try {
    return appendLoad<LinearVelocity>(name, "Linear velocity", targets, [&](auto& load) {
        // Unlike the accelerations, this load stores the three signed components, so a velocity of
        // zero needs no direction.
        load.getVelocityComponents() = converted(velocity, getSolverUnitForVelocity());
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addAngularAcceleration(const std::string& name, const VxGeVector3d& acceleration,
                                                        const VxGeVector3d& axisPoint, bool,
                                                        const Targets& targets) try {
    const char* caption = "Angular acceleration of Angular Global Load";
    return appendLoad<AngularAcceleration>(name, caption, targets, [&](auto& load) {
        // The vector's direction is the axis of rotation and its length the size of the
        // acceleration. The axis needs a point as well, since a direction alone does not say where
        // it lies.
        setVector(load, acceleration, getSolverUnitForAngularAcceleration());
        load.getAxisLocation() = inMetres(axisPoint);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addAngularVelocity(const std::string& name, const VxGeVector3d& velocity,
                                                    const VxGeVector3d& axisPoint, bool, const Targets& targets) try {
    // Without targets the velocity is described as a global load, with targets as a local one. The
    // caption is only text; the target list passed below decides what the load applies to.
    const char* caption = targets.empty() ? "Angular Velocity of Angular Global Load" : "Angular Velocity";
    return appendLoad<AngularVelocity>(name, caption, targets, [&](auto& load) {
        setVector(load, velocity, getSolverUnitForAngularVelocity());
        load.getAxisLocation() = inMetres(axisPoint);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addTemperatureLoad(const std::string& name, double temperature,
                                                    const Targets& targets) try {
    // Temperatures of loads are stored in kelvin, not in the solver's own temperature unit, so
    // inKelvin must be used here and for the ambient temperatures below.
    return appendLoad<TemperatureLoad>(name, "Temperature Load", targets,
                                       [&](auto& load) { load.setTemperature(inKelvin(temperature)); });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addConvectionLoad(const std::string& name, double coefficient,
                                                   double ambientTemperature, const Targets& targets) try {
    return appendLoad<ConvectionLoad>(name, "Convection Load", targets, [&](auto& load) {
        load.setConvection(converted(coefficient, getSolverUnitForConvection()));
        load.setAmbientTemperature(inKelvin(ambientTemperature));
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addRadiationLoad(const std::string& name, double emissivity, double absorptivity,
                                                  double ambientTemperature, const Targets& targets) try {
    return appendLoad<RadiationLoad>(name, "Radiation Load", targets, [&](auto& load) {
        // Emissivity and absorptivity are ratios without a unit, so they are stored as given.
        load.setEmissivity(emissivity);
        load.setAbsorptivity(absorptivity);
        load.setAmbientTemperature(inKelvin(ambientTemperature));
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addHeatSourceLoad(const std::string& name, double heatFlux,
                                                   const Targets& targets) try {
    return appendLoad<HeatSourceLoad>(name, "Heat Source Load", targets, [&](auto& load) {
        load.setHeat(converted(heatFlux, getSolverUnitForEnergyPerArea()));
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addHeatPowerLoad(const std::string& name, double power, const Targets& targets) try {
    return appendLoad<HeatPowerLoad>(
        name, "", targets, [&](auto& load) { load.setMagnitude(converted(power, getSolverUnitForEnergyRate())); });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addInternalHeatLoad(const std::string& name, double heat, const Targets& targets,
                                                     bool wholeBody, const Table& byTemperature) try {
    // With `wholeBody` the heat goes to the bodies that own the chosen entities, otherwise to the
    // entities themselves. The callback does not need to know which was chosen.
    const Targets heated = wholeBody ? bodiesOf(targets) : targets;
    return appendLoad<InternalHeatLoad>(name, "Internal Heat Load", heated, [&](auto& load) {
        load.setHeat(converted(heat, getSolverUnitForHeatGeneration()));
        // The table gives heat against temperature: the first column is in kelvin and the second
        // in the unit of the constant value above, so that both can stand for the same quantity.
        appendRows(load.getTemperatureDependent(), byTemperature, kelvin(), getSolverUnitForHeatGeneration());
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addTotalHeatGenerationLoad(const std::string& name, double power,
                                                            const Targets& targets, bool wholeBody,
                                                            const Table& byTemperature) try {
    const Targets heated = wholeBody ? bodiesOf(targets) : targets;
    return appendLoad<TotalHeatGenerationLoad>(name, "", heated, [&](auto& load) {
        load.setMagnitude(converted(power, getSolverUnitForEnergyRate()));
        // The second column is a power here, not a heat generation as in addInternalHeatLoad; it
        // has to follow the unit of the magnitude above.
        appendRows(load.getTemperatureDependent(), byTemperature, kelvin(), getSolverUnitForEnergyRate());
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addHeatSink(const std::string& name, double finGapSize, const VxGeVector3d& direction,
                                             const Targets& targets, bool simplify) try {
    return appendLoad<HeatSink>(name, "", targets, [&](auto& load) {
        load.getDirectionUnitVector() = asGiven(direction);
        load.setFinGapSize(finGapSize);
        load.setSimplify(simplify);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addForcedFlow(const std::string& name, const VxGeVector3d& flowRate,
                                               const Targets& targets, bool simplify) try {
    return appendLoad<VolumetricFlowSource>(name, "", targets, [&](auto& load) {
        // This does the same split as setVector, written out because the size goes into the flow
        // rate and not into a magnitude.
        load.setFlowRate(converted(flowRate.length(), getSolverUnitForVolumetricFlowRate()));
        load.getDirectionUnitVector() = directionOf(flowRate);
        load.setSimplify(simplify);
    });
} catch (...) {
    return refused(__func__);
}

WriterStudy::Handle WriterStudy::addInletVelocity(const std::string& name, const VxGeVector3d& velocity,
                                                  const Targets& targets) try {
    return appendLoad<FlowVelocityLoad>(name, "", targets,
                                        [&](auto& load) { setVector(load, velocity, getSolverUnitForVelocity()); });
} catch (...) {
    return refused(__func__);
}

}  // namespace Ap::Vdm
