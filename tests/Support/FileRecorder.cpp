// Preloaded into a program, this notes every call of the C library that changes a file or a folder, or makes a change
// durable, and passes it on. It notes only what concerns the folder that VANDORAL_RECORD_UNDER names, or what lies
// inside it, and appends each record to the file that VANDORAL_RECORD_LOG names. Paths are absolute, and only calls
// that succeeded are noted.
//
// A record is "operation\0path\0other path\0number\0number\0size\0" followed by that many bytes. For an open the
// numbers are the flags, for a write its offset, for a truncation the new size, for a rename its flags.
//
// Nothing here allocates, and a call made while a record is written is passed on unnoted, so that the C library may
// call itself. What the C library's own streams write from inside the library is not seen; whoever reads the record
// should compare it with the folder that the program left, which shows such a gap.
//
// Where VANDORAL_KILL_AFTER gives a number N as well, the program is killed as soon as the N-th record is written,
// which leaves the folder as a kill right after that call would.

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdint>

namespace {

thread_local bool isRecording = false;
pthread_mutex_t logLock = PTHREAD_MUTEX_INITIALIZER;
pthread_once_t configuration = PTHREAD_ONCE_INIT;
int logDescriptor = -1;
long long recordsBeforeKill = -1;
char root[PATH_MAX];
std::size_t rootLength = 0;

/// The function that `name` stands for beyond this library. A program that lacks it could not have called it.
template <class Function>
Function* next(const char* name) {
    void* const found = dlsym(RTLD_NEXT, name);
    if (found == nullptr) abort();
    return reinterpret_cast<Function*>(found);
}

// Each interposer finds the function that it stands for once, the first time that it is called.
#define REAL(name) static auto* const real = next<decltype(::name)>(#name);

ssize_t realWrite(int descriptor, const void* bytes, std::size_t count) {
    static auto* const real = next<decltype(::write)>("write");
    return real(descriptor, bytes, count);
}

ssize_t realPread(int descriptor, void* bytes, std::size_t count, off_t offset) {
    static auto* const real = next<decltype(::pread)>("pread");
    return real(descriptor, bytes, count, offset);
}

void configure() {
    const char* log = getenv("VANDORAL_RECORD_LOG");
    const char* under = getenv("VANDORAL_RECORD_UNDER");
    if (log == nullptr || under == nullptr || realpath(under, root) == nullptr) return;
    rootLength = strlen(root);
    if (const char* kill = getenv("VANDORAL_KILL_AFTER")) recordsBeforeKill = atoll(kill);
    static auto* const realOpen = next<int(const char*, int, ...)>("open");
    logDescriptor = realOpen(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

/// Without both variables nothing is noted.
bool enabled() {
    pthread_once(&configuration, configure);
    return logDescriptor >= 0;
}

bool isUnderRoot(const char* path) {
    return path[0] != '\0' && strncmp(path, root, rootLength) == 0 &&
           (path[rootLength] == '\0' || path[rootLength] == '/');
}

/// `first`, `second` and `third` one after the other, cut short if they do not fit.
void join(char (&path)[PATH_MAX], const char* first, const char* second = "", const char* third = "") {
    std::size_t length = 0;
    const char* const parts[] = {first, second, third};
    for (const char* part : parts) {
        for (; *part != '\0' && length + 1 < PATH_MAX; ++part) path[length++] = *part;
    }
    path[length] = '\0';
}

/// The path that an open descriptor stands for, or the empty text.
void pathOfDescriptor(int descriptor, char (&path)[PATH_MAX]) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, path, PATH_MAX - 1);
    path[length > 0 ? length : 0] = '\0';
}

/// `given` made absolute against `folder` (a descriptor, or AT_FDCWD), with the folders on its way resolved. Its last
/// part is kept as it is, so that a link or a name that is gone is still named.
void absolutePath(int folder, const char* given, char (&path)[PATH_MAX]) {
    char joined[PATH_MAX];
    if (given[0] == '/') {
        join(joined, given);
    } else {
        char base[PATH_MAX];
        if (folder == AT_FDCWD) {
            if (getcwd(base, sizeof base) == nullptr) base[0] = '\0';
        } else {
            pathOfDescriptor(folder, base);
        }
        join(joined, base, "/", given);
    }
    std::size_t length = strlen(joined);
    while (length > 1 && joined[length - 1] == '/') joined[--length] = '\0';
    char* const slash = strrchr(joined, '/');
    char parent[PATH_MAX];
    if (slash == nullptr || slash == joined) {
        join(parent, "/");
    } else {
        *slash = '\0';
        if (realpath(joined, parent) == nullptr) join(parent, joined);
        *slash = '/';
    }
    const char* const last = slash == nullptr ? joined : slash + 1;
    if (strcmp(last, ".") == 0) {
        join(path, parent);
    } else {
        join(path, parent, strcmp(parent, "/") == 0 ? "" : "/", last);
    }
}

/// Appends one record, if either path lies under the root. `bytes` may be split in two, as a vector write gives them.
void record(const char* operation, const char* path, const char* other, long long first, long long second,
            const struct iovec* bytes = nullptr, int pieces = 0, std::size_t size = 0) {
    if (!isUnderRoot(path) && !isUnderRoot(other)) return;
    char header[3 * PATH_MAX];
    const int length = snprintf(header, sizeof header, "%s%c%s%c%s%c%lld%c%lld%c%zu%c", operation, 0, path, 0, other, 0,
                                first, 0, second, 0, size, 0);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof header) return;
    pthread_mutex_lock(&logLock);
    bool good = realWrite(logDescriptor, header, static_cast<std::size_t>(length)) == length;
    std::size_t left = size;
    for (int i = 0; good && i < pieces && left > 0; ++i) {
        const std::size_t part = bytes[i].iov_len < left ? bytes[i].iov_len : left;
        const char* data = static_cast<const char*>(bytes[i].iov_base);
        for (std::size_t done = 0; good && done < part;) {
            const ssize_t step = realWrite(logDescriptor, data + done, part - done);
            good = step > 0;
            if (good) done += static_cast<std::size_t>(step);
        }
        left -= part;
    }
    // Under the lock, so that no other thread gets a call noted after this one.
    if (good && recordsBeforeKill > 0 && --recordsBeforeKill == 0) kill(getpid(), SIGKILL);
    pthread_mutex_unlock(&logLock);
}

