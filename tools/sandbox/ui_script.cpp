/*
 * Turns action texts into input events filed by frame, and runs a small state machine that finds
 * widgets by probing the screen with the mouse. add() fills events_, and before_frame() replays
 * the entries due in a frame on top of what the current goal asks for. Goals advance in
 * alternation: goal_before() moves the pointer or presses, ImGui draws the frame, and goal_after()
 * reads ImGui's internal state to pick the next step. Stage says which target is sought, Step how
 * far the click on it has come. Both frame calls must come in that order, with the same frame
 * number.
 */
#include "tools/sandbox/ui_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

namespace {

// GLFW's key codes: the windowed host's backend maps ImGui's keys to these.
struct KeyName {
    const char* name;
    // Used both as the value stored in io.KeyMap and as the index into io.KeysDown, so the two
    // have to agree for ImGui to see the key.
    int code;
    int imgui_key;
};
const KeyName k_keys[] = {
    {"Tab", 258, ImGuiKey_Tab},           {"Left", 263, ImGuiKey_LeftArrow},   {"Right", 262, ImGuiKey_RightArrow},
    {"Up", 265, ImGuiKey_UpArrow},        {"Down", 264, ImGuiKey_DownArrow},   {"PageUp", 266, ImGuiKey_PageUp},
    {"PageDown", 267, ImGuiKey_PageDown}, {"Home", 268, ImGuiKey_Home},        {"End", 269, ImGuiKey_End},
    {"Insert", 260, ImGuiKey_Insert},     {"Delete", 261, ImGuiKey_Delete},    {"Backspace", 259, ImGuiKey_Backspace},
    {"Space", 32, ImGuiKey_Space},        {"Enter", 257, ImGuiKey_Enter},      {"Escape", 256, ImGuiKey_Escape},
    {"KeypadEnter", 335, ImGuiKey_KeyPadEnter}, {"A", 65, ImGuiKey_A},          {"C", 67, ImGuiKey_C},
    {"V", 86, ImGuiKey_V},                {"X", 88, ImGuiKey_X},               {"Y", 89, ImGuiKey_Y},
    {"Z", 90, ImGuiKey_Z},
};

// Splits at the first colon only, so typed text may hold more of them: "5:a:b" gives frame 5 and
// rest "a:b".
bool parse_frame(const std::string& spec, long& frame, std::string& rest)
{
    const size_t colon = spec.find(':');
    // The colon == 0 test matters: for ":5" strtol converts nothing and leaves end at the colon,
    // which would pass the check below as frame 0.
    if (colon == std::string::npos || colon == 0)
        return false;
    char* end = nullptr;
    frame = std::strtol(spec.c_str(), &end, 10);
    // The number has to reach right up to the colon, so "1x:..." is refused, as is a negative
    // frame.
    if (end != spec.c_str() + colon || frame < 0)
        return false;
    rest = spec.substr(colon + 1);
    return true;
}

// "X,Y[,X,Y...]": exactly n numbers.
bool parse_numbers(const std::string& text, float* out, int n)
{
    const char* p = text.c_str();
    for (int i = 0; i < n; ++i) {
        char* end = nullptr;
        out[i] = std::strtof(p, &end);
        if (end == p)
            return false;
        p = end;
        if (i + 1 < n) {
            if (*p != ',')
                return false;
            ++p;
        }
    }
    // Anything left after the last number fails the parse, so "1,2,3" is no valid pair.
    return *p == 0;
}

// An empty name gives null, which makes the goals that need the loader window fail with a message
// instead of searching for it.
ImGuiWindow* window_named(const std::string& name)
{
    return name.empty() ? nullptr : ImGui::FindWindowByName(name.c_str());
}

// The window whose name ends with `suffix` ("###qelopt" keeps a window's id whatever its title says).
ImGuiWindow* window_ending(const char* suffix, ImGuiWindow* parent = nullptr)
{
    ImGuiContext& g = *GImGui;
    const size_t n = std::strlen(suffix);
    for (ImGuiWindow* w : g.Windows) {
        const size_t len = std::strlen(w->Name);
        if (parent && w->ParentWindow != parent)
            continue;
        // The length test keeps the pointer from starting before the name. ImGui keeps closed
        // windows in its list, so WasActive is needed to skip them. NewFrame sets that flag from
        // the frame before, so after a render a newly opened window is found one frame late.
        if (len >= n && std::strcmp(w->Name + len - n, suffix) == 0 && w->WasActive)
            return w;
    }
    return nullptr;
}

// A child window of `parent` whose name holds `part` (child names are "Parent/part_XXXXXXXX").
ImGuiWindow* child_holding(ImGuiWindow* parent, const char* part)
{
    ImGuiContext& g = *GImGui;
    for (ImGuiWindow* w : g.Windows)
        if (w->ParentWindow == parent && w->WasActive && std::strstr(w->Name, part))
            return w;
    return nullptr;
}

} // namespace

