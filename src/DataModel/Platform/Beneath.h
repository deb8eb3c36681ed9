#pragma once

#include <string>
#include <string_view>
#include <system_error>

// A project folder may come from anyone, and a symbolic link in it may lead anywhere. What a reading of the project's
// own files checks is what it reads: the name is looked up beneath the descriptor of the folder that holds it, so that
// no process that puts a link in its place between a look and the opening can make it read elsewhere.

namespace VandoralDataModel {

/// How far the opening of a file for reading may follow symbolic links.
enum class Reach {
    /// Wherever the path and its links lead: for a file that the caller names, such as a user's own.
    Anywhere,
    /// Only within the folder that holds the name and the folders inside it, at every step of the way: for a file of a
    /// project folder. The path up to that folder is followed as it is given.
    WithinItsFolder,
};

/// Opens the file at `path`, one of the path texts of Paths.h, for reading. The descriptor is closed on exec, and the
/// opening does not wait for a writer, as a pipe in the place of a file would make it; whether it is a regular file is
/// the caller's to ask. The caller closes it. On failure -1, and `failure` holds the system's reason.
///
/// With `Reach::WithinItsFolder` a link, or a chain of them, that ends within the folder is followed, whether it is
/// written as a relative or an absolute path; one that leaves the folder at any step is not, and fails with
/// `linkLeadsOut()`, as does a chain that runs in a circle. A link out to nothing fails as a missing file would,
/// since nothing could be read through it. Such an opening takes a second descriptor, of the folder, for as long as
/// it lasts, unless a `FolderInUse` of this thread serves.
int openForReading(std::string_view path, Reach reach, std::error_code& failure);

/// Opens `name`, a relative path of one part or more, beneath the folder at `folder`, as `Reach::WithinItsFolder` opens
/// a file beneath the folder that holds its name. Both are native paths, as the system writes them, for a caller that
/// walks a folder of any files.
int openBeneath(std::string_view folder, std::string_view name, std::error_code& failure);

/// While it lives, each opening within its folder by this thread of a file whose name is directly in the folder at
/// `path` goes beneath one descriptor of that folder, opened here once, rather than beneath one opened for each file:
/// for a load or a save, which may open thousands. It does nothing where `path` is no folder. It is to be made and
/// destroyed by one thread, as a local variable.
class FolderInUse {
public:
    explicit FolderInUse(std::string_view path);
    FolderInUse(const FolderInUse&) = delete;
    FolderInUse& operator=(const FolderInUse&) = delete;
    ~FolderInUse();

    /// The descriptor of the innermost folder in use by this thread at that native path, or -1.
    static int descriptorOf(std::string_view nativeFolder);

private:
    std::string native_;
    int descriptor_;
    FolderInUse* outer_;
};

/// The reason for a refusal to follow a link that leads out of the folder of its name.
std::error_code linkLeadsOut();

}  // namespace VandoralDataModel
