#include <Support/PowerCut.h>
#include <Support/Projects.h>

#include <sys/stat.h>
#include <filesystem>
#include <sstream>

// Saves that the power fails in, at any point, and what the disk holds afterwards.

namespace VandoralDataModel {
namespace {

using namespace Support;
using Study = ProblemDefinitionStudySimulation;

bool holdsDocuments(const std::string& folder) {
    const std::vector<std::string> names = listFolderNames(folder);
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.ends_with(".json"); });
}

/// The text dump that a save writes of `nodes`, one to a line.
std::string dumpOf(const std::vector<std::int32_t>& nodes) {
    std::string text;
    for (const std::int32_t node : nodes) text += std::to_string(node) + ",\n";
    if (!text.empty()) text.replace(text.size() - 2, 2, "\n");
    return text;
}

/// Whether the mesh data has its text dump beside it, as the values are; and which other dumps the folder holds.
std::string dumpsOutline(const std::string& folder, const std::map<std::string, std::string>& dumps) {
    std::string outline;
    for (const std::string& name : listFolderNames(folder)) {
        if (!name.ends_with(".file.vdl.txt")) continue;
        const auto found = dumps.find(name);
        if (found == dumps.end()) {
            outline += ", a dump of no data file";
        } else {
            outline += readFile(joinPath(folder, name)) == found->second ? ", its dump" : ", a dump of other values";
        }
    }
    return outline;
}

/// What a reader finds in the folder: the loads and constraints of the study, the mesh data and its text dump, the
/// thumbnail, and whatever the load had to say.
std::string outlineOf(const std::string& folder) {
    ProjectSimulation project;
    VandoralMessages messages;
    if (!loadProjectFromPath(project, folder, messages)) {
        return holdsDocuments(folder) ? "unreadable: " + messages.toText(true, true, false, false) : "no project";
    }
    std::ostringstream outline;
    for (const auto& each : project.getProblemDefinitionStudies()) {
        const auto& study = dynamic_cast<const Study&>(*each);
        outline << study.getLoads().size() << " loads of";
        for (const auto& load : study.getLoads())
            outline << ' ' << dynamic_cast<const ForceLoad&>(*load).getMagnitude();
        outline << ", constraints";
        for (const auto& constraint : study.getConstraints()) outline << ' ' << constraint->getName();
    }
    std::map<std::string, std::string> dumps;
    for (const auto& geometry : project.getGeometry()) {
        auto* mesh = dynamic_cast<SurfaceMesh*>(geometry->getMesh().get());
        std::vector<std::int32_t> nodes;
        if (mesh != nullptr && !mesh->getNodes().getData().appendData(nodes)) outline << ", unreadable nodes";
        outline << ", " << nodes.size() << " nodes";
        if (!nodes.empty()) outline << " from " << nodes.front() << " to " << nodes.back();
        if (mesh != nullptr) dumps[mesh->getNodes().getData().storedFileName() + ".txt"] = dumpOf(nodes);
    }
    outline << dumpsOutline(folder, dumps);
    const std::optional<std::string> thumbnail = readFile(nativePath(project.getThumbnail().dataFilePath()));
    outline << ", thumbnail " << (thumbnail ? '"' + thumbnail->substr(0, 12) + "\" of " : "missing, ")
            << (thumbnail ? thumbnail->size() : 0) << " bytes";
    for (const VandoralMessage& warning : messages.warnings) outline << "; " << warning.toText();
    return outline.str();
}

/// A save, and the one that made the folder that it starts from.
struct Save {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> save;
    const char* folder = "project";
};

std::vector<std::string> create(const char* form, const char* folder = "project") {
    return {"create", form, folder, "sources"};
}

std::vector<std::string> withDumps(std::vector<std::string> arguments) {
    arguments.emplace_back("with-dumps");
    return arguments;
}

