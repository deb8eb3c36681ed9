#include <Support/Projects.h>

namespace VandoralDataModel {
namespace {

using namespace Support;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::IsNan;

TEST(ObjectSequences, TakeOnlyFittingObjectsWithNewIds) {
    VandoralObjectsArray<LoadBase> loads;
    loads.setLoadState(false);
    EXPECT_EQ(loads.addCopy(withId<ForceLoad>("a")), 0);
    EXPECT_EQ(loads.addCopy(withId<PressureLoad>("a")), -1);
    EXPECT_EQ(loads.addCopy(Material()), -1);
    EXPECT_EQ(loads.addCopy(loads), -1);
    EXPECT_EQ(loads.addCopy(withId<PressureLoad>("A")), 1);
    EXPECT_TRUE(loads.isModified());
    EXPECT_EQ(loads.getFirstOfType<PressureLoad>(), loads.elements[1]);
    EXPECT_THAT(loads.getAllOfType<MomentLoad>(), IsEmpty());

    EXPECT_FALSE(loads.erase(loads.end()));
    EXPECT_TRUE(loads.erase(loads.begin()));
    EXPECT_THAT(idsIn(loads), ElementsAre("A"));

    loads.setLoadState(true);
    EXPECT_EQ(loads.addCopy(ForceLoad()), -1);
    EXPECT_FALSE(loads.removeAt(0));
}

TEST(SingleObjects, RememberTheStoredObjectThroughSeveralReplacements) {
    VandoralPtr<MeshBase> mesh;
    EXPECT_FALSE(mesh.set(ForceLoad()));
    EXPECT_TRUE(mesh.set(withId<SurfaceMesh>("a")));
    EXPECT_FALSE(mesh.set(withId<StructuredMesh>("a")));

    mesh.storedObject = mesh.object;
    EXPECT_TRUE(mesh.set(withId<SurfaceMesh>("b")) && mesh.set(withId<SurfaceMesh>("c")));
    EXPECT_EQ(mesh->id().text(), "c");
    EXPECT_EQ(mesh.replacedObject->id().text(), "a");
}

template <class T>
T loadedWith(const std::string& attributes) {
    const ScratchFolder folder;
    T object;
    writeProject(folder, StorageMode::OneFile, {document(object.typeName(), "a", attributes)});
    EXPECT_TRUE(loads(object, folder));
    return object;
}

TEST(ValueSequences, ReadMoreThanTheyWrite) {
    const auto factors = loadedWith<MassParticipationFactors>(
        R"("Mode": [2.9, -2.9, true, null], "Frequency": [null, [], 2], "MassParticipationFactorX": 5)");
    EXPECT_THAT(factors.getMode().values, ElementsAre(2, -2, 1, 0));
    EXPECT_THAT(factors.getFrequency().values, ElementsAre(IsNan(), IsNan(), 2.0F));
    EXPECT_THAT(factors.getMassParticipationFactorX().values, IsEmpty());

    const auto edit = loadedWith<TcodeEdit>(R"("MinimumValueLessThanEqualTo": [1, 0.0, null], "Units": [1, null])");
    EXPECT_THAT(edit.getMinimumValueLessThanEqualTo().values, ElementsAre(true, false, false));
    EXPECT_THAT(edit.getUnits().values, ElementsAre("1", ""));

    const auto variation = loadedWith<LoadVariation>(R"("VariantLoadIds": ["AB-1", "no id"])");
    EXPECT_EQ(variation.getVariantLoadIds()[0].text(), "AB-1");
    EXPECT_EQ(variation.getVariantLoadIds()[1].text().size(), 36U);
}

TEST(ValueSequences, TakeIntegersUpToTheEndsOfTheirRange) {
    EXPECT_EQ(readArrayElement<int>(-2147483647.5).value, -2147483647);
    EXPECT_EQ(readArrayElement<int>(2147483648U).code, -9975);
    EXPECT_EQ(readArrayElement<long long>(2147483648U).value, 2147483648);
    EXPECT_EQ(readArrayElement<long long>(9223372036854775808.0).code, -9975);
    EXPECT_EQ(readArrayElement<long long>("1").code, -9995);
}

TEST(ValueSequences, AreSavedAfterANewOneWasAssignedToThem) {
    const ScratchFolder folder;
    Tcode code;
    ASSERT_TRUE(saves(code, folder, StorageMode::SeparatedFiles));

    VandoralArray<double> values;
    values.assign({1.5, 2});
    EXPECT_EQ(arrayToJsonText(values, 0), "[\n\t\t\t1.5,\n\t\t\t2.0\n\t\t]");
    code.getValues() = values;
    ASSERT_TRUE(saves(code, folder, StorageMode::SeparatedFiles));
    EXPECT_EQ(readProject(folder).at(code.id().text())["attributes"]["Values"], strictJson("[1.5, 2.0]"));
}

TEST(EmbeddedForms, AddToTheLinkedObjectsAndAreSavedAsLinks) {
    const ScratchFolder folder;
    const std::string embedded = R"("Future": 1, "Loads": [
        {"id": "b", "VandoralDerivedTemplateName": "ForceLoad", "Magnitude": 1},
        {"id": "c", "VandoralDerivedTemplateName": "forceload", "attributes": {"Magnitude": 2}}],
        "MeshSettingsVariables": {"id": "m", "VandoralDerivedTemplateName": "MeshSettingsVariablesQUOLT"})";
    writeProject(
        folder, StorageMode::OneFile,
        {document("ProblemDefinitionStudySimulation", "s", embedded, toMany("loads", linkTo("ForceLoad", "b"))),
         document("ForceLoad", "b", R"("Magnitude": 7)"), document("ForceLoad", "c"),
         document("MeshSettingsVariablesQUOLT", "m")});

