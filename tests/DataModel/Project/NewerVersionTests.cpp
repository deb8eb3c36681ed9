/*
 * Checks that what a project folder holds beyond the classes, properties and links known to the
 * library comes through a load and a save. Each test writes JSON documents with writeProject,
 * loads them into a typed root object, saves that object and, apart from the messages, judges the
 * outcome from the JSON that readProject gives back. The tests cover an untouched round trip, the
 * messages of a load, edits made beneath an object of an unknown class, and an embedded object of
 * an unknown class. The root is held by the test itself, so its type must fit the first document.
 */
#include <Support/Projects.h>

namespace VandoralDataModel {
namespace {

using namespace Support;
using testing::ElementsAre;

const std::string kOddValues = R"("Object": {"a": [1, {"b": null}], "c": {}}, "Mixed": [1, true, "x", [2.5], {}],
    "Texts": ["a", "b"], "None": [], "Null": null, "Big": 18446744073709551615, "Quo\"te": "\u0000\u00e9")";

/// A set of process settings as a newer version might have written it. Each class that this version knows has all of
/// its properties, so that nothing needs adding.
std::vector<Json::Value> newerProject() {
    // Ends in a comma, so whatever is appended must begin with a further property.
    const std::string common = R"("Type": "Holographic", "InjectionMoldingParameterType": "Tcode", )";
    // After the C++ escapes the class name still holds a backslash before its quote, as JSON text
    // needs; the link to it from the set must be spelled the same way.
    Json::Value futureCode = document("Future\\\"Code", "future", common + R"("TcodeId": 1, "Description": "",
        "Values": [], "Extra": {"x": 1})",
                                      toOne("coil", linkTo("Coil", "coil")));
    // Set on the finished value, since these members lie beside the attributes and relationships
    // that are passed as text.
    futureCode["datafileattributes"]["Persistence"] = "Transient";
    futureCode["meta"]["by"] = "someone";
    // The links form a cycle, set to future to coil and back to set, and coil is reached through
    // bar as well. No document has the id "dangling_", yet that link has to survive too.
    return {
        document("Tset", "set", common + R"("TsetId": 1, "TsetSubId": 2, "Description": "", "Name": "", )" + kOddValues,
                 toMany("tcodes", linkTo("Future\\\"Code", "future")) + "," +
                     toMany("bars", linkTo("Bar", "bar") + "," + linkTo("Bar", "dangling_")) + "," +
                     toMany("nothing", "") + R"(, "Noted": {"data": null, "meta": 1})"),
        futureCode, document("Bar", "bar", kOddValues, toOne("coil", linkTo("Coil", "coil"))),
        document("Coil", "coil", "", toOne("owner", linkTo("Tset", "set")))};
}

// Runs all four pairings of source and target form, for example separate documents in and one
// document out.
TEST(NewerVersions, PassThroughAsTheSameJsonWithTheirFiles) {
    for (const StorageMode from : kBothModes) {
        for (const StorageMode to : kBothModes) {
            const ScratchFolder source;
            writeProject(source, from, newerProject());
            const auto original = readProject(source);
            // Each file holds its own name, so a mix-up of two files would show. "barn.file.vdl"
            // starts with the id "bar" but not with "bar.", so matching by the bare id would
            // wrongly carry it along.
            const char* files[] = {"future.file.vdl", "bar.file.png", "bar.file.json", "coil.file.vdl", "set.file.bin"};
            for (const char* name : files) source.write(name, name);
            source.write("barn.file.vdl", "of some other object");

            Tset set;
            const ScratchFolder target;
            ASSERT_TRUE(loads(set, source));
            ASSERT_TRUE(saves(set, target, to));
            // The first save fills an empty folder; marking the set as modified makes the second
            // one, over the same folder, deal with a changed object. The comparison below sees the
            // result of both.
            set.markModified();
            ASSERT_TRUE(saves(set, target, to));

            EXPECT_EQ(readProject(target), original);
            for (const char* name : files) EXPECT_EQ(target.read(name), name);
            EXPECT_FALSE(target.has("barn.file.vdl"));
        }
    }
}

