#pragma once

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

// A power cut at any moment of a program's work on a folder, as the disk may be left by it: a program runs with
// FileRecorder preloaded, which notes every change that it makes to files and folders and every step that makes them
// durable, and from the folder as it was before and that record the folder is built anew as a cut before any one of
// those changes may leave it.
//
// What the disk keeps: the data of a file once it is synced, and until then its data from before the program began,
// or nothing for a new file; the entries of a folder once the folder is synced, and until then any choice of the
// changes to them, in their order. A sync of the file system keeps everything.

namespace Support {

/// One call that FileRecorder noted. `number` is the flags of an open, the offset of a write, the size of a truncation
/// and the flags of a rename.
struct FileOperation {
    std::string kind;
    std::string path;
    std::string other;
    long long number = 0;
    std::string bytes;
};

inline std::vector<FileOperation> readFileOperations(const std::string& log) {
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<FileOperation> operations;
    std::size_t at = 0;
    const auto field = [&] {
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos) throw std::runtime_error("the record of file operations is cut short");
        std::string value = text.substr(at, end - at);
        at = end + 1;
        return value;
    };
    while (at < text.size()) {
        FileOperation operation;
        operation.kind = field();
        operation.path = field();
        operation.other = field();
        operation.number = std::stoll(field());
        (void)field();
        const std::size_t size = std::stoull(field());
        if (at + size > text.size()) throw std::runtime_error("the record of file operations is cut short");
        operation.bytes = text.substr(at, size);
        at += size;
        operations.push_back(std::move(operation));
    }
    return operations;
}

/// What lies in a folder and below it, by path relative to it: a folder, a file with its bytes, or a link with its
/// target.
struct FolderImage {
    enum class Kind { Folder, File, Link };
    struct Entry {
        Kind kind = Kind::File;
        std::string bytes;

        bool operator==(const Entry&) const = default;
    };
    std::map<std::string, Entry> entries;

    bool operator==(const FolderImage&) const = default;

    static FolderImage of(const std::string& folder) {
        namespace fs = std::filesystem;
        FolderImage image;
        for (const auto& found : fs::recursive_directory_iterator(folder)) {
            // Not `relative`, which would follow a link to where it leads.
            const std::string name = found.path().lexically_relative(folder).string();
            if (found.is_symlink()) {
                image.entries[name] = {Kind::Link, fs::read_symlink(found.path()).string()};
            } else if (found.is_directory()) {
                image.entries[name] = {Kind::Folder, {}};
            } else {
                std::ifstream in(found.path(), std::ios::binary);
                image.entries[name] = {
                    Kind::File, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
            }
        }
        return image;
    }

    /// Puts this in the place of whatever `folder` holds.
    void writeTo(const std::string& folder) const {
        namespace fs = std::filesystem;
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, entry] : entries) {
            const fs::path path = fs::path(folder) / name;
            if (entry.kind == Kind::Folder) {
                fs::create_directory(path);
            } else if (entry.kind == Kind::Link) {
                fs::create_symlink(entry.bytes, path);
            } else {
                std::ofstream(path, std::ios::binary) << entry.bytes;
            }
        }
    }

    /// Tells two images apart, as well as a hash can.
    std::size_t hash() const {
        std::string all;
        for (const auto& [name, entry] : entries) {
            all.append(name).push_back('\0');
            all.append(std::to_string(static_cast<int>(entry.kind)) + ' ' + std::to_string(entry.bytes.size()) + ' ' +
                       std::to_string(std::hash<std::string>()(entry.bytes)));
            all.push_back('\0');
        }
        return std::hash<std::string>()(all);
    }
};

/// The names under which `one` and `other` hold different things, or only one of them holds anything.
inline std::vector<std::string> namesThatDiffer(const FolderImage& one, const FolderImage& other) {
    std::vector<std::string> names;
    for (const auto& [name, entry] : one.entries) {
        const auto found = other.entries.find(name);
        if (found == other.entries.end() || !(found->second == entry)) names.push_back(name);
    }
    for (const auto& [name, entry] : other.entries) {
        if (!one.entries.contains(name)) names.push_back(name);
    }
    return names;
}

/// The folder under `root` as the program sees it while it runs, and as the disk holds it, operation after operation.
class DiskModel {
public:
    /// What `root`, an absolute path without links on its way, held before the program began, all of it on the disk.
    DiskModel(std::string root, const FolderImage& before) : root_(std::move(root)) {
        for (const auto& [name, entry] : before.entries) {
            const std::size_t node = newNode(entry.kind, entry.bytes);
            nodes_[node].durable = entry.bytes;
            seen_[absolute(name)] = node;
        }
        durable_ = seen_;
    }

