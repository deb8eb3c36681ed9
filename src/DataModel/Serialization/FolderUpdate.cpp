#include <DataModel/Serialization/FolderUpdate.h>

#include <DataModel/Core/FileNames.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Core/VandoralUniqueId.h>
#include <DataModel/Platform/LargeBlocks.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Stamps.h>
#include <DataModel/Platform/Syncs.h>
#include <DataModel/Platform/Text.h>

#include <algorithm>
#include <new>
#include <utility>

namespace VandoralDataModel {
namespace {

constexpr std::pair<std::vector<std::string> SaveJournal::*, const char*> kJournalLists[] = {
    {&SaveJournal::renamed, "renamed"},
    {&SaveJournal::removed, "removed"},
    {&SaveJournal::discarded, "discarded"},
};

// A file takes at least a page of the system's memory until it is written.
constexpr std::uint64_t kPageSize = 4096;
// From this many files on, one wait for the whole file system may be quicker than one for each file.
constexpr std::size_t kManyFiles = 256;
// What other programs may have left unwritten for that wait still to be quicker.
constexpr std::uint64_t kOthersUnwritten = std::uint64_t{32} << 20;

// Where a host writes the files that a save then stages. Its name is one of those that the system keeps for itself.
constexpr const char* kWritingFolderName = "incoming.vandoral-tmp";

// The journal's text ends with a checksum of all that comes before it, closed as the object that it ends.
constexpr std::string_view kChecksumOpening = R"(,"checksum":")";
constexpr std::string_view kChecksumClosing = R"("})";
constexpr std::size_t kChecksumDigits = 16;
// Names that a save wrote only because it was asked to, and that are of no kind that a save gives its own files: the
// caller's own files, and those of a newer version that the project carries. Only a journal with a checksum has them.
constexpr const char* kOtherNames = "others";

/// Who wrote the journal by what it holds, a checksum that anyone else would hardly hit on.
std::string checksumOf(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char byte : text) hash = (hash ^ byte) * 1099511628211ULL;
    constexpr const char* kDigits = "0123456789abcdef";
    std::string digits(kChecksumDigits, '0');
    for (std::size_t i = kChecksumDigits; i-- > 0; hash >>= 4U) digits[i] = kDigits[hash & 0xfU];
    return digits;
}

/// What a journal that names the caller's own files mixes into its checksum: the number of the folder that it was
/// written in. The text alone anyone can compute, and a folder that someone else made, sent or packed could then have a
/// mere load remove or replace any file beside the project; the number of a folder that is unpacked or copied here they
/// cannot know beforehand. Empty where the folder cannot be looked at.
std::string placeOf(const std::string& folder) {
    const std::optional<std::uint64_t> number = folderNumberOf(folder);
    return number ? "\n" + std::to_string(*number) : std::string();
}

/// Whether a save ever lists a file of that name in its journal: the kinds of the project's own files, those of the
/// export that go with them, and the names that the system keeps for itself.
bool isNameThatASaveWrites(std::string_view name) {
    const auto isId = [](std::string_view text) {
        return VandoralUniqueId::isValidText(text, /*allowUndefined=*/false);
    };
    if (StagedFile::isTemporaryName(name) || isProjectFileName(name) || name == kMappingFileName ||
        isRelationshipsFileName(name)) {
        return true;
    }
    if (const std::optional<LinkFileName> link = LinkFileName::parse(name)) {
        return isId(link->ownerId) && isId(link->relatedId);
    }
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos || !isId(name.substr(0, dot))) return false;
    // A document; or a data file: attached, with no extension or one, or binary, with its text dump; or the spare that
    // an export writes beside a working copy of a kernel file that it cannot replace.
    const std::string_view ending = name.substr(dot);
    constexpr std::string_view kDataFile = ".file";
    const std::string_view extension = ending.substr(std::min(ending.size(), kDataFile.size()));
    constexpr std::string_view kSpare = ".next.";
    const bool isSpare = ending.starts_with(kSpare) && ending.size() > kSpare.size() &&
                         ending.find('.', kSpare.size()) == std::string_view::npos;
    return ending == ".json" || ending == textDumpName(".file.vdl") || isSpare ||
           (ending.starts_with(kDataFile) && (extension.empty() || (extension.size() > 1 && extension[0] == '.' &&
                                                                    extension.find('.', 1) == std::string_view::npos)));
}

