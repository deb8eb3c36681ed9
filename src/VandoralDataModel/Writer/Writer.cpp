/*
 * Sets up one export and looks after its output folder. Text paths to the folder and to the files
 * in it come from `outputPath`, which gives an empty text when there is no folder. Creating and
 * cleaning turn exceptions and error results alike into one log line and false, so a caller has
 * only the result to test.
 */
#include <VandoralDataModel/Writer/Writer.h>

#include <DataModel/Core/CaughtFailure.h>
#include <VandoralDataModel/Utility/Log.h>

#include <boost/filesystem/operations.hpp>

namespace Ap::Vdm {

// `project_` and `study_` are declared last in the class, so every other member is ready when
// `project_` receives the writer, and the project exists when the study is made from it.
Writer::Writer(const boost::filesystem::path& outputFolder, WriterProject::EType projectType,
               WriterStudy::EType studyType)
    : folder_(outputFolder), project_(*this, projectType), study_(WriterStudy::make(project_, studyType)) {}

int Writer::gkmMajorVersion(EGkmVersion version) {
    if (version == EGkmVersion::Oldest) return 7;
    if (version == EGkmVersion::Release229) return 229;
    int major = 0;
    int minor = 0;
    Pl::GKMInterface::versionNumber(major, minor);
    return major;
}

std::string Writer::outputPath(const std::string& name) const {
    // Without a folder, a bare name would mean a file in the working directory.
    return folder_.empty() ? std::string() : VandoralDataModel::nativePath((folder_ / name).string());
}

bool Writer::isInOutputFolder(const std::string& path) const {
    std::string folder = VandoralDataModel::splitPath(path).folder;
    // The cache goes by folder text, so two spellings of one folder are compared separately.
    const auto found = isOutputFolder_.find(folder);
    if (found != isOutputFolder_.end()) return found->second;
    const bool isOutput = VandoralDataModel::isSameFile(folder, outputPath());
    return isOutputFolder_.emplace(std::move(folder), isOutput).first->second;
}

bool Writer::createOutputDirecory() {
    try {
        if (VandoralDataModel::createFolder(outputPath())) return true;
    } catch (...) {  // NOLINT(bugprone-empty-catch): reported below
    }
    VandoralDataModel::reportIfPossible([] { logError("Error creating output folder."); });
    return false;
}

bool Writer::cleanOutputDirecory() {
    try {
        // An empty output path does not exist, so nothing is removed then and the result is true.
        if (!boost::filesystem::exists(outputPath())) return true;
        boost::system::error_code error;
        boost::filesystem::remove_all(outputPath(), error);
        if (!error) return true;
    } catch (...) {  // NOLINT(bugprone-empty-catch): reported below
    }
    VandoralDataModel::reportIfPossible([] { logError("Error cleaning output folder."); });
    return false;
}

}  // namespace Ap::Vdm