    /// Carries out one operation on what the program sees, and notes what it makes durable. False for one that this
    /// model cannot follow; the caller should then not trust what follows.
    bool apply(const FileOperation& operation) {
        const auto found = seen_.find(operation.path);
        const auto node = [&]() -> Node* { return found == seen_.end() ? nullptr : &nodes_[found->second]; };
        if (operation.kind == "open") {
            if (found == seen_.end()) {
                if ((operation.number & O_CREAT) == 0 || !isFolder(parentOf(operation.path))) return false;
                change(Change::Kind::Create, operation.path, {}, newNode(FolderImage::Kind::File, {}));
            } else if ((operation.number & O_TRUNC) != 0 && node()->kind == FolderImage::Kind::File) {
                node()->bytes.clear();
            }
        } else if (operation.kind == "write") {
            if (node() == nullptr || node()->kind != FolderImage::Kind::File || operation.number < 0) return false;
            std::string& bytes = node()->bytes;
            const auto offset = static_cast<std::size_t>(operation.number);
            if (bytes.size() < offset + operation.bytes.size()) bytes.resize(offset + operation.bytes.size(), '\0');
            bytes.replace(offset, operation.bytes.size(), operation.bytes);
        } else if (operation.kind == "truncate") {
            if (node() == nullptr || node()->kind != FolderImage::Kind::File) return false;
            node()->bytes.resize(static_cast<std::size_t>(operation.number), '\0');
        } else if ((operation.kind == "fsync" || operation.kind == "fdatasync") && operation.path == root_) {
            syncFolder(root_);
        } else if (operation.kind == "fsync" || operation.kind == "fdatasync") {
            if (node() == nullptr) return false;
            node()->durable = node()->bytes;
            if (node()->kind == FolderImage::Kind::Folder) syncFolder(operation.path);
        } else if (operation.kind == "syncfs" || operation.kind == "sync") {
            for (Node& each : nodes_) each.durable = each.bytes;
            for (Change& each : changes_) each.unsynced.clear();
        } else if (operation.kind == "mkdir") {
            if (found != seen_.end() || !isFolder(parentOf(operation.path))) return false;
            change(Change::Kind::MakeFolder, operation.path, {}, newNode(FolderImage::Kind::Folder, {}));
        } else if (operation.kind == "symlink") {
            if (found != seen_.end() || !isFolder(parentOf(operation.path))) return false;
            const std::size_t link = newNode(FolderImage::Kind::Link, operation.bytes);
            nodes_[link].durable = operation.bytes;
            change(Change::Kind::Create, operation.path, {}, link);
        } else if (operation.kind == "unlink" || operation.kind == "rmdir") {
            if (found == seen_.end()) return false;
            change(operation.kind == "unlink" ? Change::Kind::Unlink : Change::Kind::RemoveFolder, operation.path, {},
                   found->second);
        } else if (operation.kind == "rename" || operation.kind == "link") {
            if (found == seen_.end() || !isFolder(parentOf(operation.other))) return false;
            if (operation.kind == "rename" && operation.number != 0) return false;
            change(operation.kind == "rename" ? Change::Kind::Rename : Change::Kind::Link, operation.path,
                   operation.other, found->second);
        } else if (operation.kind != "close" && operation.kind != "sync_file_range") {
            return false;
        }
        return true;
    }

    /// Each change to a folder's entries that is not on the disk yet, by its place among the changes.
    std::vector<std::size_t> unsyncedChanges() const {
        std::vector<std::size_t> unsynced;
        for (std::size_t i = 0; i < changes_.size(); ++i) {
            if (!changes_[i].unsynced.empty()) unsynced.push_back(i);
        }
        return unsynced;
    }

    /// The folder after a cut now, which keeps those of the unsynced changes for which `isKept` is true.
    FolderImage afterCut(const std::function<bool(std::size_t)>& isKept) const {
        std::map<std::string, std::size_t> entries = durable_;
        for (std::size_t i = 0; i < changes_.size(); ++i) {
            if (changes_[i].unsynced.empty() || isKept(i)) carryOut(changes_[i], entries);
        }
        return imageOf(entries, [&](const Node& node) { return node.durable; });
    }

    /// The folder as the program sees it.
    FolderImage seen() const {
        return imageOf(seen_, [](const Node& node) { return node.bytes; });
    }

