// Stands in for the C library's calls that wait for the disk, so that a benchmark can time a save as it was before it
// put all that it commits on the disk: then only "project.json" was synced, file by file. And for the call that starts
// a thread, so that it can time a save that syncs from its own thread alone, as where no thread can be started.

#include "Measurements.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>

namespace Benchmarks {

bool syncsOnlyFiles = false;
bool startsNoThreads = false;

}  // namespace Benchmarks

namespace {

bool isFolder(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define SANITIZERS_START_THREADS
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZERS_START_THREADS
#endif
#endif

extern "C" {

int fsync(int descriptor) {
    if (Benchmarks::syncsOnlyFiles && isFolder(descriptor)) return 0;
    return static_cast<int>(syscall(SYS_fsync, descriptor));
}

int syncfs(int descriptor) {
    return Benchmarks::syncsOnlyFiles ? 0 : static_cast<int>(syscall(SYS_syncfs, descriptor));
}

// The sanitizers have a call of this name of their own, through which they learn of each thread; timing means nothing
// there anyway.
#ifndef SANITIZERS_START_THREADS
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (Benchmarks::startsNoThreads) return EAGAIN;
    return create(thread, attributes, start, argument);
}
#endif

int sync_file_range(int descriptor, off64_t offset, off64_t count, unsigned int flags) {
    if (Benchmarks::syncsOnlyFiles) return 0;
    return static_cast<int>(syscall(SYS_sync_file_range, descriptor, offset, count, flags));
}

}  // extern "C"
