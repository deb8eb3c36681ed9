/*
 * Saves projects built in memory into scratch folders and checks the exact bytes, file names,
 * messages and object states that result, then loads the folders again to compare. The first tests
 * pin the text of both storage forms, and a filler that walks property descriptors round-trips the
 * classes of the factory table through both. The middle tests cover refused saves and the caller's
 * own files, where a failed save must leave the folder as it was. The last group shares a fixture
 * whose study is already on disk, and follows what full saves and changed-only saves do to its
 * link files; there the order of saves and loads is what is tested.
 */
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/Stamps.h>
#include <DataModel/Schema/Factory.h>
#include <Support/Projects.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

namespace VandoralDataModel {
namespace {

using namespace Support;
using testing::ElementsAre;
using testing::IsEmpty;

using Study = ProblemDefinitionStudySimulation;

/// In expected texts, '>' stands for a tab and '$' for a blank at the end of a line.
std::string layout(const char* text) { return replaceAll(replaceAll(text, ">", "\t"), "$", " "); }

// Two linked objects are enough to show a relationship in the document. The values are picked for
// their text: 0.1 has no exact binary form and comes out with 17 digits as 0.10000000000000001,
// the quote in the custom key must be escaped, and -8 shows a negative array element.
GeometryParent smallTree() {
    auto data = withId<GeometryParentThickenData>("t");
    data.setThickness(0.1);
    data.getSurfaces().assign({7, -8});
    auto parent = withId<GeometryParent>("p");
    parent.setCustomEntry("a\"b", "c");
    parent.getData().set(data);
    return parent;
}

TEST(Layout, OfTheOneDocumentIsFixedToTheByte) {
    const ScratchFolder folder;
    GeometryParent root = smallTree();
    ASSERT_TRUE(saves(root, folder, StorageMode::OneFile));
    EXPECT_THAT(folder.names(), ElementsAre("project.json"));
    // The literal has a line break right after its opening parenthesis, so the one document starts
    // with an empty line, while the separate documents below start with their brace. Neither form
    // ends with a line break.
    EXPECT_EQ(folder.read("project.json"), layout(R"(
{
>"data" :
>[
>>{
>>>"type" : "GeometryParent",
>>>"id" : "p",
>>>"attributes" :$
>>>{

>>>"ExternalData" :$
>>>{
>>>>"00000000-F192-49E4-8AFA-7DAB79A25D85" :$
>>>>{
>>>>>"a\"b" : "c"
>>>>}
>>>},
>>>>"GeometryId" : ""
>>>},
>>>"relationships" :
>>>{
>>>>"data" :$
>>>>{
>>>>>"data" :
>>>>>{
>>>>>>"id" : "t",
>>>>>>"type" : "GeometryParentThickenData"
>>>>>}
>>>>}
>>>}
>>},
>>{
>>>"type" : "GeometryParentThickenData",
>>>"id" : "t",
>>>"attributes" :$
>>>{
>>>>"Thickness" : 0.10000000000000001,
>>>>"Surfaces" : [
>>>7,
>>>-8
>>],
>>>>"Body" : 0
>>>}
>>}
>]
})"));
}

TEST(Layout, OfSeparateDocumentsIsFixedToTheByte) {
    const ScratchFolder folder;
    auto root = withId<AttributeAssignment>("r");
    // "b" goes in before "a" so that two orders can be told apart: the relationships document must
    // keep the order of the container, b then a, while the folder's names are listed sorted.
    append<AttributeGeometryAssignment>(root.getAttributes(), "b");
    append<AttributeGeometryAssignment>(root.getAttributes(), "a");
    // This object has no links, so the second save adds e.json alone, without a relationships
    // document. It also shows that saving another root into the folder leaves the documents of the
    // first.
    auto empty = withId<GeometryParentDataBase>("e");
    ASSERT_TRUE(saves(root, folder, StorageMode::SeparatedFiles));
    ASSERT_TRUE(saves(empty, folder, StorageMode::SeparatedFiles));

    EXPECT_THAT(folder.names(), ElementsAre("a.json", "b.json", "e.json", "r.json", "r.relationships.json"));
    EXPECT_EQ(folder.read("e.json"), layout(R"({
>"data" :
>[{
>>"type" : "GeometryParentDataBase",
>>"id" : "e",
>>"attributes" :$
>>{

>>}
>}]
})"));
    EXPECT_EQ(folder.read("r.relationships.json"), layout(R"({
>"relationships" :
>{
>>"attributes" :$
>>{
>>>"data" :
>>>[
>>>>{
>>>>>"id" : "b",
>>>>>"type" : "AttributeGeometryAssignment"
>>>>},
>>>>{
>>>>>"id" : "a",
>>>>>"type" : "AttributeGeometryAssignment"
>>>>}
>>>]
>>}
>}
})"));
}

/// A set of process settings, laid out by hand in both forms. Its code carries two attributes of a newer version.
const std::map<std::string, std::string> kHandWritten[] = {
    {{"project.json", R"(
{
>"data" :
>[
>>{
>>>"type" : "Tset",
>>>"id" : "set",
>>>"attributes" :$
>>>{

>>>"ExternalData" :$
>>>{
>>>>"00000000-F192-49E4-8AFA-7DAB79A25D85" :$
>>>>{
>>>>>"k" : "v"
>>>>}
>>>},
>>>>"Type" : "InjectionMoldingParameter",
>>>>"InjectionMoldingParameterType" : "Tset",
>>>>"TsetId" : 7,
>>>>"TsetSubId" : 0,
>>>>"Description" : "",
>>>>"Name" : "a\"b"
>>>},
>>>"relationships" :
>>>{
>>>>"tcodes" :$
>>>>{
>>>>>"data" :
>>>>>[
>>>>>>{
>>>>>>>"id" : "c1",
>>>>>>>"type" : "Tcode"
>>>>>>}
>>>>>]
>>>>}
>>>}
>>},
>>{
>>>"type" : "Tcode",
>>>"id" : "c1",
>>>"attributes" :$
>>>{
>>>>"Type" : "InjectionMoldingParameter",
>>>>"InjectionMoldingParameterType" : "Tcode",
>>>>"TcodeId" : 1,
>>>>"Description" : "x",
>>>>"Values" : [],
>>>>"Foo" : "b\"r",
>>>>"Zed" : [
>>>>>"a",
>>>>>"b"
>>>>]
>>>}
>>}
>]
})"}},
    {{"set.json", R"({
>"data" :
>[{
>>"type" : "Tset",
>>"id" : "set",
>>"attributes" :$
>>{

>>>"ExternalData" :$
>>>{
>>>>"00000000-F192-49E4-8AFA-7DAB79A25D85" :$
>>>>{
>>>>>"k" : "v"
>>>>}
>>>},
>>>"Type" : "InjectionMoldingParameter",
>>>"InjectionMoldingParameterType" : "Tset",
>>>"TsetId" : 7,
>>>"TsetSubId" : 0,
>>>"Description" : "",
>>>"Name" : "a\"b"
>>}
>}]
})"},
     {"set.relationships.json", R"({
>"relationships" :
>{
>>"tcodes" :$
>>{
>>>"data" :
>>>[
>>>>{
>>>>>"id" : "c1",
>>>>>"type" : "Tcode"
>>>>}
>>>]
>>}
>}
})"},
     {"c1.json", R"({
>"data" :
>[{
>>"type" : "Tcode",
>>"id" : "c1",
>>"attributes" :$
>>{
>>>"Type" : "InjectionMoldingParameter",
>>>"InjectionMoldingParameterType" : "Tcode",
>>>"TcodeId" : 1,
>>>"Description" : "x",
>>>"Values" : [],
>>>"Foo" : "b\"r",
>>>"Zed" : [
>>>>"a",
>>>>"b"
>>>]
>>}
>}]
})"}},
};

// Maps each name to its whole text, so that one comparison catches a missing file, a surplus one
// and a changed byte.
std::map<std::string, std::string> filesIn(const ScratchFolder& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : folder.names()) files[name] = folder.read(name);
    return files;
}

TEST(Layout, OfHandWrittenFoldersComesBackToTheByteInEitherForm) {
    // The order must match that of kHandWritten, since one index picks both the storage mode and
    // the expected texts: 0 is the one document, 1 the separate ones.
    const StorageMode modes[] = {StorageMode::OneFile, StorageMode::SeparatedFiles};
    std::map<std::string, std::string> expected[2];
    for (std::size_t form = 0; form < 2; ++form) {
        for (const auto& [name, text] : kHandWritten[form]) expected[form][name] = layout(text.c_str());
    }
    for (std::size_t from = 0; from < 2; ++from) {
        const ScratchFolder source;
        for (const auto& [name, text] : expected[from]) source.write(name, text);
        Tset set;
        ASSERT_TRUE(loads(set, source));
        ASSERT_EQ(set.getTcodes().size(), 1U);
        // Saving over the folder it came from must change nothing, neither the bytes nor the set
        // of files. That covers the attributes "Foo" and "Zed" too, which have to survive the load
        // to be written again.
        ASSERT_TRUE(saves(set, source, modes[from]));
        EXPECT_EQ(filesIn(source), expected[from]) << from;

        // Both forms are written from each source, so the loaded object must not remember anything
        // of the form it was read from: 0 to 1 and 1 to 0 are checked as well as 0 to 0 and 1 to
        // 1.
        for (std::size_t to = 0; to < 2; ++to) {
            const ScratchFolder target;
            ASSERT_TRUE(saves(set, target, modes[to]));
            EXPECT_EQ(filesIn(target), expected[to]) << from << " to " << to;
        }
    }
}

/// Gives every property below an object a value of its own, and every container an element.
struct Filler {
    // Levels of containers still to be filled. Each step into a container's element takes one off,
    // and at 0 containers of objects stay empty.
    int depth;
    // A reference, so that nested fillers and those of later classes go on counting where the last
    // one stopped, and a value that lands in the wrong property is likely to be noticed.
    int& counter;