// Each action is parsed completely before its first event is stored, so a refused one leaves
// events_ unchanged.
bool UiScript::add(const std::string& kind, const std::string& spec, std::string& why)
{
    long f = 0;
    std::string rest;
    if (!parse_frame(spec, f, rest)) {
        why = "wants FRAME:... (" + spec + ")";
        return false;
    }
    float v[4] = {};
    UiEvent e;
    // A multimap keeps entries with equal keys in the order they were added, so of two moves in
    // one frame the one added later wins.
    auto put = [&](long frame, UiEvent ev) { events_.emplace(frame, std::move(ev)); };
    auto move = [&](long frame, float x, float y) {
        UiEvent m;
        m.kind = UiEvent::mouse;
        m.x = x;
        m.y = y;
        put(frame, m);
    };
    auto button = [&](long frame, int b, bool down) {
        UiEvent m;
        m.kind = down ? UiEvent::button_down : UiEvent::button_up;
        m.button = b;
        put(frame, m);
    };
    if (kind == "move" || kind == "click" || kind == "right-click" || kind == "double-click") {
        if (!parse_numbers(rest, v, 2)) {
            why = kind + " wants FRAME:X,Y (" + spec + ")";
            return false;
        }
        move(f, v[0], v[1]);
        if (kind == "move")
            return true;
        const int b = kind == "right-click" ? 1 : 0;
        // Press and release get frames of their own after the move, so the item is drawn hovered
        // once before the press and ImGui sees both button changes.
        button(f + 1, b, true);
        button(f + 2, b, false);
        if (kind == "double-click") {
            // The second press comes two frames after the first. ImGui counts it as a double click
            // only within its time limit, so very long frame times would turn it into two clicks.
            button(f + 3, b, true);
            button(f + 4, b, false);
        }
        return true;
    }
    if (kind == "drag") {
        if (!parse_numbers(rest, v, 4)) {
            why = "drag wants FRAME:X1,Y1,X2,Y2 (" + spec + ")";
            return false;
        }
        move(f, v[0], v[1]);
        button(f + 1, 0, true);
        // Ten equal steps, the last one on the end point. "10:0,0,100,50" presses at frame 11,
        // moves by 10,5 in frames 12 to 21 and releases at 22, so the end point is drawn once with
        // the button still down.
        for (int i = 1; i <= 10; ++i)
            move(f + 1 + i, v[0] + (v[2] - v[0]) * i / 10.0f, v[1] + (v[3] - v[1]) * i / 10.0f);
        button(f + 12, 0, false);
        return true;
    }
    if (kind == "wheel") {
        if (!parse_numbers(rest, v, 1)) {
            why = "wheel wants FRAME:N (" + spec + ")";
            return false;
        }
        e.kind = UiEvent::wheel;
        e.amount = v[0];
        put(f, e);
        return true;
    }
    if (kind == "key") {
        std::string name = rest;
        // Strips one modifier per round, in whatever order they come: "ctrl+shift+Z" sets ctrl,
        // then shift, and leaves "Z" for the table, where case counts.
        for (;;) {
            if (name.rfind("ctrl+", 0) == 0)
                e.ctrl = true;
            else if (name.rfind("shift+", 0) == 0)
                e.shift = true;
            else if (name.rfind("alt+", 0) == 0)
                e.alt = true;
            else
                break;
            name = name.substr(name.find('+') + 1);
        }
        const KeyName* k = nullptr;
        for (const KeyName& candidate : k_keys)
            if (name == candidate.name)
                k = &candidate;
        if (!k) {
            why = "no key " + name;
            return false;
        }
        e.kind = UiEvent::key_down;
        e.key = k->code;
        // put() takes a copy, so the same event can be turned into the release for the next frame.
        put(f, e);
        e.kind = UiEvent::key_up;
        put(f + 1, e);
        return true;
    }
    if (kind == "type") {
        e.kind = UiEvent::text;
        e.chars = rest;
        put(f, e);
        return true;
    }
    why = "no input action " + kind;
    return false;
}

