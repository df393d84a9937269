// UTF-8 <-> UTF-16 for the wide Windows calls (platform/win32 only).
#pragma once
#include <string>
#include <string_view>

namespace platform::win32 {
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
} // namespace platform::win32
