#include "platform/files.h"
#include "platform/win32/utf16.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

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

// A C stream over an open handle (the stream owns it); null, with the handle closed, on failure.
static FILE* stream_on_handle(HANDLE h, int flags, const char* mode)
{
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
    if (fd == -1) {
        CloseHandle(h);
        return nullptr;
    }
    FILE* f = _fdopen(fd, mode);
    if (!f)
        _close(fd);
    return f;
}

FILE* open_file(const std::string& path, const char* mode)
{
    const std::string_view m(mode);
    if (m.empty() || m[0] != 'r' || m.find('+') != std::string_view::npos)
        return _wfopen(widen(path).c_str(), widen(mode).c_str());
    // Reading shares deletion too (_wfopen does not): a save that renames its new file over this one
    // goes ahead while we read, and our open does not fail on the handle such a rename holds.
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool binary = m.find('b') != std::string_view::npos;
    return stream_on_handle(h, _O_RDONLY | (binary ? _O_BINARY : _O_TEXT), mode);
}

FILE* open_file_unshared(const std::string& path, const char* mode)
{
    const bool write = mode[0] != 'r' || std::string_view(mode).find('+') != std::string_view::npos;
    HANDLE h = CreateFileW(widen(path).c_str(), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return stream_on_handle(h, (write ? _O_RDWR : _O_RDONLY) | _O_BINARY, mode);
}

uint32_t current_process_id() { return static_cast<uint32_t>(GetCurrentProcessId()); }

FILE* create_new_file(const std::string& path, bool* denied)
{
    // CREATE_NEW fails on any existing name, a symbolic link included. No sharing: nobody reads or
    // renames the half-written file.
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (denied) {
        const DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        *denied = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
    }
    return stream_on_handle(h, _O_WRONLY | _O_BINARY, "wb");
}

std::string resolve_links(const std::string& path)
{
    const std::wstring w = widen(path);
    // Opening follows every link on the way; the handle then names the file at the end of them.
    HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // No file, or a link whose file does not exist yet. Wine shows such a link (one of the file
        // system) as no file at all; only a create at the name tells the two apart, and the handle of
        // a file made through the link names where it points. A file made at the name itself goes
        // again at the close; under Wine the create fails on the link, and the file is then made
        // where the link points (as the write would make it).
        h = CreateFileW(w.c_str(), GENERIC_READ | DELETE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
            h = CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE)
        return path;
    std::wstring final_path(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, final_path.data(), static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
    if (n >= final_path.size()) {
        final_path.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, final_path.data(), static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(h);
    if (n == 0 || n >= final_path.size())
        return path;
    final_path.resize(n);
    // "\\?\C:\..." and "\\?\UNC\server\share\..." back to the usual forms, while short enough for
    // them (with room for a temporary name's tail).
    if (final_path.size() + 40 < MAX_PATH) {
        if (final_path.rfind(L"\\\\?\\UNC\\", 0) == 0)
            final_path = L"\\\\" + final_path.substr(8);
        else if (final_path.rfind(L"\\\\?\\", 0) == 0)
            final_path = final_path.substr(4);
    }
    // No link on the way: the name stays as the caller wrote it.
    if (CompareStringOrdinal(final_path.c_str(), -1, w.c_str(), -1, TRUE) == CSTR_EQUAL)
        return path;
    return win32::narrow(final_path);
}

namespace {

// The name of the file an open handle reaches, in the "\\?\" form; empty when it cannot be told.
std::wstring final_name(HANDLE h)
{
    std::wstring name(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (n >= name.size()) {
        name.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    }
    if (n == 0 || n >= name.size())
        return {};
    name.resize(n);
    return name;
}

std::wstring final_name_of(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    std::wstring name = final_name(h);
    CloseHandle(h);
    return name;
}

} // namespace

bool name_is_link(const std::string& path)
{
    const std::wstring w = widen(path);
    const DWORD attrs = GetFileAttributesW(w.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // Wine reports a loop of links of the file system so (natively it is a reparse point above).
        if (error == ERROR_CANT_RESOLVE_FILENAME)
            return true;
        if (error != ERROR_FILE_NOT_FOUND)
            return false;
        // Wine shows a link of the file system whose file does not exist as no file at all: only a
        // create at the name fails on it. A file made at the name itself goes again at the close.
        HANDLE probe = CreateFileW(w.c_str(), GENERIC_READ | DELETE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            CloseHandle(probe);
            return false;
        }
        return GetLastError() == ERROR_FILE_EXISTS;
    }
    // Under Wine a link of the file system to a file looks like that file: the name the open reaches
    // then differs from the name in its folder (the folder's own name taken as it is reached, so that a
    // linked folder on the way does not count).
    const size_t slash = w.find_last_of(L"\\/");
    const bool at_root = slash != std::wstring::npos && (slash == 0 || w[slash - 1] == L':');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : w.substr(0, at_root ? slash + 1 : slash);
    const std::wstring reached = final_name_of(w);
    std::wstring expected = final_name_of(folder);
    if (reached.empty() || expected.empty())
        return false;
    if (expected.back() != L'\\')
        expected.push_back(L'\\');
    expected.append(slash == std::wstring::npos ? w : w.substr(slash + 1));
    return CompareStringOrdinal(reached.c_str(), -1, expected.c_str(), -1, TRUE) != CSTR_EQUAL;
}

bool write_protected(const std::string& path)
{
    const DWORD attrs = GetFileAttributesW(widen(path).c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY) && (attrs & FILE_ATTRIBUTE_READONLY);
}

namespace {

// Room for `size` bytes in a file of `old_size` bytes, taken before its text is written. The file
// system is asked for it (the size stays); where it does not take the request (Wine), the file is
// filled with zero bytes up to the new size instead, and goes back to its old length when they do
// not fit. A reader meanwhile sees the old text and a last line without a line end, which no
// reader takes for an entry.
bool reserve_room(HANDLE h, LARGE_INTEGER old_size, size_t size)
{
    if (static_cast<uint64_t>(old_size.QuadPart) >= size)
        return true;
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (SetFileInformationByHandle(h, FileAllocationInfo, &room, sizeof room))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        return false;
    if (!SetFilePointerEx(h, old_size, nullptr, FILE_BEGIN))
        return false;
    static const char zeros[16384] = {};
    uint64_t left = size - static_cast<uint64_t>(old_size.QuadPart);
    bool ok = true;
    while (ok && left > 0) {
        const DWORD chunk = left > sizeof zeros ? static_cast<DWORD>(sizeof zeros) : static_cast<DWORD>(left);
        DWORD wrote = 0;
        ok = WriteFile(h, zeros, chunk, &wrote, nullptr) && wrote > 0;
        left -= wrote;
    }
    ok = ok && FlushFileBuffers(h);
    if (!ok && SetFilePointerEx(h, old_size, nullptr, FILE_BEGIN))
        SetEndOfFile(h);
    return ok;
}

} // namespace

bool write_file_in_place(const std::string& path, std::string_view data)
{
    // Shared for writing too: the update lock of the writer holds this file open for writing there
    // (see UpdateLock), and never writes through that handle.
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // A longer text gets its room first: a full disk refuses then, with the old text still whole,
    // and never halfway through it.
    LARGE_INTEGER old_size{};
    if (!GetFileSizeEx(h, &old_size) || !reserve_room(h, old_size, data.size())) {
        CloseHandle(h);
        return false;
    }
    const LARGE_INTEGER start{};
    if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN)) {
        CloseHandle(h);
        return false;
    }
    // The new text goes over the old from its start and the rest is cut after it: blocks the file
    // already holds take the settings even on a full disk.
    const char* bytes = data.data();
    size_t size = data.size();
    bool ok = true;
    while (ok && size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD wrote = 0;
        ok = WriteFile(h, bytes, chunk, &wrote, nullptr) && wrote > 0;
        bytes += wrote;
        size -= wrote;
    }
    ok = ok && SetEndOfFile(h);
    ok = ok && FlushFileBuffers(h);
    ok = CloseHandle(h) != 0 && ok;
    return ok;
}

bool append_lines(const std::string& path, std::string_view data)
{
    const std::wstring w = widen(path);
    // Append access without write access: every write lands at the end, also with a second program
    // appending at the same time.
    HANDLE h = CreateFileW(w.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER before{};
    if (!GetFileSizeEx(h, &before)) {
        CloseHandle(h);
        return false;
    }
    char last = '\n';
    if (before.QuadPart > 0) {
        LARGE_INTEGER at{};
        at.QuadPart = before.QuadPart - 1;
        DWORD got = 0;
        if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !ReadFile(h, &last, 1, &got, nullptr) || got != 1)
            last = '\n';
    }
    auto put = [h](const char* bytes, size_t size) {
        while (size > 0) {
            const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
            DWORD wrote = 0;
            if (!WriteFile(h, bytes, chunk, &wrote, nullptr) || wrote == 0)
                return false;
            bytes += wrote;
            size -= wrote;
        }
        return true;
    };
    bool ok = last == '\n' || put("\n", 1);
    ok = ok && put(data.data(), data.size());
    ok = CloseHandle(h) != 0 && ok;
    if (!ok) {
        // Cut back through a handle that may set the end (the append handle may not).
        HANDLE cut = CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (cut != INVALID_HANDLE_VALUE) {
            if (SetFilePointerEx(cut, before, nullptr, FILE_BEGIN))
                SetEndOfFile(cut);
            CloseHandle(cut);
        }
    }
    return ok;
}

namespace {

// The range held: Windows checks every read and write against the ranges others hold and the
// holder's own other handles too, so it lies far past any text the file can hold. Held as a range,
// not by an open without sharing: Wine's server passes a range on to the system's lock of the file,
// which a second Wine server (a client in another prefix) sees, while it alone sees an open's sharing.
constexpr DWORD k_lock_offset_high = 0x7FFFFFFFu;

bool lock_far_range(HANDLE h)
{
    OVERLAPPED far_range{};
    far_range.OffsetHigh = k_lock_offset_high;
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &far_range) != 0;
}

bool is_file_at(HANDLE h, const std::wstring& name, BY_HANDLE_FILE_INFORMATION& held)
{
    HANDLE named = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION there{};
    const bool same = GetFileInformationByHandle(h, &held) && GetFileInformationByHandle(named, &there) &&
                      held.dwVolumeSerialNumber == there.dwVolumeSerialNumber && held.nFileIndexHigh == there.nFileIndexHigh &&
                      held.nFileIndexLow == there.nFileIndexLow;
    CloseHandle(named);
    return same;
}

} // namespace

UpdateLock::UpdateLock(const std::string& path, uint32_t wait_ms)
{
    const std::wstring name = widen(path + ".lock");
    const std::wstring file = widen(path);
    const ULONGLONG start = GetTickCount64();
    constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    auto open_lock_file = [&name]() {
        return CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, share_all, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    };
    auto name_free = [&name]() {
        return GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
    };
    // The file waited on stays open from try to try, so a holder's letting go is seen at the next try;
    // the holder may have moved it away or replaced it by then, which the check after each lock catches.
    HANDLE h = INVALID_HANDLE_VALUE;
    bool on_file = false;
    for (;;) {
        if (h == INVALID_HANDLE_VALUE) {
            on_file = false;
            h = open_lock_file();
            DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
            // Access denied: a lock file on its way out, a folder that takes no new file, or a name
            // that cannot be the lock file (a folder, a read-only file). Only when the name stays free
            // and still no file can be made there is it a folder that takes none.
            if (error == ERROR_ACCESS_DENIED && name_free()) {
                h = open_lock_file();
                error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
            }
            if (error == ERROR_ACCESS_DENIED) {
                const DWORD attributes = GetFileAttributesW(name.c_str());
                if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
                    // The folder takes no new file: the file itself is held, written in place there. Opened
                    // for writing: Wine passes a range of a file open for reading only on to the system as a
                    // shared lock, which a second Wine server's clients share.
                    h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
                    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
                        h = CreateFileW(file.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                        nullptr);
                    if (h == INVALID_HANDLE_VALUE)
                        return;
                    on_file = true;
                } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    // A folder at the name: nothing can be held, and nothing stops the save.
                    return;
                } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
                    // A read-only file at the name is held for reading (and kept): against clients of one
                    // Wine server, not of two (see above).
                    h = CreateFileW(name.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
                    if (h == INVALID_HANDLE_VALUE)
                        return;
                }
                // Otherwise a lock file on its way out: tried again.
            } else if (error != ERROR_SUCCESS && error != ERROR_SHARING_VIOLATION) {
                return;
            }
        }
        if (h != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION held{};
            if (lock_far_range(h)) {
                if (is_file_at(h, on_file ? file : name, held)) {
                    handle_ = reinterpret_cast<intptr_t>(h);
                    // A read-only file there is the user's, not a lock file of ours.
                    if (!on_file && !(held.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
                        lock_name_ = path + ".lock";
                    return;
                }
                CloseHandle(h);
                h = INVALID_HANDLE_VALUE;
                continue;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
                CloseHandle(h);
                return;
            }
        }
        if (GetTickCount64() - start >= wait_ms) {
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
            busy_ = true;
            return;
        }
        Sleep(1);
    }
}

UpdateLock::~UpdateLock()
{
    if (handle_ == -1)
        return;
    HANDLE h = reinterpret_cast<HANDLE>(handle_);
    if (!lock_name_.empty()) {
        // Moved off the name while still held: a waiter that has it open finds another file (or none)
        // there once it gets the range. Removing it is not enough: Wine's server removes a file only
        // when its last handle closes, after the range is let go, and a client of another server can
        // take the range of the old file in between while a third makes a new one.
        const std::wstring held = widen(lock_name_);
        const std::wstring gone = widen(temporary_path(lock_name_, ".gone"));
        DeleteFileW(MoveFileExW(held.c_str(), gone.c_str(), 0) ? gone.c_str() : held.c_str());
    }
    CloseHandle(h);
}

bool replace_file(const std::string& from, const std::string& to)
{
    const std::wstring wfrom = widen(from);
    const std::wstring wto = widen(to);
    // A file another program holds open without letting it be deleted cannot be replaced until it lets
    // go; a scanner or a reader lets go within moments. The first tries only yield, so a reader that
    // opens the file again and again is caught between two of its opens. The last try begins once the
    // bound has passed, so a holder that let go within it is never missed, however long a try takes.
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        const ULONGLONG began = GetTickCount64() - start;
        if (MoveFileExW(wfrom.c_str(), wto.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) ||
            began >= k_replace_retry_ms)
            return false;
        Sleep(began < 20 ? 0 : 1);
    }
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