void UiScript::set_goals(const UiGoals& goals)
{
    goals_ = goals;
    stage_ = Stage::open_options;
    step_ = Step::locate;
    // A section or a search needs the options window, so either of them starts at opening it even
    // when open_options is false. Only a lone panel tab skips that part.
    if (!goals_.open_options && goals_.options_section < 0 && goals_.options_search.empty())
        stage_ = Stage::panel_tab;
    // Without any goal the stage stays done, which scripted() and goals_done() rely on.
    if (stage_ == Stage::panel_tab && goals_.panel_tab < 0)
        stage_ = Stage::done;
}

void UiScript::set_key_map(ImGuiIO& io)
{
    for (const KeyName& k : k_keys)
        io.KeyMap[k.imgui_key] = k.code;
}

// The order inside matters: old key releases first, then the goal's pointer, then the scripted
// events, which can override both, and last the held state written to io.
void UiScript::before_frame(long frame, ImGuiIO& io)
{
    // Done before this frame's events, so a key pressed again right now is not cleared by its
    // earlier release.
    for (int k : keys_up_)
        io.KeysDown[k] = false;
    keys_up_.clear();
    if (stage_ != Stage::done && frame >= goals_.start)
        goal_before(frame, io);
    // Outside the stage test on purpose: next_stage() requests a last pointer move at the moment
    // it sets the stage to done. The request is used once, but the position stays in mouse_x_ and
    // mouse_y_.
    if (goal_mouse_) {
        mouse_set_ = true;
        mouse_x_ = goal_x_;
        mouse_y_ = goal_y_;
        buttons_[0] = goal_down_;
        goal_mouse_ = false;
    }
    auto [first, last] = events_.equal_range(frame);
    for (auto it = first; it != last; ++it) {
        const UiEvent& e = it->second;
        switch (e.kind) {
        case UiEvent::mouse:
            mouse_set_ = true;
            mouse_x_ = e.x;
            mouse_y_ = e.y;
            break;
        case UiEvent::button_down:
        case UiEvent::button_up:
            mouse_set_ = true;
            buttons_[e.button] = e.kind == UiEvent::button_down;
            break;
        case UiEvent::wheel:
            io.MouseWheel += e.amount;
            break;
        case UiEvent::key_down:
            ctrl_ = e.ctrl;
            shift_ = e.shift;
            alt_ = e.alt;
            mods_set_ = true;
            io.KeysDown[e.key] = true;
            break;
        case UiEvent::key_up:
            ctrl_ = shift_ = alt_ = false;
            mods_set_ = true;
            keys_up_.push_back(e.key);
            io.KeysDown[e.key] = false;
            break;
        case UiEvent::text:
            io.AddInputCharactersUTF8(e.chars.c_str());
            break;
        }
    }
    // From the first scripted mouse input on, the held position and buttons replace the backend's
    // values in every frame. Until then the real mouse is left alone.
    if (mouse_set_) {
        io.MousePos = ImVec2(mouse_x_, mouse_y_);
        for (int b = 0; b < 3; ++b)
            io.MouseDown[b] = buttons_[b];
    }
    if (mods_set_) {
        io.KeyCtrl = ctrl_;
        io.KeyShift = shift_;
        io.KeyAlt = alt_;
    }
}

void UiScript::after_frame(long frame)
{
    if (stage_ != Stage::done && frame >= goals_.start)
        goal_after(frame);
}