/// The reasons for refusing a journal, beside those of the system.
enum class JournalError { ForeignName = 1, Damaged };

class JournalErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "vandoral-journal"; }
    std::string message(int code) const override {
        return code == static_cast<int>(JournalError::ForeignName)
                   ? std::string("Listed in ") + SaveJournal::kFileName + ", but no save writes a file of this name"
                   : "Damaged: what it holds does not match its checksum";
    }
};

std::error_code journalError(JournalError error) {
    static const JournalErrorCategory category;
    return {static_cast<int>(error), category};
}

/// The names of `list`, or nothing, and `refusal` set, where it is no list of names that a save may have written.
std::optional<std::vector<std::string>> readNames(const std::string& folder, const Json::Value& list,
                                                  const std::unordered_set<std::string>& others, FileResult& refusal) {
    std::vector<std::string> names;
    for (const Json::Value& name : list) {
        if (!name.isString()) {
            refusal = {joinPath(folder, SaveJournal::kFileName), journalError(JournalError::Damaged)};
            return std::nullopt;
        }
        const std::string& text = name.asString();
        if (!isPlainFileName(text) || (!isNameThatASaveWrites(text) && !others.contains(text))) {
            refusal = {joinPath(folder, text), journalError(JournalError::ForeignName)};
            return std::nullopt;
        }
        names.push_back(text);
    }
    return names;
}

/// What keeps `journal` from being carried out whole, if anything does. A name that holds a link or a pipe is no
/// obstacle: the rename replaces it, and the removal removes it, as the save would have.
FileResult obstacleTo(const SaveJournal& journal, const std::string& folder) {
    const auto isFolder = [](const std::string& path) { return entryKindOf(path) == EntryKind::Folder; };
    for (const std::string& name : journal.renamed) {
        const std::string path = joinPath(folder, name);
        const std::string staged = StagedFile::temporaryPathOf(path);
        switch (entryKindOf(staged)) {
            case EntryKind::None: break;
            case EntryKind::RegularFile:
                if (isFolder(path)) return {path, std::make_error_code(std::errc::is_a_directory)};
                break;
            // None of ours: whether it stands in the place of the new file, or came after it went in place, no one can
            // tell.
            case EntryKind::Folder: return {staged, std::make_error_code(std::errc::is_a_directory)};
            case EntryKind::Other: return {staged, notARegularFile()};
        }
    }
    for (const std::string& name : journal.removed) {
        if (const std::string path = joinPath(folder, name); isFolder(path)) {
            return {path, std::make_error_code(std::errc::is_a_directory)};
        }
    }
    return {};
}

bool refuse(FileResult* refusal, FileResult reason) {
    if (refusal != nullptr) *refusal = std::move(reason);
    return false;
}

bool removeUnlessGone(const std::string& folder, const std::string& name, FileResult* refusal = nullptr) {
    FileResult removed = removeFile(joinPath(folder, name));
    return removed || !pathExists(folder, name) || refuse(refusal, std::move(removed));
}

/// The reason given for an entry of a folder that has the journal's name: no save removes what it did not write.
class JournalsPlaceCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "vandoral-journal"; }
    std::string message(int /*code*/) const override {
        return "Is in a folder that has the name of the save's journal";
    }
};

std::error_code inTheJournalsPlace() {
    static const JournalsPlaceCategory category;
    return {1, category};
}

/// What stands in the journal's place goes, if it can go without loss: a journal, a link, or an empty folder.
bool removeJournal(const std::string& folder, FileResult* refusal) {
    const std::string path = joinPath(folder, SaveJournal::kFileName);
    if (entryKindOf(path) != EntryKind::Folder) return removeUnlessGone(folder, SaveJournal::kFileName, refusal);
    FileResult removed = removeEmptyFolder(path);
    if (removed) return true;
    // What keeps the folder there is named, for the user to move.
    if (const std::vector<std::string> held = listFolderNames(path); !held.empty()) {
        removed = {joinPath(path, held.front()), inTheJournalsPlace()};
    }
    return refuse(refusal, std::move(removed));
}

bool syncEntries(const std::string& folder, FileResult* refusal) {
    FileResult synced = OpenFolder(folder).syncEntries();
    return synced || refuse(refusal, std::move(synced));
}