const Save kSaves[] = {
    {"SeparatedInPlace", create("separated"), {"edit-loads", "separated", "project"}},
    {"OneDocumentInPlace", create("one"), {"edit-loads", "one", "project"}},
    {"SeparatedToOneDocument", create("separated"), {"edit-loads", "one", "project"}},
    {"OneDocumentToSeparated", create("one"), {"edit-loads", "separated", "project"}},
    {"SeparatedIntoNewFolders", {}, create("separated", "new/folders/project"), "new/folders/project"},
    {"OneDocumentIntoNewFolders", {}, create("one", "new/folders/project"), "new/folders/project"},
    {"SeparatedDataFilesInPlace", create("separated"), {"edit-files", "separated", "project", "sources"}},
    {"OneDocumentDataFilesInPlace", create("one"), {"edit-files", "one", "project", "sources"}},
    {"SeparatedRemovingTheMesh", create("separated"), {"remove-mesh", "separated", "project"}},
    {"OneDocumentRemovingTheMesh", create("one"), {"remove-mesh", "one", "project"}},
    {"SeparatedWithDumpsInPlace", withDumps(create("separated")),
     withDumps({"edit-files", "separated", "project", "sources"})},
    {"OneDocumentWithDumpsInPlace", withDumps(create("one")), withDumps({"edit-files", "one", "project", "sources"})},
    {"SeparatedWithFirstDumps", create("separated"), withDumps({"edit-loads", "separated", "project"})},
    {"OneDocumentWithDumpsIntoNewFolders", {}, withDumps(create("one", "new/folders/project")), "new/folders/project"},
    {"SeparatedWithDumpsRemovingTheMesh", withDumps(create("separated")),
     withDumps({"remove-mesh", "separated", "project"})},
    {"OneDocumentWithDumpsRemovingTheMesh", withDumps(create("one")), withDumps({"remove-mesh", "one", "project"})},
};

void PrintTo(const Save& save, std::ostream* out) { *out << save.name; }

class PowerCut : public testing::TestWithParam<Save> {
protected:
    PowerCut() {
        sources.write("first.png", "a picture");
        sources.write("second.jpg", std::string(3000, 'j'));
    }

    /// The saving program with `arguments`, whose folder is named relative to `folder`, and whose sources are ours.
    std::vector<std::string> command(std::vector<std::string> arguments) const {
        arguments[2] = folder / arguments[2];
        if (arguments.size() > 3 && arguments[3] == "sources") arguments[3] = sources.path();
        arguments.insert(arguments.begin(), RECORDED_SAVE);
        return arguments;
    }

    ScratchFolder folder;
    ScratchFolder sources;
};

INSTANTIATE_TEST_SUITE_P(EachKindOfSave, PowerCut, testing::ValuesIn(kSaves),
                         [](const testing::TestParamInfo<Save>& info) { return info.param.name; });

TEST_P(PowerCut, APowerCutAtAnyPointLeavesTheOldProjectOrTheNewOne) {
    const Save& save = GetParam();
    if (!save.before.empty()) {
        ASSERT_TRUE(runProgram(command(save.before)));
    }
    const int states =
        expectEachPowerCutToLeaveTheOldOrTheNew(command(save.save), folder.path(), folder / save.folder, outlineOf);
    RecordProperty("states", states);
    // Those that the save wrote hold what it saved, and none is left of what it removed.
    const std::string saved = outlineOf(folder / save.folder);
    EXPECT_THAT(saved, testing::Not(testing::AnyOf(testing::HasSubstr("a dump of"), testing::HasSubstr("unreadable"))));
    if (save.save.back() == "with-dumps" && save.save.front() != "remove-mesh") {
        EXPECT_THAT(saved, testing::HasSubstr("its dump"));
    }
}

/// The saves of `kSaves` that write text dumps.
std::vector<Save> savesWithDumps() {
    std::vector<Save> saves;
    for (const Save& save : kSaves) {
        if (save.save.back() == "with-dumps") saves.push_back(save);
    }
    return saves;
}

class KilledSave : public PowerCut {};

INSTANTIATE_TEST_SUITE_P(EachSaveWithDumps, KilledSave, testing::ValuesIn(savesWithDumps()),
                         [](const testing::TestParamInfo<Save>& info) { return info.param.name; });

// What a kill leaves of the dumps is what the next load finds, with nothing of the old project's beside the new one.
TEST_P(KilledSave, AKillAtAnyPointLeavesTheOldProjectOrTheNewOne) {
    const Save& save = GetParam();
    if (!save.before.empty()) {
        ASSERT_TRUE(runProgram(command(save.before)));
    }
    const int kills =
        expectEachKillToLeaveTheOldOrTheNew(command(save.save), folder.path(), folder / save.folder, outlineOf);
    RecordProperty("kills", kills);
}

/// What a reader in a process of its own finds in `folder`.
std::string outlineInNewProcess(const std::string& folder) {
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const std::string outline = outlineOf(folder);
        _exit(write(ends[1], outline.data(), outline.size()) == static_cast<ssize_t>(outline.size()) ? 0 : 1);
    }
    close(ends[1]);
    std::string outline;
    char buffer[4096];
    for (ssize_t got = 0; (got = read(ends[0], buffer, sizeof buffer)) > 0;) outline.append(buffer, got);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return outline;
}