// ElementsAre fixes the number and the order of the messages. Unknown attributes and relationships
// share one message, here "Foo" and "bars", while "name", "MESHES" and "old" are not listed in it.
TEST(NewerVersions, AreReportedAsInformation) {
    const ScratchFolder folder;
    writeProject(folder, StorageMode::OneFile,
                 {document("Tset", "set", R"("Foo": ["a"], "name": "", "MESHES": 1, "Type": "Holographic")",
                           toMany("bars", "") + "," + toMany("old", linkTo("Sv.Bool", "x")) + "," +
                               toMany("tcodes", linkTo("Future", "f"))),
                  document("Future", "f", R"("TcodeId": 4)")});
    Tset set;
    VandoralMessages messages;
    ASSERT_TRUE(loadProjectFromPath(set, folder.path(), messages));
    EXPECT_THAT(messages.infos,
                ElementsAre(isMessage(3,
                                      "Type 'Tset' contains (Foo, bars) properties that are unknown for "
                                      "VandoralDataModel library version 14.160.5. Object has been loaded but unknown "
                                      "data will be not accessible. Object id: 'set'"),
                            isMessage(3,
                                      "Enum 'Type' contains value 'Holographic' that is unknown for VandoralDataModel "
                                      "library version 14.160.5. Object has been loaded, but unknown data will not be "
                                      "accessible. Object id : 'set'"),
                            isMessage(3,
                                      "Type 'Future' (f) is unknown for VandoralDataModel library version 14.160.5. "
                                      "Object has been loaded as 'Tcode' type, unknown data will not be modified. "
                                      "Object id: 'set'"),
                            isMessage(1)));
    // The object of the unknown class is reached as a Tcode, with the property that the two
    // classes share filled in.
    EXPECT_EQ(set.getTcodes()[0].getTcodeId(), 4U);

    ASSERT_TRUE(saves(set, folder, StorageMode::OneFile));
    EXPECT_THAT(folder.read("project.json"), testing::HasSubstr("\t\t\t\t\"Foo\" : [\n\t\t\t\t\t\"a\"\n\t\t\t\t],"));
    // Unlike the dangling link to a Bar in the round trip, this link to "x", which has no document
    // either, is dropped by the save.
    EXPECT_FALSE(readProject(folder)["set"]["relationships"].isMember("old"));
}

// The geometry is of an unknown class, so its own JSON is carried along with two parents in it.
// The edits change "a" and remove "b", and a save that wrote the carried JSON back as it was would
// undo the removal.
TEST(NewerVersions, EditsBelowAnUnknownObjectWinOverWhatItCarries) {
    for (const StorageMode mode : kBothModes) {
        const ScratchFolder folder;
        writeProject(
            folder, mode,
            {document("Project", "p", "",
                      toMany("geometry", linkTo("FutureGeometry", "g")) + "," + toOne("pick", linkTo("x", "a"))),
             document("FutureGeometry", "g", "",
                      toMany("parentgeometry", linkTo("GeometryParent", "a") + "," + linkTo("GeometryParent", "b"))),
             document("GeometryParent", "a"), document("GeometryParent", "b")});
        ProjectBase project;
        ASSERT_TRUE(loads(project, folder));
        Geometry& geometry = project.getGeometry()[0];
        geometry.getParentGeometry()[0].setGeometryId(geometry.id());
        geometry.getParentGeometry().removeAt(1);
        // Renaming both the geometry and the project makes the objects that carry unknown data
        // modified themselves: the class name "FutureGeometry" and the link "pick" must outlast
        // that.
        geometry.setName("edited");
        project.setName("edited");
        ASSERT_TRUE(saves(project, folder, mode));

        auto documents = readProject(folder);
        EXPECT_EQ(documents["a"]["attributes"]["GeometryId"], "g");
        EXPECT_EQ(documents["g"]["type"], "FutureGeometry");
        EXPECT_EQ(documents["g"]["relationships"]["parentgeometry"]["data"].size(), 1U);
        EXPECT_TRUE(documents["p"]["relationships"].isMember("pick"));
        EXPECT_FALSE(documents.contains("b"));
    }
}

TEST(NewerVersions, AnEmbeddedObjectKeepsItsUnknownClass) {
    const ScratchFolder folder;
    writeProject(folder, StorageMode::OneFile,
                 {document("ForceLoad", "f", "", toOne("directionunitvector", linkTo("Vector4d", "v"))),
                  document("Vector4d", "v", R"("X": 1.0, "Y": 2.0, "Z": 3.0, "W": 4.0)")});
    // Read before the save, which writes into the same folder. The comparison covers the class
    // name and "W" as well as the three coordinates.
    const Json::Value original = readProject(folder)["v"];
    ForceLoad load;
    ASSERT_TRUE(loads(load, folder));
    ASSERT_TRUE(saves(load, folder, StorageMode::OneFile));
    EXPECT_EQ(readProject(folder)["v"], original);
}

}  // namespace
}  // namespace VandoralDataModel
