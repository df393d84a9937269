#include "platform/files.h"

namespace platform {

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

bool write_file_replace(const std::string& path, std::string_view data)
{
    const std::string tmp = path + ".tmp";
    FILE* f = open_file(tmp, "wb");
    if (!f)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (fflush(f) == 0) && ok;
    ok = (fclose(f) == 0) && ok;
    if (ok)
        ok = replace_file(tmp, path);
    if (!ok)
        delete_file(tmp);
    return ok;
}

} // namespace platform
