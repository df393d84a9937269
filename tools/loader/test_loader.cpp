/*
 * Plays the add-on loader inside one process: test_loader_create fills a table of plain functions
 * that reach the current TestLoader through g_current, write calls to a text log and answer from
 * maps and vectors. Font requests are only queued there; test_loader_deliver_fonts, which
 * test_loader_frame runs before NewFrame, changes the atlas and tells the receivers. Callbacks are
 * copied out under the loader's mutex and called after it is let go, because they may come
 * straight back into the table and the mutex is not recursive.
 */
#include "tools/loader/test_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <imgui.h>

#include "platform/files.h"
#include "tools/loader/jpeg_image.h"

// Set by test_loader_create and cleared by test_loader_destroy. Table functions that use the
// loader's fields need it set, so they may run only between the two.
static TestLoader* g_current = nullptr;

TestLoader* test_loader() { return g_current; }

// Without a current loader the line is dropped. It takes the mutex itself, so a caller must not
// hold it: the table functions record before they lock, or after their own lock has gone.
static void record(std::string call)
{
    if (!g_current)
        return;
    std::lock_guard<std::mutex> lock(g_current->mutex);
    g_current->calls.push_back(std::move(call));
}

// A std::string must not be built from a null pointer. The replacement also serves as a map key,
// so a null id is stored and found under "(null)".
static std::string text(const char* s) { return s ? s : "(null)"; }

// [SECTION] The table's functions

static void* t_alloc(size_t size, void*) { return std::malloc(size); }
static void t_free(void* ptr, void*) { std::free(ptr); }

static void t_render_register(int32_t stage, LoaderRenderCallback cb)
{
    record("render_register " + std::to_string(stage));
    std::lock_guard<std::mutex> lock(g_current->mutex);
    g_current->render_callbacks.emplace_back(stage, cb);
}

// Drops the first entry with this callback, whatever its stage. The stage is known only after the
// search, so the record comes last: a callback of stage 1 gives "render_deregister 1", an unknown
// one "render_deregister -1".
static void t_render_deregister(LoaderRenderCallback cb)
{
    int32_t stage = -1;
    {
        std::lock_guard<std::mutex> lock(g_current->mutex);
        auto& v = g_current->render_callbacks;
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->second == cb) {
                stage = it->first;
                v.erase(it);
                break;
            }
    }
    record("render_deregister " + std::to_string(stage));
}

static void t_request_update(int32_t, const char* address) { record("request_update " + text(address)); }

static void t_log(int32_t level, const char* channel, const char* message)
{
    record("log " + std::to_string(level) + " " + text(channel) + " " + text(message));
    std::lock_guard<std::mutex> lock(g_current->mutex);
    g_current->log_lines.push_back({level, text(channel), text(message)});
    if (g_current->echo_log) {
        std::printf("[%s] %s\n", text(channel).c_str(), text(message).c_str());
        std::fflush(stdout);
    }
}

static void t_send_alert(const char* s) { record("send_alert " + text(s)); }
static void t_register_close_on_escape(const char* name, bool*) { record("register_close_on_escape " + text(name)); }
static void t_deregister_close_on_escape(const char* name) { record("deregister_close_on_escape " + text(name)); }
static const char* t_game_directory() { return "."; }

static const char* t_addon_directory(const char* name)
{
    record("addon_directory " + text(name));
    return g_current->addon_dir.empty() ? nullptr : g_current->addon_dir.c_str();
}

static const char* t_common_directory() { return "."; }

// Only notes the call and whether a payload came; subscribers are not called. A test that wants
// them to run uses test_loader_raise.
static void t_event_raise(const char* name, void* payload)
{
    record("event_raise " + text(name) + (payload ? " payload" : " null"));
}

static void t_event_raise_notification(const char* name) { record("event_raise_notification " + text(name)); }
static void t_event_raise_targeted(int32_t, const char* name, void*) { record("event_raise_targeted " + text(name)); }
static void t_event_raise_notification_targeted(int32_t, const char* name)
{
    record("event_raise_notification_targeted " + text(name));
}