    std::string relative(const std::string& path) const {
        return path.starts_with(root_ + '/') ? path.substr(root_.size() + 1) : path;
    }

private:
    struct Node {
        FolderImage::Kind kind;
        std::string bytes;
        std::string durable;
    };

    struct Change {
        enum class Kind { Create, MakeFolder, Unlink, RemoveFolder, Rename, Link };
        Kind kind;
        std::string path;
        std::string other;
        std::size_t node;
        /// The folders whose sync would put it on the disk.
        std::set<std::string> unsynced;
    };

    static std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

    std::string absolute(const std::string& name) const { return root_ + '/' + name; }

    std::size_t newNode(FolderImage::Kind kind, std::string bytes) {
        nodes_.push_back({kind, std::move(bytes), {}});
        return nodes_.size() - 1;
    }

    bool isFolder(const std::string& path) const {
        if (path == root_) return true;
        const auto found = seen_.find(path);
        return found != seen_.end() && nodes_[found->second].kind == FolderImage::Kind::Folder;
    }

    void change(Change::Kind kind, const std::string& path, const std::string& other, std::size_t node) {
        // A link changes only the folder of its new name; a rename changes both.
        Change made{kind, path, other, node, {parentOf(kind == Change::Kind::Link ? other : path)}};
        if (kind == Change::Kind::Rename) made.unsynced.insert(parentOf(other));
        carryOut(made, seen_);
        changes_.push_back(std::move(made));
    }

    void syncFolder(const std::string& folder) {
        for (Change& each : changes_) each.unsynced.erase(folder);
    }

    /// Makes `change` on `entries`, unless it no longer applies there.
    void carryOut(const Change& change, std::map<std::string, std::size_t>& entries) const {
        const auto isFolderIn = [&](const std::string& path) {
            const auto found = entries.find(path);
            return path == root_ || (found != entries.end() && nodes_[found->second].kind == FolderImage::Kind::Folder);
        };
        const auto childrenOf = [&](const std::string& path) {
            std::vector<std::string> children;
            for (auto at = entries.lower_bound(path + '/'); at != entries.end() && at->first.starts_with(path + '/');
                 ++at) {
                children.push_back(at->first);
            }
            return children;
        };
        const auto found = entries.find(change.path);
        switch (change.kind) {
            case Change::Kind::Create:
            case Change::Kind::MakeFolder:
                if (found == entries.end() && isFolderIn(parentOf(change.path))) entries[change.path] = change.node;
                break;
            case Change::Kind::Unlink:
                if (found != entries.end() && found->second == change.node) entries.erase(found);
                break;
            case Change::Kind::RemoveFolder:
                if (found != entries.end() && found->second == change.node && childrenOf(change.path).empty()) {
                    entries.erase(found);
                }
                break;
            case Change::Kind::Link:
                if (found != entries.end() && found->second == change.node && !entries.contains(change.other) &&
                    isFolderIn(parentOf(change.other))) {
                    entries[change.other] = change.node;
                }
                break;
            case Change::Kind::Rename: {
                if (found == entries.end() || found->second != change.node || !isFolderIn(parentOf(change.other))) {
                    break;
                }
                const auto target = entries.find(change.other);
                if (target != entries.end() && nodes_[target->second].kind == FolderImage::Kind::Folder &&
                    !childrenOf(change.other).empty()) {
                    break;
                }
                for (const std::string& child : childrenOf(change.path)) {
                    entries[change.other + child.substr(change.path.size())] = entries[child];
                    entries.erase(child);
                }
                entries[change.other] = change.node;
                entries.erase(change.path);
                break;
            }
        }
    }

    template <class Bytes>
    FolderImage imageOf(const std::map<std::string, std::size_t>& entries, Bytes bytes) const {
        FolderImage image;
        for (const auto& [path, node] : entries) {
            if (path.starts_with(root_ + '/')) image.entries[relative(path)] = {nodes_[node].kind, bytes(nodes_[node])};
        }
        return image;
    }

    std::string root_;
    std::vector<Node> nodes_;
    std::map<std::string, std::size_t> seen_;
    std::map<std::string, std::size_t> durable_;
    std::vector<Change> changes_;
};

