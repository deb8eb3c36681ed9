/*
 * Tests the comparison of two folders of saved project data, from refused folder pairs and
 * unshared names, through file contents, down to single JSON values and related objects. The
 * fixture writes both sides into scratch folders, runs the comparison and reads the outcome back
 * from `options.result`, which holds file differences as code and text, and object differences
 * seen from either side. Folders and options persist within a test, so many tests change one
 * option or rewrite one side and compare again. The expected results rely on each run starting its
 * result afresh.
 */
#include <Support/Child.h>
#include <Support/Projects.h>

#include <DataModel/Serialization/FolderUpdate.h>

#include <algorithm>
#include <csignal>
#include <functional>

namespace VandoralDataModel {

// Lets googletest print a record readably when an expectation fails. Lookup goes by the argument's
// namespace, so this has to stay outside the unnamed namespace below.
static void PrintTo(const FileDifference& difference, std::ostream* out) {
    *out << difference.code << ' ' << difference.text;
}

namespace {

using namespace Support;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

using Documents = std::vector<Json::Value>;
using Lines = std::vector<std::string>;
using Records = std::vector<FileDifference>;
using Setting = std::function<void(FolderComparison&)>;

/// Each as "kind|object id|path|value|other value".
Lines linesOf(const std::vector<ObjectDifference>& differences) {
    Lines lines;
    for (const ObjectDifference& difference : differences) {
        lines.push_back(std::to_string(static_cast<int>(difference.kind)) + '|' + difference.objectId.text() + '|' +
                        difference.path + '|' + difference.value + '|' + difference.otherValue);
    }
    return lines;
}

// Turns a flag named by its member pointer into a setting, so that a table row can name the one
// option it switches on.
Setting with(bool FolderComparison::*flag) {
    return [flag](FolderComparison& options) { options.*flag = true; };
}

void asIs(FolderComparison& /*options*/) {}

class Comparison : public testing::Test {
protected:
    // Compares what the folders hold at the moment. Tests call it again after changing an option,
    // without writing the files anew.
    bool areEqual() { return compareFolders(options, first.path(), second.path()); }

    bool areEqual(const Documents& documents1, const Documents& documents2) {
        writeProject(first, StorageMode::OneFile, documents1);
        writeProject(second, StorageMode::OneFile, documents2);
        return areEqual();
    }

    // Also checks, on each call, that the returned verdict agrees with the list: equal exactly
    // when no file difference is recorded. A refusal that records none, such as a path that is no
    // folder, would fail here, so tests of those call compareFolders directly.
    Records records() {
        const bool equal = areEqual();
        EXPECT_EQ(equal, options.result.fileDifferences.empty());
        return options.result.fileDifferences;
    }

    void write(const std::string& name, const std::string& content1, const std::string& content2) {
        first.write(name, content1);
        second.write(name, content2);
    }

    Lines side1() const { return linesOf(options.result.objectDifferences1); }
    Lines side2() const { return linesOf(options.result.objectDifferences2); }