    ProblemDefinitionStudySimulation study;
    ASSERT_TRUE(loads(study, folder));
    const auto forces = study.getLoads().getAllOfType<ForceLoad>();
    ASSERT_EQ(forces.size(), 2U);
    EXPECT_EQ(forces[0]->getMagnitude(), 7.0);
    EXPECT_EQ(forces[1]->getMagnitude(), 2.0);
    ASSERT_TRUE(study.getMeshSettingsVariables());

    // The study carries its old document for the sake of "Future"; the embedded copies must not come back with it.
    study.getLoads().removeAt(1);
    ASSERT_TRUE(saves(study, folder, StorageMode::OneFile));
    ProblemDefinitionStudySimulation again;
    ASSERT_TRUE(loads(again, folder));
    EXPECT_TRUE(again.isEqual(study));
}

TEST(ObjectContainers, NameThemselvesAndTheBadLink) {
    const std::string good = linkTo("ForceLoad", "a") + ",";
    const std::string missing =
        R"(Incorrect syntax in relationships. "data" array has missing "id" or "type" member: s)";
    const std::string mismatch = " from .json file. C++ type doesn't match type from .json. Object has been skipped.";
    const struct {
        std::string relationships;
        int code;
        std::string text, context;
    } cases[] = {
        {R"("loads": 5)", -9995, "Incorrect syntax in relationships: s", "VandoralObjectsArray<LoadBase>"},
        {toOne("loads", "{}"), -9995, R"(Incorrect syntax in relationships. "data" is not an array: s)",
         "VandoralObjectsArray<LoadBase>"},
        {toMany("loads", good + R"({"id": [], "type": "x"})"), -9995, missing, "VandoralObjectsArray<ForceLoad>"},
        {toMany("loads", linkTo("material", "a")), -9987, "Error while reading object of type 'material'" + mismatch,
         "VandoralObjectsArray<LoadBase>"},
        {toMany("loads", linkTo("Future", "a/b")), -9978, R"(Invalid ObjectId: "a/b")",
         "VandoralObjectsArray<LoadBase>"},
        {toMany("loads", linkTo("ForceLoad", "")), -9968, R"(Cannot get object: ".json")",
         "VandoralObjectsArray<LoadBase>"},
        {toMany("meshsettingsvariables", ""), -9995, "Incorrect syntax in relationships: s",
         "VandoralPtr<MeshSettingsVariablesBase>"},
        {toOne("meshsettingsvariables", linkTo("Box", "a")), -9987,
         "Error while reading object of type \"Box\"" + mismatch, "VandoralPtr<MeshSettingsVariablesBase>"},
        {toOne("gravityload", linkTo("GravityLoad", "gone")), -9972, R"(Cannot get object: "gone.json")",
         "GravityLoad"},
    };
    for (const auto& expected : cases) {
        const ScratchFolder folder;
        writeProject(folder, StorageMode::OneFile,
                     {document("ProblemDefinitionStudySimulation", "s", "", expected.relationships),
                      document("ForceLoad", "a")});
        const auto errors = loadErrors(ProblemDefinitionStudySimulation(), folder.path());
        ASSERT_THAT(errors, ElementsAre(isMessage(expected.code, expected.text),
                                        isMessage(expected.code, testing::StartsWith("s: "))));
        EXPECT_EQ(errors[0].context, expected.context);
    }
}

