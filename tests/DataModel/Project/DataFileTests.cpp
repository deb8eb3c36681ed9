/*
 * Saves small projects into scratch folders and checks what reaches the disk and what a load makes
 * of it: array bytes, text dumps, attached files, links and the save journal. Most tests build a
 * project in memory, save it, then compare names, contents or messages, or load it again into a
 * fresh object. The fixture ProjectWithFiles repeats its tests for both storage modes on one saved
 * project. Interrupted saves are produced through the replaced rename, through resource limits and
 * by killing a forked child. The rename hook is a global shared by the whole process, so a test
 * that sets it in this process must clear it before later loads and saves that have to succeed.
 */
#include <Support/Projects.h>
#include <Support/Sanitizers.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>

namespace {

// Asked before each rename while it is set; false makes that rename fail. Empty, as at the start,
// lets renames through. The lambdas that tests put here often capture locals by reference, so the
// hook must be cleared before those locals go out of scope.
std::function<bool()> allowRename;

}  // namespace

// Takes the place of the C library's, so that a test can stop a save between any two files.
extern "C" int rename(const char* from, const char* to) noexcept {
    // The conditional binds more loosely than ||, so the whole test picks between the two results.
    // With AT_FDCWD on both sides, renameat does what rename does, and calling it instead keeps
    // this function from calling itself.
    return !allowRename || allowRename() ? renameat(AT_FDCWD, from, AT_FDCWD, to) : -1;
}