// A failure also counts as done, so goals_done() alone does not tell success; failure() has to be
// empty too. Scripted events go on playing.
void UiScript::fail(const std::string& what)
{
    failure_ = what;
    stage_ = Stage::done;
}

// Moves to the next stage that has something to do. Each case steps stage_ on and falls through
// when that goal was not asked for: with no section but a search text, wait_options passes section
// and stops at search.
void UiScript::next_stage()
{
    step_ = Step::locate;
    switch (stage_) {
    case Stage::open_options:
        stage_ = Stage::wait_options;
        return;
    case Stage::wait_options:
        stage_ = Stage::section;
        if (goals_.options_section >= 0)
            return;
        [[fallthrough]];
    case Stage::section:
        stage_ = Stage::search;
        if (!goals_.options_search.empty())
            return;
        [[fallthrough]];
    case Stage::search:
        stage_ = Stage::panel_tab;
        if (goals_.panel_tab >= 0)
            return;
        [[fallthrough]];
    default:
        stage_ = Stage::done;
        // Out of the way, so no hover highlight stays in the picture.
        goal_mouse_ = true;
        goal_x_ = 5;
        goal_y_ = ImGui::GetIO().DisplaySize.y - 5;
        goal_down_ = false;
    }
}

// Each goal: locate its target's area from the last frame's windows, scan it until ImGui reports the
// wanted item under the mouse, press and release there; the search then types its text.
void UiScript::goal_before(long frame, ImGuiIO& io)
{
    if (step_ == Step::scan) {
        goal_mouse_ = true;
        goal_x_ = scan_x_;
        goal_y_ = scan_y_;
        goal_down_ = false;
    } else if (step_ == Step::press) {
        goal_mouse_ = true;
        goal_x_ = scan_x_;
        goal_y_ = scan_y_;
        goal_down_ = true;
    } else if (step_ == Step::release) {
        goal_mouse_ = true;
        goal_x_ = scan_x_;
        goal_y_ = scan_y_;
        goal_down_ = false;
    } else if (step_ == Step::scroll) {
        // ImGui gives the wheel to the window under the pointer, and the scan has just run past
        // the list's end, so the pointer goes back 10 pixels inside it first.
        goal_mouse_ = true;
        goal_x_ = scan_x_;
        goal_y_ = scan_end_ - 10;
        goal_down_ = false;
        io.MouseWheel -= 3;
    } else if (step_ == Step::type) {
        io.AddInputCharactersUTF8(goals_.options_search.c_str());
    }
    (void)frame;
}

