// qel-sandbox: plays the loader's part for a real run. Loads the add-on library, gives it an ImGui
// context with the loader's fonts, fills the game's and the loader's data blocks, runs the frame and
// options-tab callbacks every frame, builds and hands back every font the add-on adds, resizes or
// releases, and raises the built-in fight's combat events through the event bus. Input comes from
// the window, or from a script (tools/sandbox/ui_script.h). `qel-sandbox --help` lists the flags.
//
// --capture records the run's forward stream, listening on the forward port as the companion
// would, in the capture format of qel-liveview. On the frame clock every frame waits, once its clock
// is set, until the add-on's sender has made a pass at that time and sent it, and the datagrams then
// queued are stamped with that time (after the last frame, with the time a next frame would have):
// so which records a capture holds, and at which tick, follows the frames alone, not when the sender
// or the capture got to run. --hold-sender makes the sender's passes as late as they can come (see
// hold_sender_pass), so a wait for too few passes loses its records every time, not by chance.
//
// Where a picture is taken (--screenshot or --capture) the add-on built with this host runs in this
// process, linked in, on a clock the frames drive: 1/60 s of its time a frame, however fast or late
// the frames come. So the same flags give the same picture on an idle machine and a loaded one, with
// --fast as without. Otherwise (and with --addon) the library is loaded as the loader loads it and
// keeps the system's clock.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <imgui.h>

#include "addon/addon.h"
#include "feed/forward_stream.h"
#include "fonts/embedded_fonts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system.h"
#include "tools/livetext/capture.h"
#include "tools/loader/test_loader.h"
#include "tools/sandbox/chinese_scene.h"
#include "tools/sandbox/layout_scenes.h"
#include "tools/sandbox/scripted_fight.h"
#include "tools/sandbox/ui_script.h"

#if defined(KESTRIX_SANDBOX_GLFW)
#include "tools/sandbox/gl_host.h"
#endif
#if defined(KESTRIX_SANDBOX_TEXTURES)
#include "tools/sandbox/gl_textures.h"
#endif

