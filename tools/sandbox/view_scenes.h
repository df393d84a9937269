// The scenes of qel-viewshot: a fixture live view text, the settings it is shown with, and the
// window that draws it.
#pragma once
#include <string>

// The host's window that plays the loader's options window in the "panel" scene.
inline constexpr const char* k_viewshot_loader_window = "Loader options##viewshot";
// The live view text that the scenes of the built-in fight draw (qel-viewshot --text).
extern std::string g_scene_text;

struct ViewScene {
    const char* name;
    int width, height;
    void (*prepare)(); // model and settings
    void (*draw)();    // inside an ImGui frame
    bool needs_text = false; // draws the text of --text
};
const ViewScene* find_view_scene(const char* name);
