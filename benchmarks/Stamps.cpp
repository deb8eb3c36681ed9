// Stands in for the look at each entry that tells whether someone else has saved into a folder, so that a benchmark can
// time a save as it would be without it: every entry is then a regular file that never changes, and the folder is
// only listed.

#include "Measurements.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Benchmarks {

bool looksAtNoEntry = false;

}  // namespace Benchmarks

namespace {

// Only that look asks for the status of a link itself, relative to a folder, through this call.
int statusOf(int folder, const char* name, struct stat* status, int flags) {
    if (Benchmarks::looksAtNoEntry && flags == AT_SYMLINK_NOFOLLOW) {
        *status = {};
        status->st_mode = S_IFREG;
        return 0;
    }
    return static_cast<int>(syscall(SYS_newfstatat, folder, name, status, flags));
}

}  // namespace

extern "C" {

int fstatat(int folder, const char* name, struct stat* status, int flags) {
    return statusOf(folder, name, status, flags);
}

int fstatat64(int folder, const char* name, struct stat64* status, int flags) {
    // The two are the same on the systems that benchmarks run on.
    static_assert(sizeof(struct stat) == sizeof(struct stat64));
    return statusOf(folder, name, reinterpret_cast<struct stat*>(status), flags);
}

}  // extern "C"
