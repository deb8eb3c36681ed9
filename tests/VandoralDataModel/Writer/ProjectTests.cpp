/*
 * Drives a writer's project and study through creation, annotation, saving, loading and clearing,
 * and checks both the data model in memory and what a second load finds on the disk. Tests that
 * read back a save replace the fixture's writer with a new one on the same folder, so nothing can
 * come from the memory of the first. Other tests hold on to handles while elements, groups, the
 * project or the writer go away, and expect them to give null from then on.
 */
#include <Support/Assembly.h>
#include <Support/HostLocale.h>
#include <host/Base/Uuid.h>

#include <iostream>
#include <typeinfo>

namespace {

using namespace Ap::Vdm;
using namespace VandoralDataModel;
using testing::ElementsAre;
using testing::IsEmpty;

struct WrittenProject : Support::AssemblyTest {
    WriterProject& project() const { return writer->project(); }
    WriterStudy& study() const { return writer->study(); }
    // Creates the group when there is none. A test that expects no group must therefore look at
    // getApplicationData itself, as calling this would add one.
    ApplicationData& annotations() const {
        return *ApplicationDataUtils::getOrCreateProjectApplicationData(project().projectBase(), true);
    }
};

TEST_F(WrittenProject, AStudyMustSuitItsProject) {
    EXPECT_EQ(project().description(), "Velmora Simulation project for Tarvix");
    EXPECT_EQ(study().description(), "Tarvix Simulation study");
    EXPECT_EQ(WriterStudy::make_shared(project(), WriterStudy::EType::InjectionMolding)->description(),
              "Basic Tarvix Injection Molding study");
    EXPECT_THROW(WriterStudy::make(project(), WriterStudy::EType::GenerativeDesign), std::bad_cast);
    EXPECT_THROW(study().hasMaterials(), std::bad_cast);
    EXPECT_THROW(Writer("", WriterProject::EType::GenerativeDesign, WriterStudy::EType::Modal), std::bad_cast);
    // Three calls above throw but only two alerts are logged: asking a simulation study for its
    // materials throws without an alert.
    EXPECT_THAT(log.alerts, ElementsAre("You attempted to create a generative study in a simulation project.",
                                        "You attempted to create a simulation study in a generative project."));

    writer = makeWriter(folder / "out", true);
    EXPECT_EQ(study().description(), "Tarvix Generative Design study");
    ProjectUtils::getMaterials(_vdm_internal_cast(study())).addCopy(Material());
    EXPECT_TRUE(study().hasMaterials());
    // Clearing drops the study but not the kind of the project, which still describes itself as
    // generative design.
    project().clear();
    EXPECT_EQ(project().description(), "Velmora Generative Design project for Tarvix");
    EXPECT_THAT(*project().lookupProblemDefinitionStudyIds(), IsEmpty());
}

TEST_F(WrittenProject, StudiesAreFoundClearedAndRemovedAfterALoad) {
    study().id("first");
    study().externalData("key", "value");
    study().addCustomExternalDataItem("unused", Pl::JSONNode("[1, 2]"), "list");
    ProjectUtils::getLoads(_vdm_internal_cast(study())).addCopy(ForceLoad());
    _vdm_internal_cast(study()).getSolverStudies().addCopy(SolverStudySimulation());
    ASSERT_TRUE(writer->save());

    writer = makeWriter(folder / "out");
    EXPECT_FALSE(project().load(folder / "missing"));
    ASSERT_TRUE(project().load(folder / "out"));
    // The id given is that of the new writer's own study, so the loaded study "first" is the one
    // that stays.
    WriterStudy::remove(project(), study().id());
    EXPECT_THAT(*project().lookupProblemDefinitionStudyIds(), ElementsAre("first"));
    // The index counts the studies of the project: 0 is "first" with its one solver study, and 1
    // is past the end, which gives an empty result instead of an empty list.
    EXPECT_EQ(project().lookupSolverStudyIds(0)->size(), 1);
    EXPECT_FALSE(project().lookupSolverStudyIds(1));
    EXPECT_FALSE(WriterStudy::findExisting(project(), "not an id"));

    writer->study(*WriterStudy::findExisting(project(), "first"));
    study().id("too late");
    // The three parts are "value", "[1,2]" and "first". The JSON is found under "list", the last
    // argument, not under "unused", and has lost its space; the id of a study that was found does
    // not change any more.
    EXPECT_EQ(study().externalData("key") + study().externalData("list") + study().id(), "value[1,2]first");

    study().clear();
    ASSERT_TRUE(writer->save());
    ProjectSimulation saved;
    VandoralMessages messages;
    ASSERT_TRUE(loadProjectFromPath(saved, folder / "out", messages));
    ASSERT_EQ(saved.getProblemDefinitionStudies().size(), 1);
    auto& cleared = saved.getProblemDefinitionStudies()[0];
    // Clearing gives the study a new id and takes its loads and external data, yet keeps its type.
    // The check is made on a project loaded from the disk, so the cleared state was saved as well.
    EXPECT_NE(cleared.id().text(), "first");
    EXPECT_EQ(cleared.getType(), SimulationType::LinearStress);
    EXPECT_TRUE(ProjectUtils::getLoads(cleared).empty() && cleared.externalData().empty());
}

TEST_F(WrittenProject, AnnotationsAreKeptApartAndTheFirstOfANameIsRead) {
    // Starts with a value of its own, so that "{}" shows that a failed lookup resets the result
    // instead of leaving it as it was.
    Pl::JSONNode read("[0]");
    EXPECT_FALSE(project().getAnnotation("note", read));
    EXPECT_EQ(read.stringify(false), "{}");
    EXPECT_TRUE(project().projectBase().getApplicationData().empty());

    // Broken JSON is refused before anything is stored; otherwise the first "note" read below
    // would not be "[1]".
    EXPECT_FALSE(project().makeAnnotation("note", Pl::JSONNode("{broken")));
    EXPECT_TRUE(project().makeAnnotation("note", Pl::JSONNode("[1]")) &&
                project().makeAnnotation("note", Pl::JSONNode("[2]")));
    EXPECT_TRUE(study().makeAnnotation("note", Pl::JSONNode("[3]")));
    EXPECT_TRUE(project().getAnnotation("note", read));
    EXPECT_EQ(read.stringify(false), "[1]");
    EXPECT_TRUE(study().getAnnotation("note", read));
    EXPECT_EQ(read.stringify(false), "[3]");
    // A new study finds neither the project's note nor that of the other study.
    EXPECT_FALSE(WriterStudy::make(project(), WriterStudy::EType::Modal).getAnnotation("note", read));
}

TEST_F(WrittenProject, AnnotationsAndExternalDataKeepTheirNumbersWhateverTheHostsDecimalMark) {
    Support::runUnderEachHostLocale([&] {
        Pl::JSONNode note;
        note["scale"] = 1.234;
        note["large"] = 1234.5;
        Pl::JSONNode read;
        const bool isKept = project().makeAnnotation("note", note) && project().getAnnotation("note", read);
        study().addCustomExternalDataItem("", note, "note");
        const std::string stored = annotations().getData()[0].getValue().toText(-1);
        // Under a locale with a decimal comma, 1.234 could turn into "1,234" on the way to text or
        // back. So the value read, the stored text and the external data are all compared; the
        // keys come out as "large", "scale" although they were set the other way round.
        const std::string external = study().externalData("note");
        const bool isAsWritten = isKept && read.value() == note.value() &&
                                 stored == R"({"large":1234.5,"scale":1.234})" && external == stored;
        if (!isAsWritten) std::cerr << stored << '\n' << external << '\n';
        return isAsWritten;
    });
}

TEST_F(WrittenProject, AnnotationsOfANewerVersionAreLeftAlone) {
    ApplicationData& group = annotations();
    // A sign and numbers below 1 are accepted; an empty text, one that is no number, and 2 are
    // refused.
    const std::pair<const char*, bool> usable[] = {{"+1", true}, {"0", true},   {"-3", true},
                                                   {"", false},  {"x1", false}, {"2", false}};
    for (const auto& [version, isUsable] : usable) {
        group.setVersion(version);
        EXPECT_EQ(project().makeAnnotation("note", Pl::JSONNode()) != nullptr, isUsable) << version;
    }
    EXPECT_EQ(project().projectBase().getApplicationData().size(), 1);
    // The loop leaves the group at version "2", so the mapping data has nowhere to go and writing
    // the model has to fail.
    writer->writeMappingData(true);
    EXPECT_FALSE(writer->writeModel());

    // The group is looked up by its application name: once renamed it belongs to someone else, and
    // a new one is made beside it.
    group.setApplicationName("another");
    EXPECT_NE(&annotations(), &group);
}

TEST_F(WrittenProject, AClientAnnotationSurvivesASave) {
    const std::string type = "12345678-1234-1234-1234-123456789abc";
    const Pl::ObjectPath face = faceNear(cube, {1, 1, 2});
    ClientDataAnnotation annotation(Pl::fromString(type), 2);
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        const auto handle = project().makeAnnotation("target", Pl::JSONNode());
        annotation.addVandoralObjectReference(handle);
        annotation.addVandoralObjectReference(nullptr);
        ids.push_back(handle->objectId());
        // One reference is kept as a plain string, and from the second on the form changes. The
        // null handle adds nothing: after the first round there is still one id, and a string.
        EXPECT_EQ(annotation.jsonNode()["referenceVandoralIds"].isString(), i == 0);
    }
    annotation.setEntityToModify(face);
    annotation.isSuppressed(true);
    annotation.setJson("colour", "red", "look");
    annotation.setJson("size", 0.1, "");
    ASSERT_TRUE(project().makeAnnotation(annotation) && writer->save());

