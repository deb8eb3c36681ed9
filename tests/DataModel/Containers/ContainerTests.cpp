/*
 * Pins down how object sequences, single-object holders and value sequences behave in memory, when
 * read from JSON, and when saved to and reloaded from a project folder. The loading tests share
 * one path: writeProject puts documents into a ScratchFolder, a load fills an object, and the test
 * checks the containers, their state, the ids left unloaded and the collected messages. Saving
 * tests go on with readProject or a second load, so a loss on either side shows up as a
 * difference. Tests share no state, and whichever needs a folder, cache or message list creates
 * its own. Error codes and message texts are compared literally, so rewording a message means
 * changing it here too.
 */
#include <DataModel/Serialization/VandoralCache.h>
#include <Support/Projects.h>

#include <limits>

namespace VandoralDataModel {
namespace {

using namespace Support;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;
using testing::IsNan;
using testing::StartsWith;

// addCopy returns the index of the new element, or -1 when it refuses the object. Ids are compared
// with their letter case: once "a" is taken, a second "a" is refused even for another class, while
// "A" goes in at index 1.
TEST(ObjectSequences, TakeOnlyFittingObjectsWithNewIds) {
    VandoralObjectsArray<LoadBase> loads;
    // Leaves the New state first, so that isModified below can show the effect of the accepted
    // additions.
    loads.setLoadState(false);
    EXPECT_EQ(loads.addCopy(withId<ForceLoad>("a")), 0);
    EXPECT_EQ(loads.addCopy(withId<PressureLoad>("a")), -1);
    EXPECT_EQ(loads.addCopy(Material()), -1);
    // A sequence is a model object too and can be passed here, but it is no LoadBase and is
    // refused like the Material.
    EXPECT_EQ(loads.addCopy(loads), -1);
    EXPECT_EQ(loads.addCopy(withId<PressureLoad>("A")), 1);
    EXPECT_TRUE(loads.isModified());
    EXPECT_EQ(loads.getFirstOfType<PressureLoad>(), loads.elements[1]);
    EXPECT_THAT(loads.getAllOfType<MomentLoad>(), IsEmpty());

    // Erasing end() is a harmless false, unlike std::vector, where it is undefined.
    EXPECT_FALSE(loads.erase(loads.end()));
    EXPECT_TRUE(loads.erase(loads.begin()));
    EXPECT_THAT(idsIn(loads), ElementsAre("A"));

    // True means partially loaded, and in that state the sequence takes neither additions nor
    // removals. Index 0 still holds "A", so the last refusal comes from the state and not from the
    // index.
    loads.setLoadState(true);
    EXPECT_EQ(loads.addCopy(ForceLoad()), -1);
    EXPECT_FALSE(loads.removeAt(0));
}

TEST(SingleObjects, RememberTheStoredObjectThroughSeveralReplacements) {
    VandoralPtr<MeshBase> mesh;
    EXPECT_FALSE(mesh.set(ForceLoad()));
    EXPECT_TRUE(mesh.set(withId<SurfaceMesh>("a")));
    // The holder already has an object with the id "a", so another one with that id is refused
    // although its class differs and would fit.
    EXPECT_FALSE(mesh.set(withId<StructuredMesh>("a")));

    // Set by hand so that the replacements have a stored object to remember. After "a" gives way
    // to "b" and "b" to "c", replacedObject must still be "a": "b" was never the stored one, and
    // recording it would lose track of "a".
    mesh.storedObject = mesh.object;
    EXPECT_TRUE(mesh.set(withId<SurfaceMesh>("b")) && mesh.set(withId<SurfaceMesh>("c")));
    EXPECT_EQ(mesh->id().text(), "c");
    EXPECT_EQ(mesh.replacedObject->id().text(), "a");
}

TEST(ObjectSequences, CompareTheirElementsInOrderAndOnlyWithTheirOwnKind) {
    VandoralObjectsArray<LoadBase> forwards;
    VandoralObjectsArray<LoadBase> backwards;
    EXPECT_TRUE(forwards.isEqual(backwards));
    const auto a = withId<ForceLoad>("a");
    const auto b = withId<PressureLoad>("b");
    forwards.addCopy(a);
    forwards.addCopy(b);
    backwards.addCopy(b);
    backwards.addCopy(a);
    // Both hold the same two loads, [a, b] against [b, a], so the order alone makes them unequal.
    EXPECT_FALSE(forwards.isEqual(backwards));

    // Neither what is recorded for the next save nor the state takes part.
    VandoralObjectsArray<LoadBase> copy = forwards;
    copy.addedElements.clear();
    copy.unloadedIds.emplace_back();
    copy.setLoadState(true);
    EXPECT_TRUE(copy.isEqual(forwards));

    // The argument's kind decides between an exception and false. Another container class, whether
    // of objects or of plain values, throws std::bad_cast, while an object that is no container,
    // such as the load in the last check, just compares unequal.
    EXPECT_THROW(forwards.isEqual(VandoralObjectsArray<ConstraintBase>()), std::bad_cast);
    EXPECT_THROW(forwards.isEqual(VandoralArray<int>()), std::bad_cast);
    EXPECT_FALSE(forwards.isEqual(a));
}

TEST(SingleObjects, CompareWhatTheyHold) {
    VandoralPtr<LoadBase> empty;
    VandoralPtr<LoadBase> other;
    other.setLoadState(false);
    // One holder is New and the other Loaded. With nothing held on either side, the state must not
    // make them differ.
    EXPECT_TRUE(empty.isEqual(other));

    const auto load = withId<ForceLoad>("a");
    VandoralPtr<LoadBase> holder;
    holder.set(load);
    // Checked from both sides, because either the left or the right holder may be the empty one.
    EXPECT_FALSE(holder.isEqual(empty));
    EXPECT_FALSE(empty.isEqual(holder));
    EXPECT_TRUE(holder.isEqual(VandoralPtr<LoadBase>(holder)));
    // Anything but a holder of the same class is compared with the held object itself.
    EXPECT_TRUE(holder.isEqual(*holder.object));
}

TEST(ObjectContainers, CopiesShareTheObjectsAndAssignmentsKeepTheTargetsOwnRecords) {
    VandoralObjectsArray<LoadBase> source;
    append<ForceLoad>(source, "a");
    source.setLoadState(false);
    // Copy construction takes over everything: the same element pointers, the record of added
    // elements and the state. Assignment further down differs on the last two.
    const VandoralObjectsArray<LoadBase> copy = source;
    EXPECT_EQ(copy.elements[0], source.elements[0]);
    EXPECT_EQ(copy.addedElements.size(), 1U);
    EXPECT_EQ(copy.state(), ObjectState::Loaded);

    VandoralObjectsArray<LoadBase> target;
    append<ForceLoad>(target, "b");
    // "b" is now recorded both as added and as removed, while the sequence itself is empty. These
    // records belong to the target and have to outlive both assignments below.
    target.removeAt(0);
    target.setLoadState(false);
    // Assigning a sequence that is still New makes the target New, although it was Loaded before.
    target = VandoralObjectsArray<LoadBase>();
    EXPECT_EQ(target.state(), ObjectState::New);
    // Assigning a Loaded sequence gives Modified instead, since the target now holds something
    // other than what it was loaded with. The elements come from the source, but the records still
    // name "b" and not "a".
    target = source;
    EXPECT_EQ(target.state(), ObjectState::Modified);
    EXPECT_EQ(target.elements, source.elements);
    EXPECT_THAT(idsIn(target), ElementsAre("a"));
    EXPECT_EQ(target.addedElements.size(), 1U);
    EXPECT_EQ(target.addedElements[0]->id().text(), "b");
    EXPECT_EQ(target.removedElements.size(), 1U);

    VandoralPtr<LoadBase> held;
    VandoralPtr<LoadBase> assigned;
    // An empty holder already has a pendingId of its own, 36 characters long like a GUID written
    // with hyphens. Assignment leaves the target's pendingId as it was, whereas copy construction,
    // checked last, takes over that of the source.
    EXPECT_EQ(held.pendingId.text().size(), 36U);
    EXPECT_NE(held.pendingId.text(), assigned.pendingId.text());
    held.set(withId<ForceLoad>("c"));
    held.setLoadState(false);
    const std::string ownId = assigned.pendingId.text();
    assigned = held;
    EXPECT_EQ(assigned.object, held.object);
    EXPECT_EQ(assigned.pendingId.text(), ownId);
    EXPECT_EQ(assigned.state(), ObjectState::Modified);
    EXPECT_EQ(VandoralPtr<LoadBase>(held).pendingId.text(), held.pendingId.text());
}

// Loads a T from a one-file project whose only document has the id "a" and the given attributes.
// It checks with EXPECT_TRUE because the ASSERT macros return without a value and do not compile
// in a function that returns one.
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
    // Integers are cut toward zero, so 2.9 gives 2 and -2.9 gives -2, while true counts as 1 and
    // null as 0. In the float sequence, null and an empty array become NaN. A bare 5 where an
    // array belongs leaves the sequence empty without failing the load.
    EXPECT_THAT(factors.getMode().values, ElementsAre(2, -2, 1, 0));
    EXPECT_THAT(factors.getFrequency().values, ElementsAre(IsNan(), IsNan(), 2.0F));
    EXPECT_THAT(factors.getMassParticipationFactorX().values, IsEmpty());

