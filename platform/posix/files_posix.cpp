#include "platform/files.h"

#include <cerrno>
#include <cstdio>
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
