/*
 * Sends loads, constraints, bolts, contacts, rigid connectors and point masses through the study
 * writer and compares the resulting model with a text for each. A call takes numbers in the
 * caller's units and returns a handle; expectAdded receives that handle, the expected text and the
 * collection the object should be in. The word "nothing" stands for a call that added no object.
 * Loads and constraints also depend on the load case active when they are added, so the order of
 * pushes, pops and adds matters.
 */
#include <VandoralDataModel/Writer/Study/StudyTest.h>

namespace {

using namespace Ap::Vdm;
using namespace VandoralDataModel;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// The Constraints suite is this struct under an alias, which gives its tests a suite name of their
// own. Both accessors return references into the model, so they show its current state.
struct Loads : Support::StudyTest {
    VandoralObjectsArray<LoadBase>& loads() const { return ProjectUtils::getLoads(model()); }
    VandoralObjectsArray<ConstraintBase>& constraints() const { return ProjectUtils::getConstraints(model()); }
};

using Constraints = Loads;
using Connections = Support::StudyTest;

// The factor depends on the quantity. Forces are divided by 100: (0, 300, -400) has length 500 and
// becomes magnitude 5 along (0 0.6 -0.8). Moments are divided by 10000, so (30000, 40000, 0) also
// gives 5. Pressure is multiplied by 100 and fluid density by 1000000, while positions are divided
// by 100. Angular values keep their numbers, but the axis location beside them is scaled.
TEST_F(Loads, StructuralOnesAreStoredInSolverUnits) {
    WriterStudy& s = study();
    // Braced lists are evaluated from left to right, so the loads are added in the order written.
    // Load "n" has a zero vector and must come out with neither magnitude nor direction. The flag
    // of a pressure turns its sign: 5 with true is stored as -500, 6 with false as 600.
    expectAdded(
        loads(),
        {{s.addForceLoad("a", {0, 300, -400}, false, false, {side, hole}, false),
          "ForceLoad{Name='a' Magnitude=5 DirectionUnitVector=(0 0.6 -0.8) PerEntity=false} on cube[Surface 1] "
          "on right[Surface 6]"},
         {s.addTransientForceLoad("b", {600, 0, 800}, false, true, {{1, 2}, {3, 4}}, {roof}, true),
          "TransientForceLoad{Name='b' Magnitude=10 DirectionUnitVector=(0.6 0 0.8) ActAlongNormal=true "
          "MultiplierCurveData=[(1 2), (3 4)]} on cube[Surface 5]"},
         {s.addPressure("c", 5, true, {side}), "PressureLoad{Name='c' Magnitude=-500} on cube[Surface 1]"},
         {s.addTransientPressure("d", 6, false, {{7, 8}}, {roof}),
          "TransientPressureLoad{Name='d' Magnitude=600 MultiplierCurveData=[(7 8)]} on cube[Surface 5]"},
         {s.addHydrostaticPressureLoad("e", "Oil", 0.0009, {1, 2, 3}, {side}),
          "HydrostaticPressureLoad{Name='e' Description='Hydrostatic Pressure Load' FluidName='Oil' FluidDensity=900 "
          "Location=(0.01 0.02 0.03)} on cube[Surface 1]"},
         {s.addBearingLoad("f", {0, 0, -700}, true, {hole}),
          "BearingLoad{Name='f' Magnitude=7 Angle=1.57079632679 DirectionUnitVector=(0 0 -1)} on right[Surface 6]"},
         {s.addMomentLoad("g", {30000, 40000, 0}, true, {side}),
          "MomentLoad{Name='g' Magnitude=5 DirectionUnitVector=(0.6 0.8 0)} on cube[Surface 1]"},
         {s.addRemoteForceLoad("h", {0, 800, 0}, true, {4, 5, 6}, {side}),
          "RemoteForceLoad{Name='h' Description='Remote Force Load' Magnitude=8 DirectionUnitVector=(0 1 0) "
          "Position=(0.04 0.05 0.06)} on cube[Surface 1]"},
         {s.addRemoteMomentLoad("i", {-90000, 0, 0}, true, {7, 8, 9}, {side}),
          "RemoteMomentLoad{Name='i' Description='Remote Moment Load' Magnitude=9 DirectionUnitVector=(-1 0 0) "
          "Position=(0.07 0.08 0.09)} on cube[Surface 1]"},
         {s.addLinearAcceleration("j", {0, 0, -981}, true),
          "LinearAcceleration{Name='j' Description='Linear acceleration' Magnitude=9.81 DirectionUnitVector=(0 0 -1)}"},
         {s.addLinearVelocity("k", {100, 200, 300}, {wholeCube}),
          "LinearVelocity{Name='k' Description='Linear velocity' VelocityComponents=(1 2 3)} on cube[Body 0]"},
         {s.addAngularAcceleration("l", {0, 3, 4}, {10, 20, 30}, true, {wholeCube}),
          "AngularAcceleration{Name='l' Description='Angular acceleration of Angular Global Load' Magnitude=5 "
          "DirectionUnitVector=(0 0.6 0.8) AxisLocation=(0.1 0.2 0.3)} on cube[Body 0]"},
         {s.addAngularVelocity("m", {6, 8, 0}, {40, 50, 60}, true, {wholeCube}),
          "AngularVelocity{Name='m' Description='Angular Velocity' Magnitude=10 DirectionUnitVector=(0.6 0.8 0) "
          "AxisLocation=(0.4 0.5 0.6)} on cube[Body 0]"},
         {s.addAngularVelocity("n", {}, {}, false, {}),
          "AngularVelocity{Name='n' Description='Angular Velocity of Angular Global Load'}"}});
    EXPECT_THAT(log.alerts, IsEmpty());
}

// Temperatures pass through unchanged, also in the first column of a table, while the second
// column takes the factor of its load. Internal heat is multiplied by 100, so {280, 2} becomes
// (280 200); total heat is divided by 10000, so {330, 50000} becomes (330 5).
TEST_F(Loads, ThermalAndFlowOnesAreStoredInSolverUnitsAndKelvin) {
    WriterStudy& s = study();
    // Radiation takes emissivity before absorptivity, 0.8 and then 0.6, but the text lists them
    // the other way round. A heat sink keeps (0 2 5) without making it a unit vector. Forced flow
    // does split its vector: length 5000 is divided by 1000000 to 0.005.
    expectAdded(
        loads(),
        {{s.addTemperatureLoad("a", 293.15, {side}),
          "TemperatureLoad{Name='a' Description='Temperature Load' Temperature=293.15} on cube[Surface 1]"},
         {s.addConvectionLoad("b", 25, 300, {side}),
          "ConvectionLoad{Name='b' Description='Convection Load' Convection=25 AmbientTemperature=300} "
          "on cube[Surface 1]"},
         {s.addRadiationLoad("c", 0.8, 0.6, 310, {side}),
          "RadiationLoad{Name='c' Description='Radiation Load' Absorptivity=0.6 Emissivity=0.8 AmbientTemperature=310} "
          "on cube[Surface 1]"},
         {s.addHeatSourceLoad("d", 70, {side}),
          "HeatSourceLoad{Name='d' Description='Heat Source Load' Heat=70} on cube[Surface 1]"},
         {s.addHeatPowerLoad("e", 80000, {side}), "HeatPowerLoad{Name='e' Magnitude=8} on cube[Surface 1]"},
         {s.addInternalHeatLoad("f", 9, {side}, false, {{280, 2}, {320, 3}}),
          "InternalHeatLoad{Name='f' Description='Internal Heat Load' Heat=900 "
          "TemperatureDependent=[(280 200), (320 300)]} on cube[Surface 1]"},
         {s.addTotalHeatGenerationLoad("g", 40000, {side}, false, {{330, 50000}}),
          "TotalHeatGenerationLoad{Name='g' Magnitude =4 TemperatureDependent=[(330 5)]} on cube[Surface 1]"},
         {s.addHeatSink("h", 0.3, {0, 2, 5}, {wholeCube}, false),
          "HeatSink{Name='h' DirectionUnitVector=(0 2 5) FinGapSize=0.3 Simplify=false} on cube[Body 0]"},
         {s.addForcedFlow("i", {3000, 0, 4000}, {wholeCube}, false),
          "VolumetricFlowSource{Name='i' FlowRate=0.005 Simplify=false DirectionUnitVector=(0.6 0 0.8)} "
          "on cube[Body 0]"},
         {s.addInletVelocity("j", {0, -250, 0}, {side}),
          "FlowVelocityLoad{Name='j' Magnitude=2.5 DirectionUnitVector=(0 -1 0)} on cube[Surface 1]"}});
}

// With the flag set, a picked face or edge is replaced by its body. side and ridge both lie on
// cube and give a single entry, while nowhere drops out without spoiling the other targets.
TEST_F(Loads, HeatOfTheWholeBodyLandsOnTheBodyOfEachTarget) {
    EXPECT_THAT(describe(study().addInternalHeatLoad("a", 0, {side, ridge, hole, nowhere}, true, {})),
                testing::EndsWith("} on cube[Body 0] on right[Body 0]"));
    EXPECT_THAT(describe(study().addTotalHeatGenerationLoad("b", 0, {wholeCube, picked(leftPlate)}, true, {})),
                testing::EndsWith("} on cube[Body 0] on left[Body 0]"));
}

// Reversal, the first flag, has no effect unless the second one, action along the normal, is set
// too. Then the magnitude becomes -10 and the unit vector (0 0 1), so their product is still (0 0
// -10) and neither can be read alone.
TEST_F(Loads, AForceIsReversedOnlyAlongTheNormal) {
    EXPECT_EQ(describe(study().addForceLoad("", {0, 0, -1000}, true, false, {}, true)),
              "ForceLoad{Magnitude=10 DirectionUnitVector=(0 0 -1)}");
    EXPECT_EQ(describe(study().addForceLoad("", {0, 0, -1000}, true, true, {}, true)),
              "ForceLoad{Magnitude=-10 DirectionUnitVector=(0 0 1) ActAlongNormal=true}");
}

// A target with a radius limits a force to a circle, provided it is up to date and the only
// target. For spot, radius 0.5 becomes 0.005 and the picked point (0.25, 0.75) gives the centre's
// first two coordinates, 0.0025 and 0.0075. A pressure accepts the same target but stores no
// limit.
TEST_F(Loads, OnlyASingleCurrentTargetLimitsAForceToACircle) {
    // spot is given this object's address and stale is copied from spot, so it is declared first
    // and outlives both.
    Pl::EntityTracking::TrackedEntity tracked(roof.objectPath());
    ModelRef spot = picked(roof.objectPath(), VxGePoint2d(0.25, 0.75));
    spot.trackedEntity(&tracked);
    spot.radius(0.5);
    // Copied once spot is complete, so the two differ in the upToDate flag alone and the refusal
    // can have no other cause.
    ModelRef stale = spot;
    stale.upToDate(false);

    expectAdded(loads(),
                {{study().addForceLoad("", {}, false, false, {side, spot}, true), "nothing"},
                 {study().addTransientForceLoad("", {}, false, false, {}, {stale}, true), "nothing"},
                 {study().addForceLoad("", {}, false, false, {spot}, true),
                  "ForceLoad{LimitTarget=CircleIdealization{Center=(0.0025 0.0075 0.02) Radius=0.005 "
                  "Normal=(0 0 1)}} on cube[Surface 5{U=0.25 V=0.75}]"},
                 {study().addPressure("", 0, false, {spot}), "PressureLoad{} on cube[Surface 5{U=0.25 V=0.75}]"}});
    // The two accepted loads act on the same picked face and share one assignment; a refused load
    // must not appear in it.
    EXPECT_EQ(model().getAttributesAssignment()[0].getAttributes().size(), 2);
    const char* refusal = "Limit target invalid or multiple geometries detected, which is not allowed.";
    EXPECT_THAT(log.alerts, ElementsAre(refusal, refusal, StartsWith("std::any_of(rGeometries.begin(), ")));
}

// The load case is looked up when something is added, not when its number is pushed. Number 2 is
// pushed before such a load case exists, so the first pair is refused; once addLoadCase(2) has
// run, the next pair is stored without another push.
TEST_F(Loads, BelongToTheLoadCasePushedLastAndNeedOne) {
    const auto addBoth = [&] {
        study().addHeatPowerLoad("", 1, {side});
        study().addPrescribedDisplacementConstraint("", {}, ECoordsysType::Global, {side});
    };
    study().pushParent(2);
    addBoth();
    const VandoralUniqueId second = addLoadCase(2);
    // A second load case with the same number must not take over: the next pair still belongs to
    // the id kept above.
    addLoadCase(2);
    addBoth();
    // Removing number 2 uncovers the load case that was active before this test pushed anything.
    study().popParent();
    addBoth();
    study().popParent();
    study().popParent();
    addBoth();

    // The checks that follow index both arrays at 0 and 1, so the test has to stop here if a size
    // is wrong. Two of the four rounds store their pair.
    ASSERT_TRUE(loads().size() == 2 && constraints().size() == 2);
    EXPECT_TRUE(loads()[0].getLoadCaseId() == second && constraints()[0].getLoadCaseId() == second);
    EXPECT_TRUE(loads()[1].getLoadCaseId() == loadCaseId && constraints()[1].getLoadCaseId() == loadCaseId);
    EXPECT_EQ(model().getAttributesAssignment()[0].getAttributes().size(), 4);
    const char* unknown = R"(false && _DNGI("Load case not found"))";
    EXPECT_THAT(log.alerts, ElementsAre(unknown, unknown, "Load case map is empty!", "Load case map is empty!"));
}

// The codes run UX, UY, UZ, RX, RY, RZ. In "a", UZ is Undefined and RX is given as the bare number
// 7; both are left out of the text while the other four are kept. The coordinate system 5 is left
// out in the same way.
TEST_F(Constraints, EachDegreeOfFreedomKeepsItsOwnCode) {
    using enum EDOFType;
    expectAdded(
        constraints(),
        {{study().addConstraint("a", Fixed, Release, Undefined, EDOFType{7}, Fixed, Release, ECoordsysType{5}, {side},
                                EConstraintType::Pin),
          "Constraint{ConstraintType=Pin Name='a' UX=Fixed UY=Release RY=Fixed RZ=Release} on cube[Surface 1]"},
         {study().addConstraint("b", Fixed, Fixed, Fixed, Release, Release, Release, ECoordsysType::Local, {},
                                EConstraintType::Frictionless),
          "Constraint{ConstraintType=Frictionless Name='b' UX=Fixed UY=Fixed UZ=Fixed RX=Release RY=Release RZ=Release "
          "CoordinateSystem=Local}"},
         {study().addRemoteConstraint("c", Undefined, Fixed, Release, Fixed, Release, Undefined,
                                      ECoordsysType::LocalCylindrical, {1, 2, 3}, {hole}),
          "RemoteConstraint{ConstraintType=Fixed Name='c' Description='Remote Constraint' UY=Fixed UZ=Release RX=Fixed "
          "RY=Release CoordinateSystem=LocalCylindrical Position=(0.01 0.02 0.03)} on right[Surface 6]"}});
}

TEST_F(Constraints, APrescribedMotionTakesTheUnitOfItsType) {
    // Takes a plain int so that the cast can also produce a type for which nothing is stored, 0
    // here and 4 for translations.
    const auto rotate = [&](int type) {
        return study().addPrescribedRotationConstraint("r", WriterStudy::EPrescribedRotationType(type), {1, 2, 3},
                                                       ECoordsysType::Local, {{4, 5}}, {side});
    };
    const auto translate = [&](int type) {
        return study().addPrescribedTranslationConstraint("t", WriterStudy::EPrescribedTranslationType(type), {1, 2, 3},
                                                          ECoordsysType::Local, {{4, 5}}, {side});
    };
    const std::string rotation = "PrescribedRotationConstraint{Name='r' Description='Prescribed Rotation Constraint' ";
    const std::string translation =
        "PrescribedTranslationConstraint{Name='t' Description='Prescribed Translation Constraint' ";
    const std::string rest = " MultiplierCurveData=[(4 5)]} on cube[Surface 1]";
    expectAdded(
        constraints(),
        {{study().addPrescribedDisplacementConstraint("d", {6, 7, 8}, ECoordsysType::Local, {side}),
          "PrescribedDisplacementConstraint{Name='d' Description='Prescribed Displacement Constraint' "
          "Displacement=(0.06 0.07 0.08)} on cube[Surface 1]"},
         {rotate(1), rotation + "Angle=(1 2 3)" + rest},
         {rotate(2), rotation + "PrescribedRotationType=RotationalVelocity RotationalVelocity=(1 2 3)" + rest},
         {rotate(3), rotation + "PrescribedRotationType=RotationalAcceleration RotationalAcceleration=(1 2 3)" + rest},
         {rotate(0), "nothing"},
         {translate(1), translation + "Displacement=(0.01 0.02 0.03)" + rest},
         {translate(2), translation + "PrescribedTranslationType=Velocity Velocity=(0.01 0.02 0.03)" + rest},
         {translate(3), translation + "PrescribedTranslationType=Acceleration Acceleration=(0.01 0.02 0.03)" + rest},
         {translate(4), "nothing"}});
    EXPECT_EQ(model().getAttributesAssignment()[0].getAttributes().size(), constraints().size());
}

// The same preload of 800 is stored as 8 when it is a force, divided by 100, and as 0.08 when it
// is a torque, divided by 10000. The torque coefficient is passed both times but appears only with
// the torque.
TEST_F(Connections, ABoltsPreloadIsAForceOrATorque) {
    // The second target list depends on the bolt type: hole is the nut location in "a" and carries
    // the threads in "b". Washer sizes are stored even if the washer's flag is false, as with
    // NutWasherHeight=0.04 in "a", so the flag has to be read with them.
    expectAdded(
        model().getAttributes(),
        {{study().addBoltConnector("a", true, 1, true, 2, 3, false, 4, 5, 6, 7, false, 800, 0.2, "Steel", 9, 0.3, 0.04,
                                   0.007, {side, roof}, {hole}, {ridge}),
          "BoltConnector{Name='a' Description='Bolt Connector' "
          "BoltHeadLocation=GeometryAssignment{GeometryId=cube GeometryComponents=[Surface 1, Surface 5]} "
          "BoltDiameter=0.01 BoltLength=0.06 HasHeadWasher=true HeadWasherHeight=0.02 HeadWasherDiameter=0.03 "
          "NutLocation=GeometryAssignment{GeometryId=right GeometryComponents=[Surface 6]} NutWasherHeight=0.04 "
          "NutWasherDiameter=0.05 ThreadLength=0.07 PreloadValue=8 Material='Steel' ElasticModulus=900 "
          "PoissonRatio=0.3 ThermalExpansionCoefficient=0.04 Density=7000}"},
         {study().addBoltConnector("b", false, 0, false, 1, 0, true, 3, 0, 0, 4, true, 800, 0.2, "", 0, 0, 0, 0, {},
                                   {hole}, {}),
          "BoltConnector{Name='b' Description='Bolt Connector' BoltType=ThreadedHole HeadWasherHeight=0.01 "
          "HasNutWasher=true NutWasherHeight=0.03 "
          "ThreadsLocation=GeometryAssignment{GeometryId=right GeometryComponents=[Surface 6]} ThreadLength=0.04 "
          "PreloadType=Torque PreloadValue=0.08 TorqueCoefficient=0.2}"}});
}

// The numbers 1 to 13 are all different, so one that lands in the wrong field shows up. Distances
// are divided by 100, such as 3 to 0.03; friction, stiffness and ratios are kept.
TEST_F(Connections, AContactSettingIsConvertedOrElseNotANumber) {
    WriterContactData given;
    given.contactType(WriterContactData::EContactType::Rough);
    given.isSymmetric(false);
    given.useMaxActivationDistance(false);
    given.coefficientOfStaticFriction(1);
    given.frictionalStiffness(2);
    given.activationDistance(3);
    given.capTolerance(4);
    given.stiffnessScalingFactor(5);
    given.maxRadialActivationDistance(6);
    given.maxNormalActivationDistance(7);
    given.maxAllowablePenetrationDistance(8);
    given.maxPenetrationSurfaceOffset(9);
    given.thermalConductance(10);
    given.maxAllowableAdjustmentRatio(11);
    given.fractionOfMaxAllowablePenetration(12);
    given.maxAllowableSlip(13);
    // Contact "b" uses untouched data, whose numbers arrive as nan and so stay distinct from a
    // real zero. Comparing text matters here, since nan does not compare equal to itself.
    expectAdded(
        model().getAttributes(),
        {{study().addContact("a", given, {side}, {hole}),
          "Contact{Name='a' ContactType=Rough PenetrationType=Unsymmetric "
          "PrimaryGeometryAssignments=GeometryAssignment{GeometryId=cube GeometryComponents=[Surface 1]} "
          "SecondaryGeometryAssignments=GeometryAssignment{GeometryId=right GeometryComponents=[Surface 6]} Friction=1 "
          "ActivationDistance=0.03 CapTolerance=4 StiffnessScalingFactor=5 MaxRadialActivationDistance=0.06 "
          "MaxNormalActivationDistance=0.07 MaxAllowablePenetrationDistance=0.08 MaxPenetrationSurfaceOffset=0.09 "
          "FrictionalStiffness=2 ThermalConductance=10 MaxAllowableAdjustmentRatio=11 "
          "FractionOfMaxAllowablePenetration=12 MaxAllowableSlip=0.13}"},
         {study().addContact("b", {}, {}, {}),
          "Contact{Name='b' Friction=nan ActivationDistance=nan CapTolerance=nan UseMaxActivationDistance=true "
          "StiffnessScalingFactor=nan MaxRadialActivationDistance=nan MaxNormalActivationDistance=nan "
          "MaxAllowablePenetrationDistance=nan MaxPenetrationSurfaceOffset=nan FrictionalStiffness=nan "
          "ThermalConductance=nan MaxAllowableAdjustmentRatio=nan FractionOfMaxAllowablePenetration=nan "
          "MaxAllowableSlip=nan}"}});
}

// Unlike in a load's targets, nowhere keeps its place here as an empty GeometryAssignment{}. Three
// targets give three entries, and ridge stays in third position.
TEST_F(Connections, ARigidConnectorHasAnEntryForEveryConnectedTarget) {
    // The first flag selects the Interpolated type; the other six run from UX to RZ, with true for
    // Fixed and false for Release.
    expectAdded(model().getAttributes(),
                {{study().addRigidBodyConnector("a", true, true, false, true, false, true, false, {corner},
                                                {hole, nowhere, ridge}),
                  "RigidBodyConnector{Name='a' ConnectorType=Interpolated "
                  "GridPoint=GeometryAssignment{GeometryId=cube GeometryComponents=[Vertex 2]} "
                  "Entities=[GeometryAssignment{GeometryId=right GeometryComponents=[Surface 6]}, "
                  "GeometryAssignment{}, GeometryAssignment{GeometryId=cube GeometryComponents=[Edge 1]}] "
                  "UX=Fixed UY=Release UZ=Fixed RX=Release RY=Fixed RZ=Release}"},
                 {study().addRigidBodyConnector("b", false, false, true, true, false, false, true, {}, {}),
                  "RigidBodyConnector{Name='b' UX=Release UY=Fixed UZ=Fixed RX=Release RY=Release RZ=Fixed}"},
                 {study().addRigidBody({wholeCube}), "RigidBody{} on cube[Body 0]"}});
}

TEST_F(Connections, AComponentOfAPointMassStandsForTheBodiesInAndBelowIt) {
    // Bodies are written as full assignments inside the load's braces, unlike the target, which
    // follows them as " on ...".
    const auto body = [](const std::string& name) {
        return "GeometryAssignment{GeometryId=" + name + " GeometryComponents=[Body 0]}";
    };
    expectAdded(model().getAttributes(),
                {{study().addManualPointMass("a", 2, {3, 4, 5}, {side}),
                  "PointMass{Mass=2 Distance=(0.03 0.04 0.05) Name='a' PointMassType=Manual} on cube[Surface 1]"},
                 {study().addAutomaticPointMass("b", 6, {7, 8, 9}, {roof},
                                                {design.pathOf({top}), cube, {}, design.pathOf({lid})}),
                  "PointMass{Mass=6 Distance=(0.07 0.08 0.09) Bodies=[" + body("left") + ", " + body("right") + ", " +
                      body("cube") + ", " + body("skin") + "] Name='b'} on cube[Surface 5]"}});
}

}  // namespace