/// Runs `action` with the calls that it makes passed on unnoted, unless this is such a call itself or nothing is to be
/// noted.
template <class Action>
void noting(Action action) {
    if (isRecording) return;
    const int savedError = errno;
    isRecording = true;
    if (enabled()) action();
    isRecording = false;
    errno = savedError;
}

void recordOpen(int result, int folder, const char* given, int flags) {
    if (result < 0 || (flags & (O_CREAT | O_TRUNC)) == 0) return;
    noting([&] {
        char path[PATH_MAX];
        absolutePath(folder, given, path);
        record("open", path, "", flags, 0);
    });
}

void recordOnDescriptor(const char* operation, int descriptor, long long first = 0) {
    noting([&] {
        char path[PATH_MAX];
        pathOfDescriptor(descriptor, path);
        record(operation, path, "", first, 0);
    });
}

/// `written` bytes of `bytes` went to the descriptor, ending at `end`, or at its offset now if that is negative.
void recordWrite(ssize_t written, int descriptor, const struct iovec* bytes, int pieces, off_t end = -1) {
    if (written <= 0) return;
    noting([&] {
        char path[PATH_MAX];
        pathOfDescriptor(descriptor, path);
        const off_t last = end >= 0 ? end : lseek(descriptor, 0, SEEK_CUR);
        record("write", path, "", static_cast<long long>(last - written), 0, bytes, pieces,
               static_cast<std::size_t>(written));
    });
}

/// A copy that the kernel made: the bytes are read back from where they went.
void recordCopy(ssize_t written, int descriptor, off_t end) {
    if (written <= 0) return;
    noting([&] {
        char path[PATH_MAX];
        pathOfDescriptor(descriptor, path);
        if (!isUnderRoot(path)) return;
        const off_t start = end - written;
        char block[65536];
        for (off_t done = 0; done < written;) {
            const std::size_t want = static_cast<std::size_t>(written - done) < sizeof block
                                         ? static_cast<std::size_t>(written - done)
                                         : sizeof block;
            const ssize_t step = realPread(descriptor, block, want, start + done);
            if (step <= 0) return;
            const struct iovec piece = {block, static_cast<std::size_t>(step)};
            record("write", path, "", start + done, 0, &piece, 1, static_cast<std::size_t>(step));
            done += step;
        }
    });
}

