/*
 * Compares two project folders by walking both trees in step and noting differences in one shared
 * result. `compareFolders` clears that result, checks both paths and hands over to the free
 * `compareEntries`, which runs a new `FolderWalk` and turns exceptions into a difference. Inside
 * the walk, `compareEntries` sends folders to `walkFolders`, which comes back to it through
 * `compareNamed`, and files to `compareFiles`, which compares them as bytes or as JSON documents.
 * Once `hasStopped_` is set, nothing more is recorded and the loops over names end.
 */
#include <DataModel/Comparison/FolderComparison.h>

#include <DataModel/Comparison/DocumentComparison.h>
#include <DataModel/Core/CaughtFailure.h>
#include <DataModel/Core/JsonText.h>
#include <DataModel/Core/VandoralMessages.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/FolderLock.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/StagedFiles.h>
#include <DataModel/Platform/Text.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace VandoralDataModel {
namespace {

using Names = std::vector<std::string>;

// Compared with an extension already in lower case, so an entry needs its dot and no capitals.
constexpr std::array<std::string_view, 4> kBinaryExtensions = {".png", ".vdl", ".vandoral", ".gkt"};

template <class Texts>
bool contains(const Texts& texts, std::string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

/// The folder's entries but the file of its queue of saves and what a save stages, or a killed one leaves behind: they
/// are the library's own, not the project's, and the next save removes them. A journal counts, since a load carries it
/// out, or reads the folder as it would leave it.
Names projectEntriesOf(std::string_view folder) {
    // The erasing below keeps the order of the names, which the set operations in `walkFolders`
    // rely on.
    Names names = listFolderNames(folder);
    std::erase_if(names, [](const std::string& name) {
        return name == OpenFolder::kQueueFileName || StagedFile::isTemporaryName(name);
    });
    return names;
}

/// What `checkJsonFile` makes of an attempt to read the file.
int checkCodeOf(const JsonReadResult& read, std::string_view path) {
    if (read.code == MessageCode::Ok) return MessageCode::Ok;
    // Any failure other than these two means that the text was there but could not be parsed. For
    // these two, whether the path exists decides between an unreadable file and a missing one.
    if (read.code != MessageCode::ReadingFile && read.code != MessageCode::PathNotFile) return MessageCode::JsonSyntax;
    return pathExists(path) ? MessageCode::ReadingJson : MessageCode::PathNotFound;
}

class FolderWalk {
public:
    // Keeps references, so both arguments must outlive the walk. `compareFolders` passes a result
    // that is a member of the options, so the walk must not read options that recording changes.
    FolderWalk(const FolderComparison& options, FolderComparisonResult& result)
        : options_(options), result_(result), lowerCaseExcludedNames_(options.excludedNames) {
        for (std::string& name : lowerCaseExcludedNames_) name = toLowerCase(name);
    }

    bool compareEntries(std::string_view path1, std::string_view path2) {
        if (isSameFile(path1, path2)) {
            // An entry compared with itself counts as a difference, not as equal.
            record(path1, FileDifferenceCode::SameEntry);
            return false;
        }
        const bool exists1 = pathExists(path1);
        const bool exists2 = pathExists(path2);
        if (exists1 && exists2) return isDirectory(path1) ? walkFolders(path1, path2) : compareFiles(path1, path2);

        if (!exists1) recordMissing(path1, exists2);
        if (!exists2) recordMissing(path2, exists1);
        return false;
    }

private:
    // The first difference is still added and only then stops the walk, so under
    // `stopAtFirstDifference` the order of the calls decides which one is reported. The code None
    // neither adds nor stops.
    void record(std::string_view text, std::uint32_t code) {
        if (hasStopped_ || code == FileDifferenceCode::None) return;
        result_.add(std::string(text), code);
        hasStopped_ = options_.stopAtFirstDifference;
    }

    void recordMissing(std::string_view path, bool existsOnOtherSide) {
        // An exclusion hides only an entry that the other side has. If both are missing, both are
        // recorded.
        if (existsOnOtherSide && isExcluded(splitPath(path).stem)) return;
        record(path, FileDifferenceCode::MissingEntry);
    }

    bool isExcluded(std::string_view name) const { return contains(options_.excludedNames, name); }

    bool walkFolders(std::string_view folder1, std::string_view folder2) {
        const Names names1 = projectEntriesOf(folder1);
        const Names names2 = projectEntriesOf(folder2);
        if (names1.empty()) record(folder1, FileDifferenceCode::EmptyFolder);
        if (names2.empty()) record(folder2, FileDifferenceCode::EmptyFolder);
        // Two empty folders are not equal either, and each has its own record by now.
        if (names1.empty() || names2.empty()) return false;

        Names common;
        // Needs both lists sorted, as do the differences in `unsharedNames`.
        std::set_intersection(names1.begin(), names1.end(), names2.begin(), names2.end(), std::back_inserter(common));
        // Leaves before the exclusions below, and names found on one side alone do not affect the
        // outcome.
        if (options_.commonEntriesOnly) return compareNamed(folder1, folder2, common);

        Names unshared = unsharedNames(names1, names2);
        const bool haveSameNames = unshared.empty();
        if (!haveSameNames) {
            record(std::string(folder1).append(" != ").append(folder2), FileDifferenceCode::DifferentFolders);
            // If "Cache" is excluded, an entry "cache" on one side still makes the folders differ,
            // but is not listed as missing.
            std::erase_if(unshared, [&](const std::string& name) { return contains(lowerCaseExcludedNames_, name); });
            // Each of these exists on one side only, so this records the missing paths. The
            // outcome is not needed, since `haveSameNames` is already false.
            compareNamed(folder1, folder2, unshared);
        }
        std::erase_if(common, [&](const std::string& name) { return isExcluded(name); });
        // The call stands first so that the common entries are compared even when the names
        // differ. Swapped, `&&` would skip them.
        return compareNamed(folder1, folder2, common) && haveSameNames;
    }

    /// Those of side 1 come first.
    Names unsharedNames(const Names& names1, const Names& names2) const {
        Names names;
        std::set_difference(names1.begin(), names1.end(), names2.begin(), names2.end(), std::back_inserter(names));
        std::set_difference(names2.begin(), names2.end(), names1.begin(), names1.end(), std::back_inserter(names));
        std::erase_if(names,
                      [&](const std::string& name) { return isExcluded(name) || isExcluded(toLowerCase(name)); });
        return names;
    }

    bool compareNamed(std::string_view folder1, std::string_view folder2, const Names& names) {
        bool equal = true;
        for (const std::string& name : names) {
            // Something was recorded before the stop, so the folders cannot be equal.
            if (hasStopped_) return false;
            const std::string path1 = joinPath(folder1, name);
            const std::string path2 = joinPath(folder2, name);
            // What a link out of the folder leads to is no file of the project, nor the same as the other's file. A
            // file that becomes one later is still not read, since files are read only within their folder.
            const bool leadsOut1 = leadsOutOfItsFolder(path1);
            const bool leadsOut2 = leadsOutOfItsFolder(path2);
            if (leadsOut1 || leadsOut2) {
                if (leadsOut1) record(name, FileDifferenceCode::AccessError);
                if (leadsOut2) record(name, FileDifferenceCode::AccessError);
                equal = false;
                continue;
            }
            // Unlike `&&`, this does not skip the call after a difference, so the later entries
            // are reported too.
            equal &= compareEntries(path1, path2);
        }
        return equal;
    }

    bool compareFiles(std::string_view path1, std::string_view path2) {
        const PathParts parts = splitPath(path1);
        const std::string name = parts.fileName();
        const std::string extension = toLowerCase(parts.extension);
        // The lowered extension is looked up, so `extensions` has to be in lower case. "*" admits
        // every file.
        const bool isAdmitted = contains(options_.extensions, extension) || contains(options_.extensions, "*");
        // A file that is left out counts as equal and leaves no record.
        if (!isAdmitted || contains(lowerCaseExcludedNames_, toLowerCase(name))) return true;

        if (options_.compareAllBytes || contains(kBinaryExtensions, extension)) {
            const std::uint32_t code = compareFileBytes(path1, path2);
            record(name, code);
            return code == FileDifferenceCode::None;
        }
        return extension == ".json" && compareJsonFiles(name, path1, path2);
    }

    bool compareJsonFiles(std::string_view name, std::string_view path1, std::string_view path2) {
        const JsonReadResult read1 = readJsonFile(path1);
        const JsonReadResult read2 = readJsonFile(path2);
        // Both reasons are recorded before either return, so two unreadable files give one record
        // each. A readable file yields None, which `record` ignores.
        record(name, comparisonFlagOfCode(checkCodeOf(read1, path1)));
        record(name, comparisonFlagOfCode(checkCodeOf(read2, path2)));
        if (read2.code != MessageCode::Ok) return false;

        // That only the first file is unreadable is a difference of its own, on top of the reason.
        if (read1.code != MessageCode::Ok) {
            record(name, FileDifferenceCode::InvalidJson);
            return false;
        }

        // The documents hold references to the values in `read1` and `read2`, which live until the
        // call is over.
        const bool equal = compareDocuments({read1.value, idFromFileName(path1)}, {read2.value, idFromFileName(path2)},
                                            options_, result_);
        // `compareDocuments` adds to the result without going through `record`, so it is this line
        // that stops the walk after a differing document.
        if (!equal) record(name, FileDifferenceCode::DifferentFiles);
        return equal;
    }

    const FolderComparison& options_;
    FolderComparisonResult& result_;
    Names lowerCaseExcludedNames_;
    bool hasStopped_ = false;
};

}  // namespace

// Keeps list and flags in step: each code is merged into `flags` as bits.
void FolderComparisonResult::add(std::string text, std::uint32_t code) {
    if (code == FileDifferenceCode::None) return;
    fileDifferences.push_back({code, std::move(text)});
    flags |= code;
}

bool compareFolders(FolderComparison& comparison, std::string_view path1, std::string_view path2) {
    FolderComparisonResult& result = comparison.result;
    // Drops what an earlier comparison left, whose flags would otherwise count in the outcome
    // below.
    result = {};
    if (!pathExists(path1) || !pathExists(path2)) {
        // Set directly, so this and the next case leave the list of file differences empty.
        result.flags = FileDifferenceCode::PathNotFound;
    } else if (!isDirectory(path1) || !isDirectory(path2)) {
        result.flags = FileDifferenceCode::NotAFolder;
    } else {
        compareEntries(path1, path2, comparison, result);
    }

    // Every file difference sets its flag; object differences set none.
    return result.flags == FileDifferenceCode::None && result.objectDifferences1.empty() &&
           result.objectDifferences2.empty();
}

bool compareEntries(std::string_view path1, std::string_view path2, const FolderComparison& options,
                    FolderComparisonResult& result) {
    // Differences recorded before an exception stay in the result.
    try {
        return FolderWalk(options, result).compareEntries(path1, path2);
    } catch (...) {
        // What memory or anything else stopped is not known to be equal.
        reportIfPossible([&] { result.add(std::string(path1), FileDifferenceCode::AccessError); });
        return false;
    }
}

int checkJsonFile(std::string_view path) {
    try {
        return checkCodeOf(readJsonFile(path), path);
    } catch (...) {
        return MessageCode::ReadingJson;
    }
}

std::uint32_t comparisonFlagOfCode(int code) {
    // `checkCodeOf` has already reduced the reading failures to these three codes. Ok falls to the
    // default and gives no flag.
    switch (code) {
        case MessageCode::ReadingJson: return FileDifferenceCode::AccessError;
        case MessageCode::JsonSyntax: return FileDifferenceCode::InvalidJson;
        case MessageCode::PathNotFound: return FileDifferenceCode::MissingEntry;
        default: return FileDifferenceCode::None;
    }
}

std::uint32_t compareFileBytes(std::string_view path1, std::string_view path2) {
    // Neither is read through a link that leads out of its folder.
    const ReadableFile file1(path1, Reach::WithinItsFolder);
    const ReadableFile file2(path2, Reach::WithinItsFolder);
    if (haveSameBytes(file1, file2)) return FileDifferenceCode::None;
    // Unequal bytes are a real difference only if both files could be opened.
    return file1.isOpen() && file2.isOpen() ? FileDifferenceCode::DifferentFiles : FileDifferenceCode::AccessError;
}

VandoralUniqueId idFromFileName(std::string_view path) {
    VandoralUniqueId id = VandoralUniqueId::Undefined();
    // The outcome is not checked here, so a caller cannot count on a valid id.
    id.setText(splitPath(path).firstPart);
    return id;
}

}  // namespace VandoralDataModel
