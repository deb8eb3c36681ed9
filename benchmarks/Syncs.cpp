// Stands in for the C library's calls that wait for the disk, so that a benchmark can time a save as it was before it
// put all that it commits on the disk: then only "project.json" was synced, file by file.

#include "Measurements.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Benchmarks {

bool syncsOnlyFiles = false;

}  // namespace Benchmarks

namespace {

bool isFolder(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

extern "C" {

int fsync(int descriptor) {
    if (Benchmarks::syncsOnlyFiles && isFolder(descriptor)) return 0;
    return static_cast<int>(syscall(SYS_fsync, descriptor));
}

int syncfs(int descriptor) {
    return Benchmarks::syncsOnlyFiles ? 0 : static_cast<int>(syscall(SYS_syncfs, descriptor));
}

int sync_file_range(int descriptor, off64_t offset, off64_t count, unsigned int flags) {
    if (Benchmarks::syncsOnlyFiles) return 0;
    return static_cast<int>(syscall(SYS_sync_file_range, descriptor, offset, count, flags));
}

}  // extern "C"