/// Runs `command` and waits for it; true if it succeeded. Under `root`, if given, every change that it makes to files
/// and folders is recorded into `log`, and the program is killed once `killAfter` of them are, if that is not 0. What
/// it writes to its output is dropped; its errors are shown.
inline bool runProgram(const std::vector<std::string>& command, const std::string& root = {},
                       const std::string& log = {}, std::size_t killAfter = 0) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
    if (!root.empty()) {
        environment.push_back(std::string("LD_PRELOAD=") + FILE_RECORDER);
        environment.push_back("VANDORAL_RECORD_UNDER=" + root);
        environment.push_back("VANDORAL_RECORD_LOG=" + log);
    }
    if (killAfter > 0) environment.push_back("VANDORAL_KILL_AFTER=" + std::to_string(killAfter));
    const auto pointers = [](const std::vector<std::string>& texts) {
        std::vector<char*> result;
        result.reserve(texts.size() + 1);
        for (const std::string& text : texts) result.push_back(const_cast<char*>(text.c_str()));
        result.push_back(nullptr);
        return result;
    };
    const std::vector<char*> arguments = pointers(command);
    const std::vector<char*> variables = pointers(environment);
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
        execve(arguments[0], arguments.data(), variables.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Where the states after a cut are built. A load that finds a save to finish syncs the folder, which on a disk may
/// take longer than all else; so a file system in memory is taken where there is one.
inline std::filesystem::path scratchBase() {
    const char* const memory = "/dev/shm";
    return access(memory, W_OK | X_OK) == 0 ? std::filesystem::path(memory) : std::filesystem::temp_directory_path();
}

/// "1 to 3, 7", for 1, 2, 3 and 7 in order; `last` is named "the end".
inline std::string spansOf(const std::vector<std::size_t>& numbers, std::size_t last) {
    const auto name = [&](std::size_t number) { return number == last ? "the end" : std::to_string(number); };
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t end = i;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) ++end;
        text += (text.empty() ? "" : ", ") + name(numbers[i]) + (end > i ? " to " + name(numbers[end]) : std::string());
        i = end + 1;
    }
    return text;
}

/// What a reader finds in a folder, as a text that tells one project from another.
using Reader = std::function<std::string(const std::string& folder)>;

/// Runs `command`, which works under `root`, recorded, and rebuilds in a folder of its own each state that a power cut
/// may leave. `read` looks at the folder `target`, under `root` or the one built in its place, as a reader does. Every
/// state must show what it showed before the command, or after; and the state after the last operation, however the
/// unsynced changes go, only what it showed after. Gives the number of states that were looked at.
inline int expectEachPowerCutToLeaveTheOldOrTheNew(const std::vector<std::string>& command, const std::string& root,
                                                   const std::string& target, const Reader& read) {
    namespace fs = std::filesystem;
    constexpr int kRandomChoices = 4;
    constexpr int kReportedStates = 6;
    const std::string canonicalRoot = fs::canonical(root).string();
    const std::string relativeTarget = fs::relative(target, root).string();
    const FolderImage before = FolderImage::of(canonicalRoot);

    const std::string scratch = scratchBase() / ("vandoral-cut-" + std::to_string(getpid()));
    const std::string log = scratch + ".log";
    fs::remove(log);
    const bool hasRun = runProgram(command, root, log);
    const std::vector<FileOperation> operations = hasRun ? readFileOperations(log) : std::vector<FileOperation>();
    fs::remove(log);
    if (!hasRun || operations.empty()) {
        ADD_FAILURE() << command[0] << (hasRun ? " changed no file" : " failed");
        return 0;
    }

    // What the rebuilt folder shows, for each state that has been seen already.
    std::unordered_map<std::size_t, std::string> shown;
    const auto show = [&](const FolderImage& image) {
        const auto [known, isNew] = shown.try_emplace(image.hash());
        if (isNew) {
            image.writeTo(scratch);
            known->second = read(relativeTarget == "." ? scratch : scratch + '/' + relativeTarget);
        }
        return known->second;
    };
    const std::string old = show(before);
    const FolderImage after = FolderImage::of(canonicalRoot);
    const std::string saved = show(after);
    EXPECT_NE(old, saved) << "the command changed nothing that a reader sees";

    DiskModel disk(canonicalRoot, before);
    std::mt19937 random(20240613);
    int states = 0;
    int wrong = 0;
    std::vector<std::size_t> wrongPoints;
    std::ostringstream report;
    for (std::size_t point = 0; point <= operations.size(); ++point) {
        const bool isLast = point == operations.size();
        const std::vector<std::size_t> unsynced = disk.unsyncedChanges();
        std::vector<std::pair<std::string, std::set<std::size_t>>> choices = {
            {"every unsynced entry change kept", {unsynced.begin(), unsynced.end()}},
            {"every unsynced entry change lost", {}}};
        for (int i = 0; i < kRandomChoices && unsynced.size() > 1; ++i) {
            std::set<std::size_t> kept;
            for (const std::size_t change : unsynced) {
                if (std::bernoulli_distribution(0.5)(random)) kept.insert(change);
            }
            choices.emplace_back("a random choice of the unsynced entry changes kept", std::move(kept));
        }
        for (const auto& choice : choices) {
            const std::set<std::size_t>& kept = choice.second;
            ++states;
            const std::string found = show(disk.afterCut([&](std::size_t change) { return kept.contains(change); }));
            if (found == saved || (found == old && !isLast)) continue;
            if (wrongPoints.empty() || wrongPoints.back() != point) wrongPoints.push_back(point);
            if (++wrong > kReportedStates) continue;
            report << "\n* cut " << (isLast ? "after the last operation" : "before operation " + std::to_string(point));
            if (!isLast) {
                const FileOperation& next = operations[point];
                report << " (" << next.kind << ' ' << disk.relative(next.path)
                       << (next.other.empty() ? "" : " -> " + disk.relative(next.other)) << ')';
            }
            report << ", " << choice.first << " (" << kept.size() << " of " << unsynced.size() << "): " << found;
        }
        if (isLast) break;
        const FileOperation& next = operations[point];
        if (!disk.apply(next)) {
            ADD_FAILURE() << "cannot follow " << next.kind << ' ' << next.path << ' ' << next.other;
            break;
        }
    }
    fs::remove_all(scratch);

    // Otherwise something was done that the recorder did not see.
    EXPECT_THAT(namesThatDiffer(disk.seen(), after), testing::IsEmpty())
        << "the record does not account for these, as the folder was left";
    EXPECT_EQ(wrong, 0) << wrong << " of " << states << " states after a cut in " << operations.size()
                        << " operations show neither the old project (" << old << ") nor the new one (" << saved
                        << "). They are left by the cuts before these operations: "
                        << spansOf(wrongPoints, operations.size()) << ". Among them:" << report.str();
    return states;
}

