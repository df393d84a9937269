// qel-sandbox: plays the loader's part for a real run. Loads the add-on library, gives it an ImGui
// context, fills the game's and the loader's data blocks, runs the frame and options-tab callbacks
// every frame and raises the built-in fight's combat events through the event bus.
//
//   qel-sandbox [--addon PATH] [--frames N] [--speed X] [--screenshot FILE] [--dir DIR] [--headless]
//               [--capture FILE] [--open-options] [--chinese] [--scene docked|overlays]
//
// --capture records the run's forward stream, listening on the forward port as the companion
// would, in the capture format of qel-liveview.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <imgui.h>

#include "core/addon.h"
#include "platform/files.h"
#include "platform/system.h"
#include "tools/livetext/capture.h"
#include "tools/sandbox/layout_scenes.h"
#include "tools/sandbox/options_scene.h"
#include "tools/loader/test_loader.h"
#include "tools/sandbox/png_writer.h"
#include "tools/sandbox/chinese_scene.h"
#include "tools/sandbox/scripted_fight.h"

#if defined(KESTRIX_SANDBOX_GLFW)
#include <GLFW/glfw3.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include "tools/sandbox/gl_screenshot.h"
#endif
#if defined(KESTRIX_SANDBOX_TEXTURES)
#include "tools/sandbox/gl_textures.h"
#endif

namespace {

struct Options {
    std::string addon = KESTRIX_DEFAULT_ADDON;
    std::string dir;
    std::string screenshot;
    bool chinese = false; // the Chinese interface and Chinese squad names (tools/sandbox/chinese_scene.h)
    std::string capture;
    bool open_options = false; // press the options button for the screenshot
    std::string scene;         // settings written before the load (tools/sandbox/layout_scenes.h)
    long frames = -1; // -1: until the window closes (headless: the fight's length)
    double speed = 1.0;
    bool headless = false;
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "qel-sandbox: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--addon") o.addon = value("--addon");
        else if (a == "--frames") o.frames = std::strtol(value("--frames"), nullptr, 10);
        else if (a == "--speed") o.speed = std::strtod(value("--speed"), nullptr);
        else if (a == "--screenshot") o.screenshot = value("--screenshot");
        else if (a == "--dir") o.dir = value("--dir");
        else if (a == "--headless") o.headless = true;
        else if (a == "--capture") o.capture = value("--capture");
        else if (a == "--open-options") o.open_options = true;
        else if (a == "--chinese") o.chinese = true;
        else if (a == "--scene") o.scene = value("--scene");
        else {
            std::fprintf(stderr, "usage: qel-sandbox [--addon PATH] [--frames N] [--speed X] [--screenshot FILE] "
                                 "[--dir DIR] [--headless] [--capture FILE] [--open-options] [--chinese] "
                                 "[--scene docked|overlays]\n");
            return false;
        }
    }
    if (!(o.speed > 0))
        o.speed = 1.0;
    return true;
}

// The game's MumbleLink block and the loader's own block, as the add-on reads them by offset.
void fill_data_blocks(TestLoader* loader)
{
    uint8_t* mumble = test_loader_add_data_link(loader, "DL_MUMBLE_LINK", 5460);
    const uint32_t ui_tick = 1, map_id = 1062, map_type = 5, ui_state = 0;
    std::memcpy(mumble + 4, &ui_tick, 4);
    std::memcpy(mumble + 1136, &map_id, 4);
    std::memcpy(mumble + 1140, &map_type, 4);
    std::memcpy(mumble + 1156, &ui_state, 4);
    auto* nexus = reinterpret_cast<LoaderLinkBlock*>(test_loader_add_data_link(loader, "DL_NEXUS_LINK", sizeof(LoaderLinkBlock)));
    nexus->width = 1280;
    nexus->height = 720;
    nexus->scaling = 1.0f;
    nexus->is_gameplay = 1;
    ImFont* font = ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
    nexus->font = nexus->font_big = nexus->font_ui = font;
}

struct Addon {
    void* library = nullptr;
    AddonDefinition* def = nullptr;
};

bool load_addon(const Options& o, TestLoader* loader, Addon& addon)
{
    if (!o.scene.empty() && !write_layout_scene(o.scene, loader->addon_dir)) {
        std::fprintf(stderr, "qel-sandbox: no scene %s, or its settings cannot be written\n", o.scene.c_str());
        return false;
    }
    addon.library = platform::load_library(o.addon);
    if (!addon.library) {
        std::fprintf(stderr, "qel-sandbox: cannot load %s: %s\n", o.addon.c_str(), platform::last_library_error().c_str());
        return false;
    }
    using GetDef = AddonDefinition* (*)();
    auto get_def = reinterpret_cast<GetDef>(platform::library_symbol(addon.library, "GetAddonDef"));
    addon.def = get_def ? get_def() : nullptr;
    if (!addon.def || !addon.def->load || !addon.def->unload) {
        std::fprintf(stderr, "qel-sandbox: %s has no usable GetAddonDef\n", o.addon.c_str());
        return false;
    }
    std::printf("qel-sandbox: %s %d.%d.%d.%d, API %d\n", addon.def->name, addon.def->version.major,
                addon.def->version.minor, addon.def->version.build, addon.def->version.revision, addon.def->api_version);
    addon.def->load(&loader->api);
    return true;
}

void unload_addon(Addon& addon)
{
    if (addon.def)
        addon.def->unload();
    platform::free_library(addon.library);
}

