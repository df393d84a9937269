#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

const char k_path_separator = '/';

bool create_directory(const std::string& path)
{
    if (path.empty())
        return false;
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    struct stat st {};
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FILE* open_file(const std::string& path, const char* mode) { return fopen(path.c_str(), mode); }

FILE* open_file_unshared(const std::string& path, const char* mode) { return fopen(path.c_str(), mode); }

uint32_t current_process_id() { return static_cast<uint32_t>(getpid()); }

FILE* create_new_file(const std::string& path, bool* denied)
{
    // O_EXCL with O_CREAT fails on any existing name, a symbolic link included (even a dangling one).
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (denied)
        *denied = fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, "wb");
    if (!f)
        close(fd);
    return f;
}

std::string resolve_links(const std::string& path)
{
    std::string at = path;
    // A loop of links (or a very long chain) ends the walk where it stands; the write then fails there.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(at.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size())
            return at;
        target.resize(static_cast<size_t>(n));
        if (target[0] != '/') {
            const size_t slash = at.rfind('/');
            target = slash == std::string::npos ? target : at.substr(0, slash + 1) + target;
        }
        at = target;
    }
    return at;
}

bool name_is_link(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool write_protected(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // No write permission for anyone is the user's pin, which root keeps as well (as the read-only
    // attribute binds an administrator on Windows).
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

// Hands all of `data` to `put(bytes, size, done)` (a write of the rest, `done` bytes in), again after
// a call an interrupt cut short; false at the first failure.
namespace {
template <typename Put>
bool write_all(std::string_view data, Put put)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = put(data.data() + done, data.size() - done, done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
} // namespace

bool write_file_in_place(const std::string& path, std::string_view data)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A longer text gets its room first: a full disk (or a bound on the file size) refuses then, with
    // the old text still whole, and never halfway through it. Should the refusal leave some of the
    // room behind, the file goes back to its old length. A file system with no way to take room
    // ahead (rare: the C library falls back to writing zero bytes) is written without.
    const off_t old_size = ok ? st.st_size : 0;
    const int room = ok && static_cast<off_t>(data.size()) > old_size
                         ? posix_fallocate(fd, old_size, static_cast<off_t>(data.size()) - old_size)
                         : 0;
    if (room != 0 && room != EOPNOTSUPP && room != ENOSYS) {
        const int cut = ftruncate(fd, old_size);
        (void)cut;
        close(fd);
        return false;
    }
    // The new text goes over the old from its start and the rest is cut after it: blocks the file
    // already holds take the settings even on a full disk.
    ok = ok && write_all(data, [fd](const char* bytes, size_t size, size_t done) {
             return pwrite(fd, bytes, size, static_cast<off_t>(done));
         });
    ok = ok && ftruncate(fd, static_cast<off_t>(data.size())) == 0;
    ok = ok && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    return ok;
}

bool append_lines(const std::string& path, std::string_view data)
{
    const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    const off_t before = st.st_size;
    char last = '\n';
    if (before > 0 && pread(fd, &last, 1, before - 1) != 1)
        last = '\n';
    bool ok = true;
    if (last != '\n')
        ok = write(fd, "\n", 1) == 1;
    ok = ok && write_all(data, [fd](const char* bytes, size_t size, size_t) { return write(fd, bytes, size); });
    if (!ok) {
        // Should the cut fail too, the reader still skips a line that does not pass its checks.
        const int cut = ftruncate(fd, before);
        (void)cut;
    }
    ok = (close(fd) == 0) && ok;
    return ok;
}

namespace {
uint64_t monotonic_ms()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}
} // namespace

UpdateLock::UpdateLock(const std::string& path, uint32_t wait_ms)
{
    const std::string name = path + ".lock";
    const uint64_t start = monotonic_ms();
    // The file waited on stays open from try to try, so a holder's letting go is seen at the next try;
    // the holder may have removed or replaced it by then, which the check after each lock catches.
    int fd = -1;
    bool on_file = false;
    for (;;) {
        if (fd < 0) {
            on_file = false;
            fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
                // A read-only file at the name is held for reading (and kept). Without one, in a folder
                // that takes no new file, the file itself is held: it is written in place there.
                fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
                if (fd < 0) {
                    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
                    on_file = true;
                }
            }
            // A folder at the name (or a link): nothing can be held, and nothing stops the save.
            if (fd < 0)
                return;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder we waited for removed the lock file as it let go, and a third may hold a new
            // one by that name already: ours counts only while it is the file at the name.
            struct stat held {};
            struct stat named {};
            const int named_ok = on_file ? stat(path.c_str(), &named) : lstat(name.c_str(), &named);
            if (fstat(fd, &held) == 0 && named_ok == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
                handle_ = fd;
                // A read-only file there is the user's, not a lock file of ours.
                if (!on_file && (held.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
                    lock_name_ = name;
                return;
            }
            close(fd);
            fd = -1;
            continue;
        }
        const bool held_elsewhere = errno == EWOULDBLOCK || errno == EINTR;
        if (!held_elsewhere || monotonic_ms() - start >= wait_ms) {
            close(fd);
            busy_ = held_elsewhere;
            return;
        }
        usleep(1000);
    }
}

UpdateLock::~UpdateLock()
{
    if (handle_ == -1)
        return;
    // Removed while still held: a waiter that opened this file finds it gone and takes a new one.
    if (!lock_name_.empty())
        unlink(lock_name_.c_str());
    close(static_cast<int>(handle_));
}

bool replace_file(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool delete_file(const std::string& path) { return unlink(path.c_str()) == 0; }

FileInfo stat_file(const std::string& path)
{
    FileInfo info;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return info;
    info.exists = true;
    info.is_directory = S_ISDIR(st.st_mode);
    info.read_only = access(path.c_str(), W_OK) != 0;
    info.size = static_cast<uint64_t>(st.st_size);
    info.write_time = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000ull + static_cast<uint64_t>(st.st_mtim.tv_nsec);
    info.write_unix_seconds = st.st_mtim.tv_sec > 0 ? static_cast<uint64_t>(st.st_mtim.tv_sec) : 0;
    return info;
}

} // namespace platform