namespace {

constexpr int k_width = 1280, k_height = 720;
constexpr const char* k_loader_window = "Loader options##sandbox";

const char* const k_help =
    "usage: qel-sandbox [FLAGS]\n"
    "\n"
    "Loads the add-on as the game's add-on loader does and runs it on a built-in fight (a squad of ten\n"
    "in two subgroups against a boss, then adds), in a 1280x720 window or headless.\n"
    "\n"
    "Run:\n"
    "  --addon PATH          the add-on library (default: the one built with this host)\n"
    "  --dir DIR             the add-on's folder (default ./sandbox-data); fenster.ini lives there\n"
    "  --frames N            stop after N frames (default: until the window closes; headless: the fight)\n"
    "  --speed X             time scale of the fight's script (default 1)\n"
    "  --fast                do not hold frames to 60 per second; without it frames that come too late\n"
    "                        are left out (unless scripted input runs), so frame N falls at N / 60 s. Where\n"
    "                        a picture is taken (--screenshot, --capture) the add-on's clock follows the\n"
    "                        frames instead, 1/60 s a frame, and no frame is left out; otherwise --fast\n"
    "                        lets the add-on's own clock run slow\n"
    "  --headless            no window; with --screenshot the frames are drawn offscreen (needs a\n"
    "                        display for the OpenGL context, e.g. xvfb-run -a)\n"
    "  --screenshot FILE     PNG of the last frame (uncompressed; tools/sandbox/shrink_png.py crops it);\n"
    "                        the fight's script holds still for the last 12 frames, so the picture shows\n"
    "                        the fight at a fixed script time\n"
    "  --capture FILE        records the forward stream as the companion program would receive it; on\n"
    "                        the frame clock each frame's datagrams are stamped with its time\n"
    "  --hold-sender         with --capture on the frame clock: each pass of the add-on's sender reads\n"
    "                        the clock before the next frame sets it, swaps only once that frame waits\n"
    "                        for it, and sends only once the frame has looked on or taken its datagrams\n"
    "                        (a test of the frames' wait: the capture must stay the same)\n"
    "\n"
    "Settings before the load (fenster.ini in the add-on's folder is written anew when one is given,\n"
    "starting from what a new user's first start has: the keys given here change only themselves):\n"
    "  --set KEY=VALUE       one settings line, e.g. --set theme=fairy --set w=560 (repeatable)\n"
    "  --scene NAME          docked | overlays: the windows of tools/sandbox/layout_scenes.h\n"
    "  --chinese             the Chinese interface (lang=3) and Chinese squad names\n"
    "\n"
    "Fonts:\n"
    "  --loader-font KEY     the loader's normal (16 px), big (24 px) and interface (16 px) fonts from\n"
    "                        this embedded font (default firasans; \"imgui\": ImGui's built-in font)\n"
    "\n"
    "Screens (found on screen and clicked through ImGui's input, from frame 8 on):\n"
    "  --open-options        presses \"Großes Optionsfenster öffnen\" in the loader tab\n"
    "  --options-section N   opens the options window at section N of its list (0 = first)\n"
    "  --options-search TEXT opens the options window and types TEXT into its search\n"
    "  --panel-tab N         picks tab N (0 = first) of the loader tab's panel\n"
    "  --loader-window X,Y,W,H  place and size of the loader's options window (default 820,40,420,300)\n"
    "  --goals-from F        the frame the screens above start at (default 8)\n"
    "\n"
    "Scripted input at frame F (repeatable; screen pixels):\n"
    "  --move F:X,Y  --click F:X,Y  --right-click F:X,Y  --double-click F:X,Y\n"
    "  --drag F:X1,Y1,X2,Y2  --wheel F:N  --key F:[ctrl+][shift+][alt+]NAME  --type F:TEXT\n"
    "  key names: Enter Escape Tab Backspace Delete Insert Space Up Down Left Right Home End PageUp\n"
    "             PageDown KeypadEnter A C V X Y Z\n"
    "\n"
    "  --help                this text\n";

struct Options {
    std::string addon = KESTRIX_DEFAULT_ADDON;
    bool addon_given = false; // --addon: loaded as a library even where a picture is taken
    std::string dir;
    std::string screenshot;
    bool chinese = false; // the Chinese interface and Chinese squad names (tools/sandbox/chinese_scene.h)
    std::string capture;
    bool hold_sender = false;
    std::string scene; // settings written before the load (tools/sandbox/layout_scenes.h)
    std::vector<std::string> settings;
    std::string loader_font = "firasans";
    float loader_window[4] = {820, 40, 420, 300};
    long frames = -1; // -1: until the window closes (headless: the fight's length)
    double speed = 1.0;
    bool headless = false;
    bool fast = false;
    UiScript script;
    UiGoals goals;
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
        auto number = [&](const char* name) {
            const char* v = value(name);
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            if (end == v || *end) {
                std::fprintf(stderr, "qel-sandbox: %s wants a number, not %s\n", name, v);
                std::exit(2);
            }
            return n;
        };
        static const char* const k_actions[] = {"--move", "--click", "--right-click", "--double-click",
                                                "--drag", "--wheel", "--key", "--type"};
        bool action = false;
        for (const char* name : k_actions)
            if (a == name) {
                std::string why;
                if (!o.script.add(a.substr(2), value(name), why)) {
                    std::fprintf(stderr, "qel-sandbox: %s\n", why.c_str());
                    return false;
                }
                action = true;
            }
        if (action)
            continue;
        if (a == "--help" || a == "-h") {
            std::fputs(k_help, stdout);
            std::exit(0);
        }
        if (a == "--addon") {
            o.addon = value("--addon");
            o.addon_given = true;
        }
        else if (a == "--frames") o.frames = number("--frames");
        else if (a == "--speed") o.speed = std::strtod(value("--speed"), nullptr);
        else if (a == "--screenshot") o.screenshot = value("--screenshot");
        else if (a == "--dir") o.dir = value("--dir");
        else if (a == "--headless") o.headless = true;
        else if (a == "--fast") o.fast = true;
        else if (a == "--capture") o.capture = value("--capture");
        else if (a == "--hold-sender") o.hold_sender = true;
        else if (a == "--open-options") o.goals.open_options = true;
        else if (a == "--options-section") o.goals.options_section = static_cast<int>(number("--options-section"));
        else if (a == "--options-search") o.goals.options_search = value("--options-search");
        else if (a == "--panel-tab") o.goals.panel_tab = static_cast<int>(number("--panel-tab"));
        else if (a == "--goals-from") o.goals.start = number("--goals-from");
        else if (a == "--chinese") o.chinese = true;
        else if (a == "--scene") o.scene = value("--scene");
        else if (a == "--set") o.settings.push_back(value("--set"));
        else if (a == "--loader-font") o.loader_font = value("--loader-font");
        else if (a == "--loader-window") {
            const char* v = value("--loader-window");
            float* r = o.loader_window;
            if (std::sscanf(v, "%f,%f,%f,%f", &r[0], &r[1], &r[2], &r[3]) != 4 || r[2] < 50 || r[3] < 50) {
                std::fprintf(stderr, "qel-sandbox: --loader-window wants X,Y,W,H, not %s\n", v);
                return false;
            }
        }
        else {
            std::fprintf(stderr, "qel-sandbox: unknown flag %s (qel-sandbox --help lists them)\n", a.c_str());
            return false;
        }
    }
    if (!(o.speed > 0))
        o.speed = 1.0;
    for (const std::string& s : o.settings)
        if (s.find('=') == std::string::npos) {
            std::fprintf(stderr, "qel-sandbox: --set wants KEY=VALUE, not %s\n", s.c_str());
            return false;
        }
    if (!o.scene.empty() && !layout_scene_settings(o.scene)) {
        std::fprintf(stderr, "qel-sandbox: no scene %s\n", o.scene.c_str());
        return false;
    }
    if (o.hold_sender && (o.capture.empty() || o.addon_given)) {
        std::fprintf(stderr, "qel-sandbox: --hold-sender needs --capture with the add-on built in\n");
        return false;
    }
    if (o.goals.options_section >= 0 || !o.goals.options_search.empty())
        o.goals.open_options = true;
    o.goals.loader_window = k_loader_window;
    o.script.set_goals(o.goals);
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
    nexus->width = k_width;
    nexus->height = k_height;
    nexus->scaling = 1.0f;
    nexus->is_gameplay = 1;
}