namespace VandoralDataModel {
namespace {

using namespace Support;
using namespace std::string_literals;
using testing::ElementsAre;

// A failed read is recorded without stopping the test, and the caller then compares whatever was
// read so far.
template <class T>
std::vector<T> valuesOf(BinarySerializer& array) {
    // Must start empty, because appendData adds to what the vector holds.
    std::vector<T> values;
    EXPECT_TRUE(array.appendData(values));
    return values;
}

// Makes a round trip through the disk: saves one field with id "f", compares its data file and its
// dump with the expected text, then loads the folder and compares the values. An ASSERT here ends
// only this helper, so the calling test goes on with its next element type.
template <class T>
void expectStoredAs(BinaryVariableType type, const std::vector<T>& values, std::int64_t components,
                    const std::string& bytes, const std::string& dump) {
    const ScratchFolder folder;
    auto field = withId<MeshSet>("f");
    // The element type is declared apart from T, which only types the values; the two have to
    // agree for the array to be read back.
    field.setDataType(type);
    field.setComponents(components);
    field.getData().setData(values);
    ASSERT_TRUE(saves(field, folder, StorageMode::SeparatedFiles, {.writeTextDumps = true}));
    EXPECT_EQ(folder.read("f.file.vdl"), bytes);
    EXPECT_EQ(folder.read("f.file.vdl.txt"), dump);

    // A second object, so that the values compared must come from the file and not from the memory
    // of the field that was saved.
    MeshSet loaded;
    ASSERT_TRUE(loads(loaded, folder));
    EXPECT_EQ(valuesOf<T>(loaded.getData()), values);
}

TEST(BinaryArrays, HaveOneLayoutAndOneDumpForEachElementType) {
    using Type = BinaryVariableType;
    // Integers are stored with the low byte first, so -2 becomes FE FF FF FF. Three values in
    // groups of two leave the last group incomplete, and the dump then ends in "(3" with neither
    // bracket nor newline. The s suffix keeps the zero bytes, at which a plain literal would end.
    expectStoredAs<std::int32_t>(Type::Int32, {1, -2, 3}, 2, "\1\0\0\0\xFE\xFF\xFF\xFF\3\0\0\0"s, "(1, -2),\n(3");
    // Zero components dump like one: a value per line without brackets. 1.0F is 0x3F800000, stored
    // as 00 00 80 3F.
    expectStoredAs<float>(Type::Float32, {1.0F, -2.0F}, 0, "\0\0\x80\x3F\0\0\0\xC0"s, "1.0,\n-2.0\n");
    // 2.0 is 0x4000000000000000 and 0.5 is 0x3FE0000000000000, so only the last bytes of each
    // value differ from zero.
    expectStoredAs<double>(Type::Float64, {2.0, 0.5}, 2, "\0\0\0\0\0\0\0\x40\0\0\0\0\0\0\xE0\x3F"s, "(2.0, 0.5)\n");
    // 258 is 0x0102, which shows the byte order: 2 comes first, then 1.
    expectStoredAs<std::uint64_t>(Type::UInt64, {258}, 1, "\2\1\0\0\0\0\0\0"s, "258\n");
    // Flags are packed eight to a byte, the first in the lowest bit: flags 0 and 6 give 1 + 64 =
    // 0x41. A final byte tells how many bits of the last packed byte are in use, here 8.
    expectStoredAs<bool>(Type::Bool, {1, 0, 0, 0, 0, 0, 1, 0}, 8, "\x41\x08", "(1, 0, 0, 0, 0, 0, 1, 0)\n");
    // The ninth flag opens a second byte. Flag 1 gives 2 in the first byte, flag 8 gives 1 in the
    // second, and the closing 1 says that a single bit of that second byte counts.
    expectStoredAs<bool>(Type::Bool, {0, 1, 0, 0, 0, 0, 0, 0, 1}, 9, "\2\1\1", "(0, 1, 0, 0, 0, 0, 0, 0, 1)\n");
    const VandoralUniqueId id;
    // Ids are stored as their bare text, with neither separator nor terminator; only the dump adds
    // a newline.
    expectStoredAs<VandoralUniqueId>(Type::VandoralUniqueId, {id}, 1, id.text(), id.text() + "\n");
}

TEST(BinaryArrays, DamagedFilesAreRefused) {
    const ScratchFolder folder;
    // Overwrites the one file "f" with the bytes and returns its path, so that each check below
    // reads just its own damage.
    const auto file = [&](const std::string& bytes) {
        folder.write("f", bytes);
        return folder / "f";
    };
    std::vector<float> numbers;
    std::vector<bool> bits;
    std::vector<VandoralUniqueId> ids;
    // Six bytes are one float and a half: a size that is no multiple of the element size is
    // refused. A missing file gives the same code.
    EXPECT_EQ(readRawArray(file("123456"), numbers), -9989);
    EXPECT_EQ(readRawArray(folder / "gone", numbers), -9989);
    // One byte cannot hold both a packed byte and the count that closes the file; this has a code
    // of its own.
    EXPECT_EQ(readBitArray(file("\1"), bits), -10000);
    // The closing count must lie between 1 and 8. The three checks try 0, 9 and 255, just outside
    // the range at both ends and far beyond it.
    EXPECT_EQ(readBitArray(file("\1\0"s), bits), -9989);
    EXPECT_EQ(readBitArray(file("\1\x09"), bits), -9989);
    EXPECT_EQ(readBitArray(file("\1\xFF"), bits), -9989);
    // The length must be a multiple of an id's 36 characters.
    EXPECT_EQ(BinarySerializer::readIdArray(file("short"), ids), -9989);
    // 71 + 1 characters make two ids of 36. The first, all 'a', is accepted; the second ends in
    // '_', which an id cannot contain. The id read before the bad one stays in the vector, hence
    // the size of 1.
    EXPECT_EQ(BinarySerializer::readIdArray(file(std::string(71, 'a') + "_"), ids), -9978);
    EXPECT_EQ(ids.size(), 1U);
}

TEST(BinaryArrays, ThatCannotBeWrittenLeaveTheOldFile) {
    const ScratchFolder folder;
    // Puts a good file in place first, which the two failing writes below must leave alone. One
    // true flag is stored as packed byte 1 and count 1.
    EXPECT_EQ(writeBitArray({true}, folder / "f"), 0);
    // An array without values is not written as an empty file; it is an error.
    EXPECT_EQ(writeRawArray(std::vector<double>(), folder / "f"), -9990);
    // The first id is valid and the second is undefined, so the failure comes from one element in
    // an array that is otherwise fine.
    EXPECT_EQ(writeIdArray({VandoralUniqueId(), VandoralUniqueId::Undefined()}, folder / "f"), -9988);
    EXPECT_EQ(folder.read("f"), "\1\1");
    // A failed write must not leave a half-written file under another name either.
    EXPECT_THAT(folder.names(), ElementsAre("f"));
}

TEST(BinaryArrays, HandOutTheirValuesOnlyAsTheTypeTheyHold) {
    const ScratchFolder folder;
    // Bound to no file and holding no values. Asking it for a pointer counts as success and gives
    // null, so a caller has to check the pointer as well as the result.
    BinarySerializer unbound;
    const std::vector<std::int32_t>* numbers = nullptr;
    EXPECT_TRUE(unbound.dataPointer(numbers));
    EXPECT_EQ(numbers, nullptr);
    // Two refusals with codes of their own: values without a folder to write to, then a folder
    // without values.
    EXPECT_EQ(unbound.writeTextDump(std::vector<std::int32_t>{1}, "f", "", 1), -9971);
    EXPECT_EQ(unbound.writeTextDump(std::vector<std::int32_t>{}, "f", folder.path(), 1), -9970);
    // The dump is made from the values passed in, so it works on a serializer that holds none
    // itself.
    EXPECT_EQ(unbound.writeTextDump(std::vector<std::int32_t>{1, 2, 3}, "f", folder.path(), 2), 0);
    EXPECT_EQ(folder.read("f.file.vdl.txt"), "(1, 2),\n(3");

    auto first = withId<MeshSet>("a");
    auto second = withId<MeshSet>("b");
    // Two arrays of the same type and length that differ in one value: only a comparison of
    // contents can tell them apart.
    first.getData().setData<double>({1.0, 2.0});
    second.getData().setData<double>({1.0, 3.0});
    ASSERT_TRUE(saves(first, folder, StorageMode::SeparatedFiles));
    ASSERT_TRUE(saves(second, folder, StorageMode::SeparatedFiles));
    // The array holds doubles, so a request for 32-bit integers is refused and not reinterpreted.
    EXPECT_FALSE(first.getData().dataPointer(numbers));
    // By default the stored values are not compared, so {1, 2} and {1, 3} count as equal. With
    // compareFileContents they differ, while an array still equals itself.
    EXPECT_TRUE(first.getData().isEqual(second.getData()));
    EXPECT_FALSE(first.getData().isEqual(second.getData(), false, /*compareFileContents=*/true));
    EXPECT_TRUE(first.getData().isEqual(first.getData(), false, /*compareFileContents=*/true));
}

// Values are read when they are first asked for, and need memory only then. Where the process could not hold them,
// with a limit on its address space or without one, the read fails and names the file, and the process goes on.
TEST(DataFiles, ValuesThatTheProcessCannotHoldFailTheirReadAndNameTheFile) {
    const ScratchFolder folder;
    auto project = withId<ProjectSimulation>("p");
    // The second array is there to show that a failed read of the first does no harm to later
    // reads in the same process.
    for (const char* id : {"huge", "small"}) {
        SurfaceMesh mesh;
        mesh.getNodes().setId(id);
        mesh.getNodes().getData().setData<double>({1.0, 2.0});
        append<Geometry>(project.getGeometry(), std::string(id) + "-body").getMesh().set(mesh);
    }
    ASSERT_TRUE(saves(project, folder, StorageMode::SeparatedFiles));
    // Sparse: it takes no room on the disk.
    std::filesystem::resize_file(folder / "huge.file.vdl", std::uintmax_t{64} << 30);
    // The file is now 64 GiB long, which is 2^36 / 8 = 2^33 doubles. Its length is still a
    // multiple of 8, so the size check passes and the failure has to come from memory. Messages
    // spell paths with backslashes, hence the conversion.
    const std::string expected =
        "Cannot read binary file '" + toBackslashes(folder / "huge.file.vdl") + "': its values do not fit in memory";

    // Without a limit the system itself has to refuse the memory; with one, 2 GiB of address space
    // is far below the 64 GiB needed.
    for (const rlim_t addressSpace : {RLIM_INFINITY, rlim_t{2} << 30}) {
        SCOPED_TRACE(addressSpace);
        // Sanitizers reserve far more address space than 2 GiB for their own use, so a process
        // that has them cannot run under this limit.
        if (addressSpace != RLIM_INFINITY && kHasSanitizers) continue;
        // As in a host, an exception that escapes ends the process.
        const auto readsInAHost = [&]() noexcept {
            // Sets the soft and the hard limit alike. An unprivileged process cannot raise a hard
            // limit again, one reason why this runs in a child.
            const rlimit limit{addressSpace, addressSpace};
            ProjectSimulation loaded;
            VandoralMessages messages;
            std::vector<double> values;
            // Index 0 is "huge" and 1 is "small", in the order in which they were appended.
            const auto dataOf = [&](std::size_t geometry) -> BinarySerializer& {
                return dynamic_cast<SurfaceMesh&>(*loaded.getGeometry()[geometry].getMesh()).getNodes().getData();
            };
            // The limit comes before the load, so that the load itself is shown to need little
            // memory.
            const bool hasItsLimit = addressSpace == RLIM_INFINITY || setrlimit(RLIMIT_AS, &limit) == 0;
            // The order of the chain matters: the size of the error list is checked before its
            // first entry is read, and the small array is read last, into a vector just shown to
            // be empty. The load succeeds although one array can never be held, because values are
            // not read until asked for.
            const bool holds = hasItsLimit && loads(loaded, folder) && !dataOf(0).appendData(values, messages) &&
                               values.empty() && messages.errors.size() == 1 &&
                               messages.errors[0].code == MessageCode::ReadingFile &&
                               messages.errors[0].text == expected && dataOf(1).appendData(values, messages) &&
                               values == std::vector<double>{1.0, 2.0};
            // The child's test results are lost to the parent, so what went wrong is printed to
            // the shared error stream.
            if (!holds) std::cerr << messages.toText(true, true, true, true) << '\n';
            return holds;
        };
        // The limit, and an abort through an escaping exception, are confined to the child; the
        // parent sees only its exit status.
        const pid_t child = fork();
        // _exit skips destructors and exit handlers, so the child does not clean up things that
        // the parent still uses.
        if (child == 0) _exit(readsInAHost() ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        // An abort ends the child by a signal, so WIFEXITED is checked before the exit code means
        // anything.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

TEST(DataFiles, NamesThatCouldLeadOutOfTheFolderFailTheLoad) {
    for (const char* name : {"../x", R"(..\\x)", "/etc/passwd", "C:x", R"(a\u0000b)", ".", ".."}) {
        SCOPED_TRACE(name);
        const ScratchFolder folder;
        // Writes the documents as one file and tells whether loading them into root reports an
        // error.
        const auto refuses = [&](VandoralObject&& root, const std::vector<Json::Value>& documents) {
            writeProject(folder, StorageMode::OneFile, documents);
            return !loadErrors(std::move(root), folder.path()).empty();
        };
        // The project that links to an attached file with this id; without the link, the document
        // of the file would belong to no one.
        const auto owner = [](const char* id) {
            return document("Project", "p", "", toMany("externalfiles", linkTo("files", id)));
        };
        // The same name is tried in the three places from which a file name is built: a field's
        // "Data", an attached file's extension, and an attached file's id.
        EXPECT_TRUE(refuses(MeshField(), {document("MeshField", "f", R"("Data": ")"s + name + '"')}));
        EXPECT_TRUE(refuses(Project(), {owner("t"), document("files", "t", R"("extension": ")"s + name + '"')}));
        EXPECT_TRUE(refuses(Project(), {owner(name), document("files", name)}));
    }
}

// The load succeeds in all cases. A link of the wrong type or shape is passed over in silence,
// while an invalid id or a missing document is reported as an error; in none of them does the
// geometry get a file.
TEST(DataFiles, LinksToAttachedFilesThatLeadNowhereBindNothing) {
    for (const StorageMode mode : kBothModes) {
        const ScratchFolder folder;
        const std::string missing = toBackslashes(folder / "q.json");
        // Pairs the relationships given to the geometry with the errors expected from them; an
        // empty list means that nothing may be reported.
        const struct {
            std::string links;
            std::vector<testing::Matcher<VandoralMessage>> errors;
        } cases[] = {
            {toMany("externalfiles", linkTo("other", "t")), {}},
            {toMany("externalfiles", ""), {}},
            {toOne("externalfiles", linkTo("files", "t")), {}},
            {toMany("externalfiles", linkTo("files", "a_b")), {isMessage(-9978, R"(Invalid ObjectId: "a_b")")}},
            {toMany("externalfiles", linkTo("files", "q")),
             {isMessage(mode == StorageMode::OneFile ? -9972 : -9994, "Cannot load object: \"" + missing + '"')}},
            // A serializer's file has no name without an extension.
            {toMany("files", linkTo("files", "t")), {}},
        };
        for (const auto& [links, errors] : cases) {
            SCOPED_TRACE(links);
            // The document "t" is present in every case, and so is its file below, so an unbound
            // file can only be due to the link.
            writeProject(folder, mode, {document("Geometry", "g", "", links), document("files", "t")});
            folder.write("t.file", "");
            Geometry geometry;
            VandoralMessages messages;
            ASSERT_TRUE(loadProjectFromPath(geometry, folder.path(), messages));
            EXPECT_THAT(messages.errors, testing::ElementsAreArray(errors));
            // Both attached files of the geometry are checked, because a link could also be bound
            // to the wrong one of the two.
            EXPECT_EQ(geometry.getExternalGeometry().dataFilePath(), "");
            EXPECT_EQ(geometry.getComponent().dataFilePath(), "");
        }
    }
}

// The project links to "t", but the document found under that name carries another id. The data
// file is looked up under the id in the document, not under the one in the link.
TEST(DataFiles, AnAttachedFileIsNamedByItsOwnDocument) {
    const ScratchFolder folder;
    writeProject(folder, StorageMode::SeparatedFiles,
                 {document("Project", "p", "", toMany("externalfiles", linkTo("files", "t")))});
    // Rewrites t.json to claim the given id and puts a file of that name beside it. Returns the
    // name of the file that was bound and whether the thumbnail took over the id. The two can
    // differ: an id that is not valid still names a file, but does not become the object's id.
    const auto bind = [&](const std::string& id) {
        folder.write("t.json", R"({"data": [{"type": "files", "id": ")" + id + R"(", "attributes": {}}]})");
        folder.write(id + ".file", "");
        Project project;
        EXPECT_TRUE(loads(project, folder));
        const ExternalFile& thumbnail = project.getThumbnail();
        return std::pair(splitPath(thumbnail.dataFilePath()).fileName(), thumbnail.id().text() == id);
    };
    EXPECT_EQ(bind("u"), std::pair("u.file"s, true));
    // Not a valid id, yet a plain name.
    EXPECT_EQ(bind("a_b"), std::pair("a_b.file"s, false));
    EXPECT_EQ(bind(""), std::pair(".file"s, false));

    // An id that holds a path is refused outright, unlike one that is merely invalid but plain.
    folder.write("t.json", R"({"data": [{"type": "files", "id": "../t", "attributes": {}}]})");
    EXPECT_THAT(loadErrors(Project(), folder.path()),
                testing::Contains(isMessage(-9978, R"(Invalid ObjectId: "../t")")));
}

/// A project with a thumbnail, a geometry with a mesh, and a study with an encoded result field.
class ProjectWithFiles : public testing::TestWithParam<StorageMode> {
protected:
    // Builds the project and saves it once in the mode under test, so each test starts from a
    // folder with five data files: component, nodes, result, runs and thumb. If the save fails,
    // the test body does not run.
    void SetUp() override {
        // The picture lies outside the project folder, so the save has to copy it.
        sources.write("view.png", "picture");
        project.getThumbnail().setId("thumb");
        project.getThumbnail().setSourcePath(sources / "view.png");

        SurfaceMesh mesh;
        mesh.getNodes().setId("nodes");
        // Three 32-bit values, 12 bytes on disk. Other tests rely on this count to tell the old
        // array from the new one.
        mesh.getNodes().getData().setData<std::int32_t>({1, 2, 3});
        Geometry& geometry = append<Geometry>(project.getGeometry(), "geometry");
        geometry.getMesh().set(mesh);
        geometry.getComponent().setId("component");
        // The component has no source file: the save calls back with a path, and the host writes
        // the file there. A result other than 0 reports a failure.
        geometry.getComponent().setWriteCallback(
            [](const char* path) { return replaceFile(path, "solid") ? 0 : -9988; });

        // The field's encoding holds an array of its own, so one result leads to two data files,
        // result.file.vdl and runs.file.vdl.
        auto encoding = withId<MeshRunLengthEncoding>("runs");
        encoding.setEncodingType(MeshEncodingType::RunLength);
        encoding.getDataRuns().setData<std::uint64_t>({4, 5});
        auto& study = append<ProblemDefinitionStudySimulation>(project.getProblemDefinitionStudies(), "study");
        auto& run = append<SolverStudySimulation>(study.getSolverStudies(), "run");
        auto& outcome = append<DesignOutcomeSimulation>(run.getDesignOutcomes(), "outcome");
        auto& result =
            append<ResultMeshField>(append<SimulationPlot>(outcome.getPlots(), "plot").getResults(), "result");
        result.getData().setData<std::int32_t>({6, 7});
        result.getEncoding().set(encoding);
        ASSERT_TRUE(saves(project, folder, GetParam()));
    }

    // Takes the first geometry, whose mesh must be a SurfaceMesh; otherwise the cast throws. Tests
    // that remove or replace that geometry cannot use this afterwards for the old nodes.
    static MeshField& nodesOf(ProjectSimulation& project) {
        return dynamic_cast<SurfaceMesh&>(*project.getGeometry()[0].getMesh()).getNodes();
    }

    // Loading is not a read-only act: if the folder holds the journal of a save cut short, a load
    // that can write the folder completes that save.
    static ProjectSimulation loadedFrom(const ScratchFolder& folder) {
        ProjectSimulation loaded;
        EXPECT_TRUE(loads(loaded, folder));
        return loaded;
    }

    // Leaves out the JSON documents, whose names depend on the storage mode, so that one
    // expectation fits both. The set is sorted, which is why ElementsAre can list the names in
    // alphabetical order.
    static std::set<std::string> dataFilesIn(const ScratchFolder& folder) {
        std::set<std::string> names = folder.names();
        std::erase_if(names, [](const std::string& name) { return name.ends_with(".json"); });
        return names;
    }

    /// Changes one thing of each kind that a save has to write or delete.
    void edit(ProjectSimulation& target) const {
        // The size matters to the test with a file size limit: 3000 bytes is more than the new
        // array takes, so this file decides how long that test has to go on. The new extension
        // also forces thumb.file.png to give way to thumb.file.jpg.
        sources.write("view.jpg", std::string(3000, 'p'));
        target.setDescription("edited");
        target.getThumbnail().setSourcePath(sources / "view.jpg");
        // Drops the owner of result.file.vdl and runs.file.vdl, so the save has files to delete.
        target.getProblemDefinitionStudies().removeAt(0);
        append<Geometry>(target.getGeometry(), "added");
        // 100 values of 4 bytes make the 400 bytes that expectRecoveryFrom looks for.
        nodesOf(target).getData().setData(std::vector<std::int32_t>(100, 9));
    }

    /// Runs `stopSave(copy, edited, step)` on a fresh copy of the folder with ever later steps, until that says that
    /// the save ran to its end. Each time, the folder must load, and saving again must complete the job.
    void expectRecoveryFrom(const std::function<bool(const ScratchFolder&, ProjectSimulation&, int)>& stopSave) {
        int step = 0;
        // Each round allows the save one step more than the last, so it is stopped at every point
        // in turn until nothing stops it.
        for (bool completed = false; !completed; ++step) {
            SCOPED_TRACE(step);
            const ScratchFolder copy;
            // Works on a copy, so that the folder made by SetUp stays the same starting point for
            // each round.
            std::filesystem::copy(folder.path(), copy.path());
            ProjectSimulation edited = loadedFrom(copy);
            edit(edited);
            completed = stopSave(copy, edited, step);

            ProjectSimulation survivor = loadedFrom(copy);
            // Either the old array of 3 values or the new one of 100, never a mixture or a missing
            // file.
            EXPECT_THAT(valuesOf<std::int32_t>(nodesOf(survivor).getData()).size(), testing::AnyOf(3U, 100U));
            // Saves the same edited object into the folder that the stopped save left behind. An
            // object that believed its changes were already stored would leave some out here.
            ASSERT_TRUE(saves(edited, copy, GetParam()));
            EXPECT_TRUE(loadedFrom(copy).isEqual(edited));
            EXPECT_EQ(copy.read("nodes.file.vdl").size(), 400U);
            // The files of the removed study and the old picture must be gone even when the first
            // save stopped before deleting them.
            EXPECT_THAT(dataFilesIn(copy), ElementsAre("component.file.vandoral", "nodes.file.vdl", "thumb.file.jpg"));
        }
        // step counts the rounds, so this asks for at least four of them, which means at least
        // three stopped saves. Otherwise the test could pass without having interrupted anything.
        EXPECT_GT(step, 3);
    }

    // Holds files of the user's from which a save copies; it is separate from the project folder,
    // so that names() of the latter shows only what saves put there.
    const ScratchFolder sources;
    const ScratchFolder folder;
    ProjectSimulation project;
};

// Runs each TEST_P of the fixture once per storage mode and puts the mode into the test's name.
INSTANTIATE_TEST_SUITE_P(InBothForms, ProjectWithFiles, testing::ValuesIn(kBothModes),
                         [](const auto& test) { return test.param == StorageMode::OneFile ? "OneFile" : "Separated"; });

TEST_P(ProjectWithFiles, FilesTravelAndGoWithTheirOwners) {
    const std::set<std::string> original = folder.names();
    EXPECT_THAT(dataFilesIn(folder), ElementsAre("component.file.vandoral", "nodes.file.vdl", "result.file.vdl",
                                                 "runs.file.vdl", "thumb.file.png"));
    // The extension is kept in the document, without its dot; with the id it gives back the file
    // name thumb.file.png.
    EXPECT_EQ(readProject(folder)["thumb"], strictJson(R"({"type": "files", "id": "thumb",
        "attributes": {"extension": "png"}, "datafileattributes": {"Persistence": "Persistent"}})"));

    ProjectSimulation loaded = loadedFrom(folder);
    EXPECT_TRUE(loaded.isEqual(project));
    const ScratchFolder elsewhere;
    // The loaded project has no write callback and its arrays have not been read, so the save must
    // carry over the files of the folder that it was loaded from.
    ASSERT_TRUE(saves(loaded, elsewhere, GetParam()));
    // The names must agree before the loop compares contents, or an extra file would go unnoticed.
    ASSERT_EQ(elsewhere.names(), original);
    for (const std::string& name : original) EXPECT_EQ(elsewhere.read(name), folder.read(name)) << name;

    // The run leaves its study, and the study the project, with no save in between.
    loaded.getProblemDefinitionStudies()[0].getSolverStudies().removeAt(0);
    loaded.getProblemDefinitionStudies().removeAt(0);
    ASSERT_TRUE(saves(loaded, elsewhere, GetParam()));
    // A save into an empty folder shows what the project needs; the folder saved in place must
    // come down to the same names.
    const ScratchFolder fresh;
    ASSERT_TRUE(saves(loaded, fresh, GetParam()));
    EXPECT_EQ(elsewhere.names(), fresh.names());
    EXPECT_THAT(dataFilesIn(fresh), ElementsAre("component.file.vandoral", "nodes.file.vdl", "thumb.file.png"));
    // Neither saving elsewhere nor removing objects there may touch the folder that the project
    // was loaded from.
    EXPECT_EQ(folder.names(), original);
}

TEST_P(ProjectWithFiles, CleanUpSparesOtherFoldersAndFilesStillInUse) {
    const std::set<std::string> original = folder.names();
    // Keeps the geometry alive past its removal, so that it can be added elsewhere with the same
    // ids.
    const auto geometry = project.getGeometry().elements[0];
    project.getGeometry().removeAt(0);
    // The geometry now belongs to a study's run. Its files were due for deletion with the removal,
    // but they are in use again under the same names, so the save must keep them.
    dynamic_cast<SolverStudySimulation&>(project.getProblemDefinitionStudies()[0].getSolverStudies()[0])
        .getGeometry()
        .addCopy(*geometry);
    ASSERT_TRUE(saves(project, folder, GetParam()));
    EXPECT_EQ(folder.names(), original);

    const ScratchFolder elsewhere;
    // The study's files lie in folder, not in elsewhere. Two saves into elsewhere are made because
    // the deletion must not catch up with folder on the second one either.
    project.getProblemDefinitionStudies().removeAt(0);
    ASSERT_TRUE(saves(project, elsewhere, GetParam()));
    ASSERT_TRUE(saves(project, elsewhere, GetParam()));
    EXPECT_EQ(folder.names(), original);
}

TEST_P(ProjectWithFiles, RemovalCanSpareFiles) {
    // The study leaves the project, but its result and runs files stay on disk without an owner.
    project.getProblemDefinitionStudies().removeAt(0, {.deleteFiles = false});
    // Sparing is by class: what the Geometry itself holds, the component's file, stays, while the
    // nodes array of its mesh is deleted.
    project.getGeometry().removeAt(0, {.keptClasses = {&typeid(Geometry)}});
    ASSERT_TRUE(saves(project, folder, GetParam()));
    EXPECT_THAT(dataFilesIn(folder),
                ElementsAre("component.file.vandoral", "result.file.vdl", "runs.file.vdl", "thumb.file.png"));
}

TEST_P(ProjectWithFiles, ASaveInPlaceWritesOnlyTheArraysThatWereSet) {
    // A file that is replaced by another gets a new inode, while one left alone keeps its own, so
    // equal numbers show that a file was not written anew.
    const auto inodeOf = [&](const char* name) {
        struct stat status {};
        stat((folder / name).c_str(), &status);
        return status.st_ino;
    };
    const auto before = std::pair(inodeOf("result.file.vdl"), inodeOf("thumb.file.png"));
    ProjectSimulation loaded = loadedFrom(folder);
    auto& mesh = dynamic_cast<SurfaceMesh&>(*loaded.getGeometry()[0].getMesh());
    // Covers both directions: the elements get values for the first time, and the nodes lose
    // theirs, which has to delete their file.
    mesh.getElements().getData().setData<std::int32_t>({8});
    mesh.getNodes().getData().setData<std::int32_t>({});
    ASSERT_TRUE(saves(loaded, folder, GetParam()));

    ProjectSimulation again = loadedFrom(folder);
    auto& stored = dynamic_cast<SurfaceMesh&>(*again.getGeometry()[0].getMesh());
    EXPECT_THAT(valuesOf<std::int32_t>(stored.getElements().getData()), ElementsAre(8));
    EXPECT_THAT(valuesOf<std::int32_t>(stored.getNodes().getData()), ElementsAre());
    EXPECT_FALSE(folder.has("nodes.file.vdl"));
    // Neither the result array nor the picture was set, so both must still be the very same files.
    EXPECT_EQ(std::pair(inodeOf("result.file.vdl"), inodeOf("thumb.file.png")), before);
}

/// The host's file goes through a folder of the save's own, which is gone once the save has noted how it left the
/// folder: the next save in place can tell that no one else has saved there, and writes only what changed.
TEST_P(ProjectWithFiles, ASaveInPlaceAfterOneWithAHostsFileWritesOnlyWhatChanged) {
    if (GetParam() == StorageMode::OneFile) GTEST_SKIP() << "a save as one document has the host write its file anew";
    std::map<std::string, std::optional<FileStamp>> before;
    // Stamps every file after the save in SetUp, in which the host wrote the component's file.
    for (const std::string& name : folder.names()) before[name] = stampOf(folder / name);
    project.getProblemDefinitionStudies()[0].setDescription("changed");
    ASSERT_TRUE(saves(project, folder, GetParam()));
    for (const std::string& name : folder.names()) {
        // Exactly one document may differ. A file that was not there before has no stamp in the
        // map and counts as changed, so new names are caught too.
        EXPECT_EQ(stampOf(folder / name) != before[name], name == "study.json") << name;
    }
}

TEST_P(ProjectWithFiles, AFileWithoutAnExtensionKeepsItsName) {
    sources.write("view", "picture");
    // Without an extension the stored name is just "thumb.file", and the document has no
    // "extension" attribute.
    project.getThumbnail().setSourcePath(sources / "view");
    ASSERT_TRUE(saves(project, folder, GetParam()));

    ProjectSimulation loaded = loadedFrom(folder);
    const ScratchFolder elsewhere;
    // The first round saves in place, where the file is already stored; the second has to copy it.
    // Both must keep the bare name.
    for (const ScratchFolder* target : {&folder, &elsewhere}) {
        ASSERT_TRUE(saves(loaded, *target, GetParam()));
        EXPECT_EQ(target->read("thumb.file"), "picture");
        EXPECT_EQ(readProject(*target)["thumb"]["attributes"], strictJson("{}"));
    }
}

TEST_P(ProjectWithFiles, AStoredFileCanBeGivenToAnotherOwner) {
    // Two owners now refer to one stored file, named after the first.
    append<Geometry>(project.getGeometry(), "heir").getComponent() = project.getGeometry()[0].getComponent();
    // The removal would take the file with it, but the save still has to deliver it to the heir,
    // which is at index 0 from here on.
    project.getGeometry().removeAt(0);
    ASSERT_TRUE(saves(project, folder, GetParam()));
    EXPECT_EQ(readFile(loadedFrom(folder).getGeometry()[0].getComponent().dataFilePath()), "solid");
}

TEST_P(ProjectWithFiles, MissingFilesAreWarnings) {
    // One array and one attached file, since the two are reported in different words when saving.
    for (const char* name : {"nodes.file.vdl", "thumb.file.png"}) std::filesystem::remove(folder / name);
    // Ends in a separator, so that file names can be put right behind it.
    const std::string base = toBackslashes(folder / "");
    ProjectSimulation loaded;
    VandoralMessages messages;
    ASSERT_TRUE(loadProjectFromPath(loaded, folder.path(), messages));
    EXPECT_THAT(messages.warnings, ElementsAre(isMessage(1001, "nodes: Cannot find " + base + "nodes.file.vdl"),
                                               isMessage(1001, "thumb: Cannot find " + base + "thumb.file.png")));

    const ScratchFolder elsewhere;
    // Saves elsewhere, which needs the missing files as sources; they are left out with a warning
    // and the save still succeeds. The expected list holds nothing from the load, although the
    // same messages object is passed to both.
    ASSERT_TRUE(saveProject(loaded, elsewhere.path(), messages, GetParam()));
    EXPECT_THAT(messages.select(true, true, true),
                ElementsAre(isMessage(1001, "Binary file '" + base + "nodes.file.vdl' not found."),
                            isMessage(1001, "External file " + base + "thumb.file.png not found."),
                            isMessage(1, "Save successful with warnings for path: " + elsewhere.path())));
}

// A folder may come from someone else. A link in it that leads out of it is no file of the project, whatever it leads
// to: nothing is read through it, and no save copies what it leads to. A link to a file within the folder is followed.
TEST_P(ProjectWithFiles, LinksThatLeadOutOfTheFolderAreNeverFollowed) {
    // The user's own files, which the project must not give away.
    const ScratchFolder outside;
    // Twelve bytes, as many as the three values of nodes.file.vdl. If the link were followed, this
    // would read as a valid array, so the size check could not hide the mistake.
    outside.write("accounts", "SECRETSECRET");
    {
        // Saves a variant of the same project outside, so that documents of the same names exist
        // there that would load without trouble if a link to them were followed.
        ProjectSimulation other = loadedFrom(folder);
        other.getGeometry()[0].setName("SECRET");
        ASSERT_TRUE(saves(other, outside, GetParam()));
    }
    const std::string document = GetParam() == StorageMode::OneFile ? "project.json" : "geometry.json";
    const std::string leadsOut = ": it is a link that leads out of the project folder";
    // Replaces the file called name by a link to target and lists what must be reported; an empty
    // list means that the link is to be followed in silence.
    struct Case {
        std::string name;
        std::string target;
        // What is said, with '@' for the path of the file.
        std::vector<std::pair<int, std::string>> messages;
    };
    std::vector<Case> cases = {
        {"nodes.file.vdl",
         outside / "accounts",
         {{1001, "nodes: Not reading @" + leadsOut},
          {-9989, "Cannot read binary file '@'" + leadsOut},
          {-9980, "Cannot save binary file '@'" + leadsOut}}},
        {"thumb.file.png",
         outside / "accounts",
         {{1001, "thumb: Not reading @" + leadsOut}, {-9980, "Cannot save external file @" + leadsOut}}},
        {document,
         outside / document,
         {GetParam() == StorageMode::OneFile ? std::pair(-9984, "Cannot read \"@\"" + leadsOut + ".")
                                             : std::pair(-9984, "Cannot get object: \"" + document + '"' + leadsOut)}},
        {"nodes.file.vdl", "within.vdl", {}},
    };
    // Only separated files have root and relationship documents of their own that a link could
    // stand in for.
    if (GetParam() == StorageMode::SeparatedFiles) {
        // Each names the file that leads out, not the document that it belongs to.
        const std::string root = project.id().text();
        const std::string linksOut = " is a link that leads out of the project folder";
        cases.push_back({"geometry.relationships.json",
                         outside / "geometry.relationships.json",
                         {{-9984, "Cannot get object: \"geometry.relationships.json\": it" + linksOut}}});
        cases.push_back(
            {root + ".json", outside / (root + ".json"), {{-9984, "Cannot read \"@\": it" + linksOut + "."}}});
        cases.push_back({root + ".relationships.json",
                         outside / (root + ".relationships.json"),
                         {{-9984, "Cannot read \"@\": it" + linksOut + "."}}});
    }
    for (const auto& [name, target, said] : cases) {
        SCOPED_TRACE(name + " to " + target);
        const ScratchFolder copy;
        std::filesystem::copy(folder.path(), copy.path());
        // Moves the array to within.vdl first, so that the case with an inner link has something
        // to lead to. The removal that follows finds nothing when name is the array itself, which
        // is no error.
        std::filesystem::rename(copy / "nodes.file.vdl", copy / "within.vdl");
        std::filesystem::remove(copy / name);
        std::filesystem::create_symlink(target, copy / name);
        // In the other cases the array is reached through an inner link too, so an allowed link is
        // in use beside the forbidden one.
        if (name != "nodes.file.vdl") std::filesystem::create_symlink("within.vdl", copy / "nodes.file.vdl");

        std::vector<VandoralMessage> all;
        // Called after each step, because messages from loading, reading values and saving are to
        // be judged together.
        const auto note = [&](const VandoralMessages& messages) {
            all.insert(all.end(), messages.errors.begin(), messages.errors.end());
            all.insert(all.end(), messages.warnings.begin(), messages.warnings.end());
        };
        ProjectSimulation loaded;
        VandoralMessages messages;
        const ScratchFolder elsewhere;
        if (loadProjectFromPath(loaded, copy.path(), messages)) {
            note(messages);
            EXPECT_EQ(loaded.getGeometry()[0].getName(), "");
            std::vector<std::int32_t> values;
            // The read fails when the array is what leads out; if it succeeds, the values must be
            // those of the project.
            if (nodesOf(loaded).getData().appendData(values, messages)) {
                EXPECT_THAT(values, ElementsAre(1, 2, 3));
            }
            note(messages);
            // Whether the save succeeds depends on the case; what counts is what it wrote and what
            // it reported.
            std::ignore = saveProject(loaded, elsewhere.path(), messages, GetParam());
        }
        note(messages);
        // Looks at everything that was copied, not just the replaced file. After a failed load
        // there are no files to look at.
        for (const std::string& each : elsewhere.names()) {
            EXPECT_EQ(elsewhere.read(each).find("SECRET"), std::string::npos) << each;
        }
        std::vector<testing::Matcher<VandoralMessage>> expected;
        for (const auto& [code, text] : said)
            expected.push_back(isMessage(code, replaceAll(text, "@", toBackslashes(copy / name))));
        // An inner link must cause no message at all. Where a link leads out, other messages may
        // come along with the expected ones, so only these are required.
        if (expected.empty()) {
            EXPECT_THAT(all, testing::IsEmpty());
            EXPECT_EQ(elsewhere.read("nodes.file.vdl"), folder.read("nodes.file.vdl"));
        } else {
            EXPECT_THAT(all, testing::IsSupersetOf(expected));
        }
    }
}

/// Keeps putting a link at `link`, to `elsewhere` and to `within` in turn, each in place of the other at once, from a
/// process of its own that ends after `duration`.
pid_t swapLinkFor(const std::string& link, const std::string& within, const std::string& elsewhere,
                  std::chrono::milliseconds duration) {
    // The parent returns at once with the child's id and has to wait for it; the rest runs in the
    // child.
    const pid_t child = fork();
    if (child != 0) return child;
    // symlink cannot replace an existing name, so the new link is made under a spare name and
    // renamed over the old one. At no moment is the link missing, which a load could mistake for a
    // missing file.
    const std::string spare = link + ".swap";
    const auto end = std::chrono::steady_clock::now() + duration;
    // Starts with toWithin false, because the caller has already made a link to the copy within.
    for (bool toWithin = false; std::chrono::steady_clock::now() < end; toWithin = !toWithin) {
        if (symlink((toWithin ? within : elsewhere).c_str(), spare.c_str()) != 0 ||
            std::rename(spare.c_str(), link.c_str()) != 0) {
            _exit(1);
        }
    }
    _exit(0);
}

// Another process may keep swapping a link in the folder between a copy within the folder and a file elsewhere. The
// file that a load checks is the one that it reads, whenever the swap comes: nothing elsewhere is read, nor copied by
// a save into another folder, while the copy within is read as the file itself.
TEST_P(ProjectWithFiles, ALinkSwappedAsTheFolderIsReadNeverLetsWhatIsElsewhereIn) {
    const ScratchFolder outside;
    {
        ProjectSimulation other = loadedFrom(folder);
        other.getGeometry()[0].setName("SECRET");
        // As many values as in the project itself, so that the length of the array gives nothing
        // away and only the values tell which file was read.
        nodesOf(other).getData().setData<std::int32_t>({66, 66, 66});
        sources.write("secret.png", "SECRET picture");
        other.getThumbnail().setSourcePath(sources / "secret.png");
        // A second geometry makes the outside's relationships tell: a project loaded through them
        // has two geometries instead of one.
        append<Geometry>(other.getGeometry(), "secretgeometry").setName("SECRET");
        ASSERT_TRUE(saves(other, outside, GetParam()));
    }
    std::vector<std::string> names = {"nodes.file.vdl", "thumb.file.png"};
    if (GetParam() == StorageMode::OneFile) {
        names.emplace_back("project.json");
    } else {
        // A document and the root's relationships stand for the two kinds of JSON files in this
        // form.
        names.insert(names.end(), {"geometry.json", project.id().text() + ".relationships.json"});
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const ScratchFolder copy;
        std::filesystem::copy(folder.path(), copy.path());
        // Were the link followed out, the outside's relationships would lead to a document that is here as well.
        if (copy.has("geometry.json"))
            std::filesystem::copy(outside / "secretgeometry.json", copy / "secretgeometry.json");
        std::filesystem::create_directory(copy / "within");
        std::filesystem::rename(copy / name, copy / ("within/" + name));
        // The link is relative, and at first leads to the real file that was moved into the
        // subfolder.
        std::filesystem::create_symlink("within/" + name, copy / name);

        const pid_t swapper =
            swapLinkFor(copy / name, "within/" + name, outside / name, std::chrono::milliseconds(800));
        int rounds = 0;
        int readWithin = 0;
        int readElsewhere = 0;
        // With WNOHANG, waitpid returns 0 while the child runs, so loads and saves are repeated as
        // long as links are being swapped. The call that ends the loop also collects the child.
        for (int status = 0; waitpid(swapper, &status, WNOHANG) == 0; ++rounds) {
            ProjectSimulation loaded;
            VandoralMessages messages;
            // A refused load is a correct answer when the link pointed out at that moment.
            if (!loadProjectFromPath(loaded, copy.path(), messages)) continue;
            // The size is checked first: if it is not 1, the relationships came from outside, and
            // the name at index 0 need not be looked at.
            bool hasOutside = loaded.getGeometry().size() != 1 || loaded.getGeometry()[0].getName() == "SECRET";
            std::vector<std::int32_t> values;
            auto* mesh = hasOutside ? nullptr : dynamic_cast<SurfaceMesh*>(loaded.getGeometry()[0].getMesh().get());
            const bool hasValues = mesh != nullptr && mesh->getNodes().getData().appendData(values, messages);
            // A failed read does not count against the load; only values other than the project's
            // own do.
            hasOutside |= hasValues && values != std::vector<std::int32_t>{1, 2, 3};
            const ScratchFolder elsewhere;
            // Copying into another folder is a second way for outside contents to get in, so each
            // file written is searched.
            if (saveProject(loaded, elsewhere.path(), messages, GetParam())) {
                for (const std::string& each : elsewhere.names()) {
                    hasOutside |= elsewhere.read(each).find("SECRET") != std::string::npos;
                }
                // Counts rounds in which both the array and the picture came through. Without such
                // a round the test would also pass if links were simply never followed.
                readWithin += hasValues && elsewhere.read("thumb.file.png") == "picture" ? 1 : 0;
            }
            readElsewhere += hasOutside ? 1 : 0;
        }
        EXPECT_EQ(readElsewhere, 0) << "of " << rounds;
        EXPECT_GT(readWithin, 0) << "of " << rounds;
    }
}

// The reason that follows the failure is the one that fits the source.
TEST_P(ProjectWithFiles, AnAttachedFileFromWhatIsNoRegularFileFailsTheSaveWithTheReason) {
    const std::set<std::string> original = folder.names();
    // Opening a pipe for reading normally waits for a writer, and /dev/zero below never ends, so a
    // save that just copied from either would hang or fill the disk.
    ASSERT_EQ(mkfifo((sources / "pipe").c_str(), S_IRWXU), 0);
    std::filesystem::create_directory(sources / "folder");
    const std::pair<std::string, const char*> cases[] = {
        {sources / "pipe", "Not a regular file"},
        {sources / "folder", "Is a directory"},
        {"/dev/zero", "Not a regular file"},
    };
    for (const auto& [source, reason] : cases) {
        SCOPED_TRACE(source);
        project.getThumbnail().setSourcePath(source);
        VandoralMessages messages;
        EXPECT_FALSE(saveProject(project, folder.path(), messages, GetParam()));
        // Two errors belong together: one says which copy failed, the other why. More may follow
        // them.
        EXPECT_THAT(messages.errors, testing::IsSupersetOf({isMessage(-9980, "Copying " + source + " file failed."),
                                                            isMessage(-9980, source + ": " + reason)}));
        // The failed save must leave neither the new file nor a temporary one, and must not have
        // removed the stored picture.
        EXPECT_EQ(folder.names(), original);
    }
}

TEST_P(ProjectWithFiles, AnAttachedFileWhoseSourceIsMissingIsCopiedOnceItIsBack) {
    const std::string source = sources / "later.jpg";
    project.getThumbnail().setSourcePath(source);
    VandoralMessages messages;
    // A missing source is only a warning, and the save goes through.
    ASSERT_TRUE(saveProject(project, folder.path(), messages, GetParam()));
    EXPECT_THAT(messages.warnings, ElementsAre(isMessage(1001, "External file " + source + " not found.")));
    // The object still points at the missing source and not at the stored picture; that is how the
    // next save knows that there is something left to copy.
    EXPECT_EQ(project.getThumbnail().sourcePath(), source);

    sources.write("later.jpg", "drawn later");
    ASSERT_TRUE(saves(project, folder, GetParam()));
    // After a load, the source path is that of the file stored in the folder.
    EXPECT_EQ(readFile(loadedFrom(folder).getThumbnail().sourcePath()), "drawn later");
    // The old picture goes only now that the new one has taken its place.
    EXPECT_THAT(dataFilesIn(folder),
                testing::AllOf(testing::Contains("thumb.file.jpg"), testing::Not(testing::Contains("thumb.file.png"))));
}

TEST_P(ProjectWithFiles, AFileKeptForAMissingSourceReopensUntilTheSourceIsCopied) {
    const std::string kept = folder.read("thumb.file.png");
    const std::string source = sources / "later.jpg";
    project.getThumbnail().setSourcePath(source);
    VandoralMessages messages;
    ASSERT_TRUE(saveProject(project, folder.path(), messages, GetParam()));
    ASSERT_THAT(messages.warnings, ElementsAre(isMessage(1001, "External file " + source + " not found.")));

    ProjectSimulation reopened = loadedFrom(folder);
    // The stored picture was kept since nothing could replace it, and a reopened project must find
    // it.
    EXPECT_EQ(readFile(reopened.getThumbnail().sourcePath()), kept);
    // The document must name the extension of the file that is really there, png, and not that of
    // the missing source, jpg. Otherwise the reopened project would look for thumb.file.jpg.
    EXPECT_EQ(readProject(folder)["thumb"]["attributes"], strictJson(R"({"extension": "png"})"));

    sources.write("later.jpg", "drawn later");
    // The reopened project knows only the stored picture, so the source has to be set again.
    reopened.getThumbnail().setSourcePath(source);
    ASSERT_TRUE(saves(reopened, folder, GetParam()));
    EXPECT_EQ(readFile(loadedFrom(folder).getThumbnail().sourcePath()), "drawn later");
    EXPECT_THAT(dataFilesIn(folder), ElementsAre("component.file.vandoral", "nodes.file.vdl", "result.file.vdl",
                                                 "runs.file.vdl", "thumb.file.jpg"));
}

TEST_P(ProjectWithFiles, ASaveInTheOtherFormTakesThePlaceOfTheFirst) {
    const StorageMode other = GetParam() == StorageMode::OneFile ? StorageMode::SeparatedFiles : StorageMode::OneFile;
    // Files that the project did not write, though some have JSON names or the name of an object;
    // a change of form must not sweep them away.
    const std::map<std::string, std::string> others = {
        {"modelMapping.json", R"({"data": [{"gkmId": 5001, "refKey": "face 1"}]})"},
        {"notes.json", R"({"data": [{"type": "note"}]})"},
        {"geometry.gkt", "solid"},
    };
    for (const auto& [name, content] : others) folder.write(name, content);
    const std::set<std::string> before = folder.names();
    ProjectSimulation edited = loadedFrom(folder);
    edited.setDescription("edited");

    // With all renames refused the save has to fail before it removes anything of the old form.
    allowRename = [] { return false; };
    EXPECT_FALSE(saves(edited, folder, other));
    // Cleared before the next load and save, which need renames to work.
    allowRename = nullptr;
    EXPECT_EQ(folder.names(), before);

    ASSERT_TRUE(saves(edited, folder, other));
    EXPECT_EQ(loadedFrom(folder).getDescription(), "edited");
    // A save into an empty folder gives the names that belong to the other form. Adding the
    // foreign files gives what must remain, so any leftover document of the first form fails the
    // test.
    const ScratchFolder fresh;
    ASSERT_TRUE(saves(edited, fresh, other));
    std::set<std::string> expected = fresh.names();
    for (const auto& [name, content] : others) {
        expected.insert(name);
        EXPECT_EQ(folder.read(name), content);
    }
    EXPECT_EQ(folder.names(), expected);
}

TEST_P(ProjectWithFiles, TextDumpsCoverFieldsAndTheirEncodings) {
    ASSERT_TRUE(saves(project, folder, GetParam(), {.writeTextDumps = true}));
    EXPECT_EQ(folder.read("nodes.file.vdl.txt"), "1,\n2,\n3\n");
    EXPECT_EQ(folder.read("result.file.vdl.txt"), "6,\n7\n");
    EXPECT_EQ(folder.read("runs.file.vdl.txt"), "4,\n5\n");

    // An array file that no field of the project refers to. It costs one warning when dumps are
    // written, and the save succeeds all the same.
    folder.write("stray.file.vdl", "1234");
    VandoralMessages messages;
    EXPECT_TRUE(saveProject(project, folder.path(), messages, GetParam(), {.writeTextDumps = true}));
    EXPECT_THAT(messages.warnings, ElementsAre(isMessage(1002)));
}

// A dump is larger than its data file: with room for the one and not the other, the project is saved all the same.
TEST_P(ProjectWithFiles, ADumpThatCannotBeWrittenLeavesTheRestOfTheSave) {
    // The array takes 1000 x 4 = 4000 bytes. In the dump a value takes ten digits, a comma and a
    // newline, 12 bytes, so it comes to almost 12000. The limit of 8000 lies between the two.
    const std::vector<std::int32_t> values(1000, 1'000'000'000);
    nodesOf(project).getData().setData(values);
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    // Only the soft limit is lowered; the hard one stays, so the old value can be set again
    // without privileges.
    const rlimit limited{8000, unlimited.rlim_max};
    // By default this signal ends a process that writes beyond the limit. Ignored, it lets the
    // write fail with an error that the save can report.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
    VandoralMessages messages;
    const bool saved = saveProject(project, folder.path(), messages, GetParam(), {.writeTextDumps = true});
    // Limit and handler are put back before the checks, so that nothing else in the process runs
    // under them.
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, handler);

    EXPECT_TRUE(saved) << messages.toText(true, true, true, true);
    EXPECT_THAT(messages.warnings, ElementsAre(isMessage(1002)));
    ProjectSimulation reopened = loadedFrom(folder);
    EXPECT_EQ(valuesOf<std::int32_t>(nodesOf(reopened).getData()), values);
    EXPECT_FALSE(folder.has("nodes.file.vdl.txt"));
    // The part of the dump that was written before the limit was reached must not stay under its
    // temporary name.
    EXPECT_THAT(folder.names(), testing::Each(testing::Not(testing::EndsWith(".vandoral-tmp"))));
}

// Whatever takes a data file away takes its dump with it; the other dumps stay as they were.
TEST_P(ProjectWithFiles, ADumpGoesWithItsDataFile) {
    ASSERT_TRUE(saves(project, folder, GetParam(), {.writeTextDumps = true}));
    using Edit = std::function<void(ProjectSimulation&)>;
    // Three ways for an array file to go: its owner is removed, its owner is replaced, or its
    // values are emptied.
    const std::pair<const char*, Edit> edits[] = {
        {"the geometry removed", [](ProjectSimulation& edited) { edited.getGeometry().removeAt(0); }},
        {"the mesh replaced", [](ProjectSimulation& edited) { edited.getGeometry()[0].getMesh().set(SurfaceMesh()); }},
        {"the values emptied",
         [](ProjectSimulation& edited) { nodesOf(edited).getData().setData(std::vector<std::int32_t>()); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        const ScratchFolder copy;
        std::filesystem::copy(folder.path(), copy.path());
        ProjectSimulation edited = loadedFrom(copy);
        edit(edited);
        ASSERT_TRUE(saves(edited, copy, GetParam(), {.writeTextDumps = true}));
        EXPECT_FALSE(copy.has("nodes.file.vdl"));
        EXPECT_FALSE(copy.has("nodes.file.vdl.txt"));
        // The dumps of arrays that the edit did not touch must survive.
        EXPECT_EQ(copy.read("result.file.vdl.txt"), "6,\n7\n");
        EXPECT_EQ(copy.read("runs.file.vdl.txt"), "4,\n5\n");
    }
}

TEST_P(ProjectWithFiles, AFullDiskLeavesThePreviousProjectUntouched) {
    expectRecoveryFrom([&](const ScratchFolder& copy, ProjectSimulation& edited, int step) {
        rlimit unlimited{};
        getrlimit(RLIMIT_FSIZE, &unlimited);
        // Step 0 allows no bytes at all, and each step adds 300. The 400 bytes of the new array
        // fit from step 2 on, but the picture of 3000 bytes not before step 10, so the save fails
        // at several different points.
        const rlimit limited{static_cast<rlim_t>(step) * 300, unlimited.rlim_max};
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limited);
        const testing::AssertionResult saved = saves(edited, copy, GetParam());
        setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, handler);

        if (saved) return true;
        // The message must carry the system's reason, not just say that the save failed.
        EXPECT_THAT(saved.message(), testing::HasSubstr(": File too large"));
        // Stricter than the common check: when space runs out, nothing has been put in place yet,
        // so names and contents must be exactly those of before.
        EXPECT_EQ(copy.names(), folder.names());
        for (const std::string& name : folder.names()) EXPECT_EQ(copy.read(name), folder.read(name)) << name;
        return false;
    });
}

TEST_P(ProjectWithFiles, ARefusedRenameLeavesAProjectThatLoads) {
    expectRecoveryFrom([&](const ScratchFolder& copy, ProjectSimulation& edited, int step) {
        // Lets step renames through and refuses all later ones; the counter goes on below zero and
        // stays refusing. With step 2, two files go in place and the third does not.
        allowRename = [&] { return step-- > 0; };
        const bool saved = saves(edited, copy, GetParam());
        // Must come before the return: the lambda refers to the parameter step, and the checks
        // that follow need working renames.
        allowRename = nullptr;
        return saved;
    });
}

TEST_P(ProjectWithFiles, AKilledSaveLeavesAProjectThatLoads) {
    expectRecoveryFrom([&](const ScratchFolder& copy, ProjectSimulation& edited, int step) {
        if (fork() == 0) {
            // Ends the child just before the rename that is one too many, so no cleanup code of
            // the save gets to run. The comparison merely turns the call into a bool.
            allowRename = [&] { return step-- > 0 || std::raise(SIGKILL) == 0; };
            _exit(saves(edited, copy, GetParam()) ? 0 : 1);
        }
        int status = 0;
        wait(&status);
        // A killed child has not exited by itself, which means that the save was stopped and
        // another step is needed. The parent's edited object knows nothing of what the child did.
        return WIFEXITED(status);
    });
}

// The host writes a geometry's own file when the save asks for it. What it writes must be part of the save, all or
// nothing, like every other file: the old project keeps its old file.
TEST_P(ProjectWithFiles, AHostsFileGoesInPlaceWithTheRestOfTheSaveOrNotAtAll) {
    // Edits the description and has the host write a new component file, then runs afterWriting
    // while the save is still under way. The callback also reports failure unless the path it gets
    // ends in the final file name, so the host always sees the name that the file will have.
    const auto editWithCallback = [&](ProjectSimulation& edited, std::function<void()> afterWriting) {
        edited.setDescription("edited");
        edited.getGeometry()[0].getComponent().setWriteCallback([afterWriting](const char* path) {
            const bool written = replaceFile(path, "new solid");
            afterWriting();
            return written && splitPath(path).fileName() == "component.file.vandoral" ? MessageCode::Ok
                                                                                      : MessageCode::WritingFile;
        });
    };
    // Description and component file are checked together, since the two must change together or
    // not at all. The load in it would also finish a journal, had the stopped save left one.
    const auto expectOld = [&] {
        EXPECT_EQ(loadedFrom(folder).getDescription(), "");
        EXPECT_EQ(folder.read("component.file.vandoral"), "solid");
    };

    ProjectSimulation killed = loadedFrom(folder);
    // Strikes right after the host's file is written, before the save can go on; the staged file
    // is left behind for a later save to remove.
    editWithCallback(killed, [] { std::raise(SIGKILL); });
    if (fork() == 0) _exit(saves(killed, folder, GetParam()) ? 0 : 1);
    int status = 0;
    wait(&status);
    // Makes sure that the child was really killed within the callback and did not just fail
    // earlier.
    ASSERT_TRUE(WIFSIGNALED(status));
    expectOld();

    ProjectSimulation failed = loadedFrom(folder);
    // From the moment the host has written its file, no rename succeeds, so the save fails on its
    // own and not by a kill.
    editWithCallback(failed, [] { allowRename = [] { return false; }; });
    EXPECT_FALSE(saves(failed, folder, GetParam()));
    allowRename = nullptr;
    expectOld();

    // Beside the project, files and a folder that only look like the system's own: they stay.
    const char* const lookAlikes[] = {"incoming.vandoral-tmp.txt", "incoming", "mine.vandoral-tmp/kept.txt",
                                      "save.vandoral-journal.txt"};
    for (const char* name : lookAlikes) folder.write(name, "mine");
    // Taken before the last save, so it still lists what the killed save had staged.
    const std::set<std::string> names = folder.names();
    ProjectSimulation edited = loadedFrom(folder);
    editWithCallback(edited, [] {});
    ASSERT_TRUE(saves(edited, folder, GetParam()));
    EXPECT_EQ(loadedFrom(folder).getDescription(), "edited");
    EXPECT_EQ(folder.read("component.file.vandoral"), "new solid");
    // Nothing of the host's writing is left beside the project, not even what the killed save had staged.
    std::set<std::string> expected = names;
    // Staged leftovers are expected to be gone; the user's own folder with the same suffix is the
    // one exception.
    std::erase_if(expected, [](const std::string& name) {
        return name.ends_with(".vandoral-tmp") && name != "mine.vandoral-tmp";
    });
    EXPECT_EQ(folder.names(), expected);
    for (const char* name : lookAlikes) EXPECT_EQ(folder.read(name), "mine") << name;
}

// A journal is carried out only if this system can have written it: it names nothing but the kinds of files that a
// save writes, and its checksum, if it has one, is right. Whatever else holds the name lists nothing, and goes if it
// can go without loss; but a journal that may not be carried out stays, and every load and save fails, naming it.
TEST(SaveJournals, OnlyOurOwnAreCarriedOut) {
    // What is put under the journal's name and what must come of it. The name is more than a
    // label: checks at the end of the loop look for "earlier release" and "a link" in it, so
    // rewording a case changes what is tested.
    struct Case {
        const char* name;
        std::function<void(const ScratchFolder& folder, const ScratchFolder& elsewhere)> prepare;
        // Loading and saving can differ: a folder under the journal's name that holds a file does
        // not stop a load, but a save needs the name and fails.
        bool isLoaded;
        bool isSaved;
        // The end of the expected message, which names the offending entry; null where the save
        // succeeds.
        const char* refusal;
    };
    // Makes a prepare step that writes this text as the journal and leaves the other folder alone.
    const auto journal = [](const char* text) {
        return
            [text](const ScratchFolder& folder, const ScratchFolder&) { folder.write("save.vandoral-journal", text); };
    };
    const Case cases[] = {
        {"an empty folder",
         [](const ScratchFolder& folder, const ScratchFolder&) { folder.write("save.vandoral-journal/", ""); }, true,
         true, nullptr},
        {"a folder that holds a file",
         [](const ScratchFolder& folder, const ScratchFolder&) {
             folder.write("save.vandoral-journal/mine.txt", "mine");
         },
         true, false, "save.vandoral-journal\\mine.txt: Is in a folder that has the name of the save's journal"},
        {"a journal that removes the user's files",
         journal(R"({"renamed":[],"removed":["notes.txt","thesis.docx"],"discarded":[]})"), false, false,
         "notes.txt: Listed in save.vandoral-journal, but no save writes a file of this name"},
        {"a journal that names a folder of the user's",
         journal(R"({"renamed": [], "removed": ["stale.json"], "discarded": ["sub"]})"), false, false,
         "sub: Listed in save.vandoral-journal, but no save writes a file of this name"},
        {"a journal that names a path", journal(R"({"renamed": ["../user.txt"], "removed": [], "discarded": []})"),
         false, false, "user.txt: Listed in save.vandoral-journal, but no save writes a file of this name"},
        {"a journal whose checksum is wrong",
         journal(R"({"discarded":[],"others":[],"removed":["stale.json"],"renamed":[],"checksum":"0123456789abcdef"})"),
         false, false, "save.vandoral-journal: Damaged: what it holds does not match its checksum"},
        {"a journal of an earlier release", journal(R"({"renamed": [], "removed": ["stale.json"], "discarded": []})"),
         true, true, nullptr},
        {"no journal at all", journal("removed: user.txt"), true, true, nullptr},
        {"a link to a journal elsewhere",
         [](const ScratchFolder& folder, const ScratchFolder& elsewhere) {
             elsewhere.write("journal", R"({"renamed": [], "removed": ["user.txt"], "discarded": []})");
             std::filesystem::create_symlink(elsewhere / "journal", folder / "save.vandoral-journal");
         },
         true, true, nullptr},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const ScratchFolder folder;
        const ScratchFolder elsewhere;
        ProjectSimulation project;
        // Saved with one load and one study, so there is a valid project that a refused journal
        // must leave alone.
        append<ForceLoad>(
            append<ProblemDefinitionStudySimulation>(project.getProblemDefinitionStudies(), "study").getLoads(),
            "load");
        ASSERT_TRUE(saves(project, folder, StorageMode::SeparatedFiles));
        folder.write("user.txt", "mine");
        folder.write("notes.txt", "mine");
        folder.write("thesis.docx", "mine");
        folder.write("sub/user.txt", "mine");
        // A name that a save could have written, so a journal may list it for removal. Whether it
        // is still there at the end tells if the journal was carried out.
        folder.write("stale.json", "{}");
        // Comes after the save, which would otherwise have dealt with the journal already.
        each.prepare(folder, elsewhere);

        VandoralMessages messages;
        ProjectSimulation loaded;
        EXPECT_EQ(loadProjectFromPath(loaded, folder.path(), messages), each.isLoaded);
        if (!each.isLoaded) {
            EXPECT_THAT(messages.errors,
                        ElementsAre(isMessage(
                            MessageCode::ReadingFile,
                            testing::AllOf(testing::StartsWith("Cannot finish the save that was cut short in"),
                                           testing::EndsWith(each.refusal)))));
        }
        project.setDescription("edited");
        append<ForceLoad>(
            dynamic_cast<ProblemDefinitionStudySimulation&>(project.getProblemDefinitionStudies()[0]).getLoads(),
            "added");
        // Uses the same messages as the load; the errors checked next carry the code for writing,
        // not for reading.
        EXPECT_EQ(saveProject(project, folder.path(), messages, StorageMode::SeparatedFiles), each.isSaved);
        if (each.refusal != nullptr) {
            EXPECT_THAT(messages.errors,
                        testing::Contains(isMessage(MessageCode::WritingFile, testing::EndsWith(each.refusal))));
        }
        ProjectSimulation reopened;
        // A refused journal is still there, so a second load fails like the first.
        EXPECT_EQ(loads(reopened, folder), each.isLoaded);
        // The edit is visible only if the save went through; a project that could not be loaded
        // has no description.
        EXPECT_EQ(reopened.getDescription(), each.isSaved ? "edited" : "");
        // Whatever the journal said, files of the user's stay, including the one in the subfolder.
        for (const char* name : {"user.txt", "notes.txt", "thesis.docx", "sub/user.txt"})
            EXPECT_EQ(folder.read(name), "mine") << name;
        // Only a journal that is carried out takes the stale document with it.
        EXPECT_EQ(folder.has("stale.json"), !each.isSaved || !std::string(each.name).ends_with("earlier release"));
        EXPECT_EQ(folder.has("save.vandoral-journal"), !each.isSaved);
        // When the journal is a link, the link goes and the file that it leads to stays.
        EXPECT_EQ(elsewhere.names().size(), std::string(each.name).starts_with("a link") ? 1U : 0U);
    }
}

// A save may put the caller's own files in place, of any name: its journal vouches for them, but only in the folder
// that it was written for. Anyone can compute a checksum of a text, so one that holds no more than that, or one
// written for another folder, as in a folder that someone else made and sent, may not name them.
TEST(SaveJournals, NameTheCallersFilesOnlyInTheFolderThatTheyWereWrittenFor) {
    SaveJournal journal;
    // Lists the names that are to be put in place. The new contents wait under the same names with
    // .vandoral-tmp added.
    journal.renamed = {"notes.txt", "project.json"};
    // Four journals with the same entries that differ only in their checksum; only the first may
    // be carried out.
    enum class Kind { WrittenHere, WrittenElsewhere, OfTheTextAlone, WithoutChecksum };
    for (const Kind kind : {Kind::WrittenHere, Kind::WrittenElsewhere, Kind::OfTheTextAlone, Kind::WithoutChecksum}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const ScratchFolder folder;
        const ScratchFolder elsewhere;
        ProjectSimulation project;
        ASSERT_TRUE(saves(project, folder, StorageMode::OneFile));
        const std::string saved = folder.read("project.json");
        folder.write("notes.txt", "old notes");
        folder.write("notes.txt.vandoral-tmp", "new notes");
        // Stages the project's own document unchanged, so that the project can be loaded once the
        // journal is carried out.
        folder.write("project.json.vandoral-tmp", saved);
        // The checksum depends on the folder's path as well as on the text. The last two kinds
        // replace it below.
        std::string text = journal.text(kind == Kind::WrittenHere ? folder.path() : elsewhere.path());
        // The checksum is the last member, so cutting there and closing the brace gives the text
        // that it was computed from.
        const std::size_t checksum = text.rfind(R"(,"checksum":)");
        ASSERT_NE(checksum, std::string::npos);
        const std::string body = text.substr(0, checksum) + "}";
        if (kind == Kind::WithoutChecksum) text = body;
        if (kind == Kind::OfTheTextAlone) {
            // The hash that the journal uses, of its text alone, as anyone who read the format could write it.
            std::uint64_t hash = 14695981039346656037ULL;
            // The 64-bit FNV-1a hash: each byte is combined by XOR first and multiplied after, and
            // the product wraps modulo 2^64.
            for (const unsigned char byte : body) hash = (hash ^ byte) * 1099511628211ULL;
            // Sixteen hexadecimal digits, with leading zeros, and the terminating zero.
            char digits[17];
            std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
            text = text.substr(0, checksum) + R"(,"checksum":")" + digits + R"("})";
        }
        folder.write("save.vandoral-journal", text);

        const bool isCarriedOut = kind == Kind::WrittenHere;
        ProjectSimulation loaded;
        EXPECT_EQ(static_cast<bool>(loads(loaded, folder)), isCarriedOut);
        // If the journal is refused, the staged file must not replace the user's notes.
        EXPECT_EQ(folder.read("notes.txt"), isCarriedOut ? "new notes" : "old notes");
        // A refused journal stays in place, so the folder goes on failing to load until someone
        // deals with it.
        EXPECT_EQ(folder.has("save.vandoral-journal"), !isCarriedOut);
    }
}

// A folder that cannot be written keeps the journal of a save cut short. A load sees the folder as the save meant to
// leave it, and the first load that can write it completes the journal.
TEST(UnfinishedSaves, AreReadAsTheyWouldEnd) {
    for (const StorageMode mode : kBothModes) {
        SCOPED_TRACE(static_cast<int>(mode));
        const ScratchFolder folder;
        auto project = withId<ProjectSimulation>("root");
        auto& study = append<ProblemDefinitionStudySimulation>(project.getProblemDefinitionStudies(), "study");
        append<ForceLoad>(study.getLoads(), "kept").setMagnitude(1.0);
        append<ForceLoad>(study.getLoads(), "removed").setMagnitude(1.0);
        SurfaceMesh mesh;
        mesh.getNodes().getData().setData<std::int32_t>({1, 2, 3});
        append<Geometry>(project.getGeometry(), "geometry").getMesh().set(mesh);
        const ScratchFolder sources;
        sources.write("old.png", "old picture");
        sources.write("new.png", "new picture");
        project.getThumbnail().setId("thumb");
        project.getThumbnail().setSourcePath(sources / "old.png");
        // The first save always uses separate files. In the round for one file, the save cut short
        // therefore also changes the form, and a load has to read a project whose old documents
        // are still around.
        ASSERT_TRUE(saves(project, folder, StorageMode::SeparatedFiles));
        // What the edit below makes of the project, as a reader finds it.
        const auto expectEdited = [](ProjectSimulation& root) {
            auto& loaded =
                dynamic_cast<ProblemDefinitionStudySimulation&>(root.getProblemDefinitionStudies()[0]).getLoads();
            EXPECT_THAT(idsIn(loaded), ElementsAre("kept", "added"));
            for (std::size_t i = 0; i < loaded.size(); ++i) {
                EXPECT_EQ(dynamic_cast<ForceLoad&>(loaded[i]).getMagnitude(), 2.0);
            }
            auto& nodes = dynamic_cast<SurfaceMesh&>(*root.getGeometry()[0].getMesh()).getNodes().getData();
            EXPECT_EQ(valuesOf<std::int32_t>(nodes), (std::vector<std::int32_t>{4, 5}));
            const ScratchFolder elsewhere;
            // The picture is read by way of a save elsewhere, which shows that a project loaded
            // from an unfinished folder can also be copied in full.
            ASSERT_TRUE(saves(root, elsewhere, StorageMode::OneFile));
            EXPECT_EQ(elsewhere.read("thumb.file.png"), "new picture");
        };

        ProjectSimulation edited;
        ASSERT_TRUE(loads(edited, folder));
        auto& forces =
            dynamic_cast<ProblemDefinitionStudySimulation&>(edited.getProblemDefinitionStudies()[0]).getLoads();
        // Index 0 is "kept" and 1 is "removed", in the order in which they were appended.
        dynamic_cast<ForceLoad&>(forces[0]).setMagnitude(2.0);
        forces.removeAt(1);
        append<ForceLoad>(forces, "added").setMagnitude(2.0);
        dynamic_cast<SurfaceMesh&>(*edited.getGeometry()[0].getMesh())
            .getNodes()
            .getData()
            .setData<std::int32_t>({4, 5});
        edited.getThumbnail().setSourcePath(sources / "new.png");
        // Only the journal goes in place.
        int renames = 1;
        allowRename = [&] { return renames-- > 0; };
        VandoralMessages messages;
        EXPECT_FALSE(saveProject(edited, folder.path(), messages, mode));
        ASSERT_TRUE(folder.has("save.vandoral-journal"));

        // Loaded while renames are still refused, so the load cannot complete the journal and has
        // to find the new contents under their temporary names.
        ProjectSimulation unfinished;
        EXPECT_TRUE(loads(unfinished, folder));
        // The folder stays as it is while it cannot be written; the copy goes elsewhere.
        allowRename = nullptr;
        // Reads the array and copies the picture only now, so the loaded project must still know
        // where the staged files are. Renames work again, as the save elsewhere needs them.
        expectEdited(unfinished);
        // Neither reading values nor saving elsewhere completes the journal; that is left to the
        // next load of this folder.
        EXPECT_TRUE(folder.has("save.vandoral-journal"));

        // The first load that can rename carries out the journal and removes it, and the project
        // looks the same as it did before.
        ProjectSimulation finished;
        EXPECT_TRUE(loads(finished, folder));
        expectEdited(finished);
        EXPECT_FALSE(folder.has("save.vandoral-journal"));
        // The document of the one-file form is there only if the save that was cut short was to
        // write that form.
        EXPECT_EQ(folder.has("project.json"), mode == StorageMode::OneFile);
    }
}

}  // namespace
}  // namespace VandoralDataModel
