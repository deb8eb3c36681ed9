#pragma once

#include <DataModel/Platform/Files.h>
#include <DataModel/Platform/StagedFiles.h>
#include <DataModel/Platform/Stamps.h>

#include <memory>
#include <string>

namespace VandoralDataModel {

/// The file that a member which stands for a file was bound to by a load or a save, kept within reach for as long as
/// the member may need what it held: open, while the process has a `HeldFileSlot` for it and a file to spare, and
/// otherwise known by its stamp alone. A save of another process may meanwhile put a file of its own under the name;
/// that one is never taken for this. Copies of a member share one, and the file is let go with the last of them.
///
/// A symbolic link that leads out of the project's folder is no file of the project: what it leads to is never read,
/// and the member's file counts as one that another has taken the place of.
class LoadedFile {
public:
    /// Where the file was found: under its own name, or beside it, where a save that was cut short left it to take
    /// that name.
    enum class Place { UnderItsName, BesideItsName };

    /// Why a link that leads out of the project's folder is not read, as the end of a message.
    static constexpr const char* kLeadsOut = "it is a link that leads out of the project folder";

    /// Nothing unless `path` names a regular file, or a link that leads out of its folder. Without `keepOpen` only the
    /// stamp is kept, and so it is where the process has no file to spare: the stamp is then the file's status.
    static std::shared_ptr<const LoadedFile> open(const std::string& path, bool keepOpen = true,
                                                  Place place = Place::UnderItsName);

    /// For a member that a save has bound to the file at `path`: `known` if that is still the file, and otherwise the
    /// one there now. Nothing for an empty path, or one that names no regular file.
    static std::shared_ptr<const LoadedFile> at(const std::string& path, std::shared_ptr<const LoadedFile> known,
                                                bool keepOpen = true);

    /// The same file, known by its stamp alone: for a member that has what it held in memory now.
    std::shared_ptr<const LoadedFile> withoutContents() const;

    bool isOpen() const { return held_ != nullptr; }

    /// Whether it was a link that leads out of the project's folder.
    bool leadsOut() const { return leadsOut_; }

    /// Whether the file at `path` is this one, as it was.
    bool isAt(const std::string& path) const;

    /// Why the file at `path` is not this one, as the end of a message.
    static std::string changeAt(const std::string& path);

    /// What this file holds: the file kept open, or else the one at `path` if that is this one still. Null if neither
    /// is, and then `reason` says why.
    std::shared_ptr<const ReadableFile> contents(const std::string& path, std::string& reason) const;

private:
    struct Held {
        explicit Held(const std::string& path) : file(path, Reach::WithinItsFolder) {}

        ReadableFile file;
        HeldFileSlot slot;
    };

    LoadedFile(const FileStamp& stamp, Place place, std::shared_ptr<const Held> held, bool leadsOut = false)
        : stamp_(stamp), place_(place), held_(std::move(held)), leadsOut_(leadsOut) {}

    bool isStill(const FileStamp& found) const;

    FileStamp stamp_;
    Place place_;
    std::shared_ptr<const Held> held_;
    bool leadsOut_;
};

}  // namespace VandoralDataModel
