#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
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

FILE* create_new_file(const std::string& path)
{
    // O_EXCL with O_CREAT fails on any existing name, a symbolic link included (even a dangling one).
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    FILE* f = fdopen(fd, "wb");
    if (!f)
        close(fd);
    return f;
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
    size_t done = 0;
    while (ok && done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    if (!ok) {
        // Should the cut fail too, the reader still skips a line that does not pass its checks.
        const int cut = ftruncate(fd, before);
        (void)cut;
    }
    ok = (close(fd) == 0) && ok;
    return ok;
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
