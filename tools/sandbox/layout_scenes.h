// Sandbox scenes for the screenshots of the docked group and the side overlays: the host writes the
// "fenster.ini" that the add-on then reads at load, so the real add-on lays out its windows and
// fills them from the built-in fight exactly as it would for a user with these settings. The rest of
// the settings keep their defaults. Header-only so the host needs no new source.
//
//   docked:   window 1 (damage) with window 2 (boon uptime) docked below it and window 3 (defence)
//             docked to its right. docs/docked_group.png: --frames 780 --speed 4 (49 s into the boss
//             fight, after the down and the death), cropped to the group.
//   overlays: the streamer bar, the current-DPS box and the fight-end summary at fixed places beside
//             a small damage window. The first summary after a load is only remembered, so the one
//             shown is the adds' fight's: it comes 8 s after the last add dies, and the bar fades 15 s
//             after the last cast. docs/side_overlays.png: --frames 1880 --speed 4; the overlays run
//             on the real clock, so a slow frame rate moves the moment (look at the picture).
//
// tools/sandbox/all_shots.sh takes both screenshots (qel-sandbox --scene NAME --frames N --speed 4
// --screenshot RAW.png, then cropped with tools/sandbox/shrink_png.py).
#pragma once
#include <cstring>
#include <string>

#include "platform/files.h"

inline const char* layout_scene_settings(const std::string& scene)
{
    // dv=1: the design choice is made, so no "what's new" notice covers the windows.
    // Below the host's loader-options window (x 820.., y 40..340), so the group stays clear of it.
    if (scene == "docked")
        return "dv=1\nvisible=1\nx=10\ny=356\nw=460\nh=176\ntab=dmg\nmetric=dps\n"
               "w2.used=1\nw2.visible=1\nw2.x=10\nw2.y=532\nw2.w=460\nw2.h=176\nw2.tab=boons\nw2.dk=1b\n"
               "w3.used=1\nw3.visible=1\nw3.x=470\nw3.y=356\nw3.w=460\nw3.h=176\nw3.tab=def\nw3.dk=1r\n";
    if (scene == "overlays")
        return "dv=1\nvisible=1\nx=20\ny=20\nw=400\nh=200\ntab=dmg\nmetric=dps\n"
               "st_on=1\nst_x=20\nst_y=236\ncd_on=1\ncd_ooc=0\ncd_x=440\ncd_y=236\nsu_on=1\nsu_trash=1\nsu_x=440\nsu_y=20\n";
    return nullptr;
}

// Writes the scene's settings into the add-on's folder before the add-on loads; false for an unknown
// scene or a folder that cannot be written.
inline bool write_layout_scene(const std::string& scene, const std::string& dir)
{
    const char* text = layout_scene_settings(scene);
    if (!text)
        return false;
    platform::create_directory(dir);
    return platform::write_file_replace(platform::join_path(dir, "fenster.ini"), std::string_view(text, std::strlen(text)));
}
