/*
 * Pins down how the study builder turns its arguments into stored settings, solvers and generative
 * design data. Most tests call the builder, then hand the returned handles to expectAdded with the
 * text expected of each object, which checks content, order and total together. The texts list
 * just the properties that differ from those of a new object, so an absent property is as much a
 * result as a present one. Settings and Solvers are two suite names for the same fixture with an
 * ordinary study, while GenerativeDesign runs on a generative one. Whatever a test leaves behind
 * also goes through the save and load in TearDown.
 */
#include <VandoralDataModel/Writer/Study/StudyTest.h>

#include <typeinfo>

namespace {

using namespace Ap::Vdm;
using namespace VandoralDataModel;
using Support::kNaN;
using testing::HasSubstr;

using Settings = Support::StudyTest;
using Solvers = Support::StudyTest;
using GenerativeDesign = Support::GenerativeStudyTest;

// The arguments of a call mostly differ from one another, so that two of them swapped would show
// in the text. Counts lose their fraction (10.9 steps become 10, 12.9 modes become 12) and lengths
// go from cm to m (a shell of 0.2 is stored as 0.002, a contact tolerance of 4 as 0.04), while
// temperatures and ratios stay as they are.
TEST_F(Settings, OfEachAnalysisKeepTheirArgumentsApart) {
    // A switch decides whether the values beside it are stored. With the mode count on and the
    // range off, 20 and 30 leave no trace; with the range on, 12.9 leaves none. Mesh refinement
    // works alike: a global one stores Mode=4 and drops the threshold 3 and the VMStress target,
    // and a local one does the reverse.
    WriterStudy& s = study();
    // The braced list is evaluated from left to right, and all of it before expectAdded starts, so
    // the order of the rows is the order of the additions. In the last row three faces on two
    // bodies become one assignment per body: side and roof are joined under the cube although hole
    // was passed between them.
    expectAdded(
        model().getAttributes(),
        {{s.addLSSStudySettings(true), "LinearStaticStress{IsRigidBody=true}"},
         {s.addNonLinearStressStudySettings(10.9, true),
          "NonlinearStaticStress{NumberOfSteps=10 IsRigidBodyModes=true}"},
         {s.addModalStudySettings(true, 12.9, false, 20, 30, false),
          "ModalFrequencies{IsNumberOfModesOn=true NumberOfModes=12}"},
         {s.addModalStudySettings(false, 12.9, true, 20, 30, false),
          "ModalFrequencies{FrequencyRangeUpper=30 FrequencyRangeLower=20}"},
         {s.addModalStudySettings(false, 0, false, 0, 0, true), "ModalFrequencies{IsComputePreloadedModes=true}"},
         {s.addEventSimStudySettings(1, 2, 3.5, 4, 5, 6, 7, 0.8),
          "EventSimulation{SolveType=1 NumberOfQuasiStaticSteps=2 TotalEventDuration=3.5 NumberOfResultIntervals=4 "
          "NumberOfSaveHistoryIntervals=5 NumberOfSaveHistoryRestartIntervals=6 Heartbeat=7 "
          "TimeStepReductionFactor=0.8}"},
         {s.addSteadyThermalStudySettings(293.15), "SteadyThermal{GlobalInitialTemperature=293.15}"},
         {s.addThermalStressStudySettings(300, true),
          "ThermalStress{DefaultStressFreeReferenceTemperature=300 IsRigidBodyModes=true}"},
         {s.addDampingSettings(2, 3),
          "DampingSettings{DampingType=Rayleigh RayleighDampingMassProportionalAlpha=2 "
          "RayleighDampingStiffnessProportionalBeta=3}"},
         {s.addSurfaceContactSettings(4, 5), "SurfaceContactSettings{Tolerance=0.04 ShellGapToleranceRatio=5}"},
         {s.addRequestedResultSettings({MeshFieldType::VMStress, MeshFieldType::Displacements}),
          "RequestedResults{Results=[VMStress, Displacements]}"},
         {s.addElementDeletionCriteria("a", ElementDeletionCriteriaType::PrincipalStrain, 6, {wholeCube}),
          "ElementDeletionCriteria{Name='a' ElementDeletionCriteriaType=PrincipalStrain Value=6} on cube[Body 0]"},
         {s.addShellSettings(0.2, {picked(skin)}), "ShellSettings{Thickness=0.002} on skin[Body 0]"},
         {s.addCriticalComponentTemperature(350, {wholeCube}),
          "CriticalComponentTemperature{CriticalComponentTemperature=350} on cube[Body 0]"},
         {s.addAdaptiveMeshRefinementSettings(1, false, 2, 3, MeshFieldType::VMStress, 4, true),
          "AdaptiveMeshRefinementSettings{MaxNumberOfMeshRefinements=2 AdaptiveMeshRefinementThreshold=1 "
          "RefinementThreshold=3 TargetResultComponent=VMStress}"},
         {s.addAdaptiveMeshRefinementSettings(1, true, 2, 3, MeshFieldType::VMStress, 4, false),
          "AdaptiveMeshRefinementSettings{MaxNumberOfMeshRefinements=2 AdaptiveMeshRefinementThreshold=1 "
          "GlobalRefinement=true Mode=4}"},
         {s.addVisualSurface({side, hole, roof}),
          "VisualSurface{} on cube[Surface 1, Surface 5] on right[Surface 6]"}});
}

// The fraction is cut off rather than rounded, so 3.7 gives 3. A negative count and a NaN leave
// the value a new object has, which is why the braces are empty. 0x1p64 is one more than an
// unsigned 64-bit integer can hold, and it ends at the largest value, 18446744073709551615; a
// plain cast of such a double would be undefined behaviour.
TEST_F(Settings, ACountIsTheNearestThatCanBeStored) {
    expectAdded(model().getAttributes(),
                {{study().addBucklingStudySettings(3.7), "LinearBuckling{NumberOfModes=3}"},
                 {study().addBucklingStudySettings(-2), "LinearBuckling{}"},
                 {study().addBucklingStudySettings(kNaN), "LinearBuckling{}"},
                 {study().addBucklingStudySettings(0x1p64), "LinearBuckling{NumberOfModes=18446744073709551615}"}});
}

// A study holds one set of mesh settings, so each successful call drops the object made by the
// call before. The handles of earlier calls stay usable but no longer lead to an object.
TEST_F(Settings, OfTheMeshReplaceThoseBefore) {
    // Leaves just the switches to the caller. The numbers 1 to 7 are fixed and distinct, so each
    // property in the expected texts can be traced back to one argument.
    const auto setMesh = [&](bool conforming, bool partBased, bool hexahedral, bool mixed, bool quadrilateral,
                             bool curved, bool absolute) {
        return study().addMeshSettingsVariablesQUOLT(1, conforming, partBased, hexahedral, mixed, quadrilateral, 2,
                                                     MeshElementOrderType::Parabolic, curved, 3, 4, 5, 6, 7, absolute);
    };
    // The last switch chooses how the element size is given. Here it is on, so the size 1 cm is
    // stored as AbsoluteSize=0.01 and the fraction 5 is left out.
    const Handle first = setMesh(true, false, true, false, true, false, true);
    EXPECT_EQ(describe(first),
              "MeshSettingsVariablesQUOLT{AbsoluteSize=0.01 ConformingShellMeshAtContacts=1 "
              "GenerateQuadMeshForShells=true GenerateHexMesh=true GradingFactor=2 MeshElementOrderType=Parabolic "
              "MaxAspectRatio=3 MaxTurnAngle=4 MeshSizeFractionInShells=6 MinSizeFraction=7}");
    // With the absolute size off, the fraction 5 is stored as MeshSizeFraction and the size 1 is
    // left out. The fraction for shells, 6, is stored in both cases.
    EXPECT_EQ(describe(setMesh(false, true, true, false, false, true, false)),
              "MeshSettingsVariablesQUOLT{GenerateHexMesh=true EnablePartBased=true GradingFactor=2 "
              "MeshElementOrderType=Parabolic KeepElementsCurved=true MaxAspectRatio=3 MaxTurnAngle=4 "
              "MeshSizeFraction=5 MeshSizeFractionInShells=6 MinSizeFraction=7}");
    const Handle last = setMesh(false, false, false, true, true, true, false);
    // The opening brace is part of the expected piece, so no property may come before
    // GenerateQuadMeshForShells, neither an absolute size nor a conforming mesh. The piece also
    // shows that the mixed mesh is stored without GenerateHexMesh or EnablePartBased beside it.
    EXPECT_THAT(describe(last), HasSubstr("{GenerateQuadMeshForShells=true GenerateMixedMesh=true GradingFactor"));
    // The handle was given out two calls ago and its object has been replaced since. It has to
    // answer with null and not with a dangling pointer.
    EXPECT_EQ(first->object(), nullptr);

    auto& holder = ProjectUtils::getMeshSettingsVariables(model());
    // Must be a named object: it makes the holder refuse changes until the end of the test body.
    // By the time TearDown saves the project, the holder accepts changes again.
    const Support::Refusing refusing(holder);
    // A refused replacement gives an empty handle instead of an exception.
    EXPECT_FALSE(setMesh(false, false, false, false, false, false, false));
    // The settings that were there must survive the refusal. If they were removed before the new
    // ones are known to fit, the study would be left with none.
    EXPECT_EQ(last->object(), holder.get());
}

TEST_F(Settings, OfAShapeOptimizationScaleEvenTheirAxesAsLengths) {
    WriterStudy& s = study();
    // The nine values fill the centre, the X axis and the Z axis in that order, three each. The
    // planes are a set of bits: 1 stands for XY, 2 for ZX and 4 for YZ, so 1 + 2 gives [XY, ZX].
    // The bit 8 in 2 + 4 + 8 matches no plane and is passed over.
    const auto symmetry = [&](unsigned int planes) {
        double v[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        return s.addShapeOptimizationSymmetryPlanes("d", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], planes);
    };
    // Common tail of both symmetry rows. It starts with a space because it follows PlaneTypes, and
    // its two closing braces end the plane and the object around it.
    const std::string frame =
        " PlaneCenterAndAxis=PointVectorsPlane3d{Centroid=(0.01 0.02 0.03) XAxis=(0.04 0.05 0.06) "
        "ZAxis=(0.07 0.08 0.09)}}";
    // In the second row a NaN member size passes through the conversion and is stored, unlike a
    // NaN count, which is dropped. The values are compared as text, so it shows up as "nan" even
    // though a NaN equals nothing as a number.
    expectAdded(model().getAttributes(),
                {{s.addShapeOptimizationStudySettings(1, true, 2, 3, true, false, 4),
                  "ShapeOptimization{OptimizationIterationTolerance=1 IsRigidBodyModes=true MassTarget=2 "
                  "VolumeFraction=3 MaximizeStiffness=true MinimumMemberSize=0.04}"},
                 {s.addShapeOptimizationStudySettings(0, false, 0, 0, true, true, kNaN),
                  "ShapeOptimization{MaximizeStiffness=true IsPreserveLCEntityBoundaries=true MinimumMemberSize=nan}"},
                 {s.addShapeOptimizationPreserveBoundaryBox("a", {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}),
                  "PreserveBoundary{Name='a' PreserveType=Box{Center=(0.01 0.02 0.03) Lengths=(0.04 0.05 0.06) "
                  "XAxis=(0.07 0.08 0.09) ZAxis=(0.1 0.11 0.12)}}"},
                 {s.addShapeOptimizationPreserveBoundaryCylinder("b", {1, 2, 3}, {4, 5, 6}, 7),
                  "PreserveBoundary{Name='b' PreserveType=CylinderIdealization{Radius=0.07 AxisStart=(0.01 0.02 0.03) "
                  "AxisEnd=(0.04 0.05 0.06)}}"},
                 {s.addShapeOptimizationPreserveBoundarySphere("c", {1, 2, 3}, 4),
                  "PreserveBoundary{Name='c' PreserveType=Sphere{Radius=0.04 Center=(0.01 0.02 0.03)}}"},
                 {symmetry(1 + 2), "ShapeOptimizationSymmetryPlanes{Name='d' PlaneTypes=[XY, ZX]" + frame},
                 {symmetry(2 + 4 + 8), "ShapeOptimizationSymmetryPlanes{Name='d' PlaneTypes=[ZX, YZ]" + frame}});
}

// The fixture holds an ordinary study here, so the calls meant for a generative one end in
// std::bad_cast rather than in an empty handle.
TEST_F(Settings, OfAGenerativeDesignAreNoneOfASimulations) {
    EXPECT_THROW(study().addObstacleOffset(1, {side}), std::bad_cast);
    EXPECT_THROW(study().addOptimizationObjectiveMinimizeMass(2), std::bad_cast);
    EXPECT_THROW(study().addOptimizationObjectiveLocalDisplacementConstraint(true, true, true, {}, {side}),
                 std::bad_cast);
    EXPECT_THROW(study().addProcessConditionUnrestricted(), std::bad_cast);
    // Two of the calls above name a face. The exception has to come before that face is assigned,
    // or a record would remain that belongs to no object.
    EXPECT_TRUE(model().getAttributesAssignment().empty());
}

// Unlike most settings, the numbers are stored without conversion: a smallest bounding box of 5
// stays 5 and does not become 0.05.
TEST_F(Solvers, TheFlowSolverTakesItsNumbersAsGiven) {
    // Every number here differs from that of a new solver, so all of them show in the text below.
    const Handle air = study().addCFDParameters(2, 3.5, 1, 4, 5, 6.5, 0, false, 7.5, L"Air", {});
    // Has to be read before the next call, which writes its own list under the same key. No
    // parameters give an empty JSON list and not an empty text.
    EXPECT_EQ(study().externalData("ExperimentalParameters"), "[]");
    // Apart from the name and the material, what this call stores equals a new solver, so nothing
    // else is printed. The name "air" leads to another material id than "Air" does, so its case
    // matters.
    const Handle other =
        study().addCFDParameters(0, 0, 0, 1, 10, 10, 2, true, 0, L"air", {{"b", {"2"}}, {"a", {"1", "x"}}});
    // The list of the first solver is replaced, not extended. The entries come out sorted by key,
    // "a" before "b" although they were passed the other way round, and the values of each keep
    // their order.
    EXPECT_EQ(study().externalData("ExperimentalParameters"), R"([{"a":["1","x"]},{"b":["2"]}])");
    expectAdded(model().getSolutionParameters(),
                {{air,
                  "SolverCFD{Name='CfdTest' NumberOfIterations=4 AnalysisType=Temperature ResolutionType=Specified "
                  "Resolution=3.5 EnvironmentTemperature=7.5 MaterialId=e0e35035-383c-4aad-9ff5-27f81463b9bc "
                  "BoundingBoxType=Standard BoundingBoxPercent=6.5 BoundingBoxMin=5 GPU=false}"},
                 {other, "SolverCFD{Name='CfdTest' MaterialId=f0f0bd12-aa45-4fe8-ba1f-d76a0eeebc15}"}});
}

// Each group of settings becomes a parameter object of its own, and a group that lacks a part it
// needs is left out altogether.
TEST_F(Solvers, AGenericOneHasAParameterForEachSettingThatIsWhole) {
    // Fills every group. The value false for inertialRelief still counts as given: its parameter
    // is in the list, with empty braces because false is also what a new one holds.
    const GenericSolverParameters all{.sectionType = 2,
                                      .injectionMoldingAnalysisType = 1,
                                      .cfdAnalysisType = 2,
                                      .hivernSolverType = 3,
                                      .resolutionType = 1,
                                      .resolution = 4,
                                      .environmentTemperature = 5,
                                      .maximumElementLength = 6,
                                      .generateMultipleOutcomes = true,
                                      .inertialRelief = false,
                                      .numberOfIterations = 7,
                                      .outerDiametersPreferred = {{8.0, 9.0}},
                                      .outerDiametersAll = {{10.0, 11.0}},
                                      .materialId = "steel",
                                      .materialReductionOnly = true};
    // Two incomplete groups: a resolution without its type, and preferred diameters without the
    // full range while the flag of the call is true. Neither gives a parameter, so the solver has
    // just its name.
    const GenericSolverParameters halves{.resolution = 4, .outerDiametersPreferred = all.outerDiametersPreferred};
    // Both ranges are given, but this one is added with the flag false. Then the preferred
    // diameters are written and the others are dropped.
    const GenericSolverParameters diameters{.outerDiametersPreferred = all.outerDiametersPreferred,
                                            .outerDiametersAll = all.outerDiametersAll};
    // The parameters follow an order set by the writer and not that of the fields above: the
    // resolution comes first although sectionType is the first field.
    expectAdded(
        model().getSolutionParameters(),
        {{study().addGenericSolverParameters(all, true, {{"key", "text"}}),
          "Solver{Name='GenericSolver' SolverParameters=[SolverParameterResolution{Resolution=4 "
          "ResolutionType=Factor}, "
          "SolverParameterAlternativeOutcomes{GenerateMultipleOutcomes=true}, "
          "SolverParameterCFDAnalysis{AnalysisType=FlowAndTemperature}, "
          "SolverParameterInjectionMoldingAnalysis{AnalysisType=FillPack}, "
          "SolverParameterEnvironmentTemperature{Value=5}, SolverParameterInertialRelief{}, "
          "SolverParameterNumberOfIterations{NumberOfIterations=7}, SolverParameterMaximumElementLength{Value=6}, "
          "SolverParameterSectionDiameters{OuterDiametersPreferred=[8, 9] OuterDiametersAll=[10, 11]}, "
          "SolverParameterTypeOfSection{SectionType=Tube}, SolverParameterHivernAnalysis{SolverType=Hybrid}, "
          "SolverParameterMaterialId{MaterialId=steel}, SolverParameterMaterialReductionOnly{Value=true}]}"},
         {study().addGenericSolverParameters(halves, true, {}), "Solver{Name='GenericSolver'}"},
         {study().addGenericSolverParameters(diameters, false, {}),
          "Solver{Name='GenericSolver' SolverParameters=[SolverParameterSectionDiameters{"
          "OuterDiametersPreferred=[8, 9]}]}"}});
    // Custom entries are not among the properties that describe prints, so this one is looked up
    // directly, on the solver of the first row.
    EXPECT_EQ(model().getSolutionParameters()[0].customEntry("key"), "text");
}

// Process settings and profiles are collected by one moulding solver. It is created by the first
// call that needs it and found again by the later ones.
TEST_F(Solvers, AllMouldingSettingsGoToOneSolver) {
    using Process = WriterStudy::EProcessType;
    using Profile = WriterStudy::EProfileType;
    auto& solvers = model().getSolutionParameters();
    // Takes index 0, so the moulding code has to find its solver by class and cannot just take the
    // first one.
    study().addGenericSolverParameters({}, false, {});
    // 8 is not a known process setting, so the handle is empty. The solver is created all the
    // same, as the size of 2 shows.
    EXPECT_FALSE(study().addProcessSetting(Process{8}, 1));
    // Stops the test here if the solver is missing, since solvers[1] is read below.
    ASSERT_EQ(solvers.size(), 2);
    // Asks for the solver itself and gets the one that exists. Were it a second one, the size
    // check at the end would fail.
    EXPECT_EQ(describe(study().addSolverParams()), "SolverInjectionMolding{AnalysisType=FillPackWarp}");

    // Settings and profiles share one sequence, in the order of the calls. The profile types 0 and
    // 5 are refused, and expectAdded gives no index to their empty handles. Should solvers[1] be
    // of another class, the cast to a reference throws and the test fails.
    expectAdded(dynamic_cast<SolverInjectionMolding&>(solvers[1]).getProcessParameters(),
                {{study().addProcessSetting(Process::MeltTemperature, 230),
                  "InjectionMoldingProcessSetting{SettingType=MeltTemperature Value=230}"},
                 {study().addProcessSetting(Process::FillInjectionFlowRate, 4),
                  "InjectionMoldingProcessSetting{SettingType=FillInjectionFlowRate Value=4}"},
                 {study().addProfileSetting(Profile::PercentageVsTimePackingProfile, {{1, 10}, {5, 80}}),
                  "InjectionMoldingProfile{InjectionMoldingProfileType=PercentageVsTimePackingProfile "
                  "Profile=[(1 10), (5 80)]}"},
                 {study().addProfileSetting(Profile{0}, {}), "nothing"},
                 {study().addProfileSetting(Profile{5}, {}), "nothing"}});
    EXPECT_EQ(solvers.size(), 2);
}

// Objectives collect in a list, and each gets a variation that has it tried. Limits are not kept
// per objective: they go to the first one, whichever objective was added last.
TEST_F(GenerativeDesign, EachObjectiveIsTriedAndTheFirstTakesTheLimits) {
    WriterStudy& s = study();
    // No objective exists yet that could take the limit, so the call gives an empty handle. The
    // face must stay unassigned as well, which the next line checks.
    EXPECT_FALSE(s.addOptimizationObjectiveLocalDisplacementConstraint(true, true, true, {}, {side}));
    EXPECT_TRUE(model().getAttributesAssignment().empty());

    const auto& objectives = setup().getOptimizationObjectives();
    // The target volume is converted: 5000 cm³ times 1e-6 is 0.005 m³. The target mass is in kg on
    // both sides and the percentage has no unit, so 3 and 60 stay.
    expectAdded(objectives,
                {{s.addOptimizationObjectiveMaximizeStiffness(2, 3),
                  "OptimizationObjectiveMaximizeStiffness{SafetyFactor=2 TargetMass=3}"},
                 {s.addOptimizationObjectiveMinimizeMass(4), "OptimizationObjectiveMinimizeMass{SafetyFactor=4}"},
                 {s.addOptimizationObjectiveMinimizePressureDrop(5000, 60),
                  "OptimizationObjectiveMinimizePressureDrop{TargetVolumeReductionPercentage=60 TargetVolume=0.005}"}});
    const auto& variations = generative().getVariationSpecification().getOptimizationVariations();
    // The loop reads three entries, so a shorter list has to end the test before it.
    ASSERT_EQ(variations.size(), 3);
    // Both lists run in step: variation i refers to objective i by its id.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(variations[i].getOptimizationObjectiveId() == objectives[i].id());

    // A direction that is switched off stores HasMaximumY=false and drops its number, here the 2.
    // A direction that is on shows just its maximum in m, because HasMaximum is already true in a
    // new limit. The local limit is also assigned to its face, the global one to nothing.
    expectAdded(
        objectives[0].getOptimizationLimits(),
        {{s.addOptimizationObjectiveBucklingSafetyFactor(7), "OptimizationBucklingSafetyFactorLimit{SafetyFactor=7}"},
         {s.addOptimizationObjectiveModalFrequencyConstraint(8), "OptimizationModalFrequencyLimit{MinimumFrequency=8}"},
         {s.addOptimizationObjectiveGlobalDisplacementConstraint(true, false, true, 1, 2, 3),
          "OptimizationDisplacementLimit{HasMaximumY=false MaximumX=0.01 MaximumZ=0.03 DisplacementType=Global}"},
         {s.addOptimizationObjectiveLocalDisplacementConstraint(false, true, true, {4, 5, 6}, {side}),
          "OptimizationDisplacementLimit{HasMaximumX=false MaximumY=0.05 MaximumZ=0.06 DisplacementType=Local} "
          "on cube[Surface 1]"}});
}

// The plane keeps its distance of 4 and its normal (1 2 3), neither divided by 100 nor brought to
// unit length. The initial volume stays 5, whereas the target volume of a pressure drop objective
// is converted.
TEST_F(GenerativeDesign, TheSymmetryPlaneAndTheInitialVolumeAreNotConverted) {
    expectAdded(setup().getTransformations(),
                {{study().addSymmetryPlane(1, 2, 3, 4),
                  "TransformationSymmetryPlane{SymmetryPlane=Plane3d{Distance=4 Normal=(1 2 3)}}"}});
    study().initialShapeVolume(5);
    EXPECT_EQ(generative().getStudyOptimizationData().getInitialShapeVolume(), 5);
}

// Milling, cutting, additive and die casting conditions all go to one list, and each gets a
// variation of its own. Lengths are converted to m; angles stay in radians and directions keep
// their length, as (3 4 5) shows.
TEST_F(GenerativeDesign, EachProcessIsTriedWithItsOwnDirections) {
    WriterStudy& s = study();
    // Varies the type and the six direction switches. The sizes 1 to 4 are the tool diameter, the
    // head diameter, the tool length and the least material thickness, in that order.
    const auto mill = [&](EMillingType type, bool x, bool y, bool z, bool minusX, bool minusY, bool minusZ) {
        return s.addProcessConditionMilling(type, x, y, z, minusX, minusY, minusZ, 1, 2, 3, 4);
    };
    // Expected text of the sizes that mill passes. It is split in two because the type comes
    // before it and the directions come between the tool and the thickness.
    const std::string tool = "ToolDiameter=0.01 HeadDiameter=0.02 ToolLength=0.03 ";
    const std::string thickness = "MinimumMaterialThickness=0.04}";
    std::vector<VxGeVector3d> ejections{{0, 0, 2}, {4, 5, 6}};
    std::vector<VxGeVector3d> none;
    const auto& processes = setup().getProcessesConditions();
    // Directions are listed for 2.5 and 3 axes, first the positive ones and then the negative
    // ones, each in the order x, y, z. With 4 or 5 axes they are left out although all six
    // switches are on. A cut is stored as milling with two axes, and its unknown orientation 5
    // gives no direction. In die casting the thickness scheme -1 and the draft scheme 4 both come
    // out as Automatic.
    expectAdded(
        processes,
        {{s.addProcessConditionUnrestricted(), "ProcessConditions{}"},
         {s.addProcessConditionAdditive(0.7, 2, {3, 4, 5}),
          "ProcessConditions{MinimumWallThickness=0.02 MaximumOverhangAngle=0.7 MakeDirection=(3 4 5)}"},
         {mill(EMillingType::TwoPointFiveAxis, true, true, false, false, true, false),
          "ProcessConditionsMilling{" + tool + "MillingDirections=[(1 0 0), (0 1 0), (0 -1 0)] " + thickness},
         {mill(EMillingType::ThreeAxis, true, false, true, true, false, true),
          "ProcessConditionsMilling{MillingType=ThreeAxis " + tool +
              "MillingDirections=[(1 0 0), (0 0 1), (-1 0 0), (0 0 -1)] " + thickness},
         {mill(EMillingType::FiveAxis, true, true, true, true, true, true),
          "ProcessConditionsMilling{MillingType=FiveAxis " + tool + thickness},
         {mill(EMillingType::FourAxis, true, true, true, true, true, true),
          "ProcessConditionsMilling{" + tool + thickness},
         {s.addProcessConditionCutting(ECuttingOrientationType::Y, 4),
          "ProcessConditionsMilling{MillingType=TwoAxis MillingDirections=[(0 1 0)] " + thickness},
         {s.addProcessConditionCutting(ECuttingOrientationType{5}, 4),
          "ProcessConditionsMilling{MillingType=TwoAxis " + thickness},
         {s.addProcessConditionDiecasting(EMaximumThicknessScheme{4}, EDraftScheme{4}, 0.1, 2, 3, ejections),
          "ProcessConditionsDieCasting{DieCastingDraftAngle=0.1 DieCastingEjectionDirections=[(0 0 2), (4 5 6)] "
          "DieCastingMinimumThickness=0.02 DieCastingMaximumThickness=0.03 DieCastingDraftType=Automatic "
          "DieCastingMaxThicknessType=SignedDistance}"},
         {s.addProcessConditionDiecasting(EMaximumThicknessScheme{-1}, EDraftScheme{3}, 0, 0, 0, none),
          "ProcessConditionsDieCasting{DieCastingDraftType=UndercutLength DieCastingMaxThicknessType=Automatic}"}});
    // ElementsAre with one matcher demands exactly one warning for all ten calls. The condition is
    // still added, since the processes above include every one of them.
    EXPECT_THAT(log.warnings, testing::ElementsAre(testing::StartsWith("*SIM* Missing Milling serialization! ")));

    const auto& variations = generative().getVariationSpecification().getProcessConditionsVariations();
    // Guards the indexing below, and shows that the repeated milling entries are not merged into
    // one variation.
    ASSERT_EQ(variations.size(), processes.size());
    for (std::size_t i = 0; i < processes.size(); ++i) {
        EXPECT_TRUE(variations[i].getProcessConditionsId() == processes[i].id());
    }
}

}  // namespace
