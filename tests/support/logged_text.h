// The texts a frame's items drew, as ImGui's log writes them (one line per row, table cells between
// "|"). ImGui ends a log at the end of the first window that is no child window; to read a whole
// window (and the popups and tooltips it opens) the log goes to the clipboard, which ImGui fills
// at that end, and the clipboard is caught here instead of reaching the system. ImGui ends its log
// lines with "\r\n" on Windows: the carriage returns are dropped so both builds read the same text.
#pragma once
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

template <typename Draw>
std::string logged_text(Draw&& draw)
{
    ImGuiIO& io = ImGui::GetIO();
    const auto set_before = io.SetClipboardTextFn;
    void* const data_before = io.ClipboardUserData;
    std::string out;
    io.SetClipboardTextFn = [](void* data, const char* text) {
        for (std::string& out = *static_cast<std::string*>(data); *text; ++text)
            if (*text != '\r')
                out += *text;
    };
    io.ClipboardUserData = &out;
    ImGui::LogToClipboard();
    draw();
    ImGui::LogFinish(); // when no window of its own ended it
    io.SetClipboardTextFn = set_before;
    io.ClipboardUserData = data_before;
    return out;
}
