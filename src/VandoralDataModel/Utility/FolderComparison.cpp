/*
 * Compares two exported folders and turns what differs into error lines on the caller's status. A
 * run fills in the comparison's settings, lets `compareFolders` collect differences into its
 * result, adds the project file's absence to that same result, and then writes a summary line
 * followed by a line for each recorded difference. Nothing is added to the status when the folders
 * agree under the ignore rules. An exception raised on the way ends in the outermost function,
 * which reports it as one more error.
 */
#include <VandoralDataModel/Utility/VandoralDataUtils.h>

#include <DataModel/Comparison/FolderComparison.h>
#include <DataModel/Core/CaughtFailure.h>
#include <DataModel/Core/Constants.h>
#include <DataModel/Core/FileNames.h>
#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/Paths.h>
#include <host/Base/Text.h>

namespace Ap::Vdm::VandoralDataUtils {

using namespace VandoralDataModel;

namespace {

// The comparison passes over what only one folder has, but without this file a folder is no export at all.
void requireProjectFileInBoth(const std::string& first, const std::string& second, FolderComparisonResult& result) {
    // With either folder missing nothing is added here, and the outcome rests on `compareFolders`
    // alone.
    if (!isDirectory(first) || !isDirectory(second)) return;
    const bool isInFirst = pathExists(first, kProjectFileName);
    // Equal answers end the check, so a file that both folders lack is not reported either.
    if (isInFirst == pathExists(second, kProjectFileName)) return;
    // The path reported is the one where the file is absent: if only the first folder has it, that
    // is the path in the second.
    result.add(joinPath(isInFirst ? second : first, kProjectFileName), FileDifferenceCode::MissingEntry);
}

std::wstring summaryOf(std::uint32_t flags) {
    // `flags` may hold several bits at once, and a missing entry outranks a different file: with
    // both set, the summary says "Missing file(s)". "Internal error" is left for flags with none
    // of these three bits.
    if ((flags & (FileDifferenceCode::MissingEntry | FileDifferenceCode::DifferentFolders)) != 0) {
        return L"Missing file(s)";
    }
    return (flags & FileDifferenceCode::DifferentFiles) != 0 ? L"Different file(s)" : L"Internal error";
}

std::wstring nameOf(std::uint32_t code) {
    // Takes the code of a single difference; a combination of bits, as in the flags, would reach
    // the default.
    switch (code) {
        case FileDifferenceCode::MissingEntry: return L"File Not Exists";
        case FileDifferenceCode::AccessError: return L"Access Error";
        case FileDifferenceCode::DifferentFiles: return L"Files Different";
        case FileDifferenceCode::DifferentFolders: return L"Folder Different";
        default: return L"Unsupported Compare Result type";
    }
}

}  // namespace

JsonIgnorePaths standardVandoralCompareJsonIgnorePaths(const JsonIgnorePaths& further) {
    JsonIgnorePaths paths = {
        {"data/attributes/Version", ""},
        {"data/attributes/LoadCaseId", ""},
        {"data/attributes/MaterialId", ""},
        {"data/attributes/GeometryId", ""},
        {"data/attributes/AttributeId", ""},
        {"data/attributes/OptimizationObjectiveId", ""},
        {"data/attributes/ProcessConditionsId", ""},
        {"data/attributes", "data/type=ApplicationData"},
        {"data/attributes", "data/type=ApplicationDataItem"},
        {"data/attributes/ExternalData/" + std::string(customEntryNamespace) + "/ActiveLoadCase", ""},
    };
    // The caller's paths are added to the standard ones and cannot take any of them away.
    paths.insert(paths.end(), further.begin(), further.end());
    return paths;
}

namespace {

void compareInto(const std::wstring& firstFolder, const std::wstring& secondFolder, const JsonIgnorePaths& ignorePaths,
                 Pl::Status& status) {
    FolderComparison comparison;
    comparison.commonEntriesOnly = true;
    comparison.ignoreIdentifiers = true;
    comparison.unorderedRelationshipArrays = true;
    comparison.ignorePaths = ignorePaths;
    comparison.extensions = {".json"};
    comparison.excludedNames = {"0.json"};

    const std::string first = Pl::ToHString(firstFolder);
    const std::string second = Pl::ToHString(secondFolder);
    // The folders go in swapped, the second one first.
    const bool haveSameDocuments = compareFolders(comparison, second, first);
    FolderComparisonResult& result = comparison.result;
    requireProjectFileInBoth(first, second, result);
    // Both tests are needed: the project file check runs after `haveSameDocuments` is set and
    // shows only in the list of differences.
    if (haveSameDocuments && result.fileDifferences.empty()) return;

    status.addError(L"Error: " + summaryOf(result.flags) + L" in path '" + secondFolder + L'\'');
    for (const FileDifference& difference : result.fileDifferences) {
        status.addError(L"Error: " + nameOf(difference.code) + L" - '" + Pl::ToIString(difference.text) + L'\'');
    }
}

}  // namespace

void compareVandoralFolders(Pl::Test::TestContext* /*context*/, const std::wstring& firstFolder,
                            const std::wstring& secondFolder, const JsonIgnorePaths& ignorePaths, Pl::Status& status) {
    try {
        compareInto(firstFolder, secondFolder, ignorePaths, status);
    } catch (...) {
        reportIfPossible([&] {
            status.addError(L"Error: Cannot compare '" + secondFolder + L"' with '" + firstFolder + L"' - " +
                            Pl::ToIString(reasonOfCaughtException()));
        });
    }
}

}  // namespace Ap::Vdm::VandoralDataUtils