    const ScratchFolder first;
    const ScratchFolder second;
    FolderComparison options;
};

TEST_F(Comparison, RefusesWhatIsNotTwoFolders) {
    first.write("a.json", "{}");
    // The second path spells the same folder differently, so the refusal cannot rest on comparing
    // the two strings.
    EXPECT_FALSE(compareFolders(options, first.path(), first / "."));
    EXPECT_EQ(options.result.fileDifferences, (Records{{128, first.path()}}));

    EXPECT_FALSE(compareFolders(options, first / "a.json", second / "missing"));
    // An exact match, so the 128 of the comparison before must be gone: flags do not pile up from
    // one run to the next.
    EXPECT_EQ(options.result.flags, 16U);
    EXPECT_FALSE(compareFolders(options, second.path(), first / "a.json"));
    EXPECT_EQ(options.result.flags, 32U);
    EXPECT_THAT(options.result.fileDifferences, IsEmpty());

    // By now both paths are folders, but nothing has been written into the second one, which is
    // reported with a code of its own.
    EXPECT_EQ(records(), (Records{{256, second.path()}}));
}

// What a link out of either folder leads to is none of its files: it is not read, nor taken for the other's file. A
// link within the folder stands for the file that it leads to.
TEST_F(Comparison, NeverReadsThroughALinkOutOfEitherFolder) {
    const ScratchFolder elsewhere;
    elsewhere.write("x.json", R"({"x": 1})");
    write("x.json", "", R"({"x": 1})");
    write("y.vdl", "", "same");
    write("z.json", "", R"({"z": 1})");
    first.write("within.json", R"({"z": 1})");
    // The links need these names, and create_symlink fails where a file exists already.
    for (const char* name : {"x.json", "y.vdl", "z.json"}) std::filesystem::remove(first / name);
    std::filesystem::create_symlink(elsewhere / "x.json", first / "x.json");
    // This link leads to the very file it is compared with. Following it would find both sides the
    // same and hide the difference.
    std::filesystem::create_symlink(second / "y.vdl", first / "y.vdl");
    std::filesystem::create_symlink("within.json", first / "z.json");
    // Keeps "within.json", which the first folder alone holds, from being reported as missing in
    // the second.
    options.commonEntriesOnly = true;
    EXPECT_EQ(records(), (Records{{2, "x.json"}, {2, "y.vdl"}}));
}

TEST_F(Comparison, ReportsUnsharedNamesBeforeTheContents) {
    first.write("z.png", "");
    second.write("b.png", "");
    write("a/X.PNG", "abc", "abcd");
    // The contents have equal length and differ in the last of 300,001 bytes, so neither a check
    // of sizes nor one of the beginning can tell them apart.
    write("c.vdl", std::string(300'000, 'x') + '1', std::string(300'000, 'x') + '2');
    write("d.gkt", "same", "same");
    // Code 8 stands for the folders as a whole and comes first. Each code 1 then names the path
    // where a file is missing, so "z.png", held by the first folder, appears under the second.
    // Code 4 carries the bare file name, without its subfolder "a".
    const FileDifference folders{8, first.path() + " != " + second.path()};
    EXPECT_EQ(
        records(),
        (Records{folders, {1, second.path() + "\\z.png"}, {1, first.path() + "\\b.png"}, {4, "X.PNG"}, {4, "c.vdl"}}));
    // The flags are the codes of the records joined bit by bit: 8 + 4 + 1 = 13.
    EXPECT_EQ(options.result.flags, 13U);

    options.stopAtFirstDifference = true;
    EXPECT_EQ(records(), Records{folders});
    options.commonEntriesOnly = true;
    // With unshared names left out there is no record for the folders either, so the first
    // difference is now one of content.
    EXPECT_EQ(records(), (Records{{4, "X.PNG"}}));
}

TEST_F(Comparison, LeavesOutExcludedNamesAndOtherExtensions) {
    first.write("0.JSON", "1");
    write("Log.json", "1", "2");
    write("cache/a.json", "1", "2");
    write("a.txt", "1", "2");
    write("b.json", "{}", "{ }");
    // The spelling differs from that of the files on purpose, as names are matched without regard
    // to case. "cache" takes out a folder with all it holds.
    options.excludedNames = {"0.json", "LOG.JSON", "cache"};
    EXPECT_THAT(records(), IsEmpty());

    options.extensions = {"*"};
    // "a.txt" now takes part, but its differing contents are not recorded: compareEntries answers
    // false for it without this counting as a difference between the folders. "b.json" differs in
    // white space alone, which its JSON values do not show.
    EXPECT_THAT(records(), IsEmpty());
    EXPECT_FALSE(compareEntries(first / "a.txt", second / "a.txt", options, options.result));

    options.compareAllBytes = true;
    EXPECT_EQ(records(), (Records{{4, "a.txt"}, {4, "b.json"}}));

    // A file that cannot be compared is no difference, and so no reason to stop.
    options.compareAllBytes = false;
    options.stopAtFirstDifference = true;
    // "a.txt" still differs and is met before "c.png", so the run has to go on past it to reach
    // this record.
    write("c.png", "1", "2");
    EXPECT_EQ(records(), (Records{{4, "c.png"}}));
}

// Code 64 marks content that is not valid JSON, code 2 an entry that cannot be read as a file.
// Damage in the first folder gives two records, as for "a.json", whereas damage in the second
// alone gives one, as for "b.json".
TEST_F(Comparison, TellsUnreadableFilesFromDamagedOnes) {
    write("a.json", "{", "{}");
    write("b.json", "{}", "[1e]");
    // Nested deeply enough to exhaust the stack of a parser that recurses without a limit; it has
    // to end as an ordinary record.
    write("c.json", std::string(100'000, '['), "");
    for (const std::string name : {"d.json", "e.vdl"}) {
        first.write(name, "{}");
        // Writing "d.json/inside" makes "d.json" a folder here, while the first side has a file of
        // that name.
        second.write(name + "/inside", "");
    }
    EXPECT_EQ(records(), (Records{{64, "a.json"},
                                  {64, "a.json"},
                                  {64, "b.json"},
                                  {64, "c.json"},
                                  {64, "c.json"},
                                  {2, "d.json"},
                                  {2, "e.vdl"}}));
    EXPECT_EQ(comparisonFlagOfCode(checkJsonFile(first / "missing.json")), 1U);
}

// Dots in the folders before the name do not count, and both kinds of slash end a folder. An id
// has at most 36 characters, so one more gives an empty id, as do a space and a name that starts
// with its dot.
TEST(FileNameIds, AreTheNameUpToItsFirstDotWhenThatIsAValidId) {
    const std::string longest(36, 'f');
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\p.q\\1a2b.relationships.json", "1a2b"},
        {"p.q/Ab-9.json", "Ab-9"},
        {longest + ".json", longest},
        {longest + "f.json", ""},
        {"my file.json", ""},
        {".json", ""},
    };
    for (const auto& [path, id] : cases) EXPECT_EQ(idFromFileName(path).text(), id) << path;
}

// What the system leaves in a folder of its own, and the next save removes, is no difference: the file of the queue of
// saves, what a killed save staged, and the folder that a host writes into. A journal is one, since a load carries it
// out; and so are names that merely look like those.
TEST(ComparisonOfSavedFolders, PassesOverTheSystemsOwnLeftoversButNotAJournal) {
    struct Case {
        const char* name;
        Lines inFirst;  ///< Beside "a.json", which both folders hold alike.
        Lines inSecond;
        bool isCutShortInFirst;  ///< A save that stages "a.json" anew is killed there.
        Lines missing;           ///< "1/<name>" for a name that only the second folder holds, "2/<name>" for the first.
    };
    const Case cases[] = {
        {"QueueFile", {OpenFolder::kQueueFileName}, {}, false, {}},
        {"QueueFileOfASubfolder", {"sub/a.json", "sub/save.vandoral-lock"}, {"sub/a.json"}, false, {}},
        {"StagedFilesThatDiffer", {"a.json.vandoral-tmp", "b.vdl.vandoral-tmp"}, {"b.vdl.vandoral-tmp"}, false, {}},
        {"WhatAKilledSaveLeft", {}, {"incoming.vandoral-tmp/x.file.vdl"}, true, {}},
        {"Journal", {SaveJournal::kFileName}, {}, false, {"2/save.vandoral-journal"}},
        {"LookAlikes",
         {"save.vandoral-lock.bak"},
         {"b.vandoral-tmp.json"},
         false,
         {"2/save.vandoral-lock.bak", "1/b.vandoral-tmp.json"}},
    };
    for (const Case& leftovers : cases) {
        SCOPED_TRACE(leftovers.name);
        const ScratchFolder first;
        const ScratchFolder second;
        FolderComparison options;
        // With all extensions admitted and all bytes compared, a leftover can pass only because it
        // is recognised as one, not because its type is skipped.
        options.extensions = {"*"};
        options.compareAllBytes = true;
        for (const ScratchFolder* folder : {&first, &second}) {
            folder->write("a.json", "{}");
            for (const std::string& name : folder == &first ? leftovers.inFirst : leftovers.inSecond) {
                // The folder's own path serves as content that surely differs between the two
                // sides. JSON files are alike, so "sub/a.json" adds no difference.
                folder->write(name, name.ends_with(".json") ? "{}" : folder->path());
            }
        }
        if (leftovers.isCutShortInFirst) {
            runInChild(
                [&] {
                    FolderUpdate update(first.path());
                    // SIGKILL ends the child before the destructor of `update` can run, so the
                    // staged file stays behind as after a real crash. The parent process is not
                    // affected.
                    if (update.write("a.json", "{ half")) raise(SIGKILL);
                    return false;
                },
                std::chrono::minutes(1));
            // Without this check the case could pass with no staged file there to be passed over.
            ASSERT_EQ(first.names(), (std::set<std::string>{"a.json", "a.json.vandoral-tmp"}));
        }

        // The order matters, since the lists are compared element by element: the record of the
        // folders, then names that the first folder alone holds ("2/"), then those of the second
        // ("1/").
        Records expected;
        if (!leftovers.missing.empty()) expected.push_back({8, first.path() + " != " + second.path()});
        for (const std::string& missing : leftovers.missing) {
            const ScratchFolder& side = missing[0] == '1' ? first : second;
            expected.push_back({1, side.path() + "\\" + missing.substr(2)});
        }
        EXPECT_EQ(compareFolders(options, first.path(), second.path()), expected.empty());
        EXPECT_EQ(options.result.fileDifferences, expected);
    }
}

// Each row gives the members of two JSON objects, one setting, the verdict and the lines expected
// for the first side. A row that is unequal but has no lines, such as null against "", expects the
// file to differ while the first side lists nothing.
TEST_F(Comparison, JudgesValuesAsTheOptionsSay) {
    const Setting numeric = with(&FolderComparison::numericTypesCompatible);
    const Setting anyCase = with(&FolderComparison::caseInsensitive);
    const Setting anyId = with(&FolderComparison::ignoreIdentifiers);
    const Setting obsolete = with(&FolderComparison::skipObsoleteTypes);
    const Setting tenPerCent = [](FolderComparison& comparison) { comparison.relativeTolerance = 0.1; };
    const Setting rules = [](FolderComparison& comparison) {
        comparison.ignorePaths = {{"a/b", "*"}, {"v", "kind=1"}};
    };
    const std::string uuid = R"("v": "12345678-aaaa-BBBB-cccc-123456789012")";

    // Near 1.0 neighbouring doubles lie about 2.2e-16 apart: one step passes, two do not. The rows
    // at 10 per cent fit a tolerance taken of the mean: 100 and 110.5 differ by 10.5 of an allowed
    // 10.525, 100 and 111 by 11 of 10.55. The value -1 and the largest unsigned 64-bit number
    // share their bits, so a plain cast would wrongly equate them. Arrays match in any order, yet
    // duplicates count. Ignoring identifiers lets "007" match a UUID, but not "07".
    const struct {
        std::string members1;
        std::string members2;
        Setting setting;
        bool equal;
        Lines side1 = {};
    } cases[] = {
        {R"("v": 1.0)", R"("v": 1.0000000000000002)", asIs, true},
        {R"("v": 1.0)", R"("v": 1.0000000000000004)", asIs, false, {"2|f|v|1.0|1.0000000000000004"}},
        {R"("v": 1.7976931348623157e308)", R"("v": 1.7976931348623157e308)", asIs, true},
        {R"("v": 100.0)", R"("v": 110.5)", tenPerCent, true},
        {R"("v": 100.0)", R"("v": 111.0)", tenPerCent, false, {"2|f|v|100.0|111.0"}},
        {R"("v": 1)", R"("v": 1.0)", asIs, false, {"4|f|v|1|1.0"}},
        {R"("v": 1)", R"("v": 1.0)", numeric, true},
        {R"("v": -1)", R"("v": 18446744073709551615)", numeric, false, {"2|f|v|-1|18446744073709551615"}},
        {R"("v": 1)", R"("v": "1")", numeric, false, {"4|f|v|1|1"}},
        {R"("v": null)", R"("v": {"a": [1]})", asIs, false, {R"(2|f|v||{"a":[1]})"}},
        {R"("v": null)", R"("v": "")", asIs, false},
        {R"("Type": "A", "v": "A")", R"("Type": "a", "v": "a")", asIs, false, {"2|f|v|A|a"}},
        {R"("id": "A", "v": "A", "W": 1)", R"("id": "a", "v": "a")", anyCase, false, {"1|A||w|", "2|A|id|A|a"}},
        {uuid + R"(, "id": "a", "Version": 1)", R"("v": "007", "id": "b", "Version": 2)", anyId, true},
        {R"("v": "007")", R"("v": "07")", anyId, false, {"2|f|v|007|07"}},
        {R"("id": "not valid")", R"("id": "not valid")", asIs, false},
        {R"("relationships": {"holes": 1, "mesh": 2})", "", asIs, false, {"1|f||holes|", "1|f||mesh|"}},
        {R"("relationships": {"holes": 1})", "", obsolete, true},
        {R"("v": [{"id": "a", "type": "Void"}])", R"("v": [])", obsolete, true},
        {R"("v": [1, 2, 3])", R"("v": [3, 1, 2])", asIs, true},
        {R"("v": [1, 2, 3])", R"("v": [3, 4, 1])", asIs, false, {"2|f|v|2|4"}},
        {R"("v": [1, 1])", R"("v": [1])", asIs, false},
        {R"("a": {"b": 1}, "b": 1)", R"("a": {"b": 2}, "b": 2)", rules, false, {"2|f|b|1|2"}},
        {R"("a": {"kind": 1, "v": 1}, "b": {"kind": 2, "v": 1})",
         R"("a": {"kind": 1, "v": 2}, "b": {"kind": 2, "v": 2})",
         rules,
         false,
         {"2|f|b/v|1|2"}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.members1 + " against " + example.members2);
        // Drops the setting of the row before, which would otherwise still apply.
        options = {};
        example.setting(options);
        // The object takes its id "f" from the file name when its members give none; the expected
        // lines name it so.
        write("f.relationships.json", '{' + example.members1 + '}', '{' + example.members2 + '}');
        EXPECT_EQ(areEqual(), example.equal);
        EXPECT_EQ(side1(), example.side1);
    }
}

/// A study "s" that holds `loads` in their order.
Documents studyOf(Documents loads) {
    std::string links;
    for (const Json::Value& load : loads) {
        links += (links.empty() ? "" : ",") + linkTo(load["type"].asString(), load["id"].asString());
    }
    // The study goes in after the loop, so that it does not link to itself, and at the front: it
    // is data[0], and the loads begin at data[1].
    loads.insert(loads.begin(), document("Study", "s", "", toMany("loads", links)));
    return loads;
}

Json::Value load(const std::string& id, int size) { return document("Load", id, R"("Size": )" + std::to_string(size)); }

// The loads pair up by position: "a" with "x", "b" with "y". Load "z" has no partner and is listed
// twice on the second side, once as a link of the study and once as an object of the file, whose
// id "project" comes from its name. A missing property is listed on the side that has it.
TEST_F(Comparison, ReportsEachKindOfDifferenceWithItsPathAndObject) {
    options.ignoreIdentifiers = true;
    EXPECT_FALSE(areEqual(studyOf({load("a", 1), document("Load", "b", R"("Size": 2, "Note": 0)")}),
                          studyOf({load("x", 5), load("y", 2), load("z", 3)})));
    EXPECT_THAT(side1(), ElementsAre("2|a|data/attributes/Size|1|5", "1|b|data/attributes|Note|"));
    EXPECT_THAT(side2(), ElementsAre("8|s|data/relationships/loads/data[2]|z|", "2|x|data/attributes/Size|5|1",
                                     "8|project|data[3]|z|"));
    EXPECT_EQ(options.result.objectDifferences1.at(0).description, "Property value mismatch found.");
    EXPECT_EQ(options.result.fileDifferences, (Records{{4, "project.json"}}));
}

// By position, sizes 1 and 2 meet 2 and 1. Without order, "a" finds "y" and "b" finds "x", and
// nothing differs.
TEST_F(Comparison, CountsThePositionInARelationshipUnlessToldOtherwise) {
    options.ignoreIdentifiers = true;
    EXPECT_FALSE(areEqual(studyOf({load("a", 1), load("b", 2)}), studyOf({load("x", 2), load("y", 1)})));
    EXPECT_THAT(side1(), ElementsAre("2|a|data/attributes/Size|1|2", "2|b|data/attributes/Size|2|1"));

    options.unorderedRelationshipArrays = true;
    EXPECT_TRUE(areEqual());
}

// "c" keeps its namesake, although "a" has the same content as that one. "001" then finds "002"
// through the equal size 2, and "a" is left with "x", the remaining load. The mesh finds no
// partner of its type. The lines do not come in the order of pairing.
TEST_F(Comparison, PairsByIdThenByContentThenByType) {
    options.unorderedRelationshipArrays = true;
    // The links name different loads on the two sides and would add differences of the study to
    // the list.
    options.ignorePaths.emplace_back("data/relationships", "*");
    EXPECT_FALSE(areEqual(studyOf({load("a", 1), load("001", 2), load("c", 3), document("Mesh", "m")}),
                          studyOf({load("x", 4), load("002", 2), load("c", 1)})));
    EXPECT_THAT(side1(), ElementsAre("2|001|data/id|001|002", "2|c|data/attributes/Size|3|1",
                                     "2|a|data/attributes/Size|1|4", "2|a|data/id|a|x", "8|project|data[4]|m|"));
}

TEST_F(Comparison, LeavesOutIgnoredPathsOfTheObjectsThatARuleNames) {
    const auto project = [](const std::string& value) {
        return studyOf(
            {document("Load", "a", R"("CreationTime": )" + value), document("Cache", "b", R"("Key": )" + value)});
    };
    EXPECT_FALSE(areEqual(project("1"), project("2")));
    // CreationTime differs as well but is left out without any rule being added.
    EXPECT_THAT(side1(), ElementsAre("2|b|data/attributes/Key|1|2"));

    // The condition is tested on each object: no mesh is present, so this rule changes nothing,
    // while the next one covers the cache and its Key below the path.
    options.ignorePaths.emplace_back("data/attributes", "data/type=Mesh");
    EXPECT_FALSE(areEqual());
    options.ignorePaths.emplace_back("data/attributes", "data/type=Cache");
    EXPECT_TRUE(areEqual());
}

TEST_F(Comparison, HandsOutSignaturesThatIncludeTheRelatedObjects) {
    std::map<std::string, std::string> signatures;
    options.signatures2 = &signatures;
    options.ignoreIdentifiers = true;
    const Documents project = studyOf({document("Load", "a", R"("Name": "F1", "Version": "1")"),
                                       document("Body", "b", R"("GeometryId": "001")", toMany("faces", ""))});
    EXPECT_TRUE(areEqual(project, project));

    // A signature leaves out the object's id and its Version, and puts a placeholder where a value
    // looks like an identifier, so objects that differ in these alone get the same text. That of
    // the study contains those of its loads.
    const std::string a = "[]/attributes/Name:F1/type:load";
    const std::string b = "[]/attributes/GeometryId:UUID/type:body-:UUID";
    EXPECT_THAT(signatures,
                ElementsAre(Pair("a", a), Pair("b", b), Pair("s", "[]/attributes/type:study-loads/" + a + b)));
}

TEST_F(Comparison, FindsSeparatelyBuiltProjectsEqualButForTheirIds) {
    // Builds new objects on each call, so two saves of the same magnitude differ in their ids. The
    // id returned is that of the load whose magnitude is set, and the expected lines find it again
    // in the saved copy.
    const auto save = [](const ScratchFolder& folder, double magnitude) {
        ProblemDefinitionStudySimulation study;
        ForceLoad force;
        force.setMagnitude(magnitude);
        study.getLoads().addCopy(force);
        study.getLoads().addCopy(ForceLoad());
        ProjectSimulation project;
        project.getProblemDefinitionStudies().addCopy(study);
        EXPECT_TRUE(saves(project, folder, StorageMode::OneFile));
        return force.id().text();
    };
    const std::string id = save(first, 1.5);
    save(second, 1.5);
    EXPECT_FALSE(areEqual());
    options.ignoreIdentifiers = true;
    EXPECT_TRUE(areEqual());

    const std::string otherId = save(second, 2.5);
    EXPECT_FALSE(areEqual());
    EXPECT_THAT(side1(), ElementsAre("2|" + id + "|data/attributes/Magnitude|1.5|2.5"));
    EXPECT_THAT(side2(), ElementsAre("2|" + otherId + "|data/attributes/Magnitude|2.5|1.5"));
}

/// Each link holds the next one twice, which doubles the length of its signature. The last one holds `end`.
Documents chain(const std::string& prefix, int length, int end, int lastSize) {
    Documents links(length, load("", 0));
    for (int i = 0; i < length; ++i) {
        links[i]["id"] = prefix + std::to_string(i);
        Json::Value next;
        next["id"] = prefix + std::to_string(i + 1 < length ? i + 1 : end);
        Json::Value& data = links[i]["relationships"]["next"]["data"];
        data.append(next);
        data.append(next);
    }
    links.back()["attributes"]["Size"] = lastSize;
    return links;
}

TEST_F(Comparison, GetsThroughDeepChainsAndCycles) {
    options.ignoreIdentifiers = true;
    constexpr int kDangling = -1;
    // Written out in full, the signature of the first of 50 links would hold some 2^49 copies of
    // the last, and a cycle would never end. The 10,000 links test the depth that a recursive walk
    // would need.
    for (const auto& [length, end] : {std::pair(10'000, kDangling), std::pair(50, 0), std::pair(50, 25)}) {
        Documents reordered = chain("b", length, end, 1);
        // The first object stays in front while the others change places, so partners cannot be
        // found by their position in the file.
        std::reverse(reordered.begin() + 1, reordered.end());
        EXPECT_TRUE(areEqual(chain("a", length, end, 1), reordered));

        writeProject(first, StorageMode::OneFile, chain("a", length, end, 2));
        EXPECT_FALSE(areEqual());
        // A change at the far end alters what each object before it leads to, yet the object that
        // itself differs is the one listed.
        EXPECT_THAT(side1(), ElementsAre("2|a" + std::to_string(length - 1) + "|data/attributes/Size|2|1"));
    }

    options.ignoreIdentifiers = false;
    // Sizes and ids agree here; the chains differ in where "a2" leads, to "a0" or to "a1".
    EXPECT_FALSE(areEqual(chain("a", 3, 0, 0), chain("a", 3, 1, 0)));
}

// Puts six kinds of value in each of 13 places, 78 files in all. Each is valid JSON of an
// unexpected shape, so it must count as differing content, code 4, and not as a damaged file, code
// 64.
TEST_F(Comparison, SurvivesAnyKindOfValueInAnyPlace) {
    std::map<std::string, std::string> signatures;
    // Asking for signatures makes the run build them from the damaged side too.
    options.signatures1 = &signatures;
    Documents project = studyOf({load("a", 1)});
    project[0]["attributes"]["Name"] = "Static";
    writeProject(second, StorageMode::OneFile, project);
    // Read back from the second folder, so that each damaged copy departs from the other side in
    // the one place being tested.
    const Json::Value sound = strictJson(second.read("project.json"));
    const std::string loads = ".data[0].relationships.loads";
    for (const std::string& place :
         Lines{".", ".data", ".data[0]", ".data[0].id", ".data[0].type", ".data[0].attributes",
               ".data[0].attributes.GeometryId", ".data[0].relationships", loads, loads + ".data", loads + ".data[0]",
               loads + ".data[0].id", ".data[1].id"}) {
        for (const Json::Value& value : strictJson(R"([null, 7, true, "x y", [[7]], {"id": {"id": []}}])")) {
            Json::Value damaged = sound;
            Json::Path(place).make(damaged) = value;
            first.write("project.json", damaged.toStyledString());
            EXPECT_EQ(records(), (Records{{4, "project.json"}})) << place << " = " << value.toStyledString();
        }
    }
}

}  // namespace
}  // namespace VandoralDataModel