std::string default_dir()
{
    std::string dir = platform::join_path(".", "sandbox-data");
    platform::create_directory(dir);
    return dir;
}

// Script time advances with the frames (at 60 per second), scaled by --speed.
uint64_t script_time(long frame, double speed) { return static_cast<uint64_t>(frame * (1000.0 / 60.0) * speed); }

int run_headless(const Options& o)
{
    TestLoader* loader = test_loader_create(true);
    loader->echo_log = true;
    loader->addon_dir = o.dir.empty() ? default_dir() : o.dir;
    fill_data_blocks(loader);
    if (o.chinese)
        write_chinese_settings(loader->addon_dir);
    Addon addon;
    if (!load_addon(o, loader, addon)) {
        test_loader_destroy(loader);
        return 1;
    }
    ScriptedFight fight = make_scripted_fight();
    if (o.chinese)
        use_chinese_names(fight);
    const long frames = o.frames >= 0 ? o.frames : static_cast<long>(fight.length_ms / (1000.0 / 60.0) / o.speed) + 1;
    size_t raised = 0;
    for (long f = 0; f < frames; ++f) {
        raised += play_scripted_fight(fight, loader, script_time(f, o.speed));
        test_loader_frame(loader);
    }
    std::printf("qel-sandbox: %ld frames, %zu events raised\n", frames, raised);
    if (!o.screenshot.empty())
        std::fprintf(stderr, "qel-sandbox: --screenshot needs the windowed host\n");
    unload_addon(addon);
    test_loader_destroy(loader);
    return 0;
}

#if defined(KESTRIX_SANDBOX_GLFW)
bool save_screenshot(GLFWwindow* window, const std::string& path)
{
    int w = 0, h = 0;
    glfwGetFramebufferSize(window, &w, &h);
    return save_gl_screenshot(w, h, path);
}

int run_window(const Options& o)
{
    if (!glfwInit()) {
        std::fprintf(stderr, "qel-sandbox: no display; running headless\n");
        return run_headless(o);
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(1280, 720, "QEL Kestrix sandbox", nullptr, nullptr);
    if (!window) {
        glfwTerminate();
        std::fprintf(stderr, "qel-sandbox: no OpenGL 3.3 window; running headless\n");
        return run_headless(o);
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 330");

    TestLoader* loader = test_loader_create(false);
    loader->context = context;
    loader->api.imgui_context = context;
    loader->echo_log = true;
    loader->addon_dir = o.dir.empty() ? default_dir() : o.dir;
#if defined(KESTRIX_SANDBOX_TEXTURES)
    loader->make_texture = make_gl_texture;
#endif
    fill_data_blocks(loader);
    loader->api.swap_chain = const_cast<platform::HostTextureFunctions*>(sandbox_gl_textures());
    if (o.chinese)
        write_chinese_settings(loader->addon_dir);
    Addon addon;
    if (!load_addon(o, loader, addon))
        return 1;

    ScriptedFight fight = make_scripted_fight();
    if (o.chinese)
        use_chinese_names(fight);
    size_t raised = 0;
    long frame = 0;
    const auto frame_time = std::chrono::microseconds(16667);
    auto next_frame = std::chrono::steady_clock::now();
    while (!glfwWindowShouldClose(window) && (o.frames < 0 || frame < o.frames)) {
        glfwPollEvents();
        raised += play_scripted_fight(fight, loader, script_time(frame, o.speed));
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        if (o.open_options)
            press_options_button(frame);
        ImGui::NewFrame();
        test_loader_render_stage(loader, k_render_frame);
        ImGui::SetNextWindowPos(ImVec2(820, 40), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(420, 300), ImGuiCond_FirstUseEver);
        if (ImGui::Begin("Loader options##sandbox"))
            test_loader_render_stage(loader, k_render_options);
        ImGui::End();
        ImGui::Render();
        int w = 0, h = 0;
        glfwGetFramebufferSize(window, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(0.18f, 0.22f, 0.27f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        ++frame;
        const bool last = o.frames >= 0 && frame >= o.frames;
        if (last && !o.screenshot.empty()) {
            if (save_screenshot(window, o.screenshot))
                std::printf("qel-sandbox: screenshot %s\n", o.screenshot.c_str());
            else
                std::fprintf(stderr, "qel-sandbox: cannot write %s\n", o.screenshot.c_str());
        }
        glfwSwapBuffers(window);
        next_frame += frame_time;
        std::this_thread::sleep_until(next_frame);
    }
    std::printf("qel-sandbox: %ld frames, %zu events raised\n", frame, raised);
    unload_addon(addon);
    test_loader_destroy(loader);
#if defined(KESTRIX_SANDBOX_TEXTURES)
    release_gl_textures();
#endif
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(context);
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
#endif

int run(const Options& o)
{
#if defined(KESTRIX_SANDBOX_GLFW)
    if (!o.headless)
        return run_window(o);
#endif
    return run_headless(o);
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o))
        return 2;
    CaptureRecorder* capture = nullptr;
    if (!o.capture.empty()) {
        capture = start_capture(o.capture, 47322);
        if (!capture) {
            std::fprintf(stderr, "qel-sandbox: cannot record %s (is the forward port in use?)\n", o.capture.c_str());
            return 1;
        }
    }
    const int rc = run(o);
    if (capture)
        std::printf("qel-sandbox: %zu datagrams captured\n", stop_capture(capture));
    return rc;
}
