// qel-viewshot: draws one meter view from a live view text in a real window (or offscreen) and saves
// a screenshot, for the pictures of the views in docs/. The views draw only from a parsed model, so a
// text shows them exactly as a live text from the engine or the companion would. The loader's fonts
// are built as the sandbox host builds them, and fonts the view registers are delivered.
//
//   qel-viewshot SCENE FILE.png --text FILE [--headless] [--lang N]
//   qel-viewshot panel FILE.png [--text FILE] [--tab N] [--headless] [--lang N]
//
// Every view scene draws a text of the live engine (--text, from qel-liveview write ... --request
// 'tab=def&fight=1' and so on; tools/sandbox/all_shots.sh lists the requests): boons, raid, deaths
// and detail (written with "death=" for the recap), player and curve (with "player="), cleanses,
// conditions, defence, enemy_skills, victims (with "tsk=" for the first skill). panel: the loader
// tab's panel, with the squad of --text when one is given; --tab N clicks its tab N first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>

#include "addon/addon.h"
#include "core/addon_state.h"
#include "core/live_view_model.h"
#include "core/settings.h"
#include "fonts/embedded_fonts.h"
#include "liveview/live_view_parser.h"
#include "platform/files.h"
#include "tools/loader/test_loader.h"
#include "services/fonts.h"
#include "tools/sandbox/chinese_scene.h"
#include "tools/sandbox/gl_host.h"
#include "tools/sandbox/ui_script.h"
#include "tools/sandbox/view_scenes.h"
#include "uikit/palette.h"
#include "views/content_area.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: qel-viewshot SCENE FILE.png --text FILE [--headless] [--lang N]\n"
                         "       qel-viewshot panel FILE.png [--text FILE] [--tab N] [--headless] [--lang N]\n"
                         "scenes: boons raid deaths detail player curve defence enemy_skills victims cleanses "
                         "conditions (each draws the live view text of --text), panel\n");
    return 2;
}

bool use_loader_fonts(TestLoader* loader)
{
    for (const EmbeddedFontRow& row : k_embedded_fonts)
        if (std::strcmp(row.key, "firasans") == 0)
            return test_loader_use_loader_fonts(loader, row.data, row.size());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const ViewScene* scene = find_view_scene(argv[1]);
    if (!scene) {
        std::fprintf(stderr, "qel-viewshot: no scene %s\n", argv[1]);
        return usage();
    }
    const std::string out = argv[2];
    bool headless = false;
    int tab = -1, lang = -1;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--headless") {
            headless = true;
        } else if ((a == "--text" || a == "--tab" || a == "--lang") && i + 1 < argc) {
            const char* v = argv[++i];
            if (a == "--text" && !platform::read_file(v, g_scene_text, 16u << 20)) {
                std::fprintf(stderr, "qel-viewshot: cannot read %s\n", v);
                return 1;
            }
            if (a == "--tab")
                tab = std::atoi(v);
            if (a == "--lang")
                lang = std::atoi(v);
        } else {
            return usage();
        }
    }
    if (scene->needs_text && g_scene_text.empty()) {
        std::fprintf(stderr, "qel-viewshot: the scene %s draws a live view text: --text FILE\n", scene->name);
        return usage();
    }

    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    TestLoader* loader = test_loader_create(false);
    loader->context = context;
    loader->api.imgui_context = context;
    test_loader_add_data_link(loader, "DL_NEXUS_LINK", sizeof(LoaderLinkBlock));
    if (!use_loader_fonts(loader))
        std::fprintf(stderr, "qel-viewshot: no loader font; ImGui's own font draws\n");
    GlHost gl;
    std::string why;
    if (!open_gl_host(gl, scene->width + 40, scene->height + 40, headless, "qel-viewshot", why)) {
        std::fprintf(stderr, "qel-viewshot: %s\n", why.c_str());
        return 1;
    }
    g_loader_api = &loader->api;
    // The Chinese interface builds its font atlas on a thread and needs the host's textures.
    loader->api.swap_chain = const_cast<platform::HostTextureFunctions*>(sandbox_gl_textures());
    ImGuiIO& io = ImGui::GetIO();
    UiScript script;
    UiGoals goals;
    goals.start = 2;
    goals.panel_tab = tab;
    goals.loader_window = k_viewshot_loader_window;
    script.set_goals(goals);
    if (!gl.platform_backend)
        UiScript::set_key_map(io);

    reset_settings_to_defaults();
    if (lang >= 0)
        g_settings.lang = lang;
    scene->prepare();
    bool ok = false;
    // A few frames for fonts and layout to settle, more while a tab is being picked.
    int last = 7;
    for (int frame = 0; frame <= last && frame < 400; ++frame) {
        test_loader_deliver_fonts(loader);
        gl_host_new_frame(gl, loader->atlas_generation);
        if (!gl.platform_backend) {
            io.DisplaySize = ImVec2(static_cast<float>(gl.width), static_cast<float>(gl.height));
            io.DeltaTime = 1.0f / 60.0f;
        }
        script.before_frame(frame, io);
        ImGui::NewFrame();
        update_cjk_font();
        // As the render callback: the interface's size; a meter window pushes its `fsize` font itself.
        ImFont* chinese = chinese_interface_font();
        if (chinese)
            ImGui::PushFont(chinese);
        scene->draw();
        if (chinese)
            ImGui::PopFont();
        ImGui::Render();
        script.after_frame(frame);
        if (!script.goals_done())
            last = frame + 3;
        // Frames go on while the Chinese atlas is built (the frame count's cap ends a build that fails).
        if (chinese_interface_wanted() && !chinese)
            last = frame + 3;
        gl_host_render(gl);
        if (frame == last)
            ok = gl_host_screenshot(gl, out);
        gl_host_present(gl);
    }
    init_live_view_model(g_live_view);
    g_loader_api = nullptr;
    test_loader_destroy(loader);
    close_gl_host(gl);
    ImGui::DestroyContext(context);
    if (!script.failure().empty()) {
        std::fprintf(stderr, "qel-viewshot: %s\n", script.failure().c_str());
        ok = false;
    } else if (!ok) {
        std::fprintf(stderr, "qel-viewshot: cannot write %s\n", out.c_str());
    }
    return ok ? 0 : 1;
}