    const auto edit = loadedWith<TcodeEdit>(R"("MinimumValueLessThanEqualTo": [1, 0.0, null], "Units": [1, null])");
    // Any zero, also 0.0, reads as false, and so does null. A text sequence turns the number 1
    // into "1" and null into an empty text.
    EXPECT_THAT(edit.getMinimumValueLessThanEqualTo().values, ElementsAre(true, false, false));
    EXPECT_THAT(edit.getUnits().values, ElementsAre("1", ""));

    const auto variation = loadedWith<LoadVariation>(R"("VariantLoadIds": ["AB-1"])");
    EXPECT_EQ(variation.getVariantLoadIds()[0].text(), "AB-1");
}

TEST(ValueSequences, KeepATextThatIsNoIdAndWriteItBackAsItWas) {
    // Among valid ids, in any letter case and undefined: a braced GUID, a name and a text that needs escaping.
    const std::string stored = R"(["{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "AB-1", "load#7", "", "tab\t\"x\""])";
    // The same five texts after JSON parsing, in which the escapes in the last one have become a
    // real tab and real quotes.
    const std::vector<std::string> texts = {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "AB-1", "load#7", "",
                                            "tab\t\"x\""};
    // Names three of the five texts, since "AB-1" counts as a valid id and the empty text as an
    // undefined one. Neither may be reported.
    const std::string warning =
        "Array 'BucklingCriticalLoadCases' contains ('{6F9619FF-8B86-D011-B42D-00C04FC964FF}', 'load#7', 'tab\t\"x\"') "
        "values that are not valid ids. Object has been loaded, but they refer to no object and will be written back "
        "unchanged. Object id: 'a'";
    // Loads the project and checks its messages, ids and frequency before handing the object back.
    // It runs on the source and again on what was saved, so the saved project must raise the very
    // same warning.
    const auto reopened = [&](const ScratchFolder& folder) {
        SolutionStateVariablesRM4 object;
        VandoralMessages messages;
        EXPECT_TRUE(loadProjectFromPath(object, folder.path(), messages));
        EXPECT_THAT(messages.errors, IsEmpty());
        EXPECT_THAT(messages.warnings,
                    ElementsAre(AllOf(isMessage(1000, warning), Field(&VandoralMessage::objectId, "a"),
                                      Field(&VandoralMessage::context, "SolutionStateVariablesRM4"))));
        EXPECT_THAT(messages.infos, ElementsAre(isMessage(1, StartsWith("Load successful with warnings for path: "))));
        std::vector<std::string> ids;
        for (const VandoralUniqueId& id : object.getBucklingCriticalLoadCases()) ids.push_back(id.text());
        EXPECT_EQ(ids, texts);
        EXPECT_EQ(object.getFrequency(), 12.5);  // Read after the ids.
        return object;
    };

