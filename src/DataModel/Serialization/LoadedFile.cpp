#include <DataModel/Serialization/LoadedFile.h>

namespace VandoralDataModel {
namespace {

bool isShortOfFiles(const std::error_code& reason) {
    return reason == std::errc::too_many_files_open || reason == std::errc::too_many_files_open_in_system;
}

/// The stamp of what `file` opened at `path`; or, where the opening failed for want of a descriptor, that of what is at
/// `path`, which needs none. Nothing if neither is a regular file.
std::optional<FileStamp> stampOfOpened(const ReadableFile& file, const std::string& path) {
    if (file.isOpen()) return file.stamp();
    return isShortOfFiles(file.failure()) ? stampOf(path) : std::nullopt;
}

}  // namespace

std::shared_ptr<const LoadedFile> LoadedFile::open(const std::string& path, bool keepOpen, Place place) {
    const auto leadingOut = [&] {
        return std::shared_ptr<const LoadedFile>(new LoadedFile({}, place, nullptr, /*leadsOut=*/true));
    };
    if (!keepOpen) {
        const ReadableFile file(path, Reach::WithinItsFolder);
        if (file.failure() == linkLeadsOut()) return leadingOut();
        const std::optional<FileStamp> stamp = stampOfOpened(file, path);
        if (!stamp) return nullptr;
        return std::shared_ptr<const LoadedFile>(new LoadedFile(*stamp, place, nullptr));
    }
    auto held = std::make_shared<const Held>(path);
    if (held->file.failure() == linkLeadsOut()) return leadingOut();
    const std::optional<FileStamp> stamp = stampOfOpened(held->file, path);
    if (!stamp) return nullptr;
    if (!held->file.isOpen() || !held->slot.isClaimed()) held.reset();
    return std::shared_ptr<const LoadedFile>(new LoadedFile(*stamp, place, std::move(held)));
}

std::shared_ptr<const LoadedFile> LoadedFile::at(const std::string& path, std::shared_ptr<const LoadedFile> known,
                                                 bool keepOpen) {
    if (path.empty()) return nullptr;
    return known && known->isAt(path) ? known : open(path, keepOpen);
}

std::shared_ptr<const LoadedFile> LoadedFile::withoutContents() const {
    return std::shared_ptr<const LoadedFile>(new LoadedFile(stamp_, place_, nullptr, leadsOut_));
}

bool LoadedFile::isStill(const FileStamp& found) const {
    if (leadsOut_) return false;
    const bool isSameFile = found.device == stamp_.device && found.inode == stamp_.inode;
    // While the file is open, no other can be given its number; what is written into it is what it holds now.
    if (held_) return isSameFile;
    // Without it, another file may have its number, though hardly its size and times as well. Putting a file in place
    // changes its time of status change, and nothing else.
    return isSameFile && found.size == stamp_.size && found.modifiedNanoseconds == stamp_.modifiedNanoseconds &&
           (found.changedNanoseconds == stamp_.changedNanoseconds || place_ == Place::BesideItsName);
}

bool LoadedFile::isAt(const std::string& path) const {
    const std::optional<FileStamp> found = stampOf(path);
    return found && isStill(*found);
}

std::string LoadedFile::changeAt(const std::string& path) {
    return pathExists(path) ? "another file has taken its place since the project was loaded or saved"
                            : "it has been removed since the project was loaded or saved";
}

std::shared_ptr<const ReadableFile> LoadedFile::contents(const std::string& path, std::string& reason) const {
    if (held_) return {held_, &held_->file};
    if (leadsOut_) {
        reason = kLeadsOut;
        return nullptr;
    }
    // The stamp of the file that is opened, so that nothing can take its place between the look and the reading.
    auto file = std::make_shared<const ReadableFile>(path, Reach::WithinItsFolder);
    if (file->isOpen() && isStill(*file->stamp())) return file;
    // The file may be this one still, where the process has no file to spare for it now.
    reason = isShortOfFiles(file->failure()) && isAt(path) ? "it cannot be opened: " + file->failure().message()
                                                           : changeAt(path);
    return nullptr;
}

}  // namespace VandoralDataModel