    void fill(VandoralObject& object) {
        findProperty(object.classDescriptor(), [&](const PropertyDescriptor& property) {
            // The root's "Version" is checked on loading, even where it is a plain text.
            if (!isIdProperty(property) && std::string_view(property.name) != "Version") {
                // The visit turns the property's member pointer into its real type and so picks
                // the overload of set below that fits it.
                std::visit([&](auto* member) { set(*member); }, property.member(object));
            }
            // Nothing is being looked for: false keeps the search going, so that it passes through
            // the remaining properties too.
            return false;
        });
    }

    // A quote, a control character, a letter outside ASCII and a line break each put the escaping
    // or encoding to the test. The number at the end makes the text unique.
    void set(std::string& text) { text = "\"\x01é\n" + std::to_string(++counter); }
    void set(VandoralEnum& value) { value.fromString(value.table().entries.back().name, false); }
    void set(bool& flag) { flag = !flag; }
    // Thirds and the like have no finite binary form, so a writer that drops digits is found out.
    // With the counter at 3 the value is about -0.1111.
    void set(std::floating_point auto& real) { real = -1.0F / static_cast<float>(++counter) / 3.0; }
    void set(VandoralJson& json) { json = strictJson(R"({"a": [1, 2.5, {"b": null}]})"); }
    void set(VandoralUniqueId& id) { id = VandoralUniqueId(); }
    // These two overloads only give the visit something to call. Saving itself may raise a version
    // or stamp an unset date, so the values are left as the factory made them.
    void set(Version& /*version*/) {}
    void set(DateTime& /*time*/) {}
    template <std::integral T>
    void set(T& number) {
        // Values near the top of the type's range show up any detour through a narrower type or a
        // double. If the counter becomes 206, an int32 gets 2147483647 - 6 = 2147483641. The
        // remainder stays below 100, which fits even an 8-bit type. Flags do not come here, as the
        // overload for bool is preferred over the template.
        number = std::numeric_limits<T>::max() - static_cast<T>(++counter % 100);
    }

