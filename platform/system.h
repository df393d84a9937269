// The user's folders and language, and the modules of the own process.
#pragma once
#include <string>
#include <vector>

namespace platform {

// The user's roaming application-data folder (UTF-8), empty when unknown.
std::string roaming_app_data_dir();

// Primary language of the user's interface.
enum class UiLanguage { german, chinese, other };
UiLanguage ui_language();

// Modules of the own process: file names (no folder), lower case.
std::vector<std::string> loaded_module_names();
// True when some loaded module exports every one of the given functions.
bool any_module_exports(const char* const* names, int count);

// Explicit library loading (the sandbox host and the DLL test host).
void* load_library(const std::string& path);
void* library_symbol(void* library, const char* name);
void free_library(void* library);
std::string last_library_error();

// Test hosts: a crash on any thread ends the process at once with exit code 3 instead of starting a
// debugger (Wine's would wait for input). Nothing elsewhere.
void exit_on_crash();

// The library entry point switches off per-thread attach notifications (Windows only).
void disable_thread_notifications(void* module);

} // namespace platform
