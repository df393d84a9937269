// Sandbox scene for the options window's screenshot: the host presses the button "Großes
// Optionsfenster öffnen" of its loader-options window with the mouse a few frames in, as a user
// would, and then leaves the mouse outside the windows. Header-only so the host needs no new source.
#pragma once
#include <imgui.h>

// Call between the platform backend's NewFrame and ImGui::NewFrame (the backend writes the real
// mouse state first). The button is the first item under the text line of the loader-options
// window the host places at (820, 40).
inline void press_options_button(long frame)
{
    ImGuiIO& io = ImGui::GetIO();
    if (frame < 8 || frame > 40)
        return;
    const bool on_button = frame <= 12;
    io.MousePos = on_button ? ImVec2(860, 95) : ImVec2(5, 715);
    io.MouseDown[0] = frame >= 10 && frame <= 11;
}