void recordPaths(int result, const char* operation, int fromFolder, const char* from, int toFolder, const char* to,
                 long long flags = 0) {
    if (result != 0) return;
    noting([&] {
        char first[PATH_MAX];
        char second[PATH_MAX] = "";
        absolutePath(fromFolder, from, first);
        if (to != nullptr) absolutePath(toFolder, to, second);
        record(operation, first, second, flags, 0);
    });
}

int modeFlags(const char* mode) {
    int flags = 0;
    if (strchr(mode, 'w') != nullptr) flags |= O_CREAT | O_TRUNC;
    if (strchr(mode, 'a') != nullptr) flags |= O_CREAT | O_APPEND;
    if (strchr(mode, 'x') != nullptr) flags |= O_EXCL;
    return flags;
}

mode_t modeArgument(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

#define OPEN(name)                                                         \
    int name(const char* path, int flags, ...) {                           \
        va_list arguments;                                                 \
        va_start(arguments, flags);                                        \
        const mode_t mode = modeArgument(flags, arguments);                \
        va_end(arguments);                                                 \
        static auto* const real = next<int(const char*, int, ...)>(#name); \
        const int result = real(path, flags, mode);                        \
        recordOpen(result, AT_FDCWD, path, flags);                         \
        return result;                                                     \
    }
#define OPENAT(name)                                                            \
    int name(int folder, const char* path, int flags, ...) {                    \
        va_list arguments;                                                      \
        va_start(arguments, flags);                                             \
        const mode_t mode = modeArgument(flags, arguments);                     \
        va_end(arguments);                                                      \
        static auto* const real = next<int(int, const char*, int, ...)>(#name); \
        const int result = real(folder, path, flags, mode);                     \
        recordOpen(result, folder, path, flags);                                \
        return result;                                                          \
    }
// The checked forms that fortified headers call, which take no mode.
#define OPEN_2(name)                                                  \
    int name(const char* path, int flags) {                           \
        static auto* const real = next<int(const char*, int)>(#name); \
        const int result = real(path, flags);                         \
        recordOpen(result, AT_FDCWD, path, flags);                    \
        return result;                                                \
    }
#define OPENAT_2(name)                                                     \
    int name(int folder, const char* path, int flags) {                    \
        static auto* const real = next<int(int, const char*, int)>(#name); \
        const int result = real(folder, path, flags);                      \
        recordOpen(result, folder, path, flags);                           \
        return result;                                                     \
    }
#define CREAT(name)                                                       \
    int name(const char* path, mode_t mode) {                             \
        static auto* const real = next<int(const char*, mode_t)>(#name);  \
        const int result = real(path, mode);                              \
        recordOpen(result, AT_FDCWD, path, O_CREAT | O_TRUNC | O_WRONLY); \
        return result;                                                    \
    }
#define FOPEN(name)                                                              \
    FILE* name(const char* path, const char* mode) {                             \
        static auto* const real = next<FILE*(const char*, const char*)>(#name);  \
        FILE* const result = real(path, mode);                                   \
        recordOpen(result != nullptr ? 0 : -1, AT_FDCWD, path, modeFlags(mode)); \
        return result;                                                           \
    }
#define PWRITE(name, Offset)                                                                                \
    ssize_t name(int descriptor, const void* bytes, std::size_t count, Offset offset) {                     \
        static auto* const real = next<ssize_t(int, const void*, std::size_t, Offset)>(#name);              \
        const ssize_t result = real(descriptor, bytes, count, offset);                                      \
        const struct iovec piece = {const_cast<void*>(bytes), count};                                       \
        recordWrite(result, descriptor, &piece, 1, static_cast<off_t>(offset + (result > 0 ? result : 0))); \
        return result;                                                                                      \
    }
#define PWRITEV(name, Offset)                                                                                   \
    ssize_t name(int descriptor, const struct iovec* pieces, int count, Offset offset) {                        \
        static auto* const real = next<ssize_t(int, const struct iovec*, int, Offset)>(#name);                  \
        const ssize_t result = real(descriptor, pieces, count, offset);                                         \
        recordWrite(result, descriptor, pieces, count, static_cast<off_t>(offset + (result > 0 ? result : 0))); \
        return result;                                                                                          \
    }
#define PWRITEV2(name, Offset)                                                                      \
    ssize_t name(int descriptor, const struct iovec* pieces, int count, Offset offset, int flags) { \
        static auto* const real = next<ssize_t(int, const struct iovec*, int, Offset, int)>(#name); \
        const ssize_t result = real(descriptor, pieces, count, offset, flags);                      \
        recordWrite(result, descriptor, pieces, count,                                              \
                    offset < 0 ? -1 : static_cast<off_t>(offset + (result > 0 ? result : 0)));      \
        return result;                                                                              \
    }
#define FTRUNCATE(name, Size)                                                                      \
    int name(int descriptor, Size size) {                                                          \
        static auto* const real = next<int(int, Size)>(#name);                                     \
        const int result = real(descriptor, size);                                                 \
        if (result == 0) recordOnDescriptor("truncate", descriptor, static_cast<long long>(size)); \
        return result;                                                                             \
    }
#define TRUNCATE(name, Size)                                                                              \
    int name(const char* path, Size size) {                                                               \
        static auto* const real = next<int(const char*, Size)>(#name);                                    \
        const int result = real(path, size);                                                              \
        recordPaths(result, "truncate", AT_FDCWD, path, AT_FDCWD, nullptr, static_cast<long long>(size)); \
        return result;                                                                                    \
    }

OPEN(open)
OPEN(open64)
OPENAT(openat)
OPENAT(openat64)
OPEN_2(__open_2)
OPEN_2(__open64_2)
OPENAT_2(__openat_2)
OPENAT_2(__openat64_2)
CREAT(creat)
CREAT(creat64)
FOPEN(fopen)
FOPEN(fopen64)
PWRITE(pwrite, off_t)
PWRITE(pwrite64, off64_t)
PWRITEV(pwritev, off_t)
PWRITEV(pwritev64, off64_t)
PWRITEV2(pwritev2, off_t)
PWRITEV2(pwritev64v2, off64_t)
FTRUNCATE(ftruncate, off_t)
FTRUNCATE(ftruncate64, off64_t)
TRUNCATE(truncate, off_t)
TRUNCATE(truncate64, off64_t)

ssize_t write(int descriptor, const void* bytes, std::size_t count) {
    const ssize_t result = realWrite(descriptor, bytes, count);
    const struct iovec piece = {const_cast<void*>(bytes), count};
    recordWrite(result, descriptor, &piece, 1);
    return result;
}

ssize_t writev(int descriptor, const struct iovec* pieces, int count) {
    REAL(writev)
    const ssize_t result = real(descriptor, pieces, count);
    recordWrite(result, descriptor, pieces, count);
    return result;
}

ssize_t copy_file_range(int input, off64_t* inputOffset, int output, off64_t* outputOffset, std::size_t count,
                        unsigned flags) {
    REAL(copy_file_range)
    const off_t start = outputOffset != nullptr ? *outputOffset : lseek(output, 0, SEEK_CUR);
    const ssize_t result = real(input, inputOffset, output, outputOffset, count, flags);
    recordCopy(result, output, start + (result > 0 ? result : 0));
    return result;
}

// NOLINTBEGIN(bugprone-macro-parentheses): a type cannot be put in parentheses.
#define SENDFILE(name, Offset)                                                          \
    ssize_t name(int output, int input, Offset* offset, std::size_t count) {            \
        static auto* const real = next<ssize_t(int, int, Offset*, std::size_t)>(#name); \
        const off_t start = lseek(output, 0, SEEK_CUR);                                 \
        const ssize_t result = real(output, input, offset, count);                      \
        recordCopy(result, output, start + (result > 0 ? result : 0));                  \
        return result;                                                                  \
    }
SENDFILE(sendfile, off_t)
SENDFILE(sendfile64, off64_t)
// NOLINTEND(bugprone-macro-parentheses)

int close(int descriptor) {
    REAL(close)
    char path[PATH_MAX] = "";
    noting([&] { pathOfDescriptor(descriptor, path); });
    const int result = real(descriptor);
    if (result == 0 && path[0] != '\0') noting([&] { record("close", path, "", 0, 0); });
    return result;
}

int fclose(FILE* stream) {
    REAL(fclose)
    char path[PATH_MAX] = "";
    noting([&] { pathOfDescriptor(fileno(stream), path); });
    const int result = real(stream);
    if (result == 0 && path[0] != '\0') noting([&] { record("close", path, "", 0, 0); });
    return result;
}

int fsync(int descriptor) {
    REAL(fsync)
    const int result = real(descriptor);
    if (result == 0) recordOnDescriptor("fsync", descriptor);
    return result;
}

int fdatasync(int descriptor) {
    REAL(fdatasync)
    const int result = real(descriptor);
    if (result == 0) recordOnDescriptor("fdatasync", descriptor);
    return result;
}

int sync_file_range(int descriptor, off64_t offset, off64_t count, unsigned flags) {
    REAL(sync_file_range)
    const int result = real(descriptor, offset, count, flags);
    if (result == 0) recordOnDescriptor("sync_file_range", descriptor);
    return result;
}

int syncfs(int descriptor) {
    REAL(syncfs)
    const int result = real(descriptor);
    if (result == 0) recordOnDescriptor("syncfs", descriptor);
    return result;
}

void sync() {
    static auto* const real = next<decltype(::sync)>("sync");
    real();
    // Whatever it is given, the root is always within what a sync reaches.
    noting([&] { record("sync", root, "", 0, 0); });
}

int rename(const char* from, const char* to) {
    REAL(rename)
    const int result = real(from, to);
    recordPaths(result, "rename", AT_FDCWD, from, AT_FDCWD, to);
    return result;
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    REAL(renameat)
    const int result = real(fromFolder, from, toFolder, to);
    recordPaths(result, "rename", fromFolder, from, toFolder, to);
    return result;
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    REAL(renameat2)
    const int result = real(fromFolder, from, toFolder, to, flags);
    recordPaths(result, "rename", fromFolder, from, toFolder, to, flags);
    return result;
}

int unlink(const char* path) {
    REAL(unlink)
    const int result = real(path);
    recordPaths(result, "unlink", AT_FDCWD, path, AT_FDCWD, nullptr);
    return result;
}

int unlinkat(int folder, const char* path, int flags) {
    REAL(unlinkat)
    const int result = real(folder, path, flags);
    recordPaths(result, (flags & AT_REMOVEDIR) != 0 ? "rmdir" : "unlink", folder, path, AT_FDCWD, nullptr);
    return result;
}

int rmdir(const char* path) {
    REAL(rmdir)
    const int result = real(path);
    recordPaths(result, "rmdir", AT_FDCWD, path, AT_FDCWD, nullptr);
    return result;
}

// The C library removes a file or a folder here without calling its own unlink or rmdir.
int remove(const char* path) {
    REAL(remove)
    struct stat status {};
    const bool isFolder = lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
    const int result = real(path);
    recordPaths(result, isFolder ? "rmdir" : "unlink", AT_FDCWD, path, AT_FDCWD, nullptr);
    return result;
}

int link(const char* from, const char* to) {
    REAL(link)
    const int result = real(from, to);
    recordPaths(result, "link", AT_FDCWD, from, AT_FDCWD, to);
    return result;
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    REAL(linkat)
    const int result = real(fromFolder, from, toFolder, to, flags);
    recordPaths(result, "link", fromFolder, from, toFolder, to);
    return result;
}

// The target of a link is kept as it is given: the path that it names is the link itself.
int symlink(const char* target, const char* path) {
    REAL(symlink)
    const int result = real(target, path);
    if (result == 0) {
        noting([&] {
            char absolute[PATH_MAX];
            absolutePath(AT_FDCWD, path, absolute);
            const struct iovec piece = {const_cast<char*>(target), strlen(target)};
            record("symlink", absolute, "", 0, 0, &piece, 1, piece.iov_len);
        });
    }
    return result;
}

int symlinkat(const char* target, int folder, const char* path) {
    REAL(symlinkat)
    const int result = real(target, folder, path);
    if (result == 0) {
        noting([&] {
            char absolute[PATH_MAX];
            absolutePath(folder, path, absolute);
            const struct iovec piece = {const_cast<char*>(target), strlen(target)};
            record("symlink", absolute, "", 0, 0, &piece, 1, piece.iov_len);
        });
    }
    return result;
}

int mkdir(const char* path, mode_t mode) {
    REAL(mkdir)
    const int result = real(path, mode);
    recordPaths(result, "mkdir", AT_FDCWD, path, AT_FDCWD, nullptr);
    return result;
}

int mkdirat(int folder, const char* path, mode_t mode) {
    REAL(mkdirat)
    const int result = real(folder, path, mode);
    recordPaths(result, "mkdir", folder, path, AT_FDCWD, nullptr);
    return result;
}

}  // extern "C"