/// Removes the files that a host has left in a folder of ours, and then the folder. Whatever else has the name, such as
/// a link from someone else's folder, goes itself, and nothing that it leads to.
void removeWritingFolder(const std::string& path) { (void)removeWithItsFiles(path); }

}  // namespace

std::optional<SaveJournal> SaveJournal::read(const std::string& folder, FileResult& refusal) {
    const std::string path = joinPath(folder, kFileName);
    const EntryKind kind = entryKindOf(path);
    if (kind == EntryKind::None) return std::nullopt;
    // A link is not followed: whatever it leads to was never written as a journal here.
    if (kind != EntryKind::RegularFile) return SaveJournal();
    const std::optional<std::string> text = readFile(path, Reach::WithinItsFolder);
    if (!text) {
        // One that the process cannot hold may be ours all the same: it is neither carried out nor removed.
        const std::errc reason = couldHoldWholeFile(path) ? std::errc::io_error : std::errc::not_enough_memory;
        refusal = {path, std::make_error_code(reason)};
        return std::nullopt;
    }
    // Journals of earlier releases have no checksum.
    const std::size_t checksumLength = kChecksumOpening.size() + kChecksumDigits + kChecksumClosing.size();
    bool isPlaced = false;
    const bool hasChecksum =
        text->size() > checksumLength && text->ends_with(kChecksumClosing) &&
        std::string_view(*text).substr(text->size() - checksumLength).starts_with(kChecksumOpening);
    if (hasChecksum) {
        const std::string_view digits(text->data() + text->size() - kChecksumClosing.size() - kChecksumDigits,
                                      kChecksumDigits);
        const std::string body = text->substr(0, text->size() - checksumLength) + '}';
        isPlaced = !placeOf(folder).empty() && checksumOf(body + placeOf(folder)) == digits;
        if (!isPlaced && checksumOf(body) != digits) {
            refusal = {path, journalError(JournalError::Damaged)};
            return std::nullopt;
        }
    }
    const JsonReadResult file = readJsonText(*text);
    const auto isList = [&](const char* key) { return file.value.isObject() && file.value[key].isArray(); };
    const bool isJournal =
        file.code == MessageCode::Ok && std::all_of(std::begin(kJournalLists), std::end(kJournalLists),
                                                    [&](const auto& list) { return isList(list.second); });
    if (!isJournal) {
        if (!hasChecksum) return SaveJournal();
        refusal = {path, journalError(JournalError::Damaged)};
        return std::nullopt;
    }
    std::unordered_set<std::string> others;
    // Only one written in this very folder may name them.
    if (isPlaced && isList(kOtherNames)) {
        for (const Json::Value& name : file.value[kOtherNames]) {
            if (name.isString()) others.insert(name.asString());
        }
    }
    SaveJournal journal;
    for (const auto& [names, key] : kJournalLists) {
        std::optional<std::vector<std::string>> read = readNames(folder, file.value[key], others, refusal);
        if (!read) return std::nullopt;
        journal.*names = std::move(*read);
    }
    if (FileResult obstacle = obstacleTo(journal, folder); !obstacle) {
        refusal = std::move(obstacle);
        return std::nullopt;
    }
    return journal;
}

std::string SaveJournal::text(const std::string& folder) const {
    Json::Value value(Json::objectValue);
    Json::Value& others = value[kOtherNames] = Json::Value(Json::arrayValue);
    for (const auto& [names, key] : kJournalLists) {
        Json::Value& list = value[key] = Json::Value(Json::arrayValue);
        for (const std::string& name : this->*names) {
            list.append(name);
            if (!isNameThatASaveWrites(name)) others.append(name);
        }
    }
    std::string text = jsonToCompactText(value);
    const std::string checksum = checksumOf(others.empty() ? text : text + placeOf(folder));
    text.pop_back();
    return text.append(kChecksumOpening).append(checksum).append(kChecksumClosing);
}

bool SaveJournal::carryOut(const std::string& folder, FileResult* refusal) const {
    for (const std::string& name : renamed) {
        if (FileResult committed = StagedFile::commitLeftover(joinPath(folder, name)); !committed) {
            return refuse(refusal, std::move(committed));
        }
    }
    bool isDone = true;
    for (const std::string& name : removed) {
        if (!removeUnlessGone(folder, name, refusal)) isDone = false;
    }
    for (const std::string& name : discarded) (void)removeFile(joinPath(folder, name));
    // Were the journal's removal on the disk before the renames, a power cut could leave neither project.
    return isDone && syncEntries(folder, refusal) && removeJournal(folder, refusal) && syncEntries(folder, refusal);
}

