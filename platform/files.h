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
// Opens an existing file so that no other handle may open it while it is held (Windows: no sharing;
// elsewhere a plain fopen). What a virus scanner or a sync tool does to the user's files for a while.
FILE* open_file_unshared(const std::string& path, const char* mode);
bool read_file(const std::string& path, std::string& out, size_t max_bytes = SIZE_MAX);

// A name beside `path` for one write: `path`, ".", this process's id, "-", a number no earlier call in
// this process got, then `suffix`. Two programs on one folder, or two threads, never share one.
std::string temporary_path(const std::string& path, std::string_view suffix);
// The name the next temporary_path call of this process will give, without taking it.
std::string next_temporary_path(const std::string& path, std::string_view suffix);
// Creates a new file for binary writing; fails when anything of that name exists: a file, a folder or
// a symbolic link, which is never followed. Nothing placed there beforehand is written through.
FILE* create_new_file(const std::string& path);
// Writes `data` into a new temporary file beside `path` (temporary_path with `suffix`, created by
// create_new_file), checks every write and the close, then replaces `path` by rename: a crash mid-write
// leaves the old file whole, and a second writer at the same time never renames this one's half.
bool write_file_replace(const std::string& path, std::string_view data, std::string_view suffix = ".tmp");
// Appends lines of text (`data` ends in a line end). A file whose last byte is not a line end (a line
// cut short before) gets one first, so the new lines never continue it. A failed write or close cuts
// the file back to its old length: nothing of `data` stays behind, no half line on a full disk.
bool append_lines(const std::string& path, std::string_view data);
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
