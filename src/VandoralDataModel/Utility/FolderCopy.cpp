#include <VandoralDataModel/Utility/VandoralDataUtils.h>

#include <DataModel/Core/CaughtFailure.h>
#include <DataModel/Platform/Beneath.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Text.h>
#include <host/Base/Text.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace Ap::Vdm::VandoralDataUtils {
namespace {

namespace fs = std::filesystem;

fs::path nativeFolder(const std::wstring& folder) { return VandoralDataModel::nativePath(Pl::ToHString(folder)); }

std::wstring inQuotes(const std::wstring& text) { return L'\'' + text + L'\''; }

fs::path resolved(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    const fs::path real = fs::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : real) / "";
}

bool isOrHolds(const fs::path& outer, const fs::path& inner) { return inner.native().starts_with(outer.native()); }

fs::path asWritten(const fs::path& path) {
    std::error_code error;
    return (fs::absolute(path, error) / "").lexically_normal();
}

// A link counts both where it leads and where it stands: replacing the destination removes the links at and below it.
bool overlap(const fs::path& source, const fs::path& destination) {
    const fs::path from = resolved(source);
    const fs::path named = destination.has_filename() ? destination : destination.parent_path();
    const fs::path place =
        (resolved(named.has_parent_path() ? named.parent_path() : ".") / named.filename() / "").lexically_normal();
    return isOrHolds(from, place) || isOrHolds(from, resolved(destination)) || isOrHolds(resolved(destination), from) ||
           isOrHolds(asWritten(destination), asWritten(source));
}

bool isObjectDocument(const fs::path& file) {
    using VandoralDataModel::toLowerCase;
    return toLowerCase(file.extension().native()) == ".json" && toLowerCase(file.stem().native()) != "project";
}

std::error_code lastError() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

/// Copies the file `name`, a path within the folder `root`, to `target`, which must not exist yet, with the rights of
/// the source. What a link that leads out of `root` stands for, at any step of the way, is not copied: that gives
/// `linkLeadsOut()`.
std::error_code copyFileWithin(const fs::path& root, const fs::path& name, const fs::path& target) {
    std::error_code failure;
    const int source = VandoralDataModel::openBeneath(root.native(), name.native(), failure);
    if (source < 0) return failure;
    struct stat status {};
    const bool isFile = ::fstat(source, &status) == 0 && S_ISREG(status.st_mode);
    // Never through whatever may have the target's name already.
    const int copy =
        isFile ? ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & ALLPERMS) : -1;
    if (!isFile) {
        failure = std::make_error_code(std::errc::invalid_argument);
    } else if (copy < 0) {
        failure = lastError();
    } else {
        // As the rights were, whatever the process's mask of new files.
        ::fchmod(copy, status.st_mode & ALLPERMS);
    }
    char block[64 * 1024];
    for (ssize_t count = 0; !failure && (count = ::read(source, block, sizeof block)) != 0;) {
        if (count < 0 && errno == EINTR) continue;
        for (ssize_t written = 0; count > 0 && !failure && written < count;) {
            const ssize_t step = ::write(copy, block + written, static_cast<std::size_t>(count - written));
            if (step < 0 && errno != EINTR) failure = lastError();
            written += std::max<ssize_t>(step, 0);
        }
        if (count < 0) failure = lastError();
    }
    ::close(source);
    if (copy >= 0 && ::close(copy) != 0 && !failure) failure = lastError();
    return failure;
}

/// Calls `failed` with each entry that cannot be copied, and `leadsOut` with each that is a link out of `root`, and
/// goes on.
template <class Failed, class LeadsOut>
void copyEntries(const fs::path& root, const fs::path& from, const fs::path& to, Failed failed, LeadsOut leadsOut) {
    std::error_code listing;
    for (fs::directory_iterator entry(root / from, listing), end; !listing && entry != end; entry.increment(listing)) {
        const fs::path name = from / entry->path().filename();
        const fs::path target = to / entry->path().filename();
        std::error_code error;
        if (fs::is_directory(entry->symlink_status(error))) {
            fs::create_directory(target, error);
            if (!error) copyEntries(root, name, target, failed, leadsOut);
        } else if (!isObjectDocument(entry->path())) {
            error = copyFileWithin(root, name, target);
        }
        if (error == VandoralDataModel::linkLeadsOut()) {
            leadsOut(entry->path());
        } else if (error) {
            failed(entry->path());
        }
    }
    if (listing) failed(root / from);
}

void copyFolder(const std::wstring& source, const std::wstring& destination, Pl::Status& status) {
    const fs::path from = nativeFolder(source);
    const fs::path to = nativeFolder(destination);
    std::error_code error;
    if (!fs::is_directory(from, error)) {
        status.addError(L"Error: Source directory does not exist or is not a directory - " + inQuotes(source));
        return;
    }
    if (!to.empty() && overlap(from, to)) {
        status.addError(L"Error: Source and destination directories overlap - " + inQuotes(source) + L" and " +
                        inQuotes(destination));
        return;
    }
    if (fs::exists(to, error)) {
        fs::remove_all(to, error);
        if (error) status.addError(L"Error: Cannot remove destination directory - " + inQuotes(destination));
    }
    if (!fs::create_directories(to, error)) {
        status.addError(L"Error: Cannot create destination directory - " + inQuotes(destination));
    }
    // Without a name to join them to, the files would land in the working directory.
    if (to.empty()) return;
    const auto failed = [&](const fs::path& entry) {
        status.addError(L"Error: Cannot copy file between directories - " + inQuotes(Pl::ToIString(entry.native())) +
                        L" to " + inQuotes(destination));
    };
    // What such a link stands for is no file of the project, and may be any file of the user's.
    const auto leadsOut = [&](const fs::path& entry) {
        status.addError(L"Error: Not copying a link that leads out of the source directory - " +
                        inQuotes(Pl::ToIString(entry.native())));
    };
    copyEntries(from, fs::path(), to, failed, leadsOut);
}

}  // namespace

void copyVandoralFolder(const std::wstring& source, const std::wstring& destination, Pl::Status& status) {
    try {
        copyFolder(source, destination, status);
    } catch (...) {
        VandoralDataModel::reportIfPossible([&] {
            status.addError(L"Error: Cannot copy directory - " + inQuotes(source) + L" to " + inQuotes(destination) +
                            L" - " + Pl::ToIString(VandoralDataModel::reasonOfCaughtException()));
        });
    }
}

}  // namespace Ap::Vdm::VandoralDataUtils