    // Runs all four pairs of modes, because the texts must also survive a change from one way of
    // storing to the other.
    for (const StorageMode written : kBothModes) {
        for (const StorageMode saved : kBothModes) {
            const ScratchFolder source;
            const ScratchFolder target;
            writeProject(source, written,
                         {document("SolutionStateVariablesRM4", "a",
                                   R"("BucklingCriticalLoadCases": )" + stored + R"(, "Frequency": 12.5)")});
            SolutionStateVariablesRM4 loaded = reopened(source);
            ASSERT_TRUE(saves(loaded, target, saved));
            // Compares the raw JSON, which would reveal a changed letter case or lost braces even
            // if loading were to hide them.
            EXPECT_EQ(readProject(target).at("a")["attributes"]["BucklingCriticalLoadCases"], strictJson(stored));
            EXPECT_TRUE(reopened(target).isEqual(loaded));
        }
    }
}

TEST(ValueSequences, LetAKeptTextBecomeNeitherAnIdOfAnObjectNorAReferenceThatCannotBeReadBack) {
    const VandoralUniqueId kept = readArrayElement<VandoralUniqueId>("load#7").value;
    ForceLoad load;
    // The load is still New, a state in which setId accepts a valid id, so the refusal is due to
    // the text.
    EXPECT_FALSE(load.setId(kept.text()));
    EXPECT_NE(load.id(), kept);

    const ScratchFolder folder;
    LoadVariation variation;
    // In memory the reference may hold the kept text. Only the save turns it down, with -9978.
    variation.setOriginalLoadId(kept);
    VandoralMessages messages;
    EXPECT_FALSE(saveProject(variation, folder.path(), messages, StorageMode::OneFile));
    EXPECT_THAT(messages.errors, Contains(isMessage(-9978, "Cannot save object with ID=" + variation.id().text() +
                                                               " internal or binary")));

    // Even one of the length of an id.
    EXPECT_EQ(writeIdArray({readArrayElement<VandoralUniqueId>(std::string(35, 'a') + "#").value}, folder / "f"),
              -9988);
    EXPECT_FALSE(folder.has("f"));
}

