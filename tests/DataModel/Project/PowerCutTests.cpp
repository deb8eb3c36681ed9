#include <Support/PowerCut.h>
#include <Support/Projects.h>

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