static void t_event_subscribe(const char* name, LoaderEventCallback cb)
{
    record("event_subscribe " + text(name));
    std::lock_guard<std::mutex> lock(g_current->mutex);
    g_current->subscriptions.emplace_back(text(name), cb);
}

// Name and callback must both match, and one call removes one entry: a pair subscribed twice stays
// subscribed once.
static void t_event_unsubscribe(const char* name, LoaderEventCallback cb)
{
    record("event_unsubscribe " + text(name));
    std::lock_guard<std::mutex> lock(g_current->mutex);
    auto& v = g_current->subscriptions;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->first == text(name) && it->second == cb) {
            v.erase(it);
            break;
        }
}

static void t_bind_invoke(const char* id, bool is_release) { test_loader_invoke_bind(g_current, id, is_release); }

static void t_bind_register_with_text(const char* id, LoaderBindHandler handler, const char* key)
{
    record("bind_register " + text(id) + " " + text(key));
    std::lock_guard<std::mutex> lock(g_current->mutex);
    g_current->binds[text(id)] = handler;
}

static void t_bind_register_with_record(const char* id, LoaderBindHandler handler, LoaderKeyRecord)
{
    record("bind_register_record " + text(id));
    std::lock_guard<std::mutex> lock(g_current->mutex);
    g_current->binds[text(id)] = handler;
}

static void t_bind_deregister(const char* id)
{
    record("bind_deregister " + text(id));
    std::lock_guard<std::mutex> lock(g_current->mutex);
    g_current->binds.erase(text(id));
}

static void* t_data_link_get(const char* name)
{
    std::lock_guard<std::mutex> lock(g_current->mutex);
    auto it = g_current->data_links.find(text(name));
    return it == g_current->data_links.end() ? nullptr : it->second.data();
}

static void* t_data_link_share(const char* name, size_t size)
{
    return test_loader_add_data_link(g_current, text(name), size);
}

// Locks by itself, so the creating functions below call it without the mutex. The record stays
// owned by the textures map.
static LoaderTexture* t_texture_get(const char* id)
{
    std::lock_guard<std::mutex> lock(g_current->mutex);
    auto it = g_current->textures.find(text(id));
    return it == g_current->textures.end() ? nullptr : it->second.get();
}

// Takes the size from the image's header, lets make_texture (when set) create the resource and
// change the size, then files the record. Null data gives 0 x 0 and a null resource, stored all
// the same.
static LoaderTexture* make_texture_record(const char* id, const void* data, size_t size)
{
    auto tex = std::make_unique<LoaderTexture>();
    tex->width = tex->height = 0;
    tex->resource = nullptr;
    const auto* b = static_cast<const uint8_t*>(data);
    // A PNG holds its width in bytes 16 to 19 and its height in bytes 20 to 23, high byte first,
    // so 24 bytes must be there. Width bytes 00 00 01 00 give 1 << 8 = 256.
    if (b && size >= 24 && std::memcmp(b, "\x89PNG", 4) == 0) {
        tex->width = (uint32_t(b[16]) << 24) | (uint32_t(b[17]) << 16) | (uint32_t(b[18]) << 8) | b[19];
        tex->height = (uint32_t(b[20]) << 24) | (uint32_t(b[21]) << 16) | (uint32_t(b[22]) << 8) | b[23];
    } else if (looks_like_jpeg(b, size)) {
        uint32_t w = 0, h = 0;
        if (jpeg_size(b, size, w, h)) {
            tex->width = w;
            tex->height = h;
        }
    }
    if (g_current->make_texture && data) {
        uint32_t w = tex->width, h = tex->height;
        tex->resource = g_current->make_texture(data, size, w, h);
        tex->width = w;
        tex->height = h;
    }
    std::lock_guard<std::mutex> lock(g_current->mutex);
    // If another thread stored this id in the meantime, its record stays, because pointers to it
    // may already be in use.
    auto& slot = g_current->textures[text(id)];
    if (!slot)
        slot = std::move(tex);
    return slot.get();
}