TEST(ValueSequences, TakeIntegersUpToTheEndsOfTheirRange) {
    // The fraction is cut off before the range matters: -2147483647.5 becomes -2147483647, which
    // fits an int. 2147483648 is one above the largest int and fails with -9975, yet fits a long
    // long. 9223372036854775808.0 is 2 to the 63rd, one above the largest long long.
    EXPECT_EQ(readArrayElement<int>(-2147483647.5).value, -2147483647);
    EXPECT_EQ(readArrayElement<int>(2147483648U).code, -9975);
    EXPECT_EQ(readArrayElement<long long>(2147483648U).value, 2147483648);
    EXPECT_EQ(readArrayElement<long long>(9223372036854775808.0).code, -9975);
    // A text is not converted even if it spells a number, and has a code different from that of an
    // overflow.
    EXPECT_EQ(readArrayElement<long long>("1").code, -9995);
}

TEST(ValueSequences, StopAtTheFirstItemThatIsNoNumberWithoutChangingTheirState) {
    VandoralCache cache("folder", StorageMode::OneFile);
    VandoralMessages messages;
    VandoralArray<double> doubles;
    // Values read before the bad item stay, so 1 is kept and 2 is never reached. State and folder
    // path are set only by a read that succeeds, which is why they are still New and empty.
    EXPECT_EQ(doubles.readJson(cache, strictJson(R"([1, "x", 2])"), messages, {}), -9974);
    EXPECT_THAT(doubles.values, ElementsAre(1.0));
    EXPECT_EQ(doubles.state(), ObjectState::New);
    EXPECT_EQ(doubles.folderPath(), "");
    // An empty inner array is an error for double, while the float sequence below reads it as NaN.
    EXPECT_EQ(doubles.readJson(cache, strictJson("[[]]"), messages, {}), -9974);

    VandoralArray<float> floats;
    // With partialMode 1 the values are read all the same, but the sequence ends up
    // PartiallyLoaded.
    EXPECT_EQ(floats.readJson(cache, strictJson("[null, [], {}]"), messages, {.partialMode = 1}), 0);
    EXPECT_THAT(floats.values, ElementsAre(IsNan(), IsNan(), IsNan()));
    EXPECT_EQ(floats.state(), ObjectState::PartiallyLoaded);
    EXPECT_EQ(floats.folderPath(), "folder");
    // An object in place of the array counts as no values: it clears the three NaN and succeeds.
    EXPECT_EQ(floats.readJson(cache, strictJson("{}"), messages, {}), 0);
    EXPECT_THAT(floats.values, IsEmpty());
    EXPECT_EQ(floats.state(), ObjectState::Loaded);
    // None of the reads, not even the failed ones, has added a message. The return code is the
    // only sign of failure here.
    EXPECT_TRUE(messages.select(true, true, true).empty());
}

TEST(ValueSequences, WriteEachValueOnALineOfItsOwn) {
    VandoralCache cache("", StorageMode::OneFile);
    VandoralMessages messages;
    // Takes the sequence by value, so reading into it leaves the caller's alone. A null json skips
    // the reading and writes the values as they were set.
    const auto written = [&]<class T>(VandoralArray<T> sequence, const char* json, int level = 0) {
        if (json != nullptr) {
            EXPECT_EQ(sequence.readJson(cache, strictJson(json), messages, {}), 0) << json;
        }
        return arrayToJsonText(sequence, level);
    };
    const double infinity = std::numeric_limits<double>::infinity();
    VandoralArray<double> reals;
    reals.values = {-0.0, 1e20, 100, infinity, std::numeric_limits<double>::quiet_NaN()};
    VandoralArray<float> shortReals;
    shortReals.values = {2.5F, std::numeric_limits<float>::infinity()};
    VandoralArray<SolveStateType> unnamed;
    // Built from a number that has no name, so that the last check can show it written as an empty
    // text.
    unnamed.values.emplace_back(8U);
    VandoralArray<std::string> texts;
    texts.values = {"tab\t\"quote\" \x01"};

    EXPECT_EQ(written(VandoralArray<int>(), nullptr), "[]");
    // Each level adds one tab: items have three at level 0 and four at level 1, with the closing
    // bracket one tab less. The first value is the smallest long long and must keep every digit.
    EXPECT_EQ(written(VandoralArray<long long>(), "[-9223372036854775808, 7]", 1),
              "[\n\t\t\t\t-9223372036854775808,\n\t\t\t\t7\n\t\t\t]");
    EXPECT_EQ(written(VandoralArray<bool>(), "[1, 0.0, null, 2.5]"),
              "[\n\t\t\ttrue,\n\t\t\tfalse,\n\t\t\tfalse,\n\t\t\ttrue\n\t\t]");
    // JSON has no infinity, so the largest double stands in for it, and NaN becomes null. Whole
    // numbers get ".0", and the sign of -0.0 is kept.
    EXPECT_EQ(written(reals, nullptr),
              "[\n\t\t\t-0.0,\n\t\t\t1e+20,\n\t\t\t100.0,\n\t\t\t1.7976931348623157e+308,\n\t\t\tnull\n\t\t]");
    // An infinite float is also written as the largest double, but with nine digits.
    // 1.79769313e+308 is slightly below that limit, so it can still be parsed as a double.
    EXPECT_EQ(written(shortReals, nullptr), "[\n\t\t\t2.5,\n\t\t\t1.79769313e+308\n\t\t]");
    EXPECT_EQ(written(texts, nullptr), "[\n\t\t\t\"tab\\t\\\"quote\\\" \\u0001\"\n\t\t]");
    EXPECT_EQ(written(VandoralArray<VandoralUniqueId>(), R"(["", "ABC-123"])"),
              "[\n\t\t\t\"\",\n\t\t\t\"ABC-123\"\n\t\t]");
    // Names in any form; unknown ones, and a null or a number taken as a name, go back as they came.
    EXPECT_EQ(written(VandoralArray<PlaneType>(), R"(["xy", "PlaneType::ZX", "Slanted", null, 1])"),
              "[\n\t\t\t\"XY\",\n\t\t\t\"ZX\",\n\t\t\t\"Slanted\",\n\t\t\t\"\",\n\t\t\t\"1\"\n\t\t]");
    EXPECT_EQ(written(unnamed, nullptr), "[\n\t\t\t\"\"\n\t\t]");
}

