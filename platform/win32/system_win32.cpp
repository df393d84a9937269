/*
 * Answers questions about the running process and its user, and wraps dynamic library loading, on
 * top of the wide Windows calls. Text crosses the boundary as UTF-8 through widen and narrow. The
 * two module queries share one enumeration helper that fills a caller's fixed array, and failures
 * come back as empty, false or null results.
 */
#include "platform/system.h"
#include "platform/win32/utf16.h"

#include <cctype>
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>

namespace platform {

using win32::narrow;
using win32::widen;

std::string roaming_app_data_dir()
{
    // The variable, as the companion program itself finds its folder; longer than 1023 characters is
    // taken as unknown.
    wchar_t path[1024] = {};
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", path, 1024);
    // On success n leaves out the terminator; when the buffer is too small it is the size
    // required, so path is not usable then.
    if (n == 0 || n >= 1024)
        return {};
    return narrow(path);
}

UiLanguage ui_language()
{
    switch (PRIMARYLANGID(GetUserDefaultUILanguage())) {
    case LANG_GERMAN: return UiLanguage::german;
    case LANG_CHINESE: return UiLanguage::chinese;
    default: return UiLanguage::other;
    }
}

static bool process_modules(HMODULE* modules, DWORD capacity, DWORD& count)
{
    DWORD needed = 0;
    if (!EnumProcessModules(GetCurrentProcess(), modules, capacity * sizeof(HMODULE), &needed))
        return false;
    count = needed / sizeof(HMODULE);
    // needed counts every module, including those that did not fit: with 1100 loaded and room for
    // 1024, callers would otherwise read 76 entries past their array.
    if (count > capacity)
        count = capacity;
    return true;
}

std::vector<std::string> loaded_module_names()
{
    std::vector<std::string> names;
    HMODULE modules[1024];
    DWORD count = 0;
    if (!process_modules(modules, 1024, count))
        return names;
    for (DWORD i = 0; i < count; ++i) {
        wchar_t file[MAX_PATH] = {};
        if (!GetModuleBaseNameW(GetCurrentProcess(), modules[i], file, MAX_PATH))
            continue;
        std::string name = narrow(file);
        // tolower is undefined for negative values other than EOF, so bytes of 0x80 and above go
        // through unsigned char.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.push_back(std::move(name));
    }
    return names;
}

bool any_module_exports(const char* const* names, int count)
{
    HMODULE modules[1024];
    DWORD n = 0;
    if (!process_modules(modules, 1024, n))
        return false;
    for (DWORD i = 0; i < n; ++i) {
        // One single module has to export every name; names spread over two modules do not match.
        // With count 0 the first module matches.
        bool all = true;
        for (int k = 0; k < count && all; ++k)
            all = GetProcAddress(modules[i], names[k]) != nullptr;
        if (all)
            return true;
    }
    return false;
}

void* load_library(const std::string& path) { return reinterpret_cast<void*>(LoadLibraryW(widen(path).c_str())); }

void* library_symbol(void* library, const char* name)
{
    return library ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name)) : nullptr;
}

void free_library(void* library)
{
    if (library)
        FreeLibrary(static_cast<HMODULE>(library));
}

// The error code is per thread and overwritten by later calls, so ask right after the failure, on
// the same thread.
std::string last_library_error() { return "error " + std::to_string(GetLastError()); }

void exit_on_crash()
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // The process ends inside the filter with exit code 3; the return value matters only if
    // TerminateProcess fails.
    SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG {
        TerminateProcess(GetCurrentProcess(), 3);
        return EXCEPTION_EXECUTE_HANDLER;
    });
}

void disable_thread_notifications(void* module) { DisableThreadLibraryCalls(static_cast<HMODULE>(module)); }

} // namespace platform