    // Sequences of plain values get their elements first. A nested object that is neither array
    // nor pointer is filled where it stands, at the same depth, and only a container of objects
    // uses up a level.
    void set(VandoralObject& member) {
        appendIfSequenceOf<bool, std::int32_t, std::int64_t, float, double, std::string, VandoralUniqueId, PlaneType,
                           MeshFieldType, ProcessConditionsType, ResultDisplayType, SolveStateType>(member);
        if (!member.isArray() && !member.isPtr()) return fill(member);
        // Some classes can hold their own kind, as a VisualSurface can among its attributes, so
        // without this stop the filling would never end.
        if (depth == 0) return;
        // The classes that a container accepts are not known here, so they are offered one after
        // the other until one is taken: a negative index from addCopy or false from set means
        // refused. A container that refuses them all stays empty.
        for (const FactoryEntry& entry : factoryTable()) {
            const auto element = entry.create();
            auto* sequence = dynamic_cast<ObjectSequence*>(&member);
            auto* single = dynamic_cast<SingleObject*>(&member);
            if (sequence != nullptr ? sequence->addCopy(*element) < 0 : !single->set(*element)) continue;
            // The element is fetched back from the container, so that what gets filled is the
            // object that will be saved and not the one that was offered.
            return Filler{depth - 1, counter}.fill(sequence != nullptr ? sequence->objectAt(0) : *single->heldObject());
        }
    }