TEST(ValueSequences, AreSavedAfterANewOneWasAssignedToThem) {
    const ScratchFolder folder;
    Tcode code;
    ASSERT_TRUE(saves(code, folder, StorageMode::SeparatedFiles));

    VandoralArray<double> values;
    values.assign({1.5, 2});
    EXPECT_EQ(arrayToJsonText(values, 0), "[\n\t\t\t1.5,\n\t\t\t2.0\n\t\t]");
    // Goes through the reference that getValues returns and calls no setter of the Tcode. The
    // second save must still notice the new values in an object that was already saved once.
    code.getValues() = values;
    ASSERT_TRUE(saves(code, folder, StorageMode::SeparatedFiles));
    EXPECT_EQ(readProject(folder).at(code.id().text())["attributes"]["Values"], strictJson("[1.5, 2.0]"));
}

TEST(EmbeddedForms, AddToTheLinkedObjectsAndAreSavedAsLinks) {
    const ScratchFolder folder;
    // "b" is both embedded and linked, "c" and "m" are only embedded. The class name may be in any
    // letter case, and the values may stand beside the id or inside "attributes".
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
    // Two and not three, as the embedded "b" and the linked "b" are one object. For "b" the
    // document's 7 wins over the embedded 1. The document of "c" has no magnitude, so the embedded
    // 2 stands.
    ASSERT_EQ(forces.size(), 2U);
    EXPECT_EQ(forces[0]->getMagnitude(), 7.0);
    EXPECT_EQ(forces[1]->getMagnitude(), 2.0);
    ASSERT_TRUE(study.getMeshSettingsVariables());

    // The study carries its old document for the sake of "Future"; the embedded copies must not come back with it.
    study.getLoads().removeAt(1);
    ASSERT_TRUE(saves(study, folder, StorageMode::OneFile));
    // If the old embedded "c" were written back, this load would find two forces again and the
    // comparison would fail.
    ProblemDefinitionStudySimulation again;
    ASSERT_TRUE(loads(again, folder));
    EXPECT_TRUE(again.isEqual(study));
}

TEST(EmbeddedForms, SkipAnItemWhoseClassCannotBeMadeAndReadTheRest) {
    const ScratchFolder folder;
    // A class name of null is treated like an empty one and fails the same way as an unknown name.
    // The last item shows that the key itself may be in lower case.
    const std::string embedded = R"("Loads": [{"id": "x", "VandoralDerivedTemplateName": "Nope"},
        {"id": "y", "VandoralDerivedTemplateName": null}, {"id": "c", "vandoralderivedtemplatename": "ForceLoad"}])";
    writeProject(folder, StorageMode::OneFile,
                 {document("ProblemDefinitionStudySimulation", "s", embedded), document("LoadBase", "c")});

    ProblemDefinitionStudySimulation study;
    VandoralMessages messages;
    // The load as a whole fails, but the items after the bad ones are still read, so "c" is there.
    // The closing "s: Loads" error names the property of the study.
    EXPECT_FALSE(loadProjectFromPath(study, folder.path(), messages));
    EXPECT_THAT(messages.errors,
                ElementsAre(isMessage(-10000, R"(Cannot create object of "Nope" type.)"),
                            isMessage(-10000, R"(Cannot create object of "" type.)"), isMessage(-10000, "s: Loads")));
    EXPECT_EQ(messages.errors[0].context, "VandoralObjectsArray<LoadBase>");
    ASSERT_THAT(idsIn(study.getLoads()), ElementsAre("c"));
    // The embedded form says ForceLoad, but the document with that id is a LoadBase, and the
    // document decides.
    EXPECT_STREQ(study.getLoads()[0].typeName(), "LoadBase");
}

