#include <DataModel/Schema/Factory.h>
#include <DataModel/Schema/Schema.h>
#include <Support/Projects.h>

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace VandoralDataModel {
namespace {

TEST(Factory, MakesEachClassUnderItsOwnNameAndClonesItWhole) {
    std::set<std::string> ids;
    for (const FactoryEntry& entry : factoryTable()) {
        SCOPED_TRACE(entry.key);
        const std::shared_ptr<VandoralUniqueObject> model = entry.create();
        const std::shared_ptr<VandoralUniqueObject> made = createObject(model->typeName());
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->typeName(), model->typeName());
        EXPECT_TRUE(made->isNew());
        EXPECT_TRUE(ids.insert(made->id().text()).second);

        const std::shared_ptr<VandoralObject> clone = made->clone();
        EXPECT_STREQ(clone->typeName(), made->typeName());
        EXPECT_TRUE(clone->isEqual(*made));
        EXPECT_FALSE(model->isEqual(*made));
    }
}

TEST(Factory, IgnoresLetterCaseAndNothingElse) {
    for (const char* name : {"ForceLoad", "forceload", "FORCELOAD"}) {
        EXPECT_NE(std::dynamic_pointer_cast<ForceLoad>(createObject(name)), nullptr) << name;
    }
    for (const char* name : {"", " ForceLoad", "ForceLoad ", "ForceLoa", "Zzz", "LoadType", "VandoralUniqueObject",
                             "VandoralUniqueFileObject", "ExternalFile", "BinarySerializer"}) {
        EXPECT_EQ(createObject(name), nullptr) << name;
    }
}

TEST(SchemaClass, SetterMarksALoadedObjectEvenIfTheValueStays) {
    ForceLoad load;
    load.setName("Lift");
    EXPECT_TRUE(load.isNew());

    load.setLoadState(false);
    load.setName(load.getName());
    EXPECT_EQ(load.state(), ObjectState::Modified);
    EXPECT_EQ(load.getName(), "Lift");
}

TEST(SchemaClass, ChangeToAHeldObjectDoesNotMarkItsOwner) {
    TransientForceLoad load;
    load.setLoadState(false);
    load.getDirectionUnitVector().setLoadState(false);
    load.getMultiplierCurveData().setLoadState(false);

    load.getDirectionUnitVector().setZ(-1.0);
    load.getMultiplierCurveData().addCopy(PairFloat64());

    EXPECT_TRUE(load.getDirectionUnitVector().isModified());
    EXPECT_FALSE(load.isModified());
}

TEST(SchemaClass, ChangeToAnInheritedValueSequenceCounts) {
    TcodeEdit code;
    code.setLoadState(false);
    code.getValues().setLoadState(false);
    EXPECT_FALSE(code.isModified());

    code.getValues().append(2.5);
    EXPECT_TRUE(code.isModified());
    EXPECT_EQ(code.state(), ObjectState::Loaded);
}

TEST(SchemaClass, CopiesKeepIdsOwnTheirValuesAndShareTheirElements) {
    ProblemDefinitionStudySimulation source(SimulationType::Modal);
    source.getLoads().addCopy(PressureLoad());
    source.getGravityLoad().getDirectionUnitVector() = Vector3d(1.5, -2.0, 3.0);

    ProblemDefinitionStudySimulation constructed(source);
    ProblemDefinitionStudySimulation assigned;
    assigned = source;
    source.getGravityLoad().getDirectionUnitVector().setX(0.0);

    for (const ProblemDefinitionStudySimulation* copy : {&constructed, &assigned}) {
        EXPECT_EQ(copy->id(), source.id());
        EXPECT_EQ(copy->getType(), SimulationType::Modal);
        EXPECT_EQ(copy->getLoads().elements, source.getLoads().elements);
        EXPECT_EQ(copy->getGravityLoad().id(), source.getGravityLoad().id());
        const Vector3d& down = copy->getGravityLoad().getDirectionUnitVector();
        EXPECT_EQ(std::tuple(down.getX(), down.getY(), down.getZ()), std::tuple(1.5, -2.0, 3.0));
    }
}

TEST(SchemaClass, AKeyWithATrailingBlankIsNotTheKeyWithout) {
    using namespace Support;
    for (const StorageMode mode : kBothModes) {
        const ScratchFolder folder;
        writeProject(folder, mode,
                     {document("ProblemDefinitionStudySimulation", "s", "",
                               toMany("attributes ", linkTo("TotalHeatGenerationLoad", "kept")) + "," +
                                   toMany("attributes", linkTo("TotalHeatGenerationLoad", "other"))),
                      document("TotalHeatGenerationLoad", "kept", R"("Magnitude": 5, "Magnitude ": 7)"),
                      document("TotalHeatGenerationLoad", "other")});
        ProblemDefinitionStudySimulation study;
        ASSERT_TRUE(loads(study, folder));
        ASSERT_EQ(study.getAttributes().size(), 1U);
        auto& load = dynamic_cast<TotalHeatGenerationLoad&>(study.getAttributes()[0]);
        EXPECT_EQ(load.getMagnitude(), 7.0);

        load.setMagnitude(8.0);
        ASSERT_TRUE(saves(study, folder, mode));
        auto documents = readProject(folder);
        EXPECT_EQ(documents["kept"]["attributes"]["Magnitude"], 5);
        EXPECT_EQ(documents["kept"]["attributes"]["Magnitude "], 8.0);
        EXPECT_EQ(documents["s"]["relationships"]["attributes"]["data"][0]["id"], "other");
    }
}

TEST(SchemaClass, DesignationTellsItsKindFromTheRoleOfItsSubclass) {
    EXPECT_EQ(Designation(DesignationType::SimulationGeometry).getType(), DesignationType::SimulationGeometry);

    DesignationGDGeometryFluid inlet;
    inlet.setType(DesignationGDGeometryFluidType::Inlet);
    EXPECT_EQ(inlet.getType(), DesignationGDGeometryFluidType::Inlet);
    EXPECT_EQ(inlet.Designation::getType(), DesignationType::GenerativeDesignGeometryFluid);
}

TEST(SchemaEnumeration, StartsAtItsLowestValueAndHasNoNamesInItsGaps) {
    PrescribedRotationType rotation = PrescribedRotationType::RotationalVelocity;
    EXPECT_FALSE(rotation.fromString("Wobble", false));
    EXPECT_EQ(rotation.value(), 1U);
    EXPECT_EQ(rotation, PrescribedRotationType());

    SolveStateType state;
    EXPECT_TRUE(state.fromString("SOLVESTATETYPE::complete", false));
    EXPECT_EQ(state.value(), 100U);
    EXPECT_EQ(state.maxValue(), 300U);
    EXPECT_STREQ(SolveStateType(8U).toString(), "");
}

}  // namespace
}  // namespace VandoralDataModel
