// Scripted input for the sandbox host: mouse moves, clicks, drags and wheel turns at given frames, key
// presses and typed text, and a few goals that find their target on screen (the loader tab's options
// button, a section of the options window, its search field, a tab of the loader tab's panel). All of
// it goes into ImGui's input state between the platform backend's frame start and ImGui::NewFrame,
// as a user's input would, so the add-on cannot tell it from real input.
//
// Action texts (frames count from 0, coordinates are screen pixels):
//   move F:X,Y          click F:X,Y          right-click F:X,Y      double-click F:X,Y
//   drag F:X1,Y1,X2,Y2  (press at F+1, ten frames of moving, release)
//   wheel F:N           (N notches, positive away from the user)
//   key F:NAME          (ctrl+, shift+ and alt+ in front; names: Enter, Escape, Tab, Backspace, Delete,
//                        Space, Up, Down, Left, Right, Home, End, PageUp, PageDown, A, C, V, X, Y, Z)
//   type F:TEXT         (UTF-8)
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ImGuiIO;

struct UiEvent {
    enum Kind { mouse, button_down, button_up, wheel, key_down, key_up, text } kind = mouse;
    float x = 0, y = 0;
    int button = 0;
    float amount = 0;
    int key = 0;
    bool ctrl = false, shift = false, alt = false;
    std::string chars;
};

// What the goals look for, in this order, from `start` frame on.
struct UiGoals {
    long start = 8;
    bool open_options = false;
    int options_section = -1; // index in the options window's section list
    std::string options_search;
    int panel_tab = -1;       // index in the loader tab's panel
    std::string loader_window; // the host's window that holds the loader tab
};

class UiScript {
public:
    // Adds one action ("click", "10:860,95"); false with a reason for a malformed one.
    bool add(const std::string& kind, const std::string& spec, std::string& why);
    void set_goals(const UiGoals& goals);
    // The host's key codes into io.KeyMap (GLFW's codes, as the windowed host's backend sets them).
    static void set_key_map(ImGuiIO& io);
    // Between the backend's frame start and ImGui::NewFrame of frame `frame`.
    void before_frame(long frame, ImGuiIO& io);
    // After ImGui::Render of that frame: what the frame showed moves the goals on.
    void after_frame(long frame);
    // False while a goal is still looking for its target; `failure` names a goal that gave up.
    bool goals_done() const { return stage_ == Stage::done; }
    const std::string& failure() const { return failure_; }
    // True when the run has scripted input or a screen to reach (before its first frame).
    bool scripted() const { return !events_.empty() || stage_ != Stage::done; }

private:
    enum class Stage { open_options, wait_options, section, search, panel_tab, done };
    enum class Step { locate, scan, scroll, press, release, type, settle };
    void next_stage();
    void goal_before(long frame, ImGuiIO& io);
    void goal_after(long frame);
    void fail(const std::string& what);

    std::multimap<long, UiEvent> events_;
    UiGoals goals_;
    Stage stage_ = Stage::done;
    Step step_ = Step::locate;
    long step_frame_ = 0;
    float scan_x_ = 0, scan_y_ = 0, step_x_ = 0, step_y_ = 0, scan_end_ = 0;
    uint32_t want_id_ = 0; // 0: the first item the scan hovers
    int scrolls_ = 0;
    bool goal_mouse_ = false;
    float goal_x_ = 0, goal_y_ = 0;
    bool goal_down_ = false;
    std::string failure_;

    // The state the script holds.
    bool mouse_set_ = false;
    float mouse_x_ = 0, mouse_y_ = 0;
    bool buttons_[3] = {};
    std::vector<int> keys_down_, keys_up_;
    bool ctrl_ = false, shift_ = false, alt_ = false, mods_set_ = false;
};
