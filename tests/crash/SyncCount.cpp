// Preloaded into a program under test: writes one line per sync and per name
// given to a file, to the file KB_SYNC_LOG names, so a test can tell whether a
// file's data reached the disk before it took its name and whether its folder
// was synced after.
//   sync <device>:<inode> <path>      fsync or fdatasync of a file or folder
//   name <device>:<inode> <path>      rename or link gave the file that path
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void note(const char* what, const struct stat* st, const char* path)
{
    const char* log = getenv("KB_SYNC_LOG");
    if (!log || !st)
        return;
    char line[PATH_MAX + 128];
    int n = snprintf(line, sizeof line, "%s %llu:%llu %s\n", what, static_cast<unsigned long long>(st->st_dev),
                     static_cast<unsigned long long>(st->st_ino), path ? path : "?");
    if (n <= 0 || n >= int(sizeof line))
        return;
    int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ssize_t w = write(fd, line, size_t(n));
    static_cast<void>(w);
    close(fd);
}

void noteFd(int fd)
{
    struct stat st;
    char link[64], path[PATH_MAX];
    if (fstat(fd, &st) != 0)
        return;
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    path[n > 0 ? n : 0] = '\0';
    note("sync", &st, path);
}

// The path a name was given at, made absolute against the folder fd.
void noteName(int dirfd, const char* to)
{
    std::string full;
    if (to[0] == '/') {
        full = to;
    } else if (dirfd == AT_FDCWD) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return;
        full = std::string(cwd) + '/' + to;
    } else {
        char link[64], dir[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        ssize_t n = readlink(link, dir, sizeof dir - 1);
        if (n <= 0)
            return;
        dir[n] = '\0';
        full = std::string(dir) + '/' + to;
    }
    struct stat st;
    if (lstat(full.c_str(), &st) == 0)
        note("name", &st, full.c_str());
}

} // namespace

// The next definition of a function: the C library's.
template <class F>
F next(const char* name)
{
    void* p = dlsym(RTLD_NEXT, name);
    F f = nullptr;
    std::memcpy(&f, &p, sizeof f);
    return f;
}

#define REAL(name, type) static const auto real_##name = next<type>(#name)

extern "C" {


int fsync(int fd)
{
    REAL(fsync, int (*)(int));
    int rc = real_fsync(fd);
    if (rc == 0)
        noteFd(fd);
    return rc;
}

int fdatasync(int fd)
{
    REAL(fdatasync, int (*)(int));
    int rc = real_fdatasync(fd);
    if (rc == 0)
        noteFd(fd);
    return rc;
}

int rename(const char* from, const char* to)
{
    REAL(rename, int (*)(const char*, const char*));
    int rc = real_rename(from, to);
    if (rc == 0)
        noteName(AT_FDCWD, to);
    return rc;
}

int renameat(int fromdir, const char* from, int todir, const char* to)
{
    REAL(renameat, int (*)(int, const char*, int, const char*));
    int rc = real_renameat(fromdir, from, todir, to);
    if (rc == 0)
        noteName(todir, to);
    return rc;
}

int renameat2(int fromdir, const char* from, int todir, const char* to, unsigned int flags)
{
    REAL(renameat2, int (*)(int, const char*, int, const char*, unsigned int));
    int rc = real_renameat2(fromdir, from, todir, to, flags);
    if (rc == 0)
        noteName(todir, to);
    return rc;
}

int link(const char* from, const char* to)
{
    REAL(link, int (*)(const char*, const char*));
    int rc = real_link(from, to);
    if (rc == 0)
        noteName(AT_FDCWD, to);
    return rc;
}

int linkat(int fromdir, const char* from, int todir, const char* to, int flags)
{
    REAL(linkat, int (*)(int, const char*, int, const char*, int));
    int rc = real_linkat(fromdir, from, todir, to, flags);
    if (rc == 0)
        noteName(todir, to);
    return rc;
}

} // extern "C"
