// Files and folders by UTF-8 path (the wide calls on Windows, so user names with umlauts work).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

extern const char k_path_separator; // '\\' on Windows, '/' elsewhere

std::string join_path(std::string_view dir, std::string_view name);

// True when the folder exists afterwards (created now or already there).
bool create_directory(const std::string& path);
// fopen by UTF-8 path; the caller closes with fclose.
FILE* open_file(const std::string& path, const char* mode);
bool read_file(const std::string& path, std::string& out, size_t max_bytes = SIZE_MAX);
// Writes a temporary file beside `path`, checks every write and the close, then replaces `path` by
// rename: a crash mid-write leaves the old file whole.
bool write_file_replace(const std::string& path, std::string_view data);
// Replaces `to` by `from` (rename over an existing file).
bool replace_file(const std::string& from, const std::string& to);
bool delete_file(const std::string& path);

struct FileInfo {
    bool exists = false;
    bool is_directory = false;
    bool read_only = false;
    uint64_t size = 0;
    uint64_t write_time = 0; // opaque stamp: only compared for change
    uint64_t write_unix_seconds = 0;
};
FileInfo stat_file(const std::string& path);

} // namespace platform