void UiScript::goal_after(long frame)
{
    ImGuiContext& g = *GImGui;
    switch (step_) {
    // Sets the start, step, end and wanted id for the scan of the current stage. It runs again
    // after each scroll, which puts the scan back at the top of the list.
    case Step::locate: {
        ImGuiWindow* options = window_ending("###qelopt");
        if (stage_ == Stage::open_options) {
            if (options) { // already open
                next_stage();
                return;
            }
            ImGuiWindow* w = window_named(goals_.loader_window);
            if (!w)
                return fail("no loader window " + goals_.loader_window);
            // The first item under the tab's text line is the button that opens the options window.
            scan_x_ = w->InnerRect.Min.x + 24;
            scan_y_ = w->InnerRect.Min.y + 2;
            step_x_ = 0;
            step_y_ = 6; // less than a button's height
            scan_end_ = w->InnerRect.Max.y;
            want_id_ = 0;
        } else if (stage_ == Stage::wait_options) {
            if (options) {
                next_stage();
            } else if (frame > step_frame_ + 30) {
                fail("the options window did not open");
            }
            return;
        } else if (stage_ == Stage::section) {
            ImGuiWindow* list = options ? child_holding(options, "##o_secs") : nullptr;
            if (!list)
                return fail("no section list in the options window");
            const int i = goals_.options_section;
            // Rebuilds the id an item "sec" gets inside PushID(i) in the list window. If the
            // options window builds its ids differently, the scan finds nothing.
            const ImGuiID seed = ImHashData(&i, sizeof i, list->ID);
            want_id_ = ImHashStr("sec", 0, seed);
            scan_x_ = list->Pos.x + 20;
            scan_y_ = list->Pos.y + 2;
            step_x_ = 0;
            step_y_ = 10; // less than an entry's height
            scan_end_ = list->Pos.y + list->Size.y;
        } else if (stage_ == Stage::search) {
            if (!options)
                return fail("no options window for the search");
            const float fs = options->CalcFontSize();
            want_id_ = ImHashStr("##o_search", 0, options->ID);
            scan_x_ = options->Pos.x + 12;
            scan_y_ = options->Pos.y + options->Size.y - 1.6f * fs;
            step_x_ = 6;
            step_y_ = 0;
            scan_end_ = options->Pos.x + options->Size.x;
        } else if (stage_ == Stage::panel_tab) {
            ImGuiWindow* w = window_named(goals_.loader_window);
            // The bar's id is its label hashed with the window's id, which holds only while no
            // other id is pushed around it.
            ImGuiTabBar* bar = w ? g.TabBars.GetByKey(ImHashStr("qelset", 0, w->ID)) : nullptr;
            if (!bar || goals_.panel_tab >= bar->Tabs.Size)
                return fail("no tab " + std::to_string(goals_.panel_tab) + " in the loader tab's panel");
            const ImGuiTabItem& tab = bar->Tabs[goals_.panel_tab];
            want_id_ = tab.ID;
            // Starts 12 pixels into the tab, or at its middle if it is narrower than 24. With the
            // bar at 100, offset 80, no scrolling and width 60, the scan runs from 192 to 240.
            scan_x_ = bar->BarRect.Min.x + tab.Offset - bar->ScrollingAnim + std::min(tab.Width / 2, 12.0f);
            scan_y_ = (bar->BarRect.Min.y + bar->BarRect.Max.y) / 2;
            step_x_ = 2;
            step_y_ = 0;
            scan_end_ = bar->BarRect.Min.x + tab.Offset - bar->ScrollingAnim + tab.Width;
        } else {
            return;
        }
        step_ = Step::scan;
        step_frame_ = frame;
        return;
    }
    case Step::scan: {
        // The frame just drawn had the mouse at (scan_x_, scan_y_).
        const bool hit = g.HoveredId != 0 && (want_id_ ? g.HoveredId == want_id_ : true);
        if (hit) {
            step_ = Step::press;
            return;
        }
        scan_x_ += step_x_;
        scan_y_ += step_y_;
        // A list at y 100 with height 200 is probed at 102, 112 and so on to 292; 302 lies past
        // the end at 300 and causes a scroll. After eight scrolls the next miss ends in the
        // failure below.
        if (stage_ == Stage::section && step_y_ > 0 && scan_y_ > scan_end_ && scrolls_ < 8) {
            // The list scrolls: a wheel notch down over it, then the scan again from its top.
            ++scrolls_;
            step_ = Step::scroll;
            return;
        }
        if ((step_x_ > 0 && scan_x_ > scan_end_) || (step_y_ > 0 && scan_y_ > scan_end_)) {
            // Indexed by Stage, so the order must follow the enum. The empty entry stands for
            // wait_options, which does not scan.
            static const char* const k_names[] = {"the options button", "", "the options section",
                                                  "the options search", "the panel tab"};
            fail(std::string("could not find ") + k_names[static_cast<int>(stage_)]);
        }
        return;
    }
    case Step::press:
        step_ = Step::release;
        return;
    case Step::scroll:
        step_ = Step::locate;
        return;
    case Step::release:
        // The settle step counts from here: a release in frame 40 moves on in frame 42.
        step_frame_ = frame;
        if (stage_ == Stage::search) {
            step_ = Step::type;
            return;
        }
        step_ = Step::settle;
        return;
    case Step::type:
        step_ = Step::settle;
        // The wait starts over, since the typed text changes what the window shows.
        step_frame_ = frame;
        return;
    case Step::settle:
        // Two frames for what the click opened or changed to take its place.
        if (frame >= step_frame_ + 2)
            next_stage();
        // Starts the time limit for the options window only now, so frames spent scanning for the
        // button do not count against it.
        if (stage_ == Stage::wait_options)
            step_frame_ = frame;
        return;
    }
}
