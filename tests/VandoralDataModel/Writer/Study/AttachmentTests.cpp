/*
 * Checks how loads, attributes, refinements and designations are tied to picked faces, edges,
 * vertices and bodies. A target becomes a reference, a component kind with an index, in the data
 * model, and for many calls also a tag on that entity in the exported kernel file, by which a
 * solver finds it. The tests compare the text of the model with the marks read back from the saved
 * file, because the two must agree. They also cover targets that cannot be resolved, containers
 * that refuse an append, and handles whose study was cleared or removed.
 */
#include <VandoralDataModel/Writer/Study/StudyTest.h>

#include <algorithm>

namespace {

using namespace Ap::Vdm;
using namespace VandoralDataModel;
namespace Kernel = Pl::GKMInterface;
using Support::listed;
using Support::Refusing;
using testing::ElementsAre;
using testing::IsEmpty;

// Logged for a target whose path leads to nothing; kNoBody is for one that resolves but lies on a
// body that is not exported. Which calls log them, and which skip such targets in silence, differs
// from test to test.
constexpr const char* kNoPath = "*SIM* Could not resolve object path of target";
constexpr const char* kNoBody = "*SIM* target didn't have a VandoralBody";

struct Attachment : Support::GenerativeStudyTest {
    // Saves first, since tags reach the kernel file only with a save. The caller must keep the
    // returned body for as long as it uses entities listed from it.
    Kernel::OwnedBody savedBody(const Pl::ObjectPath& body) const {
        EXPECT_TRUE(writer->save());
        return Support::readKernelFile(kernelFileOf(body));
    }

    /// What a solver finds in the cube's kernel file: each tag, as "face 1", and each edge that must not be merged.
    std::vector<std::string> marksOnCube() const {
        const Kernel::OwnedBody body = savedBody(cube);
        std::vector<std::string> marks;
        const auto addTags = [&](const std::string& kind, const auto& entities) {
            for (std::size_t i = 0; i < entities.size(); ++i) {
                std::vector<std::string> tags;
                if (!VandoralDataUtils::readGkmVandoralAttributes(entities[i], tags)) continue;
                // The tag is the geometry's id, a colon and the entity's position in its list, so
                // face 1 carries "<id>:1". Exactly one tag is allowed: an entity tagged twice
                // fails here.
                EXPECT_THAT(tags, ElementsAre(geometryOf(cube).id().text() + ':' + std::to_string(i)));
                marks.push_back(kind + ' ' + std::to_string(i));
            }
        };
        const std::vector<EDGE*> edges = listed(Kernel::getEdgesFromBody, body.get());
        addTags("body", std::vector{body.get()});
        addTags("face", listed(Kernel::getFacesFromBody, body.get()));
        addTags("edge", edges);
        addTags("vertex", listed(Kernel::getVerticesFromBody, body.get()));
        // A count of zero adds no entry, so a cube without any mark gives an empty list.
        if (const auto kept = std::count_if(edges.begin(), edges.end(), Kernel::hasNoMergeAttrib); kept > 0) {
            marks.push_back(std::to_string(kept) + " unmerged");
        }
        return marks;
    }

