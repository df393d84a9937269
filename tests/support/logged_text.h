// The texts a frame's items drew, as ImGui's log writes them (one line per row, table cells between
// "|"). ImGui ends a log at the end of the first window that is no child window; to read a whole
// window (and the popups and tooltips it opens) the log goes to the clipboard, which ImGui fills
// at that end, and the clipboard is caught here instead of reaching the system. ImGui ends its log
// lines with "\r\n" on Windows: the carriage returns are dropped so both builds read the same text.
#pragma once
#include <imgui.h>
#include <imgui_internal.h>

#include <initializer_list>
#include <string>

// How the log writes a button's label: in brackets since ImGui 1.81 ("[ x ]"), bare before ("x").
#if IMGUI_VERSION_NUM >= 18100
#define LOGGED_BUTTON(label) "[ " label " ]"
#else
#define LOGGED_BUTTON(label) label
#endif

// How the log writes neighbouring cells of a table row: "| a | b |" since ImGui 1.81, "a b" before.
inline std::string logged_cells(std::initializer_list<const char*> cells)
{
    std::string out;
    for (const char* cell : cells) {
#if IMGUI_VERSION_NUM >= 18100
        out += out.empty() ? "| " : " | ";
#else
        out += out.empty() ? "" : " ";
#endif
        out += cell;
    }
#if IMGUI_VERSION_NUM >= 18100
    out += " |";
#endif
    return out;
}

template <typename Draw>
std::string logged_text(Draw&& draw)
{
    ImGuiIO& io = ImGui::GetIO();
    const auto set_before = io.SetClipboardTextFn;
    void* const data_before = io.ClipboardUserData;
    std::string out;
    io.SetClipboardTextFn = [](void* data, const char* text) {
        for (std::string& caught = *static_cast<std::string*>(data); *text; ++text)
            if (*text != '\r')
                caught += *text;
    };
    io.ClipboardUserData = &out;
    ImGui::LogToClipboard();
    draw();
    ImGui::LogFinish(); // when no window of its own ended it
    io.SetClipboardTextFn = set_before;
    io.ClipboardUserData = data_before;
    return out;
}
