#include "platform/files.h"
#include "platform/win32/utf16.h"

#include <windows.h>

namespace platform {

using win32::widen;

const char k_path_separator = '\\';

bool create_directory(const std::string& path)
{
    if (path.empty())
        return false;
    std::wstring w = widen(path);
    if (CreateDirectoryW(w.c_str(), nullptr))
        return true;
    DWORD attrs = GetFileAttributesW(w.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

FILE* open_file(const std::string& path, const char* mode)
{
    return _wfopen(widen(path).c_str(), widen(mode).c_str());
}

bool replace_file(const std::string& from, const std::string& to)
{
    return MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool delete_file(const std::string& path) { return DeleteFileW(widen(path).c_str()) != 0; }

FileInfo stat_file(const std::string& path)
{
    FileInfo info;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data))
        return info;
    info.exists = true;
    info.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    info.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.write_time = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // 100 ns units since 1601 to seconds since 1970.
    info.write_unix_seconds = info.write_time / 10000000ull > 11644473600ull ? info.write_time / 10000000ull - 11644473600ull : 0;
    return info;
}

} // namespace platform