TEST(SingleObjects, HoldAnEmbeddedObjectOnlyUnderTheNameOfAFittingClass) {
    VandoralCache cache("folder", StorageMode::OneFile);
    VandoralMessages messages;
    VandoralPtr<MeshBase> mesh;
    mesh.set(withId<SurfaceMesh>("a"));
    // No class name, a class that is no mesh, and nothing at all. Each reads with success and
    // leaves the holder empty; the first round also drops the mesh "a" set above.
    for (const char* embedded : {R"({"id": "b"})", R"({"VandoralDerivedTemplateName": "ForceLoad"})", "{}"}) {
        EXPECT_EQ(mesh.readJson(cache, strictJson(embedded), messages, {.partialMode = 1}), 0) << embedded;
        EXPECT_FALSE(mesh.object) << embedded;
        EXPECT_EQ(mesh.state(), ObjectState::PartiallyLoaded);
        EXPECT_EQ(mesh.folderPath(), "folder");
    }
    EXPECT_TRUE(messages.select(true, true, true).empty());
    // Partially loaded after the last round, the holder refuses a fitting mesh, just as a sequence
    // in that state refuses additions.
    EXPECT_FALSE(mesh.set(withId<SurfaceMesh>("c")));
    // An array is no embedded object at all. This is an error, and the state stays as it was.
    EXPECT_EQ(mesh.readJson(cache, strictJson("[]"), messages, {}), -9995);
    EXPECT_EQ(mesh.state(), ObjectState::PartiallyLoaded);
}

TEST(SingleObjects, StandInForAClassOfANewerVersionAndWriteItBackAsItCame) {
    const ScratchFolder folder;
    writeProject(folder, StorageMode::OneFile,
                 {document("ProblemDefinitionStudySimulation", "s", "",
                           toOne("meshsettingsvariables", linkTo("FutureMesher", "m"))),
                  document("FutureMesher", "m", R"("Type": "Undefined", "Data": {"b": 2}, "Knob": [1, {"a": null}])")});
    // Taken from the folder through the same parser as the result, so the final comparison is
    // between two parsed documents.
    const Json::Value original = readProject(folder)["m"];

    ProblemDefinitionStudySimulation study;
    VandoralMessages messages;
    ASSERT_TRUE(loadProjectFromPath(study, folder.path(), messages));
    ASSERT_THAT(messages.infos, testing::Contains(isMessage(
                                    3,
                                    "Type 'FutureMesher' (m) is unknown for VandoralDataModel library version "
                                    "14.160.5. Object has been loaded as 'MeshSettingsVariablesBase' type, unknown "
                                    "data will not be modified. Object id: 's'")));
    ASSERT_TRUE(study.getMeshSettingsVariables());
    // The object is of the base class, yet it answers with the name from its document. Saving
    // depends on that, because both the document and the link must say FutureMesher again.
    EXPECT_STREQ(study.getMeshSettingsVariables()->typeName(), "FutureMesher");

    ASSERT_TRUE(saves(study, folder, StorageMode::OneFile));
    auto documents = readProject(folder);
    EXPECT_EQ(documents["m"], original);
    EXPECT_EQ(documents["s"]["relationships"]["meshsettingsvariables"]["data"]["type"], "FutureMesher");
}