    std::string designations() const { return describe(model().getDesignationsAssignment()); }
};

using Targets = Attachment;
using BuilderLifetime = Support::StudyTest;

TEST_F(Attachment, AnEntityIsReferencedAndTaggedOnceHoweverOftenItIsNamed) {
    const ModelRef spotOnSide = picked(side.objectPath(), VxGePoint2d(0.25, 0.75));
    const ModelRef otherKind = picked(cube.qualified(Pl::ClientType::Surface));
    // Eleven targets come to four references, in the order of their first naming. Repeats, a point
    // on a face already named, a path of no known kind, one that leads nowhere and one on a body
    // not exported add nothing, and none of them is warned about.
    const WriterStudy::Targets targets{wholeCube, side,  ridge,      corner, otherKind, nowhere,
                                       side,      ridge, spotOnSide, corner, unexported};
    const char* expected =
        "RigidBody{} on cube[Body 0, Surface 1, Edge 1{EdgePoints=[(0 0 0.02), (0 0.02 0.02)]}, "
        "Vertex 2{Point=(0 0.02 0.02)}]";
    expectAdded(model().getAttributes(),
                {{study().addRigidBody(targets), expected}, {study().addRigidBody(targets), expected}});
    // Both records share the one assignment of the geometry, and the second call adds no second
    // tag.
    EXPECT_EQ(model().getAttributesAssignment().size(), 1);
    EXPECT_THAT(marksOnCube(), ElementsAre("body 0", "face 1", "edge 1", "vertex 2", "5 unmerged"));
    EXPECT_THAT(log.warnings, IsEmpty());
}

TEST_F(Attachment, AnEntityOfNoKnownKindLeavesItsRecordEmptyAndUntagged) {
    const ModelRef surface = picked(cube.qualified(Pl::ClientType::Surface));
    // The record is added even though its only target names no entity. It gets an empty list of
    // references and leaves no tag, and the next record joins the same assignment.
    expectAdded(model().getAttributes(), {{study().addRigidBody({surface}), "RigidBody{} on cube[]"},
                                          {study().addRigidBody({side}), "RigidBody{} on cube[Surface 1]"}});
    EXPECT_EQ(model().getAttributesAssignment().size(), 1);
    // Face 1 alone keeps four edges from being merged; naming edge 1 as well, as other tests do,
    // makes it five, so that edge is not one of the four.
    EXPECT_THAT(marksOnCube(), ElementsAre("face 1", "4 unmerged"));
}

TEST_F(Attachment, AnOrdinalLeadsToThePickedEntityInTheKernelFile) {
    const VxGePoint3d onFace(25, 6, 5.5);
    const VxGePoint3d onEdge(30, 3, 6);
    const VxGePoint3d onVertex(30, 6, 5);
    study().addRigidBody({picked(faceNear(rightPlate, onFace)), picked(edgeNear(rightPlate, onEdge)),
                          picked(vertexNear(rightPlate, onVertex))});
    // References keep the order of the targets: face, edge, vertex. Each index counts within the
    // list of its own kind.
    const auto& references = model().getAttributesAssignment()[0].getAttributes()[0].getGeometryReferences();
    ASSERT_EQ(references.size(), 3);

    const Kernel::OwnedBody body = savedBody(rightPlate);
    const auto distance = [&](auto list, std::size_t reference, const VxGePoint3d& point) {
        // The stored index is used just as a solver would use it, on the list from the saved file.
        // If the writer and the kernel file counted entities differently, the index would lead to
        // another one, and the picked point would not lie on it.
        return Kernel::distanceToEntity(listed(list, body.get()).at(references[reference].getGeometryComponentId()),
                                        point);
    };
    EXPECT_NEAR(distance(Kernel::getFacesFromBody, 0, onFace), 0, 1e-9);
    EXPECT_NEAR(distance(Kernel::getEdgesFromBody, 1, onEdge), 0, 1e-9);
    EXPECT_NEAR(distance(Kernel::getVerticesFromBody, 2, onVertex), 0, 1e-9);
}

TEST_F(Attachment, AHoleOfAGenerativeDesignGetsItsCylinder) {
    // The load is added with an empty name and no power, and only the reference matters: a round
    // face also carries its radius and the two ends of its axis, in metres.
    expectAdded(setup().getLoads(),
                {{study().addHeatPowerLoad("", 0, {hole}),
                  "HeatPowerLoad{} on right[Surface 6{Idealization=CylinderIdealization{Radius=0.005 "
                  "AxisStart=(0.23 0.02 0.05) AxisEnd=(0.23 0.02 0.06)}}]"}});
}

TEST_F(Attachment, OneSideOfAContactLiesOnOneBody) {
    const auto sideOfContact = [&](const WriterStudy::Targets& targets) {
        const Handle contact = study().addContact("", {}, targets, {});
        // The cast is to a reference, so a handle to anything but a contact throws instead of
        // giving a null pointer.
        return describe(dynamic_cast<Contact&>(*contact->object()).getPrimaryGeometryAssignments());
    };
    const ModelRef strayFace = picked(faceNear(unexported.objectPath(), {}));
    // The first resolved target sets the body. A second exported body leaves the cube's id without
    // components, and a first target on a body not exported leaves the whole side empty.
    EXPECT_EQ(sideOfContact({side, hole}), "GeometryAssignment{GeometryId=cube}");
    EXPECT_EQ(sideOfContact({strayFace, roof}), "GeometryAssignment{}");
    // Here the stray face comes after the cube is set. It stays in the list with the index
    // 18446744073709551615, which is -1 as an unsigned number of 64 bits, and gets no tag.
    EXPECT_EQ(
        sideOfContact({nowhere, side, strayFace, ridge}),
        "GeometryAssignment{GeometryId=cube GeometryComponents=[Surface 1, Surface 18446744073709551615, Edge 1]}");
    EXPECT_THAT(marksOnCube(), ElementsAre("face 1", "edge 1", "5 unmerged"));
}

TEST_F(Attachment, ALongListOfTargetsHasNoReferenceTwice) {
    WriterStudy::Targets targets;
    for (const auto& [number, path] : writer->bodiesInfo().front().edgesMap()) targets.push_back(picked(path));
    for (const auto& [number, path] : writer->bodiesInfo().front().facesMap()) targets.push_back(picked(path));
    const WriterStudy::Targets once = targets;
    targets.insert(targets.end(), once.begin(), once.end());
    study().addRigidBody(targets);
    // The body has 15 edges and 7 faces; each was named twice, so 44 targets give 22 references.
    EXPECT_EQ(model().getAttributesAssignment()[0].getAttributes()[0].getGeometryReferences().size(), 15 + 7);
}

TEST_F(Attachment, ARefusedAppendGivesAnEmptyHandle) {
    const auto noEdit = [](Material&) {};
    const Pl::PhysicalMaterial steel(L"Steel", L"library", L"steel");
    // An objective has to exist before the containers are blocked, as the list of limits blocked
    // below belongs to the first one.
    ASSERT_TRUE(study().addOptimizationObjectiveMinimizeMass(2));
    {
        // The refusal lasts until the end of the block. Each call below needs at least one of
        // these containers, and a refused append must come back as an empty handle, not as one to
        // an element that was never stored.
        const Refusing containers[] = {Refusing(model().getAttributes()),
                                       Refusing(model().getAttributesAssignment()),
                                       Refusing(model().getSolutionParameters()),
                                       Refusing(setup().getLoads()),
                                       Refusing(setup().getMaterials()),
                                       Refusing(setup().getOptimizationObjectives()[0].getOptimizationLimits())};
        EXPECT_FALSE(study().addPressure("", 1, false, {side}));
        EXPECT_FALSE(study().addShellSettings(1, {side}));
        EXPECT_FALSE(study().addMaterial(steel, cube, noEdit));
        EXPECT_FALSE(study().addMaterialWithMethods(steel, {}, cube, noEdit));
        EXPECT_FALSE(study().addInjectionPoint("", "{}", side));
        EXPECT_FALSE(study().addProcessSetting(WriterStudy::EProcessType::MeshLayers, 1));
        EXPECT_FALSE(study().addProfileSetting(WriterStudy::EProfileType::FillFlowVsShotProfile, {}));
        EXPECT_FALSE(study().addOptimizationObjectiveBucklingSafetyFactor(3));
    }
    // The same material on the same body is accepted once appends work again: the refused attempts
    // left no memory of it behind.
    EXPECT_TRUE(study().addMaterial(steel, cube, noEdit));
}

TEST_F(Attachment, ARefinementIsAssignedOnlyOnceItIsInTheStudy) {
    EXPECT_FALSE(study().addLocalMeshRefinement(1, "", {side, nowhere}));
    EXPECT_FALSE(study().addLocalMeshRefinement(1, "", {side, unexported}));
    // A vertex is refused as well, but without a warning, so only the two calls before it show up
    // in the log.
    EXPECT_FALSE(study().addLocalMeshRefinement(1, "", {side, corner}));
    {
        const Refusing attributes(model().getAttributes());
        EXPECT_FALSE(study().addLocalMeshRefinement(1, "", {side}));
    }
    EXPECT_THAT(log.warnings, ElementsAre(kNoPath, kNoBody));
    // Each refused call also named the valid face first. That face must have neither an assignment
    // nor a tag, or the file would point to a refinement that does not exist.
    EXPECT_TRUE(model().getAttributesAssignment().empty());
    EXPECT_THAT(marksOnCube(), IsEmpty());

    // Each current target has an assignment of its own, and all of them join the geometry's first. The two name a
    // face that the body does not have in their own ways.
    const ModelRef noSuchFace = picked(cube.qualified(Pl::ClientType::Face, 987654));
    // The plain ModelRef(cube) appears only in the geometry's first list, without an assignment of
    // its own. The missing face is -1 in both places, once as 32 bits, 4294967295, and once as 64
    // bits, 18446744073709551615. The size of 0.2 is written as 0.002, in metres.
    expectAdded(model().getAttributes(),
                {{study().addLocalMeshRefinement(0.2, "a", {side, roof, ModelRef(cube), noSuchFace}),
                  "LocalMeshRefinement{Name='a' AverageSize=0.002} "
                  "on cube[Surface 1, Surface 5, Body 0, Surface 4294967295] on cube[Surface 5] "
                  "on cube[Surface 18446744073709551615]"}});
}

TEST_F(Targets, EntitiesOfDifferentKindsWithOneIndexAreAllDesignated) {
    // A path of no known kind names no entity, and must not take the tag of the body that the solver looks for.
    const ModelRef surface = picked(cube.qualified(Pl::ClientType::Surface));
    // The face and the edge both have index 1, so comparing the index alone would lose one of
    // them. The repeated face and the plain reference to the left plate add nothing, and the call
    // still succeeds.
    EXPECT_TRUE(study().addTarget({side, ridge, side, ModelRef(leftPlate)}, EGeometryType::KeepIn));
    EXPECT_TRUE(study().addTarget({wholeCube, surface}, EGeometryType::KeepOut));
    // The result is false, but the roof, named before the bad targets, stays designated; the type
    // 7, which has no name, is written as Seed.
    EXPECT_FALSE(study().addTarget({roof, nowhere, corner}, EGeometryType{7}));
    EXPECT_FALSE(study().addTarget({unexported}, EGeometryType::Seed));

    EXPECT_EQ(designations(),
              "[DesignationAssignment{GeometryId=cube Designations=["
              "DesignationGenerativeDesignGeometry{GeometryReferences=[Surface 1] Type=KeepIn}, "
              "DesignationGenerativeDesignGeometry{GeometryReferences=[Edge 1] Type=KeepIn}, "
              "DesignationGenerativeDesignGeometry{GeometryReferences=[Body 0] Type=KeepOut}, "
              "DesignationGenerativeDesignGeometry{GeometryReferences=[Undefined 4294967295] Type=KeepOut}, "
              "DesignationGenerativeDesignGeometry{GeometryReferences=[Surface 5] Type=Seed}]}]");
    // Designations tag their entities but keep no edge from being merged, unlike rigid bodies and
    // contacts. The path of no known kind left no tag.
    EXPECT_THAT(marksOnCube(), ElementsAre("body 0", "face 1", "face 5", "edge 1"));
    EXPECT_THAT(log.warnings, ElementsAre(kNoPath, kNoBody));
}

TEST_F(Targets, FluidFacesOfOneTypeShareADesignationAndAreAllTagged) {
    const ModelRef floor = picked(faceNear(cube, {1, 1, 0}));
    // Unlike addTarget, one bad target undoes the whole call: the floor comes first in the list
    // and still gets no designation.
    EXPECT_FALSE(study().addFluidTarget({floor, unexported}, EGeometryFluidType::Outlet));
    EXPECT_EQ(designations(), "[]");

    // The reference built anew from the floor's path is passed over, and the call succeeds with
    // the side alone.
    EXPECT_TRUE(study().addFluidTarget({side, ModelRef(floor.objectPath())}, EGeometryFluidType::Inlet));
    EXPECT_TRUE(study().addFluidTarget({side, ridge}, EGeometryFluidType{0}));
    EXPECT_TRUE(study().addFluidTarget({roof}, EGeometryFluidType::Inlet));
    // The roof joins the Inlet designation made two calls earlier, so there is one for each type,
    // not one for each call. The edge is no face: it is listed as a surface with index -1 in 64
    // bits and is not tagged, and type 0 reads as Preserve.
    EXPECT_EQ(
        designations(),
        "[DesignationAssignment{GeometryId=cube Designations=["
        "DesignationGDGeometryFluid{GeometryReferences=[Surface 1, Surface 5] Type=Inlet}, "
        "DesignationGDGeometryFluid{GeometryReferences=[Surface 1, Surface 18446744073709551615] Type=Preserve}]}]");
    EXPECT_THAT(marksOnCube(), ElementsAre("face 1", "face 5"));
}

TEST_F(Targets, OffsetsAndAnalysisTargetsTakeTheWholeBodyEachTime) {
    // Each face stands for its whole body, so side and roof give Body 0 twice, and the target that
    // leads nowhere is dropped without a warning. The distance of 0.2 becomes 0.002 m in both the
    // value and the name.
    expectAdded(setup().getTransformations(),
                {{study().addObstacleOffset(0.2, {side, nowhere, roof}),
                  "TransformationOffset{Name='Transformation Offset 0.002000m' Description='Transformation Offset' "
                  "Value=0.002} on cube[Body 0] on cube[Body 0]"}});
    EXPECT_THAT(marksOnCube(), IsEmpty());

    const char* analysed =
        "DesignationAssignment{GeometryId=cube "
        "Designations=[Designation{DesignationType=SimulationGeometry GeometryReferences=[Body 0]}]}";
    // The same body is designated again on every call, without a search for an earlier one, while
    // its tag is set only once.
    expectAdded(model().getDesignationsAssignment(), {{study().addAnalysisTarget(side), analysed},
                                                      {study().addAnalysisTarget(unexported), "nothing"},
                                                      {study().addAnalysisTarget(wholeCube), analysed}});
    EXPECT_THAT(marksOnCube(), ElementsAre("body 0"));
    EXPECT_THAT(log.warnings, IsEmpty());
}

TEST_F(BuilderLifetime, ClearingForgetsTheOldObjectsLoadCasesAndMaterials) {
    const auto noEdit = [](Material&) {};
    const Pl::PhysicalMaterial steel(L"Steel", L"library", L"steel");
    const Handle handles[] = {study().addPressure("", 1, false, {side}), study().addMaterial(steel, cube, noEdit),
                              study().addProcessSetting(WriterStudy::EProcessType::MeshLayers, 1)};
    study().clear();
    ASSERT_TRUE(writer->save());

    for (const Handle& handle : handles) EXPECT_EQ(handle->object(), nullptr);
    // The mapping of load cases went with the old contents, so a pressure has no load case to join
    // until one is mapped again.
    EXPECT_FALSE(study().addPressure("", 1, false, {side}));
    // The material was known before the clearing. Were it still remembered, this call could refer
    // to an element that is gone, instead of adding it anew.
    EXPECT_THAT(describe(study().addMaterial(steel, cube, noEdit)), testing::EndsWith("} on cube[Body 0]"));
}

TEST_F(BuilderLifetime, ARemovedStudyTakesNothingAndItsHandlesGiveNull) {
    const Handle handles[] = {study().addPressure("", 1, false, {side}),
                              study().addProcessSetting(WriterStudy::EProcessType::MeshLayers, 1)};
    WriterStudy::remove(writer->project(), study().id());
    // The writer still holds the removed study here, so the handles must give null because their
    // element left the project, not because the study was freed.
    for (const Handle& handle : handles) EXPECT_EQ(handle->object(), nullptr);
    // Each call runs only if those before it gave nothing, so the expectation holds only when all
    // four were made and refused.
    EXPECT_FALSE(study().addPressure("", 1, false, {side}) || study().addSolverParams() ||
                 study().addInjectionPoint("", "{}", side) || study().addTarget({side}, EGeometryType::Seed));

    // Only now is the study freed.
    writer->study(WriterStudy::make(writer->project(), WriterStudy::EType::Modal));
    ASSERT_TRUE(writer->save());
    // Asked once more after the old study is gone and the project was saved: the handles must
    // still answer null and not reach into freed memory.
    for (const Handle& handle : handles) EXPECT_EQ(handle->object(), nullptr);
}

}  // namespace