/// Runs `command`, which works under `root`, recorded, and then again from the same start once for each operation that
/// it made, killed right after it: after the last of a run of operations of one kind on one path only. `read` looks at
/// the folder `target` after each kill, as a reader does; it must show what it showed before the command, or after.
/// Gives the number of kills.
inline int expectEachKillToLeaveTheOldOrTheNew(const std::vector<std::string>& command, const std::string& root,
                                               const std::string& target, const Reader& read) {
    namespace fs = std::filesystem;
    constexpr int kReportedKills = 6;
    const std::string canonicalRoot = fs::canonical(root).string();
    const FolderImage before = FolderImage::of(canonicalRoot);
    const std::string log = scratchBase() / ("vandoral-kill-" + std::to_string(getpid()) + ".log");
    fs::remove(log);
    const bool hasRun = runProgram(command, root, log);
    const std::vector<FileOperation> operations = hasRun ? readFileOperations(log) : std::vector<FileOperation>();
    fs::remove(log);
    if (!hasRun || operations.empty()) {
        ADD_FAILURE() << command[0] << (hasRun ? " changed no file" : " failed");
        return 0;
    }
    const std::string saved = read(target);
    before.writeTo(canonicalRoot);
    const std::string old = read(target);
    EXPECT_NE(old, saved) << "the command changed nothing that a reader sees";

    int kills = 0;
    int wrong = 0;
    std::ostringstream report;
    for (std::size_t count = 1; count < operations.size(); ++count) {
        const FileOperation& last = operations[count - 1];
        if (last.kind == operations[count].kind && last.path == operations[count].path) continue;
        before.writeTo(canonicalRoot);
        EXPECT_FALSE(runProgram(command, root, log, count)) << "not killed after operation " << count;
        fs::remove(log);
        ++kills;
        const std::string found = read(target);
        if (found == old || found == saved) continue;
        if (++wrong > kReportedKills) continue;
        report << "\n* killed after operation " << count << " (" << last.kind << ' ' << last.path
               << (last.other.empty() ? "" : " -> " + last.other) << "): " << found;
    }
    before.writeTo(canonicalRoot);
    EXPECT_EQ(wrong, 0) << wrong << " of " << kills << " kills in " << operations.size()
                        << " operations show neither the old project (" << old << ") nor the new one (" << saved
                        << "). Among them:" << report.str();
    return kills;
}

}  // namespace Support