LeftJournal finishInterruptedSave(const std::string& folder) {
    LeftJournal left;
    left.journal = SaveJournal::read(folder, left.reason);
    if (left.journal && left.journal->carryOut(folder, &left.reason)) left.journal.reset();
    return left;
}

UnfinishedSave::UnfinishedSave(std::string folder, const SaveJournal& journal)
    : folder_(std::move(folder)), renamed_(journal.renamed.begin(), journal.renamed.end()) {
    gone_.insert(journal.removed.begin(), journal.removed.end());
    gone_.insert(journal.discarded.begin(), journal.discarded.end());
}

bool UnfinishedSave::isStaged(const std::string& name) const {
    return renamed_.contains(name) && pathExists(StagedFile::temporaryPathOf(joinPath(folder_, name)));
}

std::string UnfinishedSave::pathOf(const std::string& name) const {
    if (gone_.contains(name)) return {};
    const std::string path = joinPath(folder_, name);
    return isStaged(name) ? StagedFile::temporaryPathOf(path) : path;
}

std::vector<std::string> UnfinishedSave::namesAfter(std::vector<std::string> names) const {
    std::erase_if(names, [&](const std::string& name) { return gone_.contains(name); });
    const std::unordered_set<std::string> listed(names.begin(), names.end());
    for (const std::string& name : renamed_) {
        if (!listed.contains(name) && isStaged(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

FolderUpdate::FolderUpdate(std::string folder, std::chrono::milliseconds wait)
    : folder_(std::move(folder)), openFolder_(folder_) {
    // While another process saves here, its staged files are no leftovers, and its journal is its own to carry out.
    if (FileResult locked = openFolder_.lock(OpenFolder::Lock::Exclusive, wait);
        OpenFolder::isKeptByAnother(locked.error)) {
        isBusy_ = true;
        otherFailure_ = std::move(locked);
        return;
    }
    openFolder_.removeLeftQueue();
    LeftJournal left = finishInterruptedSave(folder_);
    isPreviousSaveDone_ = !left.journal && !left.isRefused();
    if (!isPreviousSaveDone_) otherFailure_ = std::move(left.reason);
    // A file of this name is a staged one, which goes with the others below.
    if (entryKindOf(writingFolder()) != EntryKind::RegularFile) removeWritingFolder(writingFolder());
    FolderEntries entries = listFolderEntries(folder_);
    existingNames_ = std::move(entries.names);
    existingMarks_ = std::move(entries.marks);
    stampAtStart_ = entries.stamp;
    // What a save killed before its journal has left goes with the first one that succeeds.
    for (const std::string& name : existingNames_) {
        if (StagedFile::isTemporaryName(name) && entryKindOf(pathOf(name)) != EntryKind::Folder) stale_.push_back(name);
    }
}

FolderUpdate::~FolderUpdate() {
    // Should the save have failed, what the host wrote goes with it.
    if (hasWritingFolder_) removeWritingFolder(writingFolder());
}

std::string FolderUpdate::pathOf(const std::string& name) const { return joinPath(folder_, name); }

bool FolderUpdate::isTarget(const std::string& folder) {
    const auto [known, isNew] = isTargetByFolder_.try_emplace(folder);
    if (isNew) known->second = isSameFile(folder, folder_);
    return known->second;
}

bool FolderUpdate::exists(const std::string& name) const {
    return std::binary_search(existingNames_.begin(), existingNames_.end(), name);
}

StagedFile& FolderUpdate::stage(const std::string& name) {
    const auto [index, isNew] = stagedIndices_.try_emplace(name, staged_.size());
    std::unique_ptr<StagedFile>& file = isNew ? staged_.emplace_back() : staged_[index->second];
    // The earlier one must go first: it takes the temporary file with it.
    file.reset();
    file = std::make_unique<StagedFile>(pathOf(name));
    return *file;
}

bool FolderUpdate::write(const std::string& name, std::string_view content) {
    StagedFile& file = stage(name);
    return file.write(content) && file.close();
}

void FolderUpdate::unstage(const std::string& name) {
    const auto found = stagedIndices_.find(name);
    if (found == stagedIndices_.end()) return;
    const std::size_t index = found->second;
    stagedIndices_.erase(found);
    staged_.erase(staged_.begin() + static_cast<std::ptrdiff_t>(index));
    for (auto& [other, at] : stagedIndices_) at -= at > index ? 1 : 0;
}

std::string FolderUpdate::writingFolder() const { return pathOf(kWritingFolderName); }

std::string FolderUpdate::placeToWrite(const std::string& name) {
    if (!hasWritingFolder_) {
        // A file staged under the name "incoming", or a link that someone else has put there, would be in the way. Only
        // a folder of the project's own will do: the host writes into it by name.
        if (entryKindOf(writingFolder()) != EntryKind::Folder) (void)removeFile(writingFolder());
        hasWritingFolder_ = createFolder(writingFolder()) && entryKindOf(writingFolder()) == EntryKind::Folder;
        if (!hasWritingFolder_) return {};
    }
    return joinPath(writingFolder(), name);
}

bool FolderUpdate::stageWritten(const std::string& name) {
    const std::string written = joinPath(writingFolder(), name);
    if (!hasWritingFolder_ || entryKindOf(written) == EntryKind::None) return true;
    StagedFile& file = stage(name);
    return file.takeOver(written) && file.close();
}

bool FolderUpdate::copy(const std::string& sourcePath, const std::string& name, Reach reach) {
    addReferencedFile(name);
    if (stagedIndices_.contains(name) || isSameFile(sourcePath, pathOf(name))) return true;
    StagedFile& file = stage(name);
    return file.copyFrom(sourcePath, reach) && file.close();
}

bool FolderUpdate::copy(const ReadableFile& source, const std::string& sourcePath, const std::string& name) {
    StagedFile& file = stage(name);
    return file.copyFrom(source, sourcePath) && file.close();
}

bool FolderUpdate::copyAsSecondName(const std::string& sourcePath, const std::string& name) {
    addReferencedFile(name);
    if (stagedIndices_.contains(name) || isSameFile(sourcePath, pathOf(name))) return true;
    StagedFile& file = stage(name);
    return file.takeSecondNameOf(sourcePath) && file.close();
}

bool FolderUpdate::isReferenced(const std::string& name) const {
    return referenced_.contains(name) || stagedIndices_.contains(name) || isProjectFileName(name);
}

SaveJournal FolderUpdate::plannedChanges() const {
    SaveJournal journal;
    journal.renamed.resize(staged_.size());
    for (const auto& [name, index] : stagedIndices_) journal.renamed[index] = name;

    std::unordered_set<std::string> listed;
    const auto list = [&](std::vector<std::string>& names, const std::string& name, bool isKept) {
        if (exists(name) && !isKept && listed.insert(name).second) names.push_back(name);
    };
    for (const std::string& name : superseded_) list(journal.removed, name, isReferenced(name));
    // "project.json" is among these, and must go unless it is staged anew.
    for (const std::string& name : otherForm_) list(journal.removed, name, stagedIndices_.contains(name));
    for (const std::string& name : stale_) list(journal.discarded, name, isReferenced(name));
    return journal;
}

bool FolderUpdate::sync(FileResult synced) {
    if (synced) return true;
    if (!otherFailure_.error) otherFailure_ = std::move(synced);
    return false;
}

bool FolderUpdate::syncStaged(const StagedFile* journal) {
    std::vector<StagedFile*> files;
    for (const std::unique_ptr<StagedFile>& staged : staged_) {
        if (!staged->isSynced()) files.push_back(staged.get());
    }
    std::vector<std::string> paths;
    std::uint64_t bytes = 0;
    for (const StagedFile* file : files) {
        paths.push_back(file->stagedPath());
        bytes += file->bytesWritten() + kPageSize;
    }
    if (journal != nullptr) paths.push_back(journal->stagedPath());
    if (paths.empty()) return true;

    // One wait for the whole file system writes many files in one pass, and costs far less than one wait for each; but
    // it also waits for all that other programs have written there. So it is taken only for many files, and only while
    // the system holds little unwritten data besides this save's.
    const std::optional<std::uint64_t> unwritten = paths.size() >= kManyFiles ? unwrittenBytes() : std::nullopt;
    const bool syncsWholeFileSystem = unwritten && *unwritten <= bytes + kOthersUnwritten;
    if (syncsWholeFileSystem) {
        if (!sync(openFolder_.syncFileSystem())) return false;
    } else {
        // Before a journal may name them, the files must be found under their staged names as well.
        if (!sync(syncFiles(paths)) || (journal != nullptr && !sync(openFolder_.syncEntries()))) return false;
    }
    for (StagedFile* file : files) file->noteSynced();
    return true;
}

bool FolderUpdate::putJournalInPlace(const SaveJournal& journal) {
    StagedFile file(pathOf(SaveJournal::kFileName));
    if (!file.write(journal.text(folder_)) || !file.close()) {
        otherFailure_ = file.failure();
        return false;
    }
    // Once the journal is found, the files that it renames must be whole, and found under their names.
    if (!syncStaged(&file)) return false;
    if (!file.commit()) {
        otherFailure_ = file.failure();
        return false;
    }
    // From here on the new files are the project's, even if this process goes no further.
    for (const std::unique_ptr<StagedFile>& staged : staged_) staged->keepTemporary();
    // The journal must be found after a power cut that comes after the first rename.
    return sync(openFolder_.syncEntries());
}

bool FolderUpdate::commitInOneStep(const SaveJournal& journal) {
    bool isDone = true;
    if (!staged_.empty()) {
        isDone = syncStaged(nullptr) && staged_[0]->commit();
    } else if (!journal.removed.empty()) {
        isDone = removeUnlessGone(folder_, journal.removed[0], &otherFailure_);
    }
    if (journal.discarded.empty()) return isDone && sync(openFolder_.syncEntries());
    // The files that go may be those of the old project: they must not be found gone while the step is not.
    if (!isDone || !sync(openFolder_.syncEntries())) return false;
    for (const std::string& name : journal.discarded) (void)removeFile(pathOf(name));
    return sync(openFolder_.syncEntries());
}

bool FolderUpdate::carryOut(const SaveJournal& journal) {
    try {
        return journal.carryOut(folder_, &otherFailure_);
    } catch (const std::bad_alloc&) {
        // Past its journal the save is the folder's, whatever this process does next; and what ran out is free again.
        return journal.carryOut(folder_, &otherFailure_);
    }
}

void FolderUpdate::refuse(FileResult reason) {
    if (!isRefused_ && !otherFailure_.error) otherFailure_ = std::move(reason);
    isRefused_ = true;
}

bool FolderUpdate::commit() {
    if (isBusy_ || !isPreviousSaveDone_ || isRefused_) return false;
    if (stageLast_) std::exchange(stageLast_, nullptr)();
    for (const std::unique_ptr<StagedFile>& file : staged_) {
        if (!file->close()) return false;
    }
    const SaveJournal journal = plannedChanges();
    // A single step is all or nothing in itself.
    const bool isDone = journal.renamed.size() + journal.removed.size() > 1
                            ? putJournalInPlace(journal) && carryOut(journal)
                            : commitInOneStep(journal);
    // What the host wrote is in place now. The folder goes before anyone notes how the save has left the folder.
    if (isDone && std::exchange(hasWritingFolder_, false)) removeWritingFolder(writingFolder());
    return isDone;
}

std::optional<std::uint64_t> FolderUpdate::stamp() const {
    if (!stampAtStart_) return std::nullopt;
    // All that a commit may have put in place, removed or left behind. A staged file that it has put in place is gone
    // from beside its name, and so are those that killed saves left there, as it removed them.
    std::unordered_set<std::string> changed = {SaveJournal::kFileName, kWritingFolderName};
    for (const auto& [name, index] : stagedIndices_) changed.insert(name);
    for (const std::vector<std::string>* names : {&superseded_, &stale_, &otherForm_}) {
        changed.insert(names->begin(), names->end());
    }
    std::uint64_t sum = *stampAtStart_;
    for (const std::string& name : changed) {
        const auto found = std::lower_bound(existingNames_.begin(), existingNames_.end(), name);
        if (found != existingNames_.end() && *found == name) {
            sum -= existingMarks_[static_cast<std::size_t>(found - existingNames_.begin())];
        }
        sum += entryMarkOf(folder_, name);
    }
    return sum;
}

FileResult FolderUpdate::failure() const {
    for (const std::unique_ptr<StagedFile>& file : staged_) {
        if (file->failure().error) return file->failure();
    }
    return otherFailure_;
}

}  // namespace VandoralDataModel
