#pragma once

#include <DataModel/Comparison/ObjectDifference.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Compares two saved projects file by file, pairing the files by name, and two JSON files as graphs of objects,
// whatever their order. A project in one document and its twin in separate documents have no file in common: each of
// their files is reported as missing, and with `commonEntriesOnly` nothing is compared. Side 1 is always the first
// path. Nothing here writes a file, reports a message or throws anything of its own.

namespace VandoralDataModel {

/// One bit each. The comments tell what the text of the record is; a name is that of side 1, without its folder.
namespace FileDifferenceCode {

inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t MissingEntry = 1;      ///< The path that is missing.
inline constexpr std::uint32_t AccessError = 2;       ///< The name.
inline constexpr std::uint32_t DifferentFiles = 4;    ///< The name.
inline constexpr std::uint32_t DifferentFolders = 8;  ///< Both paths, with " != " between them.
inline constexpr std::uint32_t PathNotFound = 16;     ///< A flag without a record.
inline constexpr std::uint32_t NotAFolder = 32;       ///< A flag without a record.
inline constexpr std::uint32_t InvalidJson = 64;      ///< The name.
inline constexpr std::uint32_t SameEntry = 128;       ///< The first of two paths to one file or folder.
inline constexpr std::uint32_t EmptyFolder = 256;     ///< Its path.

}  // namespace FileDifferenceCode

struct FileDifference {
    std::uint32_t code = FileDifferenceCode::None;
    std::string text;

    friend bool operator==(const FileDifference&, const FileDifference&) = default;
};

/// The lists are in the order of discovery.
struct FolderComparisonResult {
    std::uint32_t flags = FileDifferenceCode::None;  ///< All the codes that occurred.
    std::vector<FileDifference> fileDifferences;
    std::vector<ObjectDifference> objectDifferences1;
    std::vector<ObjectDifference> objectDifferences2;

    /// Does nothing for the code `None`.
    void add(std::string text, std::uint32_t code);
};

/// Pairs of a member path, such as "data/attributes/Version", and a condition. The condition is empty or "*" for a rule
/// that always holds, or names the objects that it holds for: "data/type=ApplicationData".
using IgnoreRules = std::vector<std::pair<std::string, std::string>>;

/// The options of a comparison, and its result. It may be used for one comparison after another.
struct FolderComparison {
    /// Documents too are compared byte by byte.
    bool compareAllBytes = false;

    /// Names that only one of two folders holds are passed over.
    bool commonEntriesOnly = false;

    /// Leaves out the members "id" and "Version", and takes any two texts that look like identifiers as equal.
    bool ignoreIdentifiers = false;

    /// An object's position in the relationship that holds it does not count.
    bool unorderedRelationshipArrays = false;

    /// Applies to texts other than ids, and to the search for additional members.
    bool caseInsensitive = false;

    /// Real, signed and unsigned numbers compare by their values.
    bool numericTypesCompatible = false;

    /// Two real numbers may differ by the absolute tolerance plus the relative one times their mean magnitude.
    double absoluteTolerance = std::numeric_limits<double>::epsilon();
    double relativeTolerance = 0.0;

    /// In lower case; "*" admits all. Files of any other kind than these five are compared only with `compareAllBytes`.
    std::vector<std::string> extensions = {".json", ".png", ".vandoral", ".vdl", ".gkt"};

    /// Files and folders that are left out.
    std::vector<std::string> excludedNames;

    IgnoreRules ignorePaths = {{"data/attributes/Version", ""}, {"data/attributes/CreationTime", ""}};

    /// Leaves out objects of obsolete types, and additional members that are named like one.
    bool skipObsoleteTypes = false;

    /// Ends with the first file difference. The pair of documents that causes it is still compared in full.
    bool stopAtFirstDifference = false;

    /// If set, these receive by id the signature of each side's array elements: a text that spells out the element and
    /// the objects below it, with identifiers masked. They are added to, never emptied.
    std::map<std::string, std::string>* signatures1 = nullptr;
    std::map<std::string, std::string>* signatures2 = nullptr;

    FolderComparisonResult result;
};

/// Replaces the result of `comparison`. True if there is nothing in it.
bool compareFolders(FolderComparison& comparison, std::string_view path1, std::string_view path2);

/// Compares two files, or two folders with all that is in them, and adds to `result`. False if they differ, and also if
/// they hold an admitted file of a kind that cannot be compared, which leaves no record. In every folder, the file of
/// its queue of saves and the staged files that a save writes, or a killed one leaves, are passed over; a journal is
/// not.
bool compareEntries(std::string_view path1, std::string_view path2, const FolderComparison& options,
                    FolderComparisonResult& result);

/// The message code `Ok`, `PathNotFound`, `ReadingJson` or `JsonSyntax`.
int checkJsonFile(std::string_view path);

/// The file difference that a result of `checkJsonFile` stands for; `None` for any other message code.
std::uint32_t comparisonFlagOfCode(int code);

/// `None`, `DifferentFiles` or `AccessError`. Works in constant memory.
std::uint32_t compareFileBytes(std::string_view path1, std::string_view path2);

/// The file's name up to its first dot, or the undefined id if that is not a valid one.
VandoralUniqueId idFromFileName(std::string_view path);

}  // namespace VandoralDataModel
