/*
 * Each test writes JSON documents into a scratch folder, loads them into a root object, and checks
 * what comes back: the error and warning codes with their texts, the ids the messages name, the
 * values of the root, or a saved copy of it. Documents are stored either together in
 * "project.json" or as one file per object, and many tests run both ways because the results must
 * agree. Codes above zero go with a load that succeeds, negative ones with errors. The last tests
 * also load, save and compare on a small stack, then reopen the result in a child process.
 */
#include <Support/Child.h>
#include <Support/Projects.h>
#include <Support/SmallStack.h>

#include <DataModel/Core/PlainJson.h>

#include <sys/stat.h>
#include <chrono>
#include <cmath>
#include <filesystem>

namespace VandoralDataModel {
namespace {

using namespace Support;
using testing::Contains;
using testing::ElementsAre;

TEST(Loading, FindsTheRootByFolderProjectFileOrDocument) {
    const ScratchFolder folder;
    writeProject(folder, StorageMode::OneFile, {document("ProjectSimulation", "one"), document("Project", "two")});
    // None of these three files may disturb the search for a root. Two of them hold text that is
    // not valid JSON, so a loader that parsed whatever lies in the folder would report an error,
    // and rootAt accepts a single info message and a successful load.
    folder.write("modelMapping.json", "[]");
    folder.write("x.file.json", "not JSON");
    folder.write("project.json.vandoral-tmp", "cut sh");
    // Loading through ProjectBase leaves the choice of the root to the loader. The result joins
    // the type name and the id as the loaded object reports them, so "projectSimulation three"
    // also shows that the file's own spelling of the type is accepted and kept.
    const auto rootAt = [](const std::string& path) {
        ProjectBase root;
        VandoralMessages messages;
        EXPECT_TRUE(loadProjectFromPath(root, path, messages));
        EXPECT_THAT(messages.infos, ElementsAre(isMessage(1, "Load successful for path: " + toBackslashes(path))));
        return root.typeName() + (" " + root.id().text());
    };
    EXPECT_EQ(rootAt(folder.path()), "Project two");

    // The "project.json" from above stays in place, so the folder now holds both forms. Given the
    // folder, the loader goes by the separate documents and finds "three"; given the path of
    // "project.json" itself, it still finds "two".
    writeProject(folder, StorageMode::SeparatedFiles, {document("projectSimulation", "three")});
    EXPECT_EQ(rootAt(folder.path()), "projectSimulation three");
    EXPECT_EQ(rootAt(folder / "project.json"), "Project two");
    writeProject(folder, StorageMode::SeparatedFiles, {document("Project", "four")});
    // Naming the file of one document makes that document the root, whatever other projects lie
    // beside it.
    EXPECT_EQ(rootAt(folder / "four.json"), "Project four");
}

// With two objects of the same type, the type alone cannot decide on the root, so the id does. The
// Box serves just to make an ObjectId from "b"; its class plays no part. The unexpected "Data"
// text of "b" yields warning 1001, which becomes the return value although the object is loaded.
TEST(Loading, TakesAGivenIdForTheRootAndEndsWithTheFirstWarning) {
    for (const StorageMode mode : kBothModes) {
        const ScratchFolder folder;
        writeProject(folder, mode, {document("MeshField", "a"), document("MeshField", "b", R"("Data": "gone")")});
        MeshField field;
        VandoralMessages messages;
        EXPECT_EQ(loadProject(field, folder / (mode == StorageMode::OneFile ? "project.json" : ""),
                              withId<Box>("b").id(), messages),
                  1001);
        EXPECT_EQ(field.id().text(), "b");
    }
}

TEST(Loading, SaysWhatIsWrongWithAPath) {
    const ScratchFolder folder;
    // Two projects, "a" and "b", make the folder itself ambiguous, which is the -9977 case with
    // the empty name. The Box "c" is a well-formed document of the wrong type for a Project root,
    // the -9969 case.
    writeProject(
        folder, StorageMode::SeparatedFiles,
        {document("Project", "a", "", toMany("geometry", "")), document("Project", "b"), document("Box", "c")});
    folder.write("notes.txt", "");
    folder.write("broken/notes.json", "{");
    // A "data" member that is not an array counts as a file that cannot be parsed, the same code
    // as for the cut-off JSON in "broken". A missing "data" member, as in "empty", is no such
    // fault: the file is read and then simply holds no project.
    folder.write("kind/project.json", R"({"data": 5})");
    folder.write("empty/project.json", "{}");
    folder.write("capitals/PROJECT.JSON", "{}");
    folder.write("hollow/h.json", R"({"data": []})");
    // This makes "project.json" a directory, so that the name fits but reading it fails.
    folder.write("named/project.json/p.json", "{}");
    folder.write("blank/x.json", R"({"data": [{"type": "Project", "id": ""}]})");
    std::filesystem::create_directory(folder / "piped");
    // Opening a pipe for reading blocks until someone writes to it, and nobody does here. The
    // loader has to look at the kind of file before it opens one, or this test would hang instead
    // of failing.
    ASSERT_EQ(mkfifo((folder / "piped/p.json").c_str(), S_IRWXU), 0);
    ASSERT_EQ(mkfifo((folder / "piped/project.json").c_str(), S_IRWXU), 0);

    // Joining with an empty name leaves a separator at the end, so a file name can follow
    // directly. Messages show paths with backslashes on this platform too, which is why the
    // expected texts are converted.
    const std::string base = toBackslashes(folder / "");
    const std::tuple<const char*, int, std::string> cases[] = {
        {"gone", -9994, "Path \"" + base + "gone\" not found."},
        {"notes.txt", -9996, "Unsupported file type in " + base + "notes.txt"},
        {"a.relationships.json", -9986, "\"" + base + "a.relationships.json\" is not directory."},
        {"broken", -9995, "Cannot parse \"" + base + "broken\\notes.json\" file."},
        {"kind", -9995, "Cannot parse \"" + base + "kind\\project.json\" file."},
        {"named/project.json", -9989, "Cannot read \"" + base + "named\\project.json\": Is a directory."},
        {"piped", -9989, "Cannot read \"" + base + "piped\\p.json\": Not a regular file."},
        {"piped/project.json", -9989, "Cannot read \"" + base + "piped\\project.json\": Not a regular file."},
        {"capitals", -9994,
         "Path \"" + base + R"(capitals\PROJECT.JSON" does not contain path to "project.json" file.)"},
        {"empty", -9972, "Cannot find object of type: project"},
        {"", -9977, "Too many objects found of type: project"},
        {"hollow/h.json", -9995, "Cannot get json file for object id: h"},
        {"c.json", -9969, "Cannot load object of type 'box' to object of type 'project'"},
        {"blank", -9994, "Cannot find object in path: " + base + "blank"},
    };
    for (const auto& [name, code, text] : cases) {
        // ElementsAre demands exactly one error per path: a bad path must not cause follow-up
        // errors as well.
        EXPECT_THAT(loadErrors(Project(), folder / name), ElementsAre(isMessage(code, text)));
    }
    EXPECT_THAT(loadErrors(Project(), ""), ElementsAre(isMessage(-9971, "Empty path.")));
}

// The damaged or odd value sits in document "x", which has no type and which nothing links to,
// next to a valid Project "p". A loader that skipped such a document without checking it would
// accept texts that JsonCpp refuses.
TEST(Loading, GoesByJsonCppOnWhatIsWellFormedEvenInDocumentsThatNothingLinksTo) {
    // Most pieces probe the syntax, some valid and some not. The last two probe limits instead: a
    // number of 400 digits, far beyond the largest double of about 1.8e308, and 2000 arrays inside
    // one another.
    const std::string pieces[] = {"1",
                                  "-1.5e+20",
                                  "1e308",
                                  "1e999",
                                  "1e",
                                  "-",
                                  "01",
                                  "1.",
                                  ".5",
                                  "+1",
                                  "tru",
                                  "nulll",
                                  "[1,]",
                                  "[,]",
                                  "[1 2]",
                                  "{1:2}",
                                  "{\"a\"}",
                                  "/* c */ 1",
                                  "'a'",
                                  R"("\u00e9\n")",
                                  R"("\x")",
                                  R"("\u12")",
                                  R"("\ud83d\udd29")",
                                  R"("\ud83d")",
                                  R"("\")",
                                  std::string(400, '9'),
                                  std::string(2000, '[') + std::string(2000, ']')};
    const ScratchFolder folder;
    for (const std::string& piece : pieces) {
        // The text of a link is an object with a type and an id, which is also enough for a
        // minimal document, so linkTo supplies the project here.
        const std::string text = R"({"data": [{"id": "x", "v": )" + piece + "}," + linkTo("Project", "p") + "]}";
        folder.write("project.json", text);
        Project project;
        VandoralMessages messages;
        loadProjectFromPath(project, folder.path(), messages);
        // The expected code is not written down but taken from readJsonText for the same text,
        // with 0 standing for no error. The two readers therefore have to agree on each piece, and
        // only the first error counts.
        EXPECT_EQ(messages.errors.empty() ? 0 : messages.errors[0].code, readJsonText(text).code) << piece;
    }
}

TEST(Loading, RefusesOnlyAHigherMajorOrAMalformedVersion) {
    const std::string badFormat = "Incorrect version format. Should be major.minor.patch (e.g. 9.1.0)";
    // The library version is 14.160.5. A higher patch number (14.160.9) passes in silence, a
    // higher minor one (14.161.0) loads with warning 2, and a higher major one is refused. The
    // minor number counts only when the major ones are equal, so 9.900.0 is simply older. A
    // document without a version is accepted too.
    const std::tuple<const char*, int, testing::Matcher<std::string>> cases[] = {
        {R"("Version": "14.160.9")", 1, testing::_},
        {R"("Version": "9.900.0")", 1, testing::_},
        {"", 1, testing::_},
        {R"("Version": "14.161.0")", 2,
         "Project with higher Minor version (14.161.0) than current VandoralDataModel library version loaded "
         "(14.160.5)."},
        {R"("Version": "15.0.0")", -9992,
         "Unable to load project saved with higher Major version (15.0.0) then current VandoralDataModel library "
         "version (14.160.5)."},
        {R"("Version": "1.-2.3")", -9991, badFormat},
        {R"("data": 1)", -9991, badFormat},
        {R"("Version": [])", -9996, "Corrupted Version member in Json file. Not proper file format."},
    };
    for (const auto& [attributes, code, text] : cases) {
        const ScratchFolder folder;
        writeProject(folder, StorageMode::OneFile, {document("Project", "p", attributes)});
        Project project;
        VandoralMessages messages;
        // The sign of the expected code doubles as the expected result: 1 and 2 mean that the load
        // succeeds, negative codes that it fails. The version message must also come first, before
        // whatever else the load reports.
        EXPECT_EQ(loadProjectFromPath(project, folder.path(), messages), code > 0);
        EXPECT_THAT(messages.select(true, true, true).front(), isMessage(code, text));
    }
}

TEST(Loading, NamesInAMessageTheIdThatTheFileGivesItsObjectOrNone) {
    // Builds a chain of three documents, project "p" to study "s" to load "f", and places the
    // given attributes in "f". The fault then lies two links below the root, so a message that
    // named the root or the owner instead would be noticed.
    const auto study = [](const std::string& loadAttributes) {
        return std::vector{
            document("ProjectSimulation", "p", R"("Version": "14.0.0")",
                     toMany("problemdefinitionstudies", linkTo("ProblemDefinitionStudySimulation", "s"))),
            document("ProblemDefinitionStudySimulation", "s", "", toMany("loads", linkTo("ForceLoad", "f"))),
            document("ForceLoad", "f", loadAttributes)};
    };
    const auto objectIdIs = [](const std::string& id) { return testing::Field(&VandoralMessage::objectId, id); };
    // Each row gives the documents, the code to look for and the id that its message must carry.
    // The id is empty where the fault belongs to no single object: no project of the wanted type
    // was found, or two were.
    const std::tuple<std::vector<Json::Value>, int, const char*> cases[] = {
        {study(R"("Foo": 1)"), 3, "f"},
        {study(R"("Magnitude": "1")"), -9974, "f"},
        {study(R"("Type": "Holographic")"), 3, "f"},
        {study(R"("ExternalData": 5)"), -9995, "f"},
        {{document("ProjectSimulation", "p", R"("Version": "1.-2.3")")}, -9991, "p"},
        {{document("ProjectSimulation", "p", R"("Version": "15.0.0")")}, -9992, "p"},
        {{document("ProjectSimulation", "p", R"("Version": [])")}, -9996, "p"},
        {{document("ProjectSimulation", "p", R"("Foo": 1)")}, 3, "p"},
        {{document("Project", "p")}, -9972, ""},
        {{document("ProjectSimulation", "p"), document("ProjectSimulation", "q")}, -9977, ""},
    };
    for (const StorageMode mode : kBothModes) {
        for (const auto& [documents, code, id] : cases) {
            const ScratchFolder folder;
            writeProject(folder, mode, documents);
            ProjectSimulation project;
            VandoralMessages messages;
            loadProjectFromPath(project, folder.path(), messages);
            const std::vector<VandoralMessage> all = messages.select(true, true, true);
            // Other messages may accompany the expected one, so code and id are matched together
            // on a single message. Matching them apart would let one message supply the code and
            // another the id.
            EXPECT_THAT(all, Contains(testing::AllOf(isMessage(code), objectIdIs(id)))) << code;
            // Every other message too names an id of the files, if any.
            EXPECT_THAT(
                all, testing::Each(testing::Field(&VandoralMessage::objectId, testing::AnyOf("", "p", "q", "s", "f"))));
        }
    }
    // Neither path leads to a file, so there is no id from a file to name, and the message must
    // not borrow one from the object in memory.
    EXPECT_THAT(loadErrors(ProjectSimulation(), ""), ElementsAre(objectIdIs("")));
    EXPECT_THAT(loadErrors(ProjectSimulation(), "/nowhere"), ElementsAre(objectIdIs("")));
}

TEST(Loading, NamesInAMessageAboutALinkTheObjectThatItNamesOrElseTheOwner) {
    const auto objectIdIs = [](const std::string& id) { return testing::Field(&VandoralMessage::objectId, id); };
    const std::string cannotGet = R"(Cannot get object: "f.json")";
    // "loads" is the relationships text of study "s". Where the link has a usable id, the message
    // names the linked object "f", even if its file is absent, empty or of an unknown type. Where
    // the id is malformed ("f/g") or the link is not in an array, no linked object can be named
    // and the owner "s" stands in.
    const struct {
        std::string loads;
        const char* loadDocument;  ///< The text of "f.json", if there is one.
        int code;
        std::string text;
        const char* objectId;
    } cases[] = {
        {toMany("loads", linkTo("ForceLoad", "f")), nullptr, -9994, cannotGet, "f"},
        {toMany("loads", linkTo("ForceLoad", "f")), R"({"data": []})", -9995, cannotGet, "f"},
        {toMany("loads", R"({"id": "f"})"), nullptr, -9994, cannotGet, "f"},
        {toMany("loads", linkTo("FutureLoad", "f")), R"({"data": [{"type": "FutureLoad", "id": "f"}]})", 3,
         "Type 'FutureLoad' (f) is ", "f"},
        {toMany("loads", linkTo("ForceLoad", "f/g")), nullptr, -9978, R"(Invalid ObjectId: "f/g")", "s"},
        {toOne("loads", linkTo("ForceLoad", "f")), nullptr, -9995,
         R"(Incorrect syntax in relationships. "data" is not an array: s)", "s"},
    };
    for (const auto& expected : cases) {
        const ScratchFolder folder;
        // Separate files are needed here: only then can the document of a linked object be absent,
        // or be empty, while its owner is intact.
        writeProject(folder, StorageMode::SeparatedFiles,
                     {document("ProjectSimulation", "p", R"("Version": "14.0.0")",
                               toMany("problemdefinitionstudies", linkTo("ProblemDefinitionStudySimulation", "s"))),
                      document("ProblemDefinitionStudySimulation", "s", "", expected.loads)});
        if (expected.loadDocument != nullptr) folder.write("f.json", expected.loadDocument);
        ProjectSimulation project;
        VandoralMessages messages;
        loadProjectFromPath(project, folder.path(), messages);
        // The text is matched by its beginning, so the wording after it may vary without breaking
        // the test.
        EXPECT_THAT(messages.select(true, true, true),
                    Contains(testing::AllOf(isMessage(expected.code, testing::StartsWith(expected.text)),
                                            objectIdIs(expected.objectId))))
            << expected.loads;
    }
}

TEST(Loading, NamesTheObjectAndThePropertyThatCannotBeRead) {
    // The code depends on what the property reads: -9975 for integers, -9974 for real numbers,
    // -9978 for ids and -9995 for other shapes. Integers must be whole and in range: 2147483648 is
    // one more than a 32-bit int holds, and 1e10 is refused inside an array as well. Text is not
    // converted, so "1" is no number and "true" in quotes is no boolean.
    const std::tuple<const char*, const char*, const char*, int> cases[] = {
        {"MeshField", "DataLocation", "3.5", -9975},
        {"MeshField", "DataLocation", "2147483648", -9975},
        {"Tcode", "TcodeId", "-1", -9975},
        {"Tcode", "TcodeId", "true", -9975},
        {"Tcode", "Values", R"([1, "x"])", -9974},
        {"Tcode", "Description", "[]", -9995},
        {"Tcode", "Type", "{}", -9995},
        {"Tcode", "ExternalData", R"({"section": 5})", -9995},
        {"ForceLoad", "Magnitude", R"("1")", -9974},
        {"ForceLoad", "PerEntity", R"("true")", -9995},
        {"ForceLoad", "LoadCaseId", R"("a b")", -9978},
        {"ForceLoad", "DirectionUnitVector", "7", -9995},
        {"ForceLoad", "LimitTarget", "[]", -9995},
        {"MassParticipationFactors", "Mode", "[1e10]", -9975},
        {"MeshField", "Data", "{}", -9995},
    };
    for (const auto& [type, key, value, code] : cases) {
        const ScratchFolder folder;
        writeProject(folder, StorageMode::OneFile, {document(type, "a", quoteJsonString(key) + ":" + value)});
        // The root is created from its type name, so one loop serves all the classes. The message
        // has to give the object's id and then the property as the file spells it, for example "a:
        // DataLocation".
        EXPECT_THAT(loadErrors(std::move(*createObject(type)), folder.path()),
                    Contains(isMessage(code, std::string("a: ") + key)));
    }
}

/// Loads `root` from a project file that holds `object` alone.
template <class T>
T loadedFrom(const Json::Value& object) {
    const ScratchFolder folder;
    writeProject(folder, StorageMode::OneFile, {object});
    T root;
    // The check is an EXPECT because a gtest ASSERT returns without a value and cannot stand in a
    // function that returns T. After a failed load the caller still gets the root, in whatever
    // state the load left it.
    EXPECT_TRUE(loads(root, folder));
    return root;
}

TEST(Loading, TakesEachValueAsItsPropertyReadsIt) {
    // Simple values are read leniently where the property allows it: null becomes NaN for a real
    // number, the number 5 becomes the text "5", and inside external data a null becomes an empty
    // text.
    const auto variable = loadedFrom<IndependentVariable>(document("IndependentVariable", "v", R"("Value": null,
        "Unit": 5, "ExternalData": {"k": {"a": "x", "b": 1, "c": null}})"));
    EXPECT_TRUE(std::isnan(variable.getValue()));
    EXPECT_EQ(variable.getUnit(), "5");
    EXPECT_EQ(variable.externalData(), (ExternalData{{"k", {{"a", "x"}, {"b", "1"}, {"c", ""}}}}));

    const auto outcome = loadedFrom<DesignOutcomeBase>(
        document("DesignOutcomeBase", "d", R"("CreationTime": "2020-02-03T04:05:06Z", "Version": "13.0.9")"));
    // DateTime lists its parts from the smallest up: second 6, minute 5, hour 4, day 3, month 2,
    // year 2020. The values all differ, so two swapped parts would show.
    EXPECT_EQ(outcome.getCreationTime(), (DateTime{6, 5, 4, 3, 2, 2020}));
    EXPECT_EQ(outcome.getVersion().text, "13.0.9");

    // The persistence is compared to the byte.
    for (const auto& [text, expected] :
         {std::pair{"Transient", PersistenceType::Transient}, {"transient", PersistenceType::Persistent}}) {
        // 3.0 is taken as the integer 3 because it has no fraction; the test above refuses 3.5 for
        // the same property.
        Json::Value field = document("MeshField", "f", R"("DataLocation": 3.0)");
        // Persistence stands in a block of its own beside the attributes, so it is set on the
        // finished document. A spelling that is not known, such as "transient", does not fail the
        // load but gives Persistent.
        field["datafileattributes"]["Persistence"] = text;
        const auto loaded = loadedFrom<MeshField>(field);
        EXPECT_EQ(loaded.persistence(), expected) << text;
        EXPECT_EQ(loaded.getDataLocation(), 3);
    }
}

TEST(Loading, RefusesADocumentWhoseIdCouldNotNameAFile) {
    const ScratchFolder folder;
    writeProject(folder, StorageMode::SeparatedFiles,
                 {document("Tset", "t", "", toMany("tcodes", linkTo("Tcode", "c")))});
    // The link asks for "c" and "c.json" exists, but the document in it claims another id. On a
    // save in separate files the id becomes the file name, and "../../evil" would lead two folders
    // up, out of the project. The empty id has to stay last, because the check after the loop uses
    // the "c.json" that it leaves behind.
    for (const auto& [id, code] : {std::pair{"../../evil", -9978}, {"", -9968}}) {
        folder.write("c.json", R"({"data": [)" + linkTo("Tcode", id) + "]}");
        EXPECT_THAT(loadErrors(Tset(), folder.path()),
                    testing::AllOf(testing::SizeIs(testing::Ge(2)), testing::Each(isMessage(code))));
    }
    // A known class is checked for members of a newer version first, and without an id there is no document for that.
    EXPECT_THAT(loadErrors(Tset(), folder.path()),
                testing::IsSupersetOf({isMessage(-9968, "Cannot load .json"),
                                       isMessage(-9968, "Forward members check failed for .json")}));
}

/// Layers of objects that hold attributes; each links to all of the next layer, and the last layer to `lastLinks`.
void writeLayers(const ScratchFolder& folder, const std::string& type, int layers, int width,
                 const std::string& lastLinks = "") {
    // The id joins layer and position, so "2-0" is the first object of the third layer.
    const auto idOf = [](int layer, int i) { return std::to_string(layer) + "-" + std::to_string(i); };
    // Gives the links to the objects of `layer`. One past the last layer there are none, so
    // `lastLinks` takes their place; a link back to the root there closes a cycle, and an empty
    // text ends the chain.
    const auto linksTo = [&](int layer) {
        std::string links;
        for (int i = 0; i < width; ++i) links += (i > 0 ? "," : "") + linkTo(type, idOf(layer, i));
        return toMany("attributes", layer < layers ? links : lastLinks);
    };
    std::vector<Json::Value> documents = {document("InjectionLocation", "root", "", linksTo(0))};
    for (int layer = 0; layer < layers; ++layer) {
        for (int i = 0; i < width; ++i) documents.push_back(document(type, idOf(layer, i), "", linksTo(layer + 1)));
    }
    writeProject(folder, StorageMode::OneFile, documents);
}

TEST(Loading, EndsPromptlyOnCyclesDeepChainsAndRepeatedDiamonds) {
    // Three shapes: a cycle of three objects and the root, a chain of 5000, and 60 layers of two.
    // The last has just 120 objects below the root but 2 to the power of 60 paths through them, so
    // a load that followed each path anew would not end in any useful time.
    const std::tuple<int, int, std::string> shapes[] = {
        {3, 1, linkTo("InjectionLocation", "root")}, {5000, 1, ""}, {60, 2, ""}};
    for (const auto& [layers, width, lastLinks] : shapes) {
        const ScratchFolder folder;
        writeLayers(folder, "VisualSurface", layers, width, lastLinks);
        EXPECT_THAT(loadErrors(InjectionLocation(), folder.path()), Contains(isMessage(-9987)));

        // Among classes that this version does not know, the same shapes are carried.
        writeLayers(folder, "FutureSurface", layers, width, lastLinks);
        InjectionLocation root;
        const ScratchFolder copy;
        ASSERT_TRUE(loads(root, folder));
        ASSERT_TRUE(saves(root, copy, StorageMode::OneFile));
        // Each object must be written exactly once, however many paths lead to it: 4, 5001 and 121
        // documents for the three shapes, the root included.
        EXPECT_EQ(readProject(copy).size(), static_cast<std::size_t>(layers * width + 1));
    }
}

/// The members that a load still comes to once it has met a circle are no part of it, and are not named as such.
TEST(Loading, NamesAnObjectOfTheCircleThatEndedIt) {
    for (const StorageMode mode : kBothModes) {
        const ScratchFolder folder;
        const std::string links = toMany("attributes", linkTo("VisualSurface", "a")) + ", " +
                                  toOne("xyz", linkTo("Point3d", "p")) + ", " +
                                  toOne("normal", linkTo("Vector3d", "n"));
        // The circle is "a" to "b" and back to "a". The root leads into it but is not part of it,
        // and the point "p" and the vector "n" are members of the root that have nothing to do
        // with it.
        writeProject(folder, mode,
                     {document("InjectionLocationRealised", "root", "", links),
                      document("VisualSurface", "a", "", toMany("attributes", linkTo("VisualSurface", "b"))),
                      document("VisualSurface", "b", "", toMany("attributes", linkTo("VisualSurface", "a"))),
                      document("Point3d", "p"), document("Vector3d", "n")});
        const std::vector<VandoralMessage> errors = loadErrors(InjectionLocationRealised(), folder.path());
        EXPECT_THAT(errors, Contains(isMessage(-9987, testing::HasSubstr("cycle"))));
        // Only messages that speak of a cycle are held to this rule. Either object of the circle
        // may be named, since both are equally part of it.
        for (const VandoralMessage& error : errors) {
            if (error.text.find("cycle") == std::string::npos) continue;
            EXPECT_THAT(error.text, testing::AnyOf(testing::EndsWith(": a"), testing::EndsWith(": b")));
        }
        // The members read after the circle fail with the same code, but their message names the
        // owner and the property, not a cycle.
        EXPECT_THAT(errors, Contains(isMessage(-9987, "root: XYZ")));
    }
}

// The counterpart to the diamonds above: 600 surfaces lead to the same Tset, each by a short path.
// Meeting an object many times is no fault in itself, so a limit on the work of a load must not
// count these as a cycle or as too deep.
TEST(Loading, AcceptsAnObjectThatManyOwnersShare) {
    const ScratchFolder folder;
    InjectionLocation root;
    Tset shared;
    append<Tcode>(shared.getTcodes(), "code");
    for (int i = 0; i < 600; ++i) {
        append<VisualSurface>(root.getAttributes(), std::to_string(i)).getAttributes().addCopy(shared);
    }
    ASSERT_TRUE(saves(root, folder, StorageMode::OneFile));
    InjectionLocation loaded;
    ASSERT_TRUE(loads(loaded, folder));
    EXPECT_TRUE(loaded.isEqual(root));
}

// A large free JSON value is checked as its document is read, but read only once it is looked at. Whatever its text,
// the value is what JsonCpp makes of the document, and a save writes it as it would have.
TEST(Loading, TakesALargeFreeJsonValueAsJsonCppReadsItsDocument) {
    // Ten thousand numbers make the value large. The object at its end adds what a second reader
    // could easily get wrong: a character both written directly and escaped, the sign of -0.0, and
    // 18446744073709551615, the largest unsigned 64-bit integer.
    std::string large = "[";
    for (int i = 0; i < 10'000; ++i) large += std::to_string(i) + ".5, ";
    large += R"({"é\u00e9\n": [true, null, -0.0, 18446744073709551615]}])";
    // The first 40 characters end just after the comma of "7.5,", so the comment falls between two
    // values and not inside a number.
    const std::string withComment = large.substr(0, 40) + "/* note */" + large.substr(40);
    // The smallest double above zero is about 4.9e-324, so 1e-400 is read as zero. The expected
    // value comes from the changed text, unlike in the row with the comment, which must not alter
    // the value at all.
    const std::string withTinyNumber = "[1e-400, " + large.substr(1);
    // Each text is spliced in where the value stood, so it can also close the attributes and open
    // them again. For a repeated key the last one counts: 7 wins over the large value, and a
    // second "attributes" without a value leaves null, even though the first had one.
    const struct {
        const char* what;
        std::string text;  // In the place of the attribute's value: "Value" : <text>
        Json::Value value;
    } cases[] = {
        {"plain", large, readByJsonCpp(large)},
        {"with a comment", withComment, readByJsonCpp(large)},
        {"with a number that a double holds only as zero", withTinyNumber, readByJsonCpp(withTinyNumber)},
        {"followed by another", large + R"(, "Value" : 7)", 7},
        {"following another", R"(7, "Value" : )" + large, readByJsonCpp(large)},
        {"in attributes given twice", R"(7}, "attributes" : {"Name" : "item", "Value" : )" + large,
         readByJsonCpp(large)},
        {"in attributes given again without it", large + R"(}, "attributes" : {"Name" : "item")", {}},
        {"beside an attribute of a newer version", large + R"(, "Unknown" : 1)", readByJsonCpp(large)},
    };

    ProjectSimulation project;
    auto& group = append<ApplicationData>(project.getApplicationData(), "group");
    auto& marked = append<ApplicationDataItem>(group.getData(), "item");
    marked.setName("item");
    // The marker is saved as an ordinary value and then found in the text by its quotes. This
    // gives the exact place of the value without relying on the layout of the file.
    marked.setValue(Json::Value("marker"));
    const ScratchFolder folder;
    ASSERT_TRUE(saves(project, folder, StorageMode::OneFile));
    const std::string text = folder.read("project.json");
    const std::size_t marker = text.find(R"("marker")");
    ASSERT_NE(marker, std::string::npos);

    for (const auto& [what, valueText, value] : cases) {
        SCOPED_TRACE(what);
        const ScratchFolder written;
        // `"marker"` with its quotes is 8 characters long, so the text goes on directly behind it.
        written.write("project.json", text.substr(0, marker) + valueText + text.substr(marker + 8));
        ProjectSimulation loaded;
        ASSERT_TRUE(loads(loaded, written));
        const auto& item = loaded.getApplicationData()[0].getData()[0];
        EXPECT_EQ(item.getName(), "item");

        // Saved as it was read, whether or not it was looked at first.
        const ScratchFolder unlooked;
        // This save has to come before getValue is called, since the call makes the value be read.
        // Swapped, both saves would cover a value that was already looked at, and the comparison
        // below would prove nothing.
        ASSERT_TRUE(saves(loaded, unlooked, StorageMode::OneFile));
        EXPECT_TRUE(haveSameText(item.getValue().value(), value));
        const ScratchFolder looked;
        ASSERT_TRUE(saves(loaded, looked, StorageMode::OneFile));
        // A plain comparison inside EXPECT_TRUE keeps a failure from printing two files of this
        // size.
        EXPECT_TRUE(unlooked.read("project.json") == looked.read("project.json"));
        const auto hasUnknown = [](const std::string& text) { return text.find(R"("Unknown")") != std::string::npos; };
        // The member of a newer version must survive the save in the row that has one, and must
        // not turn up in the others.
        EXPECT_EQ(hasUnknown(unlooked.read("project.json")), hasUnknown(valueText));
    }

    // A fault deep inside is found as the document is read, as in a small value.
    const ScratchFolder written;
    // Both faulty texts go to the same file in the same folder. The messages contain the path, so
    // they could not be equal otherwise.
    const auto errorsWith = [&](const std::string& valueText) {
        written.write("project.json", text.substr(0, marker) + valueText + text.substr(marker + 8));
        return loadErrors(ProjectSimulation(), written.path());
    };
    const auto textsOf = [](const std::vector<VandoralMessage>& messages) {
        std::vector<std::string> texts;
        for (const VandoralMessage& message : messages) texts.push_back(message.toText());
        return texts;
    };
    const std::vector<std::string> errors = textsOf(errorsWith("[1,, 2]"));
    ASSERT_FALSE(errors.empty());
    // Dropping the closing bracket and adding ",, 2]" puts the same fault behind the ten thousand
    // numbers. It must be reported by the load itself, with the same messages as for the short
    // text.
    EXPECT_EQ(textsOf(errorsWith(large.substr(0, large.size() - 1) + ",, 2]")), errors);
}

/// `depth` arrays or objects inside one another, around a real number, which JsonCpp's path reads apart.
std::string nestedText(int depth, bool ofObjects) {
    // For a depth of 2 the result is [[1.5]] or {"a" : {"a" : 1.5}}.
    std::string text;
    for (int i = 0; i < depth; ++i) text += ofObjects ? R"({"a" : )" : "[";
    text += "1.5";
    for (int i = 0; i < depth; ++i) text += ofObjects ? '}' : ']';
    return text;
}

// A host may load in a thread with little stack. Whatever a load takes in, it also saves, compares, copies and
// destroys there, and it reopens as it was; anything nested deeper fails to load, naming its file.
TEST(Loading, TakesInOnlyTheNestingThatASmallThreadHolds) {
    // The value of an item stands four levels deep in its document, in either form.
    constexpr int kDeepest = kMaxJsonDepth - 4;
    for (const StorageMode mode : kBothModes) {
        ProjectSimulation project;
        auto& group = append<ApplicationData>(project.getApplicationData(), "group");
        append<ApplicationDataItem>(group.getData(), "item").setValue(Json::Value("marker"));
        const ScratchFolder saved;
        ASSERT_TRUE(saves(project, saved, mode));
        // In separate files the value stands in the document of its own item, so that file is
        // changed and must be named by the error.
        const std::string name = mode == StorageMode::OneFile ? "project.json" : "item.json";
        const std::string text = saved.read(name);
        const std::size_t marker = text.find(R"("marker")");
        ASSERT_NE(marker, std::string::npos);

        // The limit itself must load, one level more must fail, and 20,000 levels must fail
        // cleanly too: a reader that recursed to the end before it counted would overrun the small
        // stack.
        for (const int depth : {kDeepest, kDeepest + 1, 20'000}) {
            for (const bool ofObjects : {false, true}) {
                for (const bool withComment : {false, true}) {
                    for (const bool isUnknown : {false, true}) {
                        SCOPED_TRACE(::testing::Message() << "in " << name << ", " << depth << " deep"
                                                          << (ofObjects ? ", objects" : ", arrays")
                                                          << (withComment ? ", with a comment" : "")
                                                          << (isUnknown ? ", in a member of a newer version" : ""));
                        const std::string nested = nestedText(depth, ofObjects);
                        const ScratchFolder source;
                        // The whole saved project is copied first, and the one file with the value
                        // is then written over. Entries that are not regular files are skipped, as
                        // they have no text to copy.
                        for (const std::string& file : saved.names()) {
                            if (std::filesystem::is_regular_file(saved / file)) source.write(file, saved.read(file));
                        }
                        // A leading comment makes JsonCpp read the document, so both readers are
                        // held to the same limit. For the unknown member the marker stays as the
                        // value and the nested text follows it as "Unknown", at the same depth in
                        // the document.
                        source.write(name, (withComment ? "// note\n" : "") + text.substr(0, marker) +
                                               (isUnknown ? R"("marker", "Unknown" : )" : "") + nested +
                                               text.substr(marker + 8));

                        const ScratchFolder target;
                        VandoralMessages messages;
                        bool loaded = false;
                        bool savedAgain = false;
                        bool copiesAlike = false;
                        std::string differences;
                        // The project lives inside the lambda, so its destruction, and that of the
                        // copy made for the comparison, also run on the small stack. The results
                        // are kept outside and checked afterwards on the normal one.
                        runWithSmallStack([&] {
                            ProjectSimulation project;
                            loaded = loadProjectFromPath(project, source.path(), messages);
                            if (!loaded) return;
                            savedAgain = saveProject(project, target.path(), messages, mode);
                            copiesAlike = ProjectSimulation(project).isEqual(project);
                            differences = folderDifferences(source, target);
                        });
                        if (depth > kDeepest) {
                            EXPECT_FALSE(loaded);
                            EXPECT_THAT(messages.errors,
                                        Contains(isMessage(-9995, testing::HasSubstr(name + "\" file."))));
                            // Nothing was loaded, so nothing was saved that could be reopened.
                            continue;
                        }
                        ASSERT_TRUE(loaded && savedAgain) << messages.toText(true, true, true, true);
                        EXPECT_TRUE(copiesAlike);
                        EXPECT_EQ(differences, "");
                        // Reopened by a process that holds nothing of it.
                        const Json::Value expected = readByJsonCpp(nested);
                        runInChild(
                            [&] {
                                ProjectSimulation reopened;
                                if (!loads(reopened, target)) return false;
                                const auto& item = reopened.getApplicationData()[0].getData()[0];
                                // A member of a newer version has no getter, so it is looked up in
                                // the saved document instead of in the reopened object.
                                const Json::Value found = isUnknown
                                                              ? readProject(target)["item"]["attributes"]["Unknown"]
                                                              : item.getValue().value();
                                return haveSameText(found, expected);
                            },
                            std::chrono::minutes(1));
                    }
                }
            }
        }
    }
}

// So do objects held in one another, and the documents of the deepest of them.
TEST(Loading, TakesInOnlyTheObjectNestingThatASmallThreadHolds) {
    // The root and a chain below it; the last holds a member of a newer version as deep as the readers take it.
    constexpr int kDeepest = 15;
    const std::string nested = nestedText(kMaxJsonDepth - 4, true);
    for (const StorageMode mode : kBothModes) {
        // The ids count from 0, so a chain of 15 ends with "14". A length of 16 is the first to be
        // refused, and 100 is well past it.
        for (const int length : {kDeepest, kDeepest + 1, 100}) {
            SCOPED_TRACE(::testing::Message() << length << " below the root, " << static_cast<int>(mode));
            std::vector<Json::Value> documents = {
                document("InjectionLocation", "root", "", toMany("attributes", linkTo("VisualSurface", "0")))};
            // Each surface links to the next by its number; the last one gets an empty list of
            // links.
            for (int i = 0; i < length; ++i) {
                const std::string next = i + 1 < length ? linkTo("VisualSurface", std::to_string(i + 1)) : "";
                documents.push_back(document("VisualSurface", std::to_string(i), "", toMany("attributes", next)));
            }
            // The deepest JSON value is put into the deepest object. Reading it starts when the
            // stack already holds the whole chain, so the two limits are tested together and not
            // one at a time.
            documents.back()["attributes"]["Unknown"] = readByJsonCpp(nested);
            const ScratchFolder source;
            writeProject(source, mode, documents);
            // Read by JsonCpp.
            const std::string last =
                mode == StorageMode::OneFile ? "project.json" : std::to_string(length - 1) + ".json";
            source.write(last, "// note\n" + source.read(last));

            const ScratchFolder target;
            const ScratchFolder again;
            VandoralMessages messages;
            bool loaded = false;
            bool saved = false;
            std::string differences;
            // Loads, saves, loads the result and saves once more, with both roots alive at the
            // same time. Each step runs only if the one before it succeeded, and the two saved
            // folders must then be alike.
            runWithSmallStack([&] {
                InjectionLocation root;
                loaded = loadProjectFromPath(root, source.path(), messages);
                if (!loaded) return;
                InjectionLocation reopened;
                saved = saveProject(root, target.path(), messages, mode) &&
                        loadProjectFromPath(reopened, target.path(), messages) &&
                        saveProject(reopened, again.path(), messages, mode);
                differences = folderDifferences(target, again);
            });
            if (length > kDeepest) {
                EXPECT_FALSE(loaded);
                // The message ends with 15 for both lengths that are too long, so the load stops
                // at the same place however far the chain goes on.
                EXPECT_THAT(messages.errors, Contains(isMessage(-9987, testing::EndsWith(std::to_string(kDeepest)))));
                continue;
            }
            ASSERT_TRUE(loaded && saved) << messages.toText(true, true, true, true);
            EXPECT_EQ(differences, "");
            runInChild(
                [&] {
                    InjectionLocation reopened;
                    // The saved files must also open in a process with no state from this one, and
                    // the nested member of the last object must still have the value that JsonCpp
                    // reads from the original text.
                    return loads(reopened, target) &&
                           haveSameText(readProject(target)[std::to_string(length - 1)]["attributes"]["Unknown"],
                                        readByJsonCpp(nested));
                },
                std::chrono::minutes(1));
        }
    }
}

}  // namespace
}  // namespace VandoralDataModel
