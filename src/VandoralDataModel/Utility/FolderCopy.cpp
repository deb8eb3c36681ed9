#include <VandoralDataModel/Utility/VandoralDataUtils.h>

#include <DataModel/Core/CaughtFailure.h>
#include <DataModel/Platform/Paths.h>
#include <DataModel/Platform/Text.h>
#include <host/Base/Text.h>

#include <algorithm>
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

/// Calls `failed` with each entry that cannot be copied, and goes on.
template <class Failed>
void copyEntries(const fs::path& from, const fs::path& to, Failed failed) {
    std::error_code listing;
    for (fs::directory_iterator entry(from, listing), end; !listing && entry != end; entry.increment(listing)) {
        const fs::path target = to / entry->path().filename();
        std::error_code error;
        if (fs::is_directory(entry->symlink_status(error))) {
            fs::create_directory(target, error);
            if (!error) copyEntries(entry->path(), target, failed);
        } else if (!isObjectDocument(entry->path())) {
            fs::copy_file(entry->path(), target, error);
        }
        if (error) failed(entry->path());
    }
    if (listing) failed(from);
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
    copyEntries(from, to, [&](const fs::path& entry) {
        status.addError(L"Error: Cannot copy file between directories - " + inQuotes(Pl::ToIString(entry.native())) +
                        L" to " + inQuotes(destination));
    });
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