TEST(ObjectContainers, TakeTheClassOfALinkWithoutATypeFromTheDocument) {
    using Study = ProblemDefinitionStudySimulation;
    for (const StorageMode mode : kBothModes) {
        for (const std::string type : {"", R"(, "type": null)"}) {
            SCOPED_TRACE(type);
            // Appends the type part right after the id, giving {"id": "m"} in the first case and
            // {"id": "m", "type": null} in the second.
            const auto untyped = [&](const std::string& id) { return R"({"id": ")" + id + '"' + type + "}"; };
            const ScratchFolder folder;
            writeProject(folder, mode,
                         {document("ProblemDefinitionStudySimulation", "s", "",
                                   toOne("meshsettingsvariables", untyped("m")) + "," +
                                       toMany("loads", untyped("f") + "," + untyped("n"))),
                          document("MeshSettingsVariablesQUOLT", "m", R"("AbsoluteSize": 0.5)"),
                          document("ForceLoad", "f", R"("Magnitude": 3.0)"),
                          document("FutureLoad", "n", R"("Magnitude": 2.0, "Knob": [1])")});
            const Json::Value future = readProject(folder)["n"];

            // Each is saved in place, and the next reopened from what that wrote.
            Study rounds[3];
            Study& loaded = rounds[0];
            ASSERT_TRUE(loads(loaded, folder));
            // With no type in the link, only the document can tell that the base-class holder
            // needs a MeshSettingsVariablesQUOLT. A null pointer here would mean that another
            // class was made.
            const auto* mesher =
                dynamic_cast<const MeshSettingsVariablesQUOLT*>(loaded.getMeshSettingsVariables().get());
            ASSERT_NE(mesher, nullptr);
            EXPECT_EQ(mesher->getAbsoluteSize(), 0.5);
            ASSERT_THAT(idsIn(loaded.getLoads()), ElementsAre("f", "n"));
            EXPECT_EQ(dynamic_cast<const ForceLoad&>(loaded.getLoads()[0]).getMagnitude(), 3.0);
            EXPECT_STREQ(loaded.getLoads()[1].typeName(), "FutureLoad");

            std::map<std::string, Json::Value> firstSaved;
            for (std::size_t round = 0; round < 2; ++round) {
                // Marks the study as changed, so that the save has something to write into the
                // folder it was loaded from.
                rounds[round].markModified();
                ASSERT_TRUE(saves(rounds[round], folder, mode));
                ASSERT_TRUE(loads(rounds[round + 1], folder));
                EXPECT_TRUE(rounds[round + 1].isEqual(rounds[round]));
                // The first round sets the reference and so compares it with itself. The second
                // round is the real check: saving what was reloaded must not alter the project any
                // further.
                if (round == 0) firstSaved = readProject(folder);
                EXPECT_EQ(readProject(folder), firstSaved);
            }
            // The link had no type when it was read and gets the one found in the document when it
            // is saved.
            EXPECT_EQ(firstSaved["s"]["relationships"]["meshsettingsvariables"]["data"],
                      strictJson(linkTo("MeshSettingsVariablesQUOLT", "m")));
            EXPECT_EQ(firstSaved["n"]["type"], "FutureLoad");
            EXPECT_EQ(firstSaved["n"]["attributes"]["Knob"], future["attributes"]["Knob"]);
        }
    }
}

TEST(ObjectContainers, NameThemselvesAndTheBadLink) {
    const std::string good = linkTo("ForceLoad", "a") + ",";
    const std::string missing =
        R"(Incorrect syntax in relationships. "data" array has missing "id" or "type" member: s)";
    const std::string mismatch = " from .json file. C++ type doesn't match type from .json. Object has been skipped.";
    // A sequence is named after the class of its latest element: VandoralObjectsArray<ForceLoad>
    // once the good link has been read, VandoralObjectsArray<FutureLoad> after a FutureLoad link,
    // and VandoralObjectsArray<LoadBase> while it has none. The last row differs, as there the
    // missing object itself is named.
    const struct {
        std::string relationships;
        int code;
        std::string text, context, objectId;
    } cases[] = {
        {R"("loads": 5)", -9995, "Incorrect syntax in relationships: s", "VandoralObjectsArray<LoadBase>", ""},
        {toOne("loads", "{}"), -9995, R"(Incorrect syntax in relationships. "data" is not an array: s)",
         "VandoralObjectsArray<LoadBase>", "s"},
        {toMany("loads", good + R"({"id": [], "type": "x"})"), -9995, missing, "VandoralObjectsArray<ForceLoad>", ""},
        {toMany("loads", linkTo("material", "a")), -9987, "Error while reading object of type 'material'" + mismatch,
         "VandoralObjectsArray<LoadBase>", ""},
        {toMany("loads", linkTo("FutureLoad", "a") + "," + linkTo("Material", "b")), -9987,
         "Error while reading object of type 'Material'" + mismatch, "VandoralObjectsArray<FutureLoad>", ""},
        {toMany("loads", linkTo("Future", "a/b")), -9978, R"(Invalid ObjectId: "a/b")",
         "VandoralObjectsArray<LoadBase>", "s"},
        {toMany("loads", linkTo("ForceLoad", "")), -9968, R"(Cannot get object: ".json")",
         "VandoralObjectsArray<LoadBase>", "s"},
        {toMany("meshsettingsvariables", ""), -9995, "Incorrect syntax in relationships: s",
         "VandoralPtr<MeshSettingsVariablesBase>", ""},
        {toOne("meshsettingsvariables", linkTo("Box", "a")), -9987,
         "Error while reading object of type \"Box\"" + mismatch, "VandoralPtr<MeshSettingsVariablesBase>", ""},
        {toOne("gravityload", linkTo("GravityLoad", "gone")), -9972, R"(Cannot get object: "gone.json")", "GravityLoad",
         "gone"},
    };
    for (const auto& expected : cases) {
        const ScratchFolder folder;
        writeProject(folder, StorageMode::OneFile,
                     {document("ProblemDefinitionStudySimulation", "s", "", expected.relationships),
                      document("ForceLoad", "a")});
        const auto errors = loadErrors(ProblemDefinitionStudySimulation(), folder.path());
        // Each row yields exactly two errors with the same code, first the detailed one and then
        // one from the study that starts with its id.
        ASSERT_THAT(errors, ElementsAre(isMessage(expected.code, expected.text),
                                        isMessage(expected.code, testing::StartsWith("s: "))));
        EXPECT_EQ(errors[0].context, expected.context);
        EXPECT_EQ(errors[0].objectId, expected.objectId) << expected.text;
    }
}