    template <class... T>
    void appendIfSequenceOf(VandoralObject& member) {
        // A cast to the wrong sequence type gives null, which ends the loop before its first turn,
        // so the fold below can try the types blindly. Two elements are added so that the
        // separator between them is written as well.
        const auto appendTo = [&]<class U>(VandoralArray<U>* sequence) {
            for (int i = 0; sequence != nullptr && i < 2; ++i) {
                U value{};
                set(value);
                sequence->append(value);
            }
        };
        (appendTo(dynamic_cast<VandoralArray<T>*>(&member)), ...);
    }
};

TEST(RoundTrip, EveryClassComesBackEqualFromBothForms) {
    int counter = 0;
    for (const FactoryEntry& entry : factoryTable()) {
        SCOPED_TRACE(entry.key);
        const auto original = entry.create();
        Filler{1, counter}.fill(*original);
        // The filler skips "Version" by name, so the two kinds of root that keep it as a plain
        // text are given one here that the load accepts.
        if (auto* data = dynamic_cast<ApplicationData*>(original.get())) data->setVersion("1.0.0");
        if (auto* model = dynamic_cast<VolumetricModelBase*>(original.get())) model->setVersion("1.0.0");

        for (const StorageMode mode : kBothModes) {
            const ScratchFolder folder;
            ASSERT_TRUE(saves(*original, folder, mode));
            EXPECT_EQ(original->state(), ObjectState::Written);
            EXPECT_TRUE(readProject(folder).contains(original->id().text()));

            const auto loaded = entry.create();
            VandoralMessages messages;
            ASSERT_TRUE(withMessages(loadProjectFromPath(*loaded, folder / original->fileName(), messages), messages));
            // A clean load says exactly one thing, the message with code 1; a warning about a
            // property that did not come back would make a second.
            EXPECT_THAT(messages.select(true, true, true), ElementsAre(isMessage(1)));
            EXPECT_TRUE(loaded->isEqual(*original));
            EXPECT_STREQ(nameText(*loaded), nameText(*original));
        }
    }
}

TEST(Saving, RaisesOldVersionsStampsUnsetDatesAndLeavesOutOnlyTheDefault) {
    const ScratchFolder folder;
    Study study;
    study.setVersion({13, 0, 9, "13.0.9"});
    // The two versions lie on either side of the one that the save writes: 13.0.9 is raised to
    // 14.160.5, while 14.160.6 is already higher and must not be lowered.
    auto& run = append<SolverStudySimulation>(study.getSolverStudies(), "run");
    run.setVersion({14, 160, 6, "14.160.6"});
    // The fields run from the seconds up to the year, so this is 03:04:05 on 2 January 2020.
    append<DesignOutcome>(run.getDesignOutcomes(), "dated").setCreationTime({5, 4, 3, 2, 1, 2020});
    const auto& undated = append<DesignOutcome>(run.getDesignOutcomes(), "undated");
    append<InjectionLocation>(study.getAttributes(), "plain");
    append<InjectionLocation>(study.getAttributes(), "set").setMaterialTsetId(run.id());
    ASSERT_TRUE(saves(study, folder, StorageMode::OneFile));

    auto documents = readProject(folder);
    EXPECT_EQ(documents[study.id().text()]["attributes"]["Version"], "14.160.5");
    EXPECT_EQ(documents["run"]["attributes"]["Version"], "14.160.6");
    EXPECT_EQ(documents["dated"]["attributes"]["CreationTime"], "2020-01-02T03:04:05Z");
    // The stamp must reach the object in memory as well as the document, or the two would differ
    // after the save. The year below shows that it came from the clock and not from an empty date.
    EXPECT_EQ(DateTime::fromText(documents["undated"]["attributes"]["CreationTime"].asString()),
              undated.getCreationTime());
    EXPECT_GE(undated.getCreationTime().year, 2024);
    EXPECT_FALSE(documents["plain"]["attributes"].isMember("MaterialTsetId"));
    EXPECT_EQ(documents["set"]["attributes"]["MaterialTsetId"], "run");
}

// Large values that repeat are written once; those that only look alike must keep their own texts.
TEST(Saving, WritesEachFreeJsonValueAsItIsWhereLargeOnesRepeat) {
    Json::Value large(Json::arrayValue);
    for (int i = 0; i < 20'000; ++i) large.append(i + 0.5);
    const auto with = [&](Json::ArrayIndex index, const Json::Value& element) {
        Json::Value other = large;
        other[index] = element;
        return other;
    };
    // Each neighbour differs from the large array in one way that a careless comparison could
    // miss. Element 7 is 7.5 already, so -7.5 changes only a sign, and putting 7.5 there gives an
    // equal value that was built separately. -0.0 and 0.0 compare equal as numbers but have
    // different texts, and the last one differs only in its final element.
    const VandoralJson values[] = {VandoralJson(large),          VandoralJson(large),
                                   VandoralJson(with(7, -7.5)),  VandoralJson(with(7, 7.5)),
                                   VandoralJson(with(0, -0.0)),  VandoralJson(with(0, 0.0)),
                                   VandoralJson(with(19'999, 0))};
    ProjectSimulation project;
    auto& group = append<ApplicationData>(project.getApplicationData(), "group");
    for (std::size_t i = 0; i < std::size(values); ++i) {
        append<ApplicationDataItem>(group.getData(), "item" + std::to_string(i)).setValue(values[i]);
    }
    ApplicationDataItem copy = group.getData()[0];  // Shares the value of the first.
    copy.setId("shared");
    group.getData().addCopy(copy);

    const ScratchFolder folder;
    ASSERT_TRUE(saves(project, folder, StorageMode::OneFile));
    ProjectSimulation loaded;
    ASSERT_TRUE(loads(loaded, folder));
    const auto& items = loaded.getApplicationData()[0].getData();
    ASSERT_EQ(items.size(), std::size(values) + 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // There is one item more than there are values: item 7 is the added copy, which falls past
        // the end and is compared with value 0.
        const VandoralJson& expected = values[i < std::size(values) ? i : 0];
        // Each text is long enough to be unreadable in a failure.
        EXPECT_TRUE(items[i].getValue().toText(-1) == expected.toText(-1)) << items[i].id().text();
    }
}

TEST(Saving, SaysWhatWentWrongOrWhereItWrote) {
    const ScratchFolder folder;
    folder.write("file", "");
    folder.write("blocked/project.json/x", "");
    // Gives the messages of all kinds in one list, so that ElementsAre also rules out surplus
    // ones. The check inside ties the result to them: a save succeeds exactly when it reports no
    // error.
    const auto messagesOf = [](const std::string& path, StorageMode mode) {
        Project project;
        VandoralMessages messages;
        const bool saved = saveProject(project, path, messages, mode);
        EXPECT_EQ(saved, messages.errors.empty());
        return messages.select(true, true, true);
    };
    const std::string base = toBackslashes(folder.path());
    constexpr StorageMode kMode = StorageMode::OneFile;

    EXPECT_THAT(messagesOf("", kMode), ElementsAre(isMessage(-9998, "Folder name cannot be empty.")));
    // A refusal of the system is followed by its reason, whatever the user's rights.
    EXPECT_THAT(messagesOf(folder / "file", kMode),
                ElementsAre(isMessage(-9993, "Cannot create directory " + base + "\\file"),
                            isMessage(-9993, base + "\\file: File exists")));
    EXPECT_THAT(messagesOf(folder / "file/sub", kMode),
                ElementsAre(isMessage(-9993, "Cannot create directory " + base + "\\file\\sub"),
                            isMessage(-9993, base + "\\file\\sub: Not a directory")));
    // The enumeration has no such value, so this reaches the answer to an unknown mode. The folder
    // itself is fine, which keeps other errors out of the list.
    EXPECT_THAT(messagesOf(folder.path(), StorageMode{2}), ElementsAre(isMessage(-9988, "Error while saving")));
    // The one document cannot be written. What lies in its place is no project's, so separate documents go beside it.
    EXPECT_THAT(messagesOf(folder / "blocked", kMode),
                ElementsAre(isMessage(-9988, "Error during save to \"" + base + "\\blocked\" directory"),
                            isMessage(-9988, base + "\\blocked\\project.json: Is a directory")));
    EXPECT_THAT(messagesOf(folder / "blocked", StorageMode::SeparatedFiles),
                ElementsAre(isMessage(1, "Save successful for path: " + (folder / "blocked"))));
    EXPECT_TRUE(folder.has("blocked/project.json/x"));
    EXPECT_THAT(messagesOf(folder / "a/b", kMode),
                ElementsAre(isMessage(1, "Save successful for path: " + (folder / "a/b"))));
}

TEST(Saving, NamesTheOwnerOfAMemberThatCannotBeSavedAndWritesNothing) {
    for (const StorageMode mode : kBothModes) {
        const ScratchFolder folder;
        auto load = withId<ForceLoad>("f");
        // Marks the direction vector as only partly loaded. Writing it would replace stored data
        // with an incomplete object, so the whole save is refused, and the message names the force
        // load "f" that holds it.
        load.getDirectionUnitVector().setLoadState(/*partial=*/true);
        VandoralMessages messages;
        EXPECT_FALSE(saveProject(load, folder.path(), messages, mode));
        EXPECT_THAT(messages.errors, ElementsAre(isMessage(-9976, "Project is not fully loaded"),
                                                 isMessage(-9976, "Cannot save object with ID=f internal or binary")));
        EXPECT_THAT(messages.infos, IsEmpty());
        EXPECT_THAT(folder.names(), IsEmpty());
        // A failed save must not mark the object as written, or a later save could take it for
        // stored and skip it.
        EXPECT_TRUE(load.isNew());
    }
}

TEST(Saving, RefusesIdsThatWouldMakeTheFolderUnloadable) {
    // The copy keeps the id "v", so the surface would be listed as a member of itself. The second
    // case gives one id to objects of two different classes, so that a link to "x" would be
    // ambiguous.
    auto ownOwner = withId<VisualSurface>("v");
    ownOwner.getAttributes().addCopy(ownOwner);
    ProblemDefinitionStudySimulation twoClasses;
    append<ForceLoad>(twoClasses.getLoads(), "x");
    append<LoadCase>(twoClasses.getLoadCases(), "x");

    for (VandoralObject* root : std::initializer_list<VandoralObject*>{&ownOwner, &twoClasses}) {
        const ScratchFolder folder;
        VandoralMessages messages;
        EXPECT_FALSE(saveProject(*root, folder.path(), messages, StorageMode::OneFile));
        EXPECT_THAT(messages.errors,
                    testing::Contains(isMessage(
                        -9967,
                        "Corrupted relationship, inconsistent id found. This situation may happen when adding "
                        "object that was modified outside of the project, and it contains id already defined "
                        "in the project.")));
        EXPECT_THAT(folder.names(), IsEmpty());
    }
}

TEST(Saving, OfARootThatIsNoProjectLeavesTheOtherForm) {
    const ScratchFolder folder;
    auto load = withId<ForceLoad>("f");
    // The form alternates three times so that both directions are covered: the second save finds
    // project.json there and the third finds f.json, and at the end both are still present.
    ASSERT_TRUE(saves(load, folder, StorageMode::OneFile));
    ASSERT_TRUE(saves(load, folder, StorageMode::SeparatedFiles));
    ASSERT_TRUE(saves(load, folder, StorageMode::OneFile));
    EXPECT_TRUE(folder.has("project.json"));
    EXPECT_TRUE(folder.has("f.json"));
}

TEST(Saving, RefusesAnObjectWhoseDocumentWouldBeTheProjectFile) {
    const ScratchFolder folder;
    folder.write("project.json", "precious");
    // A separate document is named after its object's id, so the id "project" would lead to
    // project.json. The text already there is not a project, and must survive.
    auto root = withId<Project>("project");
    EXPECT_FALSE(saves(root, folder, StorageMode::SeparatedFiles));
    EXPECT_EQ(folder.read("project.json"), "precious");
}

TEST(Saving, PutsTheCallersFilesInPlaceWithTheProjectOrNotAtAll) {
    const ScratchFolder folder;
    Project project;
    project.setName("first");
    std::map<std::string, std::string> files = {{"notes.txt", "first notes"}};
    ASSERT_TRUE(saves(project, folder, StorageMode::OneFile, {.companionFiles = &files}));
    EXPECT_THAT(folder.names(), ElementsAre("notes.txt", "project.json"));
    EXPECT_EQ(folder.read("notes.txt"), "first notes");
    const std::string saved = folder.read("project.json");

    // Neither the project's own names nor a file that cannot be replaced: then nothing changes.
    project.setName("second");
    folder.write("blocked/inside", "");
    // In turn: the project's own document, the same name in other letter case, the journal, a path
    // into a subfolder, and a name held by a folder that is not empty.
    for (const char* name : {"project.json", "PROJECT.JSON", "save.vandoral-journal", "sub/notes.txt", "blocked"}) {
        SCOPED_TRACE(name);
        // An acceptable file goes along with each refused one, so that the checks below would show
        // a save that had put the first in place before it failed on the second.
        files = {{"notes.txt", "second notes"}, {name, "in the way"}};
        EXPECT_FALSE(saves(project, folder, StorageMode::OneFile, {.companionFiles = &files}));
        EXPECT_THAT(folder.names(), ElementsAre("blocked", "notes.txt", "project.json"));
        EXPECT_EQ(folder.read("notes.txt"), "first notes");
        EXPECT_EQ(folder.read("project.json"), saved);
    }

    // A save without them leaves them as they are.
    ASSERT_TRUE(saves(project, folder, StorageMode::OneFile));
    EXPECT_EQ(folder.read("notes.txt"), "first notes");
    EXPECT_NE(folder.read("project.json"), saved);
}

TEST(Saving, RemovesTheCallersFilesThatItNamesWithTheProjectAndNothingElse) {
    const ScratchFolder folder;
    Project project;
    project.setName("first");
    std::map<std::string, std::string> files = {{"notes.txt", "notes"}, {"other.txt", "other"}};
    ASSERT_TRUE(saves(project, folder, StorageMode::OneFile, {.companionFiles = &files}));
    folder.write("blocked/inside", "");
    // The link leads to a file that the save is not told to remove. Its survival, and that of
    // other.txt, shows that the removal neither takes links nor follows them.
    std::filesystem::create_symlink(folder / "other.txt", folder / "link.txt");
    const std::string saved = folder.read("project.json");

    // The project's own names are refused, and then nothing changes.
    project.setName("second");
    for (const char* name : {"project.json", "save.vandoral-journal", "sub/notes.txt", "x.vandoral-tmp"}) {
        SCOPED_TRACE(name);
        const std::set<std::string> gone = {"notes.txt", name};
        EXPECT_FALSE(saves(project, folder, StorageMode::OneFile, {.removedCompanionFiles = &gone}));
        EXPECT_THAT(folder.names(), ElementsAre("blocked", "link.txt", "notes.txt", "other.txt", "project.json"));
        EXPECT_EQ(folder.read("project.json"), saved);
    }

    // What is no regular file is not the caller's, nor is a file of another name; a name that is not there is none.
    const std::set<std::string> gone = {"notes.txt", "blocked", "link.txt", "missing.txt"};
    // Names that are passed over do not make the save fail, unlike the reserved names above: only
    // notes.txt goes, and the project is written.
    ASSERT_TRUE(saves(project, folder, StorageMode::OneFile, {.removedCompanionFiles = &gone}));
    EXPECT_THAT(folder.names(), ElementsAre("blocked", "link.txt", "other.txt", "project.json"));
    EXPECT_EQ(folder.read("other.txt"), "other");
    EXPECT_NE(folder.read("project.json"), saved);
}

TEST(Saving, GivesTheCopyOfASourceThatIsOnlyEverReplacedAsASecondNameOfIt) {
    const ScratchFolder folder;
    const ScratchFolder sources;
    sources.write("view.jpg", "picture");
    // The caller's promise that this path is only ever given a new file and is never written in
    // place. Sharing one file under two names depends on it, since a write in place would change
    // the project's copy too.
    const std::set<std::string> replacedWhole = {sources / "view.jpg"};
    // To be called after the save, when the thumbnail's data path leads to the project's own copy
    // rather than to the source.
    const auto copyIn = [](const Project& project) { return nativePath(project.getThumbnail().dataFilePath()); };

    Project project;
    project.getThumbnail().setSourcePath(sources / "view.jpg");
    ASSERT_TRUE(saves(project, folder, StorageMode::OneFile, {.sourcesReplacedWhole = &replacedWhole}));
    EXPECT_TRUE(isSameFile(copyIn(project), sources / "view.jpg"));
    // Replaced, the source takes nothing of the project's with it.
    ASSERT_TRUE(replaceFile(sources / "view.jpg", "another picture"));
    EXPECT_EQ(readFile(copyIn(project)), "picture");

    // Any other source is copied.
    Project other;
    other.getThumbnail().setSourcePath(sources / "view.jpg");
    ASSERT_TRUE(saves(other, folder, StorageMode::OneFile));
    EXPECT_FALSE(isSameFile(copyIn(other), sources / "view.jpg"));
    EXPECT_EQ(readFile(copyIn(other)), "another picture");

    // So is one on another file system, where it can have no second name in the folder.
    const std::filesystem::path memory = "/dev/shm/vandoral-source-" + std::to_string(getpid());
    struct stat shared {};
    struct stat own {};
    // A hard link cannot cross file systems, so this part needs two of them. Where there is no
    // /dev/shm, or the scratch folder lies on the same device, the test ends here without a
    // failure.
    if (stat("/dev/shm", &shared) != 0 || stat(folder.path().c_str(), &own) != 0 || shared.st_dev == own.st_dev) {
        return;
    }
    std::filesystem::create_directory(memory);
    ASSERT_TRUE(replaceFile((memory / "view.jpg").string(), "far picture"));
    const std::set<std::string> far = {(memory / "view.jpg").string()};
    Project distant;
    distant.getThumbnail().setSourcePath((memory / "view.jpg").string());
    // The result is kept until the folder in shared memory has been removed, because a failed
    // assertion returns from the test at once and would leave it behind.
    const bool isSaved = saves(distant, folder, StorageMode::OneFile, {.sourcesReplacedWhole = &far});
    std::filesystem::remove_all(memory);
    ASSERT_TRUE(isSaved);
    EXPECT_EQ(readFile(copyIn(distant)), "far picture");
}

class SeparateDocuments : public testing::Test {
protected:
    static constexpr StorageMode kMode = StorageMode::SeparatedFiles;
    static constexpr SaveOptions kOnlyChanged{.onlyChanged = true};

    // The study under test is loaded from the folder and not merely saved into it, so each test
    // starts with unchanged objects that have a stored counterpart: study "s" with the force loads
    // "a" and "b".
    void SetUp() override {
        auto first = withId<Study>("s");
        append<ForceLoad>(first.getLoads(), "a");
        append<ForceLoad>(first.getLoads(), "b");
        ASSERT_TRUE(saves(first, folder, kMode));
        ASSERT_TRUE(loads(study, folder));
    }

    // Loads the folder into a fresh study and gives the ids of its loads in order. With link files
    // the result must also equal the study in memory. Without them it may lag behind changed-only
    // saves, so no equality is asked. The checks are expectations, as an assertion cannot be used
    // in a function that returns a value.
    std::vector<std::string> storedLoads(bool withLinkFiles = true) const {
        Study stored;
        EXPECT_TRUE(loads(stored, folder, {.listRelationshipFiles = withLinkFiles}));
        EXPECT_TRUE(!withLinkFiles || stored.isEqual(study));
        return idsIn(stored.getLoads());
    }

    const ScratchFolder folder;
    Study study;
};

TEST_F(SeparateDocuments, AreRewrittenOnlyWhereSomethingChanged) {
    // A file put in place anew has a new time of status change, whatever number the file system gives it.
    std::map<std::string, std::optional<FileStamp>> before;
    for (const std::string& name : folder.names()) before[name] = stampOf(folder / name);
    study.getLoads()[1].setDescription("edited");
    ASSERT_TRUE(saves(study, folder, kMode));

    for (const std::string& name : folder.names()) {
        ASSERT_TRUE(before.contains(name)) << name;
        // Both directions at once: the stamp of b.json must differ, and that of any other file
        // must be the same as before the save.
        EXPECT_EQ(stampOf(folder / name) != before[name], name == "b.json") << name;
    }
    EXPECT_THAT(storedLoads(), ElementsAre("a", "b"));
}

TEST_F(SeparateDocuments, FollowAnAssignmentFromAnUnchangedObject) {
    auto& a = dynamic_cast<ForceLoad&>(study.getLoads()[0]);
    const ForceLoad before = a;
    a.setMagnitude(5.0);
    ASSERT_TRUE(saves(study, folder, kMode, kOnlyChanged));

    a = before;
    a.getDirectionUnitVector() = dynamic_cast<ForceLoad&>(study.getLoads()[1]).getDirectionUnitVector();
    // The object says that it is unchanged, for it took that state from the copy, yet the folder
    // now holds the magnitude 5.0. A save that trusted the state alone would skip it, and the
    // comparison in storedLoads would fail.
    ASSERT_EQ(a.state(), ObjectState::Loaded);
    ASSERT_TRUE(saves(study, folder, kMode, kOnlyChanged));
    EXPECT_THAT(storedLoads(), ElementsAre("a", "b"));
}

TEST_F(SeparateDocuments, ChangedOnlySavesPutNewLinksIntoFilesOfTheirOwn) {
    const std::string before = folder.read("s.relationships.json");
    append<PressureLoad>(study.getLoads(), "c");
    append<PressureLoad>(study.getLoads(), "d");
    ASSERT_TRUE(saves(study, folder, kMode, kOnlyChanged));
    // A changed-only save leaves the main list of links as it was and gives the new load a file of
    // its own. A reader that ignores such files therefore still sees only "a" and "b".
    EXPECT_EQ(folder.read("s.relationships.json"), before);
    EXPECT_EQ(strictJson(folder.read("s.relationships.c.json"))["relationships"],
              strictJson("{" + toMany("loads", linkTo("PressureLoad", "c")) + "}"));
    EXPECT_THAT(storedLoads(), ElementsAre("a", "b", "c", "d"));
    EXPECT_THAT(storedLoads(false), ElementsAre("a", "b"));

    study.getLoads().removeAt(2);
    ASSERT_TRUE(saves(study, folder, kMode, kOnlyChanged));
    EXPECT_THAT(storedLoads(), ElementsAre("a", "b", "d"));

    // A full save gathers the links in the main document again, so that a plain load finds "d" and
    // the separate link file is gone.
    ASSERT_TRUE(saves(study, folder, kMode));
    EXPECT_THAT(storedLoads(false), ElementsAre("a", "b", "d"));
    EXPECT_FALSE(folder.has("s.relationships.d.json"));
}

TEST_F(SeparateDocuments, ANewOwnerIsLinkedToAStoredMemberEvenInAChangedOnlySave) {
    // The vector is already stored and has not changed, so nothing about it asks for writing. The
    // link is needed because its owner is new; without it "c" would load with another vector.
    append<ForceLoad>(study.getLoads(), "c").getDirectionUnitVector() =
        study.getLoads().getFirstOfType<ForceLoad>()->getDirectionUnitVector();
    ASSERT_TRUE(saves(study, folder, kMode, kOnlyChanged));
    EXPECT_THAT(storedLoads(), ElementsAre("a", "b", "c"));
}

TEST_F(SeparateDocuments, WhatAnAssignmentPutsOutDoesNotComeBackThroughItsLinkFile) {
    append<PressureLoad>(study.getLoads(), "c");
    // Three kinds of member get link files here: a list of loads, a holder that may be empty, and
    // a member that is always there. Each is then replaced by assignment, and none of the old
    // links may win on loading.
    study.getMeshSettingsVariables().set(MeshSettingsVariablesQUOLT());
    study.getGravityLoad() = withId<GravityLoad>("g1");
    ASSERT_TRUE(saves(study, folder, kMode, kOnlyChanged));

    ProblemDefinitionStudySimulation other;
    append<ForceLoad>(other.getLoads(), "d");
    study.getLoads() = other.getLoads();
    study.getMeshSettingsVariables() = other.getMeshSettingsVariables();
    study.getGravityLoad() = withId<GravityLoad>("g2");
    ASSERT_TRUE(saves(study, folder, kMode, kOnlyChanged));

    ProblemDefinitionStudySimulation again;
    ASSERT_TRUE(loads(again, folder, {.listRelationshipFiles = true}));
    EXPECT_THAT(idsIn(again.getLoads()), ElementsAre("d"));
    EXPECT_FALSE(again.getMeshSettingsVariables());
    EXPECT_EQ(again.getGravityLoad().id().text(), "g2");
}

TEST_F(SeparateDocuments, AReplacedSingleObjectLoadsAsStoredUntilItsLinkFileIsRead) {
    const auto replace = [](Study& stored, const std::string& tag, double value) {
        auto gravity = withId<GravityLoad>("g" + tag);
        gravity.setMagnitude(value);
        stored.getGravityLoad() = gravity;
        auto meshing = withId<MeshSettingsVariablesQUOLT>("m" + tag);
        meshing.setAbsoluteSize(value / 100);
        stored.getMeshSettingsVariables().set(meshing);
    };
    const auto expectReopened = [&](bool withLinkFiles, const std::string& tag, double value) {
        Study stored;
        ASSERT_TRUE(loads(stored, folder, {.listRelationshipFiles = withLinkFiles}));
        EXPECT_EQ(stored.getGravityLoad().id().text(), "g" + tag);
        EXPECT_EQ(stored.getGravityLoad().getMagnitude(), value);
        const auto* meshing = dynamic_cast<const MeshSettingsVariablesQUOLT*>(stored.getMeshSettingsVariables().get());
        ASSERT_NE(meshing, nullptr);
        EXPECT_EQ(meshing->id().text(), "m" + tag);
        // The quotient is computed from the same numbers as in replace, so exact equality holds if
        // the text kept all digits: for 1.6 both sides are the same double near 0.016.
        EXPECT_EQ(meshing->getAbsoluteSize(), value / 100);
    };
    replace(study, "1", 3.7);
    ASSERT_TRUE(saves(study, folder, kMode));

    replace(study, "2", 1.6);
    ASSERT_TRUE(saves(study, folder, kMode, kOnlyChanged));
    // The main document still names the objects of the last full save, so a plain load gives "g1"
    // and "m1" complete with their old values, while a load with link files gives the newer pair.
    expectReopened(false, "1", 3.7);
    expectReopened(true, "2", 1.6);

    Study linked;
    ASSERT_TRUE(loads(linked, folder, {.listRelationshipFiles = true}));
    // The stored link files now lead to "g2" and "m2". The next changed-only save has to supersede
    // them, or two links would compete for a place that holds one object.
    replace(linked, "3", 2.5);
    ASSERT_TRUE(saves(linked, folder, kMode, kOnlyChanged));
    expectReopened(false, "1", 3.7);
    expectReopened(true, "3", 2.5);

    // Saved in full, the newest is what any load finds.
    ASSERT_TRUE(saves(linked, folder, kMode));
    expectReopened(false, "3", 2.5);
}

TEST_F(SeparateDocuments, AFullSaveOutweighsTheLinkFilesOfTheSingleObjectsThatItWrites) {
    const auto replace = [](Study& stored, const std::string& tag) {
        stored.getGravityLoad() = withId<GravityLoad>("g" + tag);
        stored.getMeshSettingsVariables().set(withId<MeshSettingsVariablesQUOLT>("m" + tag));
    };
    // A plain load reads no link files, and so knows nothing of what the last changed-only save put into them.
    // The load that the saving project never had stays.
    const std::vector<std::string> loadIds[] = {{"a", "b"}, {"a", "b", "c"}};
    const auto expectReopenedAs = [&](const Study& saved) {
        for (const bool withLinkFiles : {false, true}) {
            SCOPED_TRACE(withLinkFiles);
            Study stored;
            ASSERT_TRUE(loads(stored, folder, {.listRelationshipFiles = withLinkFiles}));
            EXPECT_TRUE(stored.getGravityLoad().isEqual(saved.getGravityLoad()));
            EXPECT_TRUE(stored.getMeshSettingsVariables().isEqual(saved.getMeshSettingsVariables()));
            EXPECT_EQ(idsIn(stored.getLoads()), loadIds[withLinkFiles]);
        }
    };
    replace(study, "1");
    ASSERT_TRUE(saves(study, folder, kMode));
    replace(study, "2");
    append<PressureLoad>(study.getLoads(), "c");
    ASSERT_TRUE(saves(study, folder, kMode, kOnlyChanged));

    Study plain;
    ASSERT_TRUE(loads(plain, folder));
    replace(plain, "3");
    // This project knows nothing of "g2" and "m2", yet its save must make their link files lose to
    // "g3" and "m3", even for a reader that looks at them.
    ASSERT_TRUE(saves(plain, folder, kMode));
    ASSERT_EQ(plain.getMeshSettingsVariables()->id().text(), "m3");
    expectReopenedAs(plain);

    replace(plain, "4");
    ASSERT_TRUE(saves(plain, folder, kMode, kOnlyChanged));
    Study emptied;
    ASSERT_TRUE(loads(emptied, folder));
    // An empty holder is harder than a replaced one, since it writes no link that could outweigh
    // the stored one to "m4". Both kinds of load must still find it empty.
    emptied.getMeshSettingsVariables().setObject(nullptr);
    ASSERT_TRUE(saves(emptied, folder, kMode));
    expectReopenedAs(emptied);
}

TEST_F(SeparateDocuments, AnEmptiedContainerLoadsEmptyEvenAfterADetour) {
    append<PressureLoad>(study.getLoads(), "c");
    study.getMeshSettingsVariables().set(MeshSettingsVariablesQUOLT());
    ASSERT_TRUE(saves(study, folder, kMode, kOnlyChanged));

    // The removal itself is the loop's condition: it gives false once nothing is left at index 0.
    while (study.getLoads().removeAt(0)) {
    }
    study.getMeshSettingsVariables().setObject(nullptr);
    const ScratchFolder elsewhere;
    // The detour marks the objects as written, though this folder still has the old links. The
    // next save must therefore go by what the folder holds and not by what has changed since the
    // last save.
    ASSERT_TRUE(saves(study, elsewhere, kMode));
    ASSERT_TRUE(saves(study, folder, kMode));
    EXPECT_THAT(storedLoads(), IsEmpty());
}

TEST_F(SeparateDocuments, AreWrittenForUnchangedObjectsThatTheFolderLacks) {
    const ScratchFolder elsewhere;
    auto foreign = withId<ForceLoad>("f");
    foreign.getDirectionUnitVector().setZ(1.0);
    // After this save the load counts as stored, but in another folder. The changed-only save
    // below must notice that f.json is missing here and write it all the same.
    ASSERT_TRUE(saves(foreign, elsewhere, kMode));

    // The element is held on to before it leaves the list, so that it can be put back after its
    // document has been removed.
    const auto removed = study.getLoads().elements[0];
    study.getLoads().removeAt(0);
    ASSERT_TRUE(saves(study, folder, kMode));
    ASSERT_FALSE(folder.has("a.json"));

    study.getLoads().addCopy(*removed);
    study.getLoads().addCopy(foreign);
    ASSERT_TRUE(saves(study, folder, kMode, kOnlyChanged));
    EXPECT_THAT(storedLoads(), ElementsAre("b", "a", "f"));
}

TEST_F(SeparateDocuments, AnOwnerWithoutLinksHasNoRelationshipsDocument) {
    auto set = withId<Tset>("t");
    ASSERT_TRUE(saves(set, folder, kMode));
    for (const bool savedInBetween : {false, true}) {
        append<Tcode>(set.getTcodes(), "code");
        // The save runs only in the second pass. In the first the code never reaches the disk, and
        // in the second its document and the link to it are there and have to be removed again.
        EXPECT_TRUE(!savedInBetween || saves(set, folder, kMode));
        set.getTcodes().removeAt(0);
        ASSERT_TRUE(saves(set, folder, kMode));
        EXPECT_FALSE(folder.has("t.relationships.json") || folder.has("code.json"));
    }
}

}  // namespace
}  // namespace VandoralDataModel
