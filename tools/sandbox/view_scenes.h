// The scenes of qel-viewshot: a fixture live view text, the settings it is shown with, and the
// window that draws it.
#pragma once

struct ViewScene {
    const char* name;
    int width, height;
    void (*prepare)(); // model and settings
    void (*draw)();    // inside an ImGui frame
};
const ViewScene* find_view_scene(const char* name);
