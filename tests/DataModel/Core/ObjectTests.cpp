/*
 * Checks what model objects have in common: how setters, assignments and contained sequences
 * change their state, how their documents are named, when two of them are equal, and how a visitor
 * walks through them. Most tests bring an object into a known state, make a single change and look
 * at the state or the comparison that results. inState supplies the starting states through the
 * objects' own calls, in the order those calls need.
 */
#include <Support/Projects.h>

#include <limits>

namespace VandoralDataModel {
namespace {

using namespace Support;
using testing::ElementsAre;

// Makes a T in the wanted state. New is what the constructor gives; Modified and Written are
// reached by way of Loaded, so setLoadState has to come first.
template <class T>
T inState(ObjectState state) {
    T object;
    if (state != ObjectState::New) object.setLoadState(state == ObjectState::PartiallyLoaded);
    if (state == ObjectState::Modified) object.markModified();
    if (state == ObjectState::Written) object.markWritten();
    return object;
}

TEST(Objects, ChangeStateBySettersAndByAssignment) {
    using enum ObjectState;
    // The columns give the source's state, its state after a setter, and the state of the target
    // after an assignment, for an object and for a sequence. A New object stays New under a
    // setter. An assigned object takes over the source's state, except that PartiallyLoaded
    // becomes Modified, while a sequence turns Modified for any source that is not New.
    const struct {
        ObjectState source, afterSetter, assigned, assignedContainer;
    } cases[] = {{New, New, New, New},
                 {PartiallyLoaded, Modified, Modified, Modified},
                 {Loaded, Modified, Loaded, Modified},
                 {Written, Modified, Written, Modified}};
    for (const auto& expected : cases) {
        auto source = inState<Vector3d>(expected.source);
        auto target = inState<Vector3d>(Loaded);
        target = source;
        EXPECT_EQ(target.state(), expected.assigned);
        EXPECT_EQ(target.id(), source.id());
        // The id can be changed only while the object is New. This runs after the check of the
        // ids, which would otherwise no longer match.
        EXPECT_EQ(source.setId("other"), expected.source == New);
        source.setX(0.0);
        EXPECT_EQ(source.state(), expected.afterSetter);

        VandoralObjectsArray<Vector3d> sequence;
        sequence = inState<VandoralObjectsArray<Vector3d>>(expected.source);
        EXPECT_EQ(sequence.state(), expected.assignedContainer);
    }
}

TEST(Objects, NameTheirDocumentsByIdUnlessTheyLiveInTheProjectFile) {
    auto load = inState<ForceLoad>(ObjectState::Loaded);
    ASSERT_FALSE(load.id().isUndefined());
    EXPECT_EQ(load.fileName(), load.id().text() + ".json");
    EXPECT_EQ(load.fileName(DocumentKind::Relationships), load.id().text() + ".relationships.json");

    load.setStorageMode(StorageMode::OneFile);
    // 2 is neither of the two modes and is ignored, so OneFile stays in force and both kinds of
    // document live in project.json.
    load.setStorageMode(static_cast<StorageMode>(2));
    EXPECT_EQ(load.storageMode(), StorageMode::OneFile);
    EXPECT_EQ(load.fileName(DocumentKind::Relationships), "project.json");

    load.setCustomEntry("k", "first");
    // Writing the same key again replaces its value, so a single entry remains.
    load.setCustomEntry("k", "second");
    EXPECT_THAT(load.externalData(), ElementsAre(testing::Pair("00000000-F192-49E4-8AFA-7DAB79A25D85",
                                                               ElementsAre(testing::Pair("k", "second")))));
    EXPECT_EQ(load.state(), ObjectState::Modified);
}

TEST(Objects, AreModifiedThroughInheritedValueSequencesButNotThroughHeldObjects) {
    auto code = inState<TcodeEdit>(ObjectState::Loaded);
    // The sequence has a state of its own and must leave New before an appended value can count as
    // a change. That change then makes the whole object modified.
    code.getValues().setLoadState(false);
    code.getValues().append(1.0);
    EXPECT_TRUE(code.isModified());

    auto set = inState<Tset>(ObjectState::Loaded);
    set.getTcodes().setLoadState(false);
    // Adding a held object changes the sequence but not the set that owns it, in contrast to the
    // plain values above.
    set.getTcodes().addCopy(code);
    EXPECT_FALSE(set.isModified());
}

TEST(Objects, AreEqualWhateverTheirNamesAndDates) {
    DesignOutcomeSimulation outcome;
    // NaN is unequal even to itself under ==. With one inside a held mesh, the checks for equality
    // below also show that it does not spoil the comparison.
    append<StructuredMesh>(outcome.getMeshes(), "m").getOrigin().setX(std::numeric_limits<double>::quiet_NaN());
    // Applies one change to a fresh copy, so no change carries over into the next check. Copied
    // sequences share their elements, which is why a mesh is removed below and not edited.
    const auto equalAfter = [&](const auto& change, bool ignoreVersion = false) {
        DesignOutcomeSimulation other = outcome;
        change(other);
        return outcome.isEqual(other, ignoreVersion);
    };
    const auto raiseVersion = [](auto& other) { other.setVersion({.major = 15}); };

    EXPECT_TRUE(equalAfter([](auto& other) { other.setName("other"); }));
    EXPECT_TRUE(equalAfter([](auto& other) { other.setCreationTime(DateTime::now()); }));
    EXPECT_TRUE(equalAfter(raiseVersion, true));
    EXPECT_FALSE(equalAfter(raiseVersion));
    EXPECT_FALSE(equalAfter([](auto& other) { other.setId("other"); }));
    EXPECT_FALSE(equalAfter([](auto& other) { other.setDescription("other"); }));
    EXPECT_FALSE(equalAfter([](auto& other) { other.setType(SimulationType::GenerativeDesign); }));
    EXPECT_FALSE(equalAfter([](auto& other) { other.getSolveStates().append(SolveStateType::Mesh); }));
    EXPECT_FALSE(equalAfter([](auto& other) { other.getMeshes().removeAt(0); }));
    EXPECT_FALSE(equalAfter([](auto& other) { other.getSolutionStateVariables().set(SolutionStateVariablesCFD()); }));
    // The ids match, but the classes differ, and that is enough.
    EXPECT_FALSE(withId<Project>("a").isEqual(withId<ProjectSimulation>("a")));
}

TEST(Objects, ListTheirOwnPropertiesBeforeInheritedOnes) {
    Tcode code;
    EXPECT_THAT(code.propertyNames(),
                ElementsAre("tcodeid", "description", "values", "type", "injectionmoldingparametertype"));
    // A class without a name property gives a null pointer and not an empty text. ForceLoad has
    // one by inheritance.
    EXPECT_EQ(nameText(code), nullptr);
    ForceLoad load;
    load.setName("inherited");
    EXPECT_STREQ(nameText(load), "inherited");
}

TEST(Objects, ChangingWhatACopyCarriesLeavesItsSourceAlone) {
    LoadBase source;
    source.setTypeNameOverride("MagneticLoad");
    LoadBase copy = source;
    // The copy starts with the type name carried by its source. What it is given afterwards must
    // not show up there.
    copy.setKeptRelatedDocuments({document("Coil", "c")});

    EXPECT_STREQ(copy.typeName(), "MagneticLoad");
    EXPECT_THAT(copy.keptRelatedDocuments(), ElementsAre(document("Coil", "c")));
    EXPECT_TRUE(source.keptRelatedDocuments().empty());
}

TEST(Visitors, SeeTheSiblingsOfAnObjectThatTheyStayOutOf) {
    // Notes each visit as the length of the path followed by an id or a label, and reports itself
    // done from "b" onward.
    struct Recorder : VandoralObjectVisitor {
        std::vector<std::string> seen;
        bool done = false;

        void note(const std::string& what, const VisitPath& path) {
            seen.push_back(std::to_string(path.size()) + what);
        }
        void visitUniqueObject(VandoralUniqueObject& object, const VisitPath& path) override {
            note(object.id().text(), path);
            done = done || object.id().text() == "b";
        }
        void visitExternalFile(ExternalFile&, const VisitPath& path) override { note("file", path); }
        void visitExternalSerializer(ExternalSerializer&, const VisitPath& path) override { note("component", path); }
        bool isDone() const override { return done; }
    } recorder;

    auto project = withId<Project>("p");
    for (const char* id : {"a", "b", "c"}) append<Geometry>(project.getGeometry(), id);
    walkObject(project, recorder);
    // "a" is entered, so its component and file follow at depth 3. Once "b" has set done, nothing
    // inside "b" or "c" is visited, but "c" itself and the project's own file still are.
    EXPECT_THAT(recorder.seen, ElementsAre("0p", "2a", "3component", "3file", "2b", "2c", "1file"));
}

}  // namespace
}  // namespace VandoralDataModel