// The loader's fonts from the chosen embedded font; "imgui" keeps ImGui's built-in one.
bool make_loader_fonts(TestLoader* loader, const std::string& key)
{
    if (key != "imgui") {
        for (const EmbeddedFontRow& row : k_embedded_fonts)
            if (key == row.key)
                return test_loader_use_loader_fonts(loader, row.data, row.size());
        std::fprintf(stderr, "qel-sandbox: no embedded font %s\n", key.c_str());
        return false;
    }
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &w, &h); // the built-in font, when nothing was added yet
    auto* nexus = reinterpret_cast<LoaderLinkBlock*>(test_loader_add_data_link(loader, "DL_NEXUS_LINK", sizeof(LoaderLinkBlock)));
    nexus->font = nexus->font_big = nexus->font_ui = atlas->Fonts.empty() ? nullptr : atlas->Fonts[0];
    return true;
}

// The settings lines the flags ask for, written before the load; nothing when no flag asks.
bool write_settings(const Options& o, const std::string& dir)
{
    std::string text;
    if (!o.scene.empty())
        text += layout_scene_settings(o.scene);
    if (o.chinese)
        text += "lang=3\n";
    for (const std::string& s : o.settings)
        text += s + "\n";
    if (text.empty())
        return true;
    // First what a first start without a file leaves (the load moves built-in defaults to the details
    // design: its bar and text effect, dv=1), so that a file with a few keys shows what a new user
    // sees with those keys changed, and no "what's new" notice covers the windows; the lines after
    // it win.
    text = "dv=1\nbar=details\ntfx=2\n" + text;
    platform::create_directory(dir);
    return platform::write_file_replace(platform::join_path(dir, "fenster.ini"), text);
}

// The recording of --capture; on the frame clock without a thread of its own.
CaptureRecorder* g_capture = nullptr;

// How the frames and the sender's passes stand, for --hold-sender: whether a frame waits for passes
// (from after its first look at the write buffer), how many looks it began since, how often the
// queued datagrams were taken, and how many passes have read the clock.
std::atomic<bool> g_frame_waits{false};
std::atomic<uint64_t> g_frame_looks{0};
std::atomic<uint64_t> g_frame_takes{0};
std::atomic<uint64_t> g_pass_clock_reads{0};