TEST(ObjectSequences, LoadEachLinkedIdOnceAndStopAtTheFirstElementThatCannotBeRead) {
    const ScratchFolder folder;
    writeProject(folder, StorageMode::OneFile,
                 {document("SolverStudySimulation", "s", "",
                           toMany("loads", linkTo("ForceLoad", "a") + "," + linkTo("forceload", "a") + "," +
                                               linkTo("PressureLoad", "b") + "," + linkTo("ForceLoad", "c"))),
                  document("ForceLoad", "a"), document("PressureLoad", "b", R"("Magnitude": "high")"),
                  document("ForceLoad", "c")});

    SolverStudySimulation study;
    VandoralMessages messages;
    EXPECT_FALSE(loadProjectFromPath(study, folder.path(), messages));
    // "b" fails because its magnitude is a text. Reading ends there, so the valid "c" is left out,
    // and the second link to "a", spelled in lower case, adds no duplicate.
    EXPECT_THAT(messages.errors, ElementsAre(isMessage(-9974, "b: Magnitude"), isMessage(-9974, "s: Loads")));
    EXPECT_THAT(idsIn(study.getLoads()), ElementsAre("a"));
    EXPECT_EQ(study.getLoads().state(), ObjectState::New);
}

TEST(PartialLoads, RememberWhatTheyDeferAndRefuseASaveThatWouldLoseIt) {
    const ScratchFolder folder;
    ProblemDefinitionStudySimulation study;
    append<ForceLoad>(study.getLoads(), "a");
    append<PressureLoad>(study.getLoads(), "b");
    append<ForceLoad>(study.getLoads(), "c");
    study.getMeshSettingsVariables().set(withId<MeshSettingsVariablesQUOLT>("m"));
    ASSERT_TRUE(saves(study, folder, StorageMode::OneFile));

    // Loads with the options, lets check look at the result, then saves a study that was assigned
    // from it. The record of what was deferred must therefore travel with the assignment, or the
    // save would succeed and drop the deferred objects.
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
    // "a" and "c" are deferred and only "b" is read. The sequence nevertheless counts as Loaded,
    // so the refusal has to rest on the two unloaded ids.
    EXPECT_FALSE(savesAfter({.partialMode = 2, .deferredClasses = {&typeid(ForceLoad)}}, [](auto& partial) {
        EXPECT_THAT(idsIn(partial.getLoads()), ElementsAre("b"));
        EXPECT_EQ(partial.getLoads().unloadedIds.size(), 2U);
        EXPECT_EQ(partial.getLoads().state(), ObjectState::Loaded);
    }));
    EXPECT_FALSE(
        savesAfter({.partialMode = 2, .deferredClasses = {&typeid(MeshSettingsVariablesQUOLT)}},
                   [](auto& partial) { EXPECT_EQ(partial.getMeshSettingsVariables().pendingId.text(), "m"); }));
    // With partialMode 1 the sequence stays empty and the study itself is marked as partially
    // loaded.
    EXPECT_FALSE(savesAfter({.partialMode = 1}, [](auto& partial) {
        EXPECT_TRUE(partial.getLoads().empty());
        EXPECT_EQ(partial.state(), ObjectState::PartiallyLoaded);
    }));
    // Deferring matches the exact class and not its bases. No stored load is a plain LoadBase, so
    // all three are read and the save goes through.
    EXPECT_TRUE(savesAfter({.partialMode = 2, .deferredClasses = {&typeid(LoadBase)}},
                           [](auto& partial) { EXPECT_EQ(partial.getLoads().size(), 3U); }));
}

TEST(PartialLoads, LoseNothingThatAnotherLoadHasRead) {
    const ScratchFolder folder;
    ShapeGenerationSetup stored;
    append<ForceLoad>(stored.getLoads(), "a");
    ASSERT_TRUE(saves(stored, folder, StorageMode::OneFile));

    ShapeGenerationSetup setup;
    // Without a list of classes, partialMode 2 defers the linked load whatever its class. The full
    // load that follows reads it and clears the list of unloaded ids.
    ASSERT_TRUE(loads(setup, folder, {.partialMode = 2}));
    ASSERT_TRUE(loads(setup, folder));
    EXPECT_THAT(setup.getLoads().unloadedIds, IsEmpty());
    ASSERT_TRUE(loads(setup, folder, {.partialMode = 2}));
    EXPECT_EQ(setup.getLoads().unloadedIds.size(), 1U);
    // One id is listed as unloaded again, but its object has been in memory since the full load,
    // so nothing would be lost and the save is allowed.
    EXPECT_TRUE(saves(setup, folder, StorageMode::OneFile));
}

}  // namespace
}  // namespace VandoralDataModel