// An id that has a record is answered from it without reading the path. That includes the empty
// record left by a failed read, so the file is not tried again under the same id.
static LoaderTexture* t_texture_from_file(const char* id, const char* path)
{
    record("texture_get_or_create_from_file " + text(id) + " " + text(path));
    if (LoaderTexture* t = t_texture_get(id))
        return t;
    // With a renderer (the sandbox host) the file's image becomes a texture; tests keep an empty record.
    std::string bytes;
    if (g_current->make_texture && path && platform::read_file(path, bytes, 16u << 20))
        return make_texture_record(id, bytes.data(), bytes.size());
    return make_texture_record(id, nullptr, 0);
}

static LoaderTexture* t_texture_from_resource(const char* id, uint32_t, void*)
{
    record("texture_get_or_create_from_resource " + text(id));
    return nullptr;
}

// Nothing is fetched: the answer is the record already stored under the id, or null.
static LoaderTexture* t_texture_from_url(const char* id, const char* base, const char* path)
{
    record("texture_get_or_create_from_url " + text(id) + " " + text(base) + text(path));
    if (LoaderTexture* t = t_texture_get(id))
        return t;
    return nullptr;
}

static LoaderTexture* t_texture_from_memory(const char* id, const void* data, size_t size)
{
    record("texture_get_or_create_from_memory " + text(id) + " " + std::to_string(size));
    if (LoaderTexture* t = t_texture_get(id))
        return t;
    return make_texture_record(id, data, size);
}

static void t_quick_access_add(const char* id, const char* tex, const char* hover, const char* bind, const char* tip)
{
    record("quick_access_add " + text(id) + " " + text(tex) + " " + text(hover) + " " + text(bind) + " " + text(tip));
    std::lock_guard<std::mutex> lock(g_current->mutex);
    g_current->quick_access.push_back(text(id));
}

static void t_quick_access_remove(const char* id)
{
    record("quick_access_remove " + text(id));
    std::lock_guard<std::mutex> lock(g_current->mutex);
    auto& v = g_current->quick_access;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (*it == text(id)) {
            v.erase(it);
            break;
        }
}

static void t_quick_access_notify(const char* id) { record("quick_access_notify " + text(id)); }
static void t_quick_access_add_menu(const char* id, const char*, LoaderMenuCallback) { record("quick_access_add_context_menu " + text(id)); }
static void t_quick_access_remove_menu(const char* id) { record("quick_access_remove_context_menu " + text(id)); }

// Registers the callback even when the font does not exist yet, so that a later delivery reaches
// it. For a font already there it also runs at once, after the lock, since it may call the table
// again.
static void t_font_get(const char* id, LoaderFontCallback cb)
{
    record("font_get " + text(id));
    ImFont* font = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_current->mutex);
        auto it = g_current->fonts.find(text(id));
        if (it != g_current->fonts.end())
            font = it->second;
        g_current->font_receivers.emplace_back(text(id), cb);
    }
    if (font && cb)
        cb(id, font);
}

// Drops all entries of this pair, so two font_get calls with one callback need one release. The
// font goes only when no other callback is left for the id, and not here:
// test_loader_deliver_fonts takes it out of the atlas later.
static void t_font_release(const char* id, LoaderFontCallback cb)
{
    record("font_release " + text(id));
    std::lock_guard<std::mutex> lock(g_current->mutex);
    auto& v = g_current->font_receivers;
    for (auto it = v.begin(); it != v.end();)
        it = (it->first == text(id) && it->second == cb) ? v.erase(it) : it + 1;
    // The font leaves the atlas once nobody receives it any more.
    bool received = false;
    for (auto& r : v)
        received = received || r.first == text(id);
    if (!received)
        g_current->pending_releases.push_back(text(id));
}

static void t_font_add_from_file(const char* id, float, const char*, LoaderFontCallback, ImFontConfig*)
{
    record("font_add_from_file " + text(id));
}

static void t_font_add_from_resource(const char* id, float, uint32_t, void*, LoaderFontCallback, ImFontConfig*)
{
    record("font_add_from_resource " + text(id));
}