    writer = makeWriter(folder / "out");
    ClientDataAnnotation read;
    ASSERT_TRUE(project().load(folder / "out") && project().getAnnotation(type, read));
    EXPECT_EQ(read.version(), 2);
    EXPECT_EQ(read.getVandoralObjectReferences(), ids);
    EXPECT_EQ(read.getEntityToModify(design.segment()), face);
    EXPECT_TRUE(read.isSuppressed());
    EXPECT_EQ(read.getJson("colour", "look").asHString(), "red");
    EXPECT_EQ(read.getJson("size", "").value().asDouble(), 0.1);
}

TEST_F(WrittenProject, ADamagedClientAnnotationReadsAsItsDefaults) {
    ClientDataAnnotation annotation;
    annotation.initFromJson(Pl::JSONNode(
        R"({"typeUuid": "x", "version": "2", "isSuppressed": 1, "entityToModify": "0-abc", "referenceVandoralIds": [1, "a", "b"]})"));
    EXPECT_TRUE(annotation.typeUuid().is_nil());
    EXPECT_EQ(annotation.version(), -1);
    EXPECT_FALSE(annotation.isSuppressed());
    EXPECT_TRUE(annotation.hasEntityToModify() && annotation.getEntityToModify(design.segment()).empty());
    EXPECT_THAT(annotation.getVandoralObjectReferences(), ElementsAre("a", "b"));
}