/// Moves a document that the edit changes into a folder within `project`, and puts a link to it in its place: the
/// project's own file, or else the first document of a load. Gives where the document went.
std::filesystem::path linkADocument(const std::filesystem::path& project) {
    namespace fs = std::filesystem;
    std::string name = "project.json";
    if (!fs::exists(project / name)) {
        for (const std::string& each : listFolderNames(project.string())) {
            const std::optional<std::string> text = readFile((project / each).string());
            if (each.ends_with(".json") && text && text->find(R"("type" : "ForceLoad")") != std::string::npos) {
                name = each;
                break;
            }
        }
    }
    fs::create_directory(project / "kept");
    const fs::path kept = fs::path("kept") / name;
    fs::rename(project / name, project / kept);
    fs::create_symlink(kept, project / name);
    return kept;
}

/// Puts an entry of `kind`, which no save makes, where the journal in `project` may look for a new file: beside the
/// first name that it lists where nothing stands yet, if there is one. A link leads to `target`. Gives the entry's
/// name.
std::string placeBesideAListedName(const std::filesystem::path& project, const std::string& kind,
                                   const std::filesystem::path& target) {
    namespace fs = std::filesystem;
    if (kind == "nothing") return {};
    const Json::Value journal = readByJsonCpp(readFile((project / "save.vandoral-journal").string()).value_or(""));
    for (const char* list : {"renamed", "removed"}) {
        for (const Json::Value& listed : journal[list]) {
            const std::string name = listed.asString() + ".vandoral-tmp";
            if (fs::exists(fs::symlink_status(project / name))) continue;
            if (kind == "folder") {
                fs::create_directory(project / name);
            } else if (kind == "link") {
                fs::create_symlink(target, project / name);
            } else {
                EXPECT_EQ(mkfifo((project / name).c_str(), 0644), 0);
            }
            return name;
        }
    }
    return {};
}

/// A save in place, with a link at the name of one of its documents, killed after each rename and removal of its
/// commit. Each load that follows, in a process of its own, finds the whole old project or the whole new one, or fails,
/// naming what is in the way, and then keeps the journal for the next. Before the first load, something that no save
/// makes may stand where the journal could look for a new file: a folder, a link or a pipe.
class KilledCommit : public PowerCut {};

// In one document a save of the loads alone changes a single file, and needs no journal.
INSTANTIATE_TEST_SUITE_P(EachFormAndSwitch, KilledCommit, testing::Values(kSaves[0], kSaves[7], kSaves[2], kSaves[3]),
                         [](const testing::TestParamInfo<Save>& info) { return info.param.name; });

TEST_P(KilledCommit, LeavesTheOldProjectOrTheNewOneOrAJournalThatNamesWhatIsInTheWay) {
    namespace fs = std::filesystem;
    const Save& save = GetParam();
    ASSERT_TRUE(runProgram(command(save.before)));
    const fs::path project = folder / save.folder;
    const fs::path kept = linkADocument(project);
    const std::string root = fs::canonical(folder.path()).string();
    const FolderImage before = FolderImage::of(root);
    const std::string old = outlineInNewProcess(project);
    const std::string log = scratchBase() / ("vandoral-commit-" + std::to_string(getpid()) + ".log");
    fs::remove(log);
    ASSERT_TRUE(runProgram(command(save.save), root, log));
    const std::vector<FileOperation> operations = readFileOperations(log);
    fs::remove(log);
    const std::string saved = outlineInNewProcess(project);
    ASSERT_NE(old, saved);
    // The commit runs from the journal's rename into place to its removal.
    const auto isJournal = [](const std::string& path) { return path.ends_with("/save.vandoral-journal"); };
    const auto placed = std::find_if(operations.begin(), operations.end(), [&](const FileOperation& operation) {
        return operation.kind == "rename" && isJournal(operation.other);
    });
    const auto removed = std::find_if(placed, operations.end(), [&](const FileOperation& operation) {
        return operation.kind == "unlink" && isJournal(operation.path);
    });
    ASSERT_NE(removed, operations.end());
    int kills = 0;
    int refusals = 0;
    for (auto last = placed; last != removed; ++last) {
        if (last->kind != "rename" && last->kind != "unlink") continue;
        ++kills;
        const auto count = static_cast<std::size_t>(last - operations.begin()) + 1;
        before.writeTo(root);
        EXPECT_FALSE(runProgram(command(save.save), root, log, count));
        fs::remove(log);
        ASSERT_TRUE(fs::exists(project / "save.vandoral-journal"))
            << "killed after operation " << count << ": " << last->kind << ' ' << last->path;
        const FolderImage killed = FolderImage::of(root);
        for (const char* kind : {"nothing", "folder", "link", "pipe"}) {
            // The new loads' ids are new in each run, so the operation is not always on that file.
            SCOPED_TRACE(testing::Message() << "killed after operation " << count << ", " << last->kind << ' '
                                            << last->path << " in the first run, then " << kind);
            killed.writeTo(root);
            const std::string entry = placeBesideAListedName(project, kind, kept);
            const std::string found = outlineInNewProcess(project);
            if (found != old && found != saved) {
                ++refusals;
                EXPECT_THAT(found, testing::AllOf(testing::StartsWith("unreadable"), testing::HasSubstr(entry)));
                EXPECT_FALSE(entry.empty());
                EXPECT_TRUE(fs::exists(project / "save.vandoral-journal"));
            }
            // Once what is in the way has gone, the next load finishes the save.
            if (!entry.empty()) fs::remove(project / entry);
            EXPECT_EQ(outlineInNewProcess(project), found == old ? old : saved);
            EXPECT_FALSE(fs::exists(project / "save.vandoral-journal"));
        }
    }
    // Otherwise no entry fell where it keeps the journal from being carried out.
    EXPECT_GT(refusals, 0);
    RecordProperty("kills", kills);
    RecordProperty("loads that failed, naming the entry", refusals);
}