// Queues a request for test_loader_deliver_fonts, which calls the callback. The bytes are copied,
// so the caller may free them on return. The configuration is copied as a plain struct: a
// GlyphRanges pointer in it still points to the caller's array, which must outlive later atlas
// builds.
static void t_font_add_from_memory(const char* id, float size, const void* data, size_t bytes, LoaderFontCallback cb,
                                   ImFontConfig* config)
{
    record("font_add_from_memory " + text(id));
    std::lock_guard<std::mutex> lock(g_current->mutex);
    const auto* b = static_cast<const uint8_t*>(data);
    auto copy = config ? std::make_shared<ImFontConfig>(*config) : nullptr;
    g_current->pending_fonts.push_back({text(id), size, std::vector<uint8_t>(b, b + (b ? bytes : 0)), cb, copy});
}

static void t_font_resize(const char* id, float size)
{
    record("font_resize " + text(id) + " " + std::to_string(size));
    std::lock_guard<std::mutex> lock(g_current->mutex);
    g_current->pending_resizes.emplace_back(text(id), size);
}

// [SECTION] Set-up and driving

TestLoader* test_loader_create(bool own_context)
{
    auto* t = new TestLoader;
    g_current = t;
    LoaderApi& a = t->api;
    if (own_context) {
        IMGUI_CHECKVERSION();
        t->context = ImGui::CreateContext();
        t->owns_context = true;
        ImGui::SetCurrentContext(t->context);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 720);
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.ClipboardUserData = t;
        io.GetClipboardTextFn = [](void* loader) { return static_cast<TestLoader*>(loader)->clipboard.c_str(); };
        io.SetClipboardTextFn = [](void* loader, const char* text) {
            static_cast<TestLoader*>(loader)->clipboard = text ? text : "";
        };
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Called for its side effect: it builds the atlas, with ImGui's built-in font as none was
        // added, so that NewFrame finds a built one. The pixels are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    // Without own_context this is null, and so is t->context, which the caller must set before
    // fonts can be delivered or frames run.
    a.imgui_context = t->context;
    a.imgui_alloc = t_alloc;
    a.imgui_free = t_free;
    a.render_register = t_render_register;
    a.render_deregister = t_render_deregister;
    a.request_update = t_request_update;
    a.log = t_log;
    a.send_alert = t_send_alert;
    a.register_close_on_escape = t_register_close_on_escape;
    a.deregister_close_on_escape = t_deregister_close_on_escape;
    a.game_directory = t_game_directory;
    a.addon_directory = t_addon_directory;
    a.common_directory = t_common_directory;
    a.event_raise = t_event_raise;
    a.event_raise_notification = t_event_raise_notification;
    a.event_raise_targeted = t_event_raise_targeted;
    a.event_raise_notification_targeted = t_event_raise_notification_targeted;
    a.event_subscribe = t_event_subscribe;
    a.event_unsubscribe = t_event_unsubscribe;
    a.bind_invoke = t_bind_invoke;
    a.bind_register_with_text = t_bind_register_with_text;
    a.bind_register_with_record = t_bind_register_with_record;
    a.bind_deregister = t_bind_deregister;
    a.data_link_get = t_data_link_get;
    a.data_link_share = t_data_link_share;
    a.texture_get = t_texture_get;
    a.texture_get_or_create_from_file = t_texture_from_file;
    a.texture_get_or_create_from_resource = t_texture_from_resource;
    a.texture_get_or_create_from_url = t_texture_from_url;
    a.texture_get_or_create_from_memory = t_texture_from_memory;
    a.quick_access_add = t_quick_access_add;
    a.quick_access_remove = t_quick_access_remove;
    a.quick_access_notify = t_quick_access_notify;
    a.quick_access_add_context_menu = t_quick_access_add_menu;
    a.quick_access_remove_context_menu = t_quick_access_remove_menu;
    a.font_get = t_font_get;
    a.font_release = t_font_release;
    a.font_add_from_file = t_font_add_from_file;
    a.font_add_from_resource = t_font_add_from_resource;
    a.font_add_from_memory = t_font_add_from_memory;
    a.font_resize = t_font_resize;
    return t;
}

