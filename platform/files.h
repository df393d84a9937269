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
// a symbolic link, which is never followed. Nothing placed there beforehand is written through. With
// `denied`, tells whether it failed because the folder takes no new file (no permission, a read-only
// disk), not because of something at the name.
FILE* create_new_file(const std::string& path, bool* denied = nullptr);
// Writes the file that `path` names: through a chain of symbolic links to the file the last one
// names (a settings file kept in a synced folder stays a link). A link whose file cannot be made
// (its folder does not exist or may not be written) or a loop of links is kept as it is: false. A file that may not be written (the
// read-only attribute; elsewhere a file without any write permission, for root too, or one this
// process cannot open for writing) is kept as it is: false. Otherwise `data` goes into a new
// temporary file beside that file (temporary_path with `suffix`, created by create_new_file), every
// write and the close checked, and replaces it by rename: a crash mid-write leaves the old file whole,
// and a second writer at the same time never renames this one's half. Where the folder takes no new
// file but the file is there to be written, the file is written in place instead.
bool write_file_replace(const std::string& path, std::string_view data, std::string_view suffix = ".tmp");
// Writes a file of the add-on's own (a cache file) the same way, but `path` is the file: a link
// standing at the name (even one to a file that does not exist) is replaced by the new file, never
// written through, and there is no write in place.
bool write_own_file(const std::string& path, std::string_view data, std::string_view suffix);
// The file a chain of symbolic links at `path` ends in (also when that file does not exist yet);
// `path` itself when it is no link. On Windows a link whose file does not exist is told from no file
// only by a create at the name: that file is then made, empty, where the link points.
std::string resolve_links(const std::string& path);
// True when the name `path` is a symbolic link (or another link to a file elsewhere), also one to a
// file that does not exist; false for a file, a folder, or nothing there. A folder link on the way to
// the name does not count.
bool name_is_link(const std::string& path);
// True when an existing file may not be written (see write_file_replace); false when there is none.
bool write_protected(const std::string& path);
// Overwrites an existing file from its start with `data`, cuts it there and flushes it to the disk;
// never creates one. Room for a longer text is taken first: a full disk fails the write before any
// old byte is touched. Not safe against a crash mid-write: only for a folder that takes no new file.
bool write_file_in_place(const std::string& path, std::string_view data);
// Appends lines of text (`data` ends in a line end). A file whose last byte is not a line end (a line
// cut short before) gets one first, so the new lines never continue it. A failed write or close cuts
// the file back to its old length: nothing of `data` stays behind, no half line on a full disk.
bool append_lines(const std::string& path, std::string_view data);
// Replaces `to` by `from` (rename over an existing file). On Windows a `to` that another program holds
// open (a scanner, a second client reading it) is tried again, until a try that began
// k_replace_retry_ms or more after the first has failed.
bool replace_file(const std::string& from, const std::string& to);
constexpr uint32_t k_replace_retry_ms = 50;
bool delete_file(const std::string& path);

// Holds `path` for one read, change and write against every other program that takes it so (a
// second game client on the same folder), so that neither writes over what the other has just
// saved. The lock is a file beside `path` (`path` and ".lock"), locked (on Windows a range of it far
// past any text, which Wine passes on to the system, so clients of two Wine servers see it too) and
// gone again when let go. A read-only file at that name is held for reading and kept; in a folder
// that takes no new file, `path` itself is held so. The system lets go of it when its holder ends, a
// crashed holder included. While another holds it, tries again until `wait_ms` have passed (real
// time, whatever the tests' clock says), then gives up: busy(); with 0, one try and no wait. Where
// nothing can be held (a folder at the lock's name; no folder; no file in a folder that takes no new
// file) the lock is neither held nor busy: the write that follows fails or succeeds on its own.
class UpdateLock {
public:
    UpdateLock(const std::string& path, uint32_t wait_ms);
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;
    bool held() const { return handle_ != -1; }
    bool busy() const { return busy_; }

private:
    intptr_t handle_ = -1;
    std::string lock_name_; // the lock file to remove when let go; empty when `path` itself is held
    bool busy_ = false;
};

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