/// The files and folders of `image`, a folder shown as "/".
std::map<std::string, std::string> contentsOf(const FolderImage& image) {
    std::map<std::string, std::string> contents;
    for (const auto& [name, entry] : image.entries) {
        contents[name] = entry.kind == FolderImage::Kind::Folder ? "/" : entry.bytes;
    }
    return contents;
}

// Without this the tests above could pass for a save that syncs nothing.
TEST(PowerCutModel, KeepsTheDataOfSyncedFilesAndTheEntriesOfSyncedFolders) {
    using Contents = std::map<std::string, std::string>;
    const auto operation = [](const char* kind, const char* name, const char* other = "", long long number = 0,
                              const char* bytes = "") {
        return FileOperation{kind, std::string("/r/") + name, *other ? std::string("/r/") + other : "", number, bytes};
    };
    const FileOperation create = operation("open", "new", "", O_CREAT | O_WRONLY);
    const FileOperation write = operation("write", "new", "", 0, "new");
    const FileOperation rename = operation("rename", "new", "old");
    const FileOperation syncFolder = {"fsync", "/r", "", 0, ""};
    struct Case {
        const char* name;
        std::vector<FileOperation> operations;
        Contents allKept;
        Contents allLost;
    };
    const Case cases[] = {
        {"a replacement never synced", {create, write, rename}, {{"old", ""}}, {{"old", "old"}}},
        {"a replacement synced before its rename",
         {create, write, operation("fsync", "new"), rename},
         {{"old", "new"}},
         {{"old", "old"}}},
        {"a replacement whose folder is synced", {create, write, rename, syncFolder}, {{"old", ""}}, {{"old", ""}}},
        {"a replacement synced throughout",
         {create, write, operation("fdatasync", "new"), rename, syncFolder},
         {{"old", "new"}},
         {{"old", "new"}}},
        {"a file written in place",
         {operation("open", "old", "", O_TRUNC | O_WRONLY), operation("write", "old", "", 0, "x")},
         {{"old", "old"}},
         {{"old", "old"}}},
        {"a file written in place and synced",
         {operation("open", "old", "", O_TRUNC | O_WRONLY), operation("write", "old", "", 1, "x"),
          operation("fsync", "old")},
         {{"old", std::string("\0x", 2)}},
         {{"old", std::string("\0x", 2)}}},
        {"a file removed", {operation("unlink", "old")}, {}, {{"old", "old"}}},
        {"a second name in another folder, which alone is synced",
         {operation("mkdir", "a"), syncFolder, operation("link", "old", "a/copy"), operation("fsync", "a")},
         {{"a", "/"}, {"a/copy", "old"}, {"old", "old"}},
         {{"a", "/"}, {"a/copy", "old"}, {"old", "old"}}},
        {"a new folder whose own entries are synced",
         {operation("mkdir", "a"), operation("open", "a/f", "", O_CREAT), operation("fsync", "a")},
         {{"a", "/"}, {"a/f", ""}, {"old", "old"}},
         {{"old", "old"}}},
        {"everything, after a sync of the file system",
         {create, write, rename, operation("mkdir", "a"), {"syncfs", "/r", "", 0, ""}},
         {{"a", "/"}, {"old", "new"}},
         {{"a", "/"}, {"old", "new"}}},
    };
    FolderImage before;
    before.entries["old"] = {FolderImage::Kind::File, "old"};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        DiskModel disk("/r", before);
        for (const FileOperation& step : each.operations) ASSERT_TRUE(disk.apply(step)) << step.kind;
        EXPECT_EQ(contentsOf(disk.afterCut([](std::size_t) { return true; })), each.allKept);
        EXPECT_EQ(contentsOf(disk.afterCut([](std::size_t) { return false; })), each.allLost);
    }
}

}  // namespace
}  // namespace VandoralDataModel