// Null is accepted. The context goes before the loader because its io points to the loader, and a
// context the loader does not own is left alone. A newer loader that has become current stays
// current.
void test_loader_destroy(TestLoader* t)
{
    if (!t)
        return;
    if (t->owns_context && t->context)
        ImGui::DestroyContext(t->context);
    if (g_current == t)
        g_current = nullptr;
    delete t;
}

// A block only grows: asking for 64 bytes and then 16 gives the same 64; 128 after that keeps them
// and adds 64 zero bytes. Growing may move the block, so earlier pointers must be fetched again.
uint8_t* test_loader_add_data_link(TestLoader* t, const std::string& name, size_t size)
{
    std::lock_guard<std::mutex> lock(t->mutex);
    auto& block = t->data_links[name];
    if (block.size() < size)
        block.resize(size, 0);
    return block.data();
}

// Calls the matching callbacks in order of subscription on the caller's thread. The list is fixed
// before the first call, so a subscription added or removed by a callback counts only from the
// next raise.
void test_loader_raise(TestLoader* t, const char* name, void* payload)
{
    std::vector<LoaderEventCallback> targets;
    {
        std::lock_guard<std::mutex> lock(t->mutex);
        for (auto& [event, cb] : t->subscriptions)
            if (event == name)
                targets.push_back(cb);
    }
    for (LoaderEventCallback cb : targets)
        cb(payload);
}

void test_loader_render_stage(TestLoader* t, int32_t stage)
{
    std::vector<LoaderRenderCallback> targets;
    {
        std::lock_guard<std::mutex> lock(t->mutex);
        for (auto& [s, cb] : t->render_callbacks)
            if (s == stage)
                targets.push_back(cb);
    }
    for (LoaderRenderCallback cb : targets)
        cb();
}

// [SECTION] The font atlas

namespace {

// Takes `font` and its configuration out of the atlas (the atlas owns the configuration's bytes).
void remove_atlas_font(ImFontAtlas* atlas, ImFont* font)
{
    // Runs backwards because erase moves the later entries down. One font can have several
    // entries, as merged configurations share its DstFont, and erasing an entry does not free its
    // FontData.
    for (int i = atlas->ConfigData.Size - 1; i >= 0; --i)
        if (atlas->ConfigData[i].DstFont == font) {
            if (atlas->ConfigData[i].FontDataOwnedByAtlas)
                IM_FREE(atlas->ConfigData[i].FontData);
            atlas->ConfigData.erase(atlas->ConfigData.begin() + i);
        }
    for (int i = 0; i < atlas->Fonts.Size; ++i)
        if (atlas->Fonts[i] == font) {
            IM_DELETE(font);
            atlas->Fonts.erase(atlas->Fonts.begin() + i);
            break;
        }
}

// The characters of the loader's own fonts: Latin with its first extension, general punctuation
// (dashes, quotes, the ellipsis), the euro sign, arrows and geometric shapes.
const ImWchar k_loader_font_ranges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x20AC, 0x20AC,
                                        0x2190, 0x21FF, 0x25A0, 0x25FF, 0};

ImFont* add_loader_font(ImFontAtlas* atlas, const std::vector<uint8_t>& data, float size)
{
    ImFontConfig config;
    config.FontData = const_cast<uint8_t*>(data.data());
    config.FontDataSize = static_cast<int>(data.size());
    config.FontDataOwnedByAtlas = false; // the atlas copies it
    config.SizePixels = size;
    config.OversampleH = 2;
    config.OversampleV = 1;
    // ImGui keeps this pointer and reads it again at later builds, so the array must not be a
    // local one.
    config.GlyphRanges = k_loader_font_ranges;
    std::snprintf(config.Name, sizeof config.Name, "loader font, %.0f px", size);
    return atlas->AddFont(&config);
}

// ImGui's font builder asserts on data that is no font file: only TrueType or OpenType data (or a
// collection) goes to the atlas.
bool looks_like_font(const uint8_t* b, size_t size)
{
    if (!b || size < 12)
        return false;
    // Compared with memcmp because the first signature contains zero bytes. Only the signature is
    // tested, so a file damaged further on still passes here.
    return std::memcmp(b, "\x00\x01\x00\x00", 4) == 0 || std::memcmp(b, "OTTO", 4) == 0 ||
           std::memcmp(b, "true", 4) == 0 || std::memcmp(b, "ttcf", 4) == 0;
}