TEST(PartialLoads, RememberWhatTheyDeferAndRefuseASaveThatWouldLoseIt) {
    const ScratchFolder folder;
    ProblemDefinitionStudySimulation study;
    append<ForceLoad>(study.getLoads(), "a");
    append<PressureLoad>(study.getLoads(), "b");
    append<ForceLoad>(study.getLoads(), "c");
    study.getMeshSettingsVariables().set(withId<MeshSettingsVariablesQUOLT>("m"));
    ASSERT_TRUE(saves(study, folder, StorageMode::OneFile));

    const auto savesAfter = [&](const LoadOptions& options, const auto& check) {
        ProblemDefinitionStudySimulation partial;
        EXPECT_TRUE(loads(partial, folder, options));
        check(partial);
        ProblemDefinitionStudySimulation assigned;
        assigned = partial;
        VandoralMessages messages;
        if (saveProject(assigned, folder.path(), messages, StorageMode::OneFile)) return true;
        EXPECT_THAT(messages.errors, testing::Each(isMessage(-9976)));
        return false;
    };
    EXPECT_FALSE(savesAfter({.partialMode = 2, .deferredClasses = {&typeid(ForceLoad)}}, [](auto& partial) {
        EXPECT_THAT(idsIn(partial.getLoads()), ElementsAre("b"));
        EXPECT_EQ(partial.getLoads().unloadedIds.size(), 2U);
        EXPECT_EQ(partial.getLoads().state(), ObjectState::Loaded);
    }));
    EXPECT_FALSE(
        savesAfter({.partialMode = 2, .deferredClasses = {&typeid(MeshSettingsVariablesQUOLT)}},
                   [](auto& partial) { EXPECT_EQ(partial.getMeshSettingsVariables().pendingId.text(), "m"); }));
    EXPECT_FALSE(savesAfter({.partialMode = 1}, [](auto& partial) {
        EXPECT_TRUE(partial.getLoads().empty());
        EXPECT_EQ(partial.state(), ObjectState::PartiallyLoaded);
    }));
    EXPECT_TRUE(savesAfter({.partialMode = 2, .deferredClasses = {&typeid(LoadBase)}},
                           [](auto& partial) { EXPECT_EQ(partial.getLoads().size(), 3U); }));
}

TEST(PartialLoads, LoseNothingThatAnotherLoadHasRead) {
    const ScratchFolder folder;
    ShapeGenerationSetup stored;
    append<ForceLoad>(stored.getLoads(), "a");
    ASSERT_TRUE(saves(stored, folder, StorageMode::OneFile));

    ShapeGenerationSetup setup;
    ASSERT_TRUE(loads(setup, folder, {.partialMode = 2}));
    ASSERT_TRUE(loads(setup, folder));
    EXPECT_THAT(setup.getLoads().unloadedIds, IsEmpty());
    ASSERT_TRUE(loads(setup, folder, {.partialMode = 2}));
    EXPECT_EQ(setup.getLoads().unloadedIds.size(), 1U);
    EXPECT_TRUE(saves(setup, folder, StorageMode::OneFile));
}

}  // namespace
}  // namespace VandoralDataModel
