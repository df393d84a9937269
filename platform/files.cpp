#include "platform/files.h"

#include <atomic>

namespace platform {

uint32_t current_process_id(); // files_posix.cpp / files_win32.cpp

namespace {

std::atomic<uint64_t> g_temporary_serial{1};

std::string temporary_name(const std::string& path, std::string_view suffix, uint64_t serial)
{
    std::string out = path;
    out += '.';
    out += std::to_string(current_process_id());
    out += '-';
    out += std::to_string(serial);
    out.append(suffix);
    return out;
}

} // namespace

std::string temporary_path(const std::string& path, std::string_view suffix)
{
    return temporary_name(path, suffix, g_temporary_serial.fetch_add(1));
}

std::string next_temporary_path(const std::string& path, std::string_view suffix)
{
    return temporary_name(path, suffix, g_temporary_serial.load());
}

std::string join_path(std::string_view dir, std::string_view name)
{
    std::string out(dir);
    if (!out.empty() && out.back() != '/' && out.back() != '\\')
        out.push_back(k_path_separator);
    out.append(name);
    return out;
}

bool read_file(const std::string& path, std::string& out, size_t max_bytes)
{
    out.clear();
    FILE* f = open_file(path, "rb");
    if (!f)
        return false;
    char buf[16384];
    bool ok = true;
    for (;;) {
        size_t n = fread(buf, 1, sizeof buf, f);
        if (n > 0) {
            size_t room = max_bytes - out.size();
            out.append(buf, n < room ? n : room);
            if (out.size() >= max_bytes)
                break;
        }
        if (n < sizeof buf) {
            ok = !ferror(f);
            break;
        }
    }
    fclose(f);
    return ok;
}

namespace {

enum class Written { done, not_created, denied, failed };

// `data` into a new temporary file beside `file` (every write and the close checked), renamed over
// `file`; the temporary file goes again when anything fails after it was made.
Written write_beside_and_rename(const std::string& file, std::string_view data, std::string_view suffix)
{
    const std::string tmp = temporary_path(file, suffix);
    // Something already standing at the name (a stale file, a folder, a planted link) fails the
    // write: the next write takes the next name.
    bool denied = false;
    FILE* f = create_new_file(tmp, &denied);
    if (!f)
        return denied ? Written::denied : Written::not_created;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (fflush(f) == 0) && ok;
    ok = (fclose(f) == 0) && ok;
    if (ok)
        ok = replace_file(tmp, file);
    if (!ok)
        delete_file(tmp);
    return ok ? Written::done : Written::failed;
}

} // namespace

bool write_file_replace(const std::string& path, std::string_view data, std::string_view suffix)
{
    const std::string file = resolve_links(path);
    // Still a link: one whose folder cannot take its file now (a synced drive not mounted, a folder
    // that may not be written; the Windows build cannot follow such a link to its end), or a loop of
    // links. The rename would put a plain file in its place, and the synced settings would no longer
    // be read or written: the link stays and the write fails.
    if (write_protected(file) || name_is_link(file))
        return false;
    const Written w = write_beside_and_rename(file, data, suffix);
    if (w == Written::denied)
        return stat_file(file).exists && write_file_in_place(file, data);
    return w == Written::done;
}

bool write_own_file(const std::string& path, std::string_view data, std::string_view suffix)
{
    return write_beside_and_rename(path, data, suffix) == Written::done;
}

} // namespace platform