// The caller must hold t->mutex, as data_links is read here. Nothing is written while the block is
// missing or shorter than a LoaderLinkBlock; one added later gets its pointers at the next
// delivery that has font work.
void update_link_fonts(TestLoader* t)
{
    if (!t->loader_fonts[0])
        return;
    auto it = t->data_links.find("DL_NEXUS_LINK");
    if (it == t->data_links.end() || it->second.size() < sizeof(LoaderLinkBlock))
        return;
    auto* block = reinterpret_cast<LoaderLinkBlock*>(it->second.data());
    block->font = t->loader_fonts[0];
    block->font_big = t->loader_fonts[1];
    block->font_ui = t->loader_fonts[2];
}

} // namespace

bool test_loader_use_loader_fonts(TestLoader* t, const void* data, size_t size)
{
    if (!t->context || !looks_like_font(static_cast<const uint8_t*>(data), size))
        return false;
    ImGui::SetCurrentContext(t->context);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    atlas->Clear(); // ImGui's built-in font, if it was built, goes
    const auto* b = static_cast<const uint8_t*>(data);
    t->loader_font_data.assign(b, b + size);
    for (int i = 0; i < 3; ++i)
        t->loader_fonts[i] = add_loader_font(atlas, t->loader_font_data, k_loader_font_sizes[i]);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    // The signature was right but no usable font came out. The atlas is emptied, and building it
    // without fonts brings back ImGui's built-in one; the generation still goes up, because the
    // pixels changed.
    if (!pixels || !t->loader_fonts[0]->IsLoaded()) {
        atlas->Clear();
        t->loader_font_data.clear();
        for (ImFont*& f : t->loader_fonts)
            f = nullptr;
        atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
        ++t->atlas_generation;
        return false;
    }
    ImGui::GetIO().FontDefault = t->loader_fonts[0];
    {
        std::lock_guard<std::mutex> lock(t->mutex);
        update_link_fonts(t);
    }
    ++t->atlas_generation;
    return true;
}

