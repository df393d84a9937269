// An in-process implementation of the loader's whole function table, for tests and the sandbox host.
// It records every call in order, raises events (also from several threads at once), serves data-link
// blocks from byte arrays, hands out texture records and delivers fonts through their callbacks.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/loader_api.h"

struct ImFontAtlas;

struct TestLoaderLogLine {
    int32_t level;
    std::string channel;
    std::string message;
};

struct TestLoader {
    LoaderApi api{};
    ImGuiContext* context = nullptr;
    bool owns_context = false;
    // The clipboard of a context of our own. On Windows ImGui's default is the system's, which every
    // program under one Wine server shares: test programs run side by side would overwrite or hold
    // each other's.
    std::string clipboard;

    // What addon_directory answers ("" answers null).
    std::string addon_dir;
    bool echo_log = false; // print log lines to standard output

    // Optional: makes a renderer texture for image data (the sandbox host); else resource stays null.
    std::function<void*(const void* data, size_t size, uint32_t& w, uint32_t& h)> make_texture;

    mutable std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<TestLoaderLogLine> log_lines;
    std::vector<std::pair<std::string, LoaderEventCallback>> subscriptions;
    std::vector<std::pair<int32_t, LoaderRenderCallback>> render_callbacks;
    std::map<std::string, LoaderBindHandler> binds;
    std::map<std::string, std::unique_ptr<LoaderTexture>> textures;
    std::map<std::string, std::vector<uint8_t>> data_links;
    std::vector<std::string> quick_access;
    struct PendingFont {
        std::string id;
        float size;
        std::vector<uint8_t> data;
        LoaderFontCallback callback;
        std::shared_ptr<ImFontConfig> config; // a copy of the add-on's, taken at the call
    };
    std::vector<PendingFont> pending_fonts;
    std::map<std::string, ImFont*> fonts;
    std::vector<std::pair<std::string, LoaderFontCallback>> font_receivers;

    // Fonts built into the atlas for an id: the bytes stay here (the atlas does not own them) so that
    // a resize can build the font again.
    struct BuiltFont {
        std::string id;
        float size;
        std::vector<uint8_t> data;
        ImFont* font;
    };
    std::vector<BuiltFont> built_fonts;
    std::vector<std::pair<std::string, float>> pending_resizes;
    std::vector<std::string> pending_releases;
    // The loader's own fonts (normal, big, interface; the first is the atlas's default font) when
    // test_loader_use_loader_fonts gave them a font file; else ImGui's built-in font serves.
    std::vector<uint8_t> loader_font_data;
    ImFont* loader_fonts[3] = {};
    // Counts every change of the atlas's pixels, so that a renderer knows to upload them again.
    uint32_t atlas_generation = 0;
};

// The loader's usual font sizes in pixels: the normal, the big and the interface font.
inline constexpr float k_loader_font_sizes[3] = {16.0f, 24.0f, 16.0f};

// Makes the one current test loader (the table's plain functions reach it through a global). With
// own_context a headless ImGui context with a built font atlas is created for it.
TestLoader* test_loader_create(bool own_context = true);
void test_loader_destroy(TestLoader* loader);
TestLoader* test_loader();

// A data-link block of `size` zero bytes (kept until destroy); returns its bytes.
uint8_t* test_loader_add_data_link(TestLoader* loader, const std::string& name, size_t size);
// Raises an event to every subscriber, outside the loader's lock, as the real bus does.
void test_loader_raise(TestLoader* loader, const char* name, void* payload);
// Runs the render callbacks of one stage (inside a frame the caller began).
void test_loader_render_stage(TestLoader* loader, int32_t stage);
// One headless frame of the owned context: fonts delivered, NewFrame, stage 1, stage 3 in a window,
// Render. dt in seconds.
void test_loader_frame(TestLoader* loader, float dt = 1.0f / 60.0f);
// Builds the loader's three fonts from one TrueType file at k_loader_font_sizes, as the first fonts of
// the atlas (the atlas must hold no font the add-on was given yet), and keeps the "DL_NEXUS_LINK"
// block's font pointers on them. Returns false when the file gives no font.
bool test_loader_use_loader_fonts(TestLoader* loader, const void* data, size_t size);
// Between frames: builds the fonts the add-on added, resizes and drops the ones it resized or
// released, and hands every font whose ImFont changed to its receivers.
void test_loader_deliver_fonts(TestLoader* loader);
// Presses or releases a registered bind.
void test_loader_invoke_bind(TestLoader* loader, const char* id, bool is_release);

std::vector<std::string> test_loader_calls(TestLoader* loader);
size_t test_loader_subscriber_count(TestLoader* loader);