TEST_F(WrittenProject, AHandleFollowsItsElementUntilThatIsGone) {
    const auto first = project().makeAnnotation("first", Pl::JSONNode());
    const auto second = project().makeAnnotation("second", Pl::JSONNode());
    const auto third = project().makeAnnotation("third", Pl::JSONNode());
    auto& items = annotations().getData();
    // The later elements move down by one. The handles must follow them, so second is now at index
    // 0 and third at index 1, while first has nothing left.
    items.removeAt(0);

    EXPECT_EQ(first->objectId(), "");
    EXPECT_EQ(second->object(), &items[0]);
    EXPECT_EQ(third->object(), &items[1]);

    // Takes the whole group with both remaining elements; the save after it must not bring the
    // handles back to life.
    project().projectBase().getApplicationData().removeAt(0);
    EXPECT_EQ(second->object(), nullptr);
    ASSERT_TRUE(writer->save());
    EXPECT_EQ(third->object(), nullptr);
}

TEST_F(WrittenProject, NothingReachesAProjectThatIsGone) {
    const auto ofOldProject = study().makeAnnotation("note", Pl::JSONNode());
    project().clear();
    EXPECT_EQ(ofOldProject->object(), nullptr);
    // The writer still holds its study after the project has dropped it, so calls on it must work,
    // but they must not create a group in the cleared project.
    study().name("still usable");
    EXPECT_FALSE(study().makeAnnotation("note", Pl::JSONNode()));
    EXPECT_TRUE(project().projectBase().getApplicationData().empty());

    const auto ofWriter = project().makeAnnotation("note", Pl::JSONNode());
    writer.reset();
    EXPECT_EQ(ofWriter->object(), nullptr);
}

}  // namespace