// Works through releases, then resizes, then additions. With releases first, an id released and
// added again between two frames is built from the new data instead of being taken for a
// duplicate. It must run outside an ImGui frame, while the atlas is not locked.
void test_loader_deliver_fonts(TestLoader* t)
{
    std::vector<TestLoader::PendingFont> pending;
    std::vector<std::pair<std::string, float>> resizes;
    std::vector<std::string> releases;
    {
        // The swap empties the queues in one step; requests made from here on, also by the
        // callbacks below, wait for the next call.
        std::lock_guard<std::mutex> lock(t->mutex);
        pending.swap(t->pending_fonts);
        resizes.swap(t->pending_resizes);
        releases.swap(t->pending_releases);
    }
    if ((pending.empty() && resizes.empty() && releases.empty()) || !t->context)
        return;
    ImGui::SetCurrentContext(t->context);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    auto built = [&](const std::string& id) {
        auto& v = t->built_fonts;
        return std::find_if(v.begin(), v.end(), [&](const TestLoader::BuiltFont& f) { return f.id == id; });
    };

    // Released ids leave the atlas; a resized one is built again at its new size (the atlas keeps
    // its ImFont, so only its glyphs change).
    for (const std::string& id : releases) {
        auto it = built(id);
        if (it == t->built_fonts.end())
            continue;
        if (it->font)
            remove_atlas_font(atlas, it->font);
        t->built_fonts.erase(it);
        // built_fonts is used without the lock, by this function alone; t->fonts needs it, because
        // t_font_get reads the map on its caller's thread.
        std::lock_guard<std::mutex> lock(t->mutex);
        t->fonts.erase(id);
    }
    std::vector<std::string> changed;
    for (auto& [id, size] : resizes) {
        // Written as a negation so that NaN is refused along with zero and negative sizes.
        if (!(size > 0))
            continue;
        for (auto& f : pending) // resized before it was built
            if (f.id == id)
                f.size = size;
        auto it = built(id);
        if (it == t->built_fonts.end() || !it->font || it->size == size)
            continue;
        for (ImFontConfig& c : atlas->ConfigData)
            if (c.DstFont == it->font)
                c.SizePixels = size;
        it->size = size;
        changed.push_back(id);
    }
    for (auto& f : pending) {
        // Stays null for data that is no font or a size not above 0. The id is then filed with
        // null and its callback still runs, with a null font; built_fonts gets no entry, so a
        // later addition can succeed.
        ImFont* font = nullptr;
        auto again = built(f.id);
        if (again != t->built_fonts.end()) {
            font = again->font; // added twice under one id: the loader keeps the first
        } else if (looks_like_font(f.data.data(), f.data.size()) && f.size > 0) {
            ImFontConfig config = f.config ? *f.config : ImFontConfig();
            config.FontData = f.data.data();
            config.FontDataSize = static_cast<int>(f.data.size());
            config.FontDataOwnedByAtlas = false; // the atlas copies it
            config.SizePixels = f.size;
            // The add-on's configuration may ask for a merge into another font. With these two
            // reset AddFont makes a new ImFont, so the id can be resized and removed on its own.
            config.MergeMode = false;
            config.DstFont = nullptr;
            font = atlas->AddFont(&config);
            t->built_fonts.push_back({f.id, f.size, f.data, font});
        }
        {
            std::lock_guard<std::mutex> lock(t->mutex);
            t->fonts[f.id] = font;
            // Done for a duplicate id too, so the second caller is handed the first one's font.
            t->font_receivers.emplace_back(f.id, f.callback);
        }
        changed.push_back(f.id);
    }
    // GetTexDataAsRGBA32 builds only when no pixels are there; without this it would return the
    // old ones.
    atlas->ClearTexData();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    ++t->atlas_generation;

    // Every receiver of a changed id hears of it, outside the lock, as the real loader calls back.
    std::vector<std::pair<std::string, LoaderFontCallback>> receivers;
    std::map<std::string, ImFont*> fonts;
    {
        std::lock_guard<std::mutex> lock(t->mutex);
        update_link_fonts(t);
        // Copies, because a callback may call font_get or font_release, which change the originals
        // during the loop. An id listed twice in changed still gives one call for each receiver
        // entry.
        receivers = t->font_receivers;
        fonts = t->fonts;
    }
    for (auto& [id, cb] : receivers)
        if (cb && std::find(changed.begin(), changed.end(), id) != changed.end())
            cb(id.c_str(), fonts[id]);
}

void test_loader_frame(TestLoader* t, float dt)
{
    // Has to come before NewFrame, which locks the atlas until the frame ends.
    test_loader_deliver_fonts(t);
    ImGui::SetCurrentContext(t->context);
    ImGui::GetIO().DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
    ImGui::NewFrame();
    test_loader_render_stage(t, k_render_frame);
    ImGui::SetNextWindowPos(ImVec2(700, 40), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(520, 420), ImGuiCond_FirstUseEver);
    // Begin gives false for a collapsed window, and the options stage is then skipped; End must
    // follow in either case.
    if (ImGui::Begin("Loader options##testloader"))
        test_loader_render_stage(t, k_render_options);
    ImGui::End();
    ImGui::Render();
}

// An unknown id does nothing. The handler runs without the lock, so it may deregister its own
// bind.
void test_loader_invoke_bind(TestLoader* t, const char* id, bool is_release)
{
    LoaderBindHandler handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(t->mutex);
        auto it = t->binds.find(text(id));
        if (it != t->binds.end())
            handler = it->second;
    }
    if (handler)
        handler(id, is_release);
}

std::vector<std::string> test_loader_calls(TestLoader* t)
{
    std::lock_guard<std::mutex> lock(t->mutex);
    return t->calls;
}

// Counts pairs of name and callback: one callback on two events counts as 2.
size_t test_loader_subscriber_count(TestLoader* t)
{
    std::lock_guard<std::mutex> lock(t->mutex);
    return t->subscriptions.size();
}
