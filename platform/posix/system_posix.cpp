/*
 * Answers questions about the user's environment and the modules of this process, and wraps the
 * dynamic loader. Folder and language come from environment variables, where an empty value counts
 * as unset. The two module queries walk the loader's list through dl_iterate_phdr, whose callbacks
 * get their result object through the untyped data pointer.
 */
#include "platform/system.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace platform {

std::string roaming_app_data_dir()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config";
    return {};
}

UiLanguage ui_language()
{
    // The first non-empty variable decides, even when its language is neither of the two known:
    // LC_ALL=en_US with LANG=de_DE gives other, not german.
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* v : vars) {
        const char* value = std::getenv(v);
        if (!value || !*value)
            continue;
        if (std::strncmp(value, "de", 2) == 0)
            return UiLanguage::german;
        if (std::strncmp(value, "zh", 2) == 0)
            return UiLanguage::chinese;
        return UiLanguage::other;
    }
    return UiLanguage::other;
}

static int collect_module(dl_phdr_info* info, size_t, void* data)
{
    auto* out = static_cast<std::vector<std::string>*>(data);
    const char* path = info->dlpi_name;
    // An entry without a name, as glibc reports the main program, has no file name to list;
    // returning 0 goes on to the next module.
    if (!path || !*path)
        return 0;
    const char* slash = std::strrchr(path, '/');
    std::string name(slash ? slash + 1 : path);
    // tolower takes only values of unsigned char or EOF, so a negative char must be converted
    // first.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out->push_back(std::move(name));
    return 0;
}

std::vector<std::string> loaded_module_names()
{
    std::vector<std::string> names;
    dl_iterate_phdr(collect_module, &names);
    return names;
}

namespace {
struct ExportQuery {
    const char* const* names;
    int count;
    bool found;
};
} // namespace

static int check_module(dl_phdr_info* info, size_t, void* data)
{
    auto* q = static_cast<ExportQuery*>(data);
    // RTLD_NOLOAD gives a handle only to what is already loaded, so the query never brings in a
    // library. An empty name becomes null, which opens the main program.
    void* handle = dlopen(info->dlpi_name && *info->dlpi_name ? info->dlpi_name : nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return 0;
    bool all = true;
    for (int i = 0; i < q->count && all; ++i)
        all = dlsym(handle, q->names[i]) != nullptr;
    // A successful dlopen raised the module's reference count even with RTLD_NOLOAD; this takes it
    // back.
    dlclose(handle);
    if (all) {
        q->found = true;
        // A nonzero result ends dl_iterate_phdr at the first match.
        return 1;
    }
    return 0;
}

bool any_module_exports(const char* const* names, int count)
{
    ExportQuery q{names, count, false};
    dl_iterate_phdr(check_module, &q);
    return q.found;
}

void* load_library(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* library_symbol(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }
void free_library(void* library)
{
    if (library)
        dlclose(library);
}
std::string last_library_error()
{
    // dlerror clears the error as it reports it, so a second call in a row gives an empty string.
    const char* e = dlerror();
    return e ? e : "";
}

void disable_thread_notifications(void*) {}

void exit_on_crash() {} // a crash ends the process with its signal already

} // namespace platform