// The two ways a pass can fall behind the frame that waits for it, each made as wide as it can be:
// the pass after a frame's take reads the clock before the next frame sets it (that frame waits for
// the read) and swaps the buffers only once the next frame waits, with the time of the frame before;
// and a pass sends what it swapped out only after the frame has begun two more looks (the first
// reads the write buffer after the swap, so a second one means the frame saw it and went on
// waiting) or has taken the queued datagrams without it. A frame that waits for too few passes then
// always takes its records too early.
void hold_sender_pass(bool taken)
{
    const auto wait_until = [](auto done) {
        while (!done() && g_stream_running.load() != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    // The takes before the swap: the frame may see the swap and take before this thread runs on,
    // and a count read after that would wait for the next frame's take, which waits for this pass.
    static uint64_t takes = 0; // the sender thread only
    if (!taken) {
        ++g_pass_clock_reads;
        wait_until([] { return g_frame_waits.load(); });
        takes = g_frame_takes.load();
        return;
    }
    const uint64_t looks = g_frame_looks.load();
    wait_until([&] { return g_frame_looks.load() >= looks + 2 || g_frame_takes.load() != takes; });
}

struct Addon {
    void* library = nullptr; // null: the add-on linked into this host
    AddonDefinition* def = nullptr;
};

// The frame clock's time at frame 0, and at a frame.
constexpr uint64_t k_frame_clock_start_ms = 1'000'000;
uint64_t frame_clock_ms(long frame) { return k_frame_clock_start_ms + static_cast<uint64_t>(frame * 1000 / 60); }

// Whether the add-on runs linked in, on the frame clock (see the top of this file).
bool on_frame_clock(const Options& o) { return (!o.screenshot.empty() || !o.capture.empty()) && !o.addon_given; }

bool load_addon(const Options& o, TestLoader* loader, Addon& addon)
{
    if (!write_settings(o, loader->addon_dir)) {
        std::fprintf(stderr, "qel-sandbox: cannot write the settings into %s\n", loader->addon_dir.c_str());
        return false;
    }
    if (on_frame_clock(o)) {
        platform::install_manual_clock(k_frame_clock_start_ms);
        if (o.hold_sender)
            g_sender_pass_hook = hold_sender_pass;
        addon.def = get_addon_definition();
    } else {
        addon.library = platform::load_library(o.addon);
        if (!addon.library) {
            std::fprintf(stderr, "qel-sandbox: cannot load %s: %s\n", o.addon.c_str(), platform::last_library_error().c_str());
            return false;
        }
        using GetDef = AddonDefinition* (*)();
        auto get_def = reinterpret_cast<GetDef>(platform::library_symbol(addon.library, "GetAddonDef"));
        addon.def = get_def ? get_def() : nullptr;
    }
    if (!addon.def || !addon.def->load || !addon.def->unload) {
        std::fprintf(stderr, "qel-sandbox: %s has no usable GetAddonDef\n", o.addon.c_str());
        return false;
    }
    std::printf("qel-sandbox: %s %d.%d.%d.%d, API %d\n", addon.def->name, addon.def->version.major,
                addon.def->version.minor, addon.def->version.build, addon.def->version.revision, addon.def->api_version);
    addon.def->load(&loader->api);
    return true;
}

// Waits until the add-on's sender has made a pass that read the clock as it stands now and has sent
// that pass's datagrams, then writes what is queued at the clock's time. A pass swaps the stream's
// two buffers under the lock, so each change of the write buffer seen is at least one more pass, and
// a pass starts only after the one before it has sent everything. Three seen: the first may have read
// the clock before it was set, the second read it after, the third began once the second had sent.
void settle_forward_stream()
{
    if (!g_capture || !platform::manual_clock_installed())
        return;
    const auto write_buffer = [] {
        std::lock_guard<std::mutex> lock(g_stream_lock);
        return g_stream_running.load() != 0 ? g_stream_write_buffer : nullptr;
    };
    // A sender that makes no passes (one without a network stack ends at once) is given up on for the
    // rest of the run after this long, rather than holding every frame.
    static bool sender_lost = false;
    constexpr uint64_t k_give_up_ms = 10'000;
    const uint8_t* seen = sender_lost ? nullptr : write_buffer();
    const uint64_t start = platform::elapsed_ms64();
    g_frame_waits = seen != nullptr;
    for (int passes = 0; seen && passes < 3;) {
        ++g_frame_looks;
        const uint8_t* now = write_buffer();
        if (now != seen) {
            seen = now;
            ++passes;
        } else if (platform::elapsed_ms64() - start > k_give_up_ms) {
            std::fprintf(stderr, "qel-sandbox: the add-on's sender makes no passes; the capture may vary\n");
            sender_lost = true;
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    g_frame_waits = false;
    const uint64_t clock_reads = g_pass_clock_reads.load();
    take_queued_datagrams(g_capture, platform::tick_ms64());
    ++g_frame_takes;
    // A held sender's next pass reads the clock before the next frame sets it (hold_sender_pass).
    if (g_sender_pass_hook && seen && !sender_lost)
        while (g_pass_clock_reads.load() == clock_reads && g_stream_running.load() != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void unload_addon(Addon& addon)
{
    if (addon.def)
        addon.def->unload();
    platform::free_library(addon.library);
    platform::remove_manual_clock();
}

std::string default_dir()
{
    std::string dir = platform::join_path(".", "sandbox-data");
    platform::create_directory(dir);
    return dir;
}

// Script time advances with the frames (at 60 per second), scaled by --speed.
uint64_t script_time(long frame, double speed) { return static_cast<uint64_t>(frame * (1000.0 / 60.0) * speed); }

// One frame of the loader: the fonts the add-on asked for, the stage-1 callbacks, then the loader's
// options window with the add-on's tab (stage 3).
void draw_loader_frame(TestLoader* loader, const float* place)
{
    ImGui::NewFrame();
    test_loader_render_stage(loader, k_render_frame);
    ImGui::SetNextWindowPos(ImVec2(place[0], place[1]), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(place[2], place[3]), ImGuiCond_FirstUseEver);
    if (ImGui::Begin(k_loader_window))
        test_loader_render_stage(loader, k_render_options);
    ImGui::End();
    ImGui::Render();
}

// Both hosts run this loop; `gl` is null for the headless host without a picture.
#if defined(KESTRIX_SANDBOX_GLFW)
using Gl = GlHost;
#else
struct Gl {};
#endif

int run_frames(Options& o, TestLoader* loader, Gl* gl)
{
    Addon addon;
    if (!load_addon(o, loader, addon))
        return 1;
    ScriptedFight fight = make_scripted_fight();
    if (o.chinese)
        use_chinese_names(fight);
    long frames = o.frames;
    if (frames < 0 && (o.headless || !gl))
        frames = static_cast<long>(fight.length_ms / (1000.0 / 60.0) / o.speed) + 1;
    if (!o.screenshot.empty() && frames < 0)
        std::fprintf(stderr, "qel-sandbox: --screenshot without --frames: no picture\n");
    const bool pace = !o.fast && gl;
    const bool frame_clock = platform::manual_clock_installed();
    const bool skip_late = pace && !o.script.scripted() && !frame_clock;
    ImGuiIO& io = ImGui::GetIO();
#if defined(KESTRIX_SANDBOX_GLFW)
    const bool platform_input = gl && gl->platform_backend;
#else
    const bool platform_input = false;
#endif
    if (!platform_input)
        UiScript::set_key_map(io);

    // Before a screenshot the script holds still for its last frames: the add-on rebuilds its own
    // text every 100 ms of its clock, so the picture then shows the fight at the script time of
    // frame N - 12 whatever the frame rate was, and two runs with the same flags show the same values.
    constexpr long k_settle_frames = 12;
    const long hold_from = !o.screenshot.empty() && frames > k_settle_frames ? frames - k_settle_frames : -1;
    size_t raised = 0;
    long frame = 0;
    bool shot_ok = o.screenshot.empty();
    const auto frame_time = std::chrono::microseconds(16667);
    auto next_frame = std::chrono::steady_clock::now();
    for (; frames < 0 || frame < frames; ++frame) {
#if defined(KESTRIX_SANDBOX_GLFW)
        if (gl && gl_host_should_close(*gl))
            break;
#endif
        if (frame_clock)
            platform::manual_clock().set(frame_clock_ms(frame));
        settle_forward_stream();
        test_loader_deliver_fonts(loader);
        raised += play_scripted_fight(fight, loader, script_time(hold_from >= 0 && frame > hold_from ? hold_from : frame, o.speed));
#if defined(KESTRIX_SANDBOX_GLFW)
        if (gl)
            gl_host_new_frame(*gl, loader->atlas_generation);
#endif
        if (!platform_input) {
            io.DisplaySize = ImVec2(k_width, k_height);
            io.DeltaTime = 1.0f / 60.0f;
        }
        o.script.before_frame(frame, io);
        draw_loader_frame(loader, o.loader_window);
        o.script.after_frame(frame);
#if defined(KESTRIX_SANDBOX_GLFW)
        if (gl) {
            gl_host_render(*gl);
            if (frame + 1 == frames && !o.screenshot.empty()) {
                shot_ok = gl_host_screenshot(*gl, o.screenshot);
                if (shot_ok)
                    std::printf("qel-sandbox: screenshot %s\n", o.screenshot.c_str());
                else
                    std::fprintf(stderr, "qel-sandbox: cannot write %s\n", o.screenshot.c_str());
            }
            gl_host_present(*gl);
        }
#endif
        if (pace) {
            next_frame += frame_time;
            // Frames that came too late are left out (when no scripted input counts them), so frame
            // N still falls at N / 60 s of the add-on's own clock, which runs its levels and overlays.
            const auto now = std::chrono::steady_clock::now();
            if (skip_late && now > next_frame + frame_time) {
                long late = static_cast<long>((now - next_frame) / frame_time);
                if (frames >= 0)
                    late = std::min(late, frames - 2 - frame);
                if (late > 0) {
                    frame += late;
                    next_frame += frame_time * late;
                }
            }
            std::this_thread::sleep_until(next_frame);
        }
    }
    std::printf("qel-sandbox: %ld frames, %zu events raised\n", frame, raised);
    // The last frame's records are taken at the time the next frame would have had, as every other
    // frame's are at the start of the frame after it.
    if (frame_clock)
        platform::manual_clock().set(frame_clock_ms(frame));
    settle_forward_stream();
    unload_addon(addon);
    int rc = shot_ok ? 0 : 1;
    if (!o.script.failure().empty()) {
        std::fprintf(stderr, "qel-sandbox: %s\n", o.script.failure().c_str());
        rc = 1;
    } else if (!o.script.goals_done()) {
        std::fprintf(stderr, "qel-sandbox: the frames ended before the asked screen was reached\n");
        rc = 1;
    }
    return rc;
}

int run_headless(Options& o)
{
    TestLoader* loader = test_loader_create(true);
    loader->echo_log = true;
    loader->addon_dir = o.dir.empty() ? default_dir() : o.dir;
    fill_data_blocks(loader);
    int rc = 1;
    if (make_loader_fonts(loader, o.loader_font)) {
        if (!o.screenshot.empty())
            std::fprintf(stderr, "qel-sandbox: this host draws no pictures: --screenshot needs the OpenGL host\n");
        rc = run_frames(o, loader, nullptr);
    }
    test_loader_destroy(loader);
    return rc;
}

#if defined(KESTRIX_SANDBOX_GLFW)
int run_gl(Options& o)
{
    const bool offscreen = o.headless;
    IMGUI_CHECKVERSION();
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();

    TestLoader* loader = test_loader_create(false);
    loader->context = context;
    loader->api.imgui_context = context;
    loader->echo_log = true;
    loader->addon_dir = o.dir.empty() ? default_dir() : o.dir;
    fill_data_blocks(loader);
    if (!make_loader_fonts(loader, o.loader_font)) {
        test_loader_destroy(loader);
        ImGui::DestroyContext(context);
        return 1;
    }

    GlHost gl;
    std::string why;
    if (!open_gl_host(gl, k_width, k_height, offscreen, "QEL Kestrix sandbox", why)) {
        test_loader_destroy(loader);
        ImGui::DestroyContext(context);
        if (offscreen) {
            std::fprintf(stderr, "qel-sandbox: no offscreen picture: %s\n", why.c_str());
            return 1;
        }
        std::fprintf(stderr, "qel-sandbox: %s; running headless\n", why.c_str());
        o.headless = true;
        o.screenshot.clear();
        return run_headless(o);
    }
#if defined(KESTRIX_SANDBOX_TEXTURES)
    loader->make_texture = make_gl_texture;
#endif
    loader->api.swap_chain = const_cast<platform::HostTextureFunctions*>(sandbox_gl_textures());

    const int rc = run_frames(o, loader, &gl);
    test_loader_destroy(loader);
#if defined(KESTRIX_SANDBOX_TEXTURES)
    release_gl_textures();
#endif
    close_gl_host(gl);
    ImGui::DestroyContext(context);
    return rc;
}
#endif

int run(Options& o)
{
#if defined(KESTRIX_SANDBOX_GLFW)
    if (!o.headless || !o.screenshot.empty())
        return run_gl(o);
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
        capture = start_capture(o.capture, 47322, !on_frame_clock(o));
        g_capture = capture;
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
