// [SECTION] State
// [SECTION] Window access
// [SECTION] Links and groups
// [SECTION] The frame step
#include "meter/docking.h"

#include <cmath>
#include <cstring>

#include <imgui.h>

#include "core/settings.h"
#include "core/window_records.h"
#include "meter/meter_window.h"
#include "uikit/vector_icons.h"

// [SECTION] State ------------------------------------------------------------------------------------

uint8_t g_undock_all_request = 0;
// Shared by the functions of the frame step. Its drag_window outlives g_dragged_window, which is
// cleared at the end of each step, so the release of the mouse can still be matched to a window.
DockDragState g_dock_drag;

void reset_docking_state()
{
    g_dock_drag = DockDragState{};
    g_undock_all_request = 0;
    // The idle value is -1 because 0 is a valid index, that of the first window.
    g_undock_request = -1;
}

// [SECTION] Window access ----------------------------------------------------------------------------

namespace {

// Snapping reaches this far; a window 13 pixels from an edge stays where it is.
constexpr float k_snap_distance = 12.0f;

// Indices are zero-based here. Index 0 has no slot and always counts as in use; the others depend
// on their slot.
bool in_use(int32_t n) { return n == 0 || window_slot_used(n); }

// Returns a reference to the stored settings, so writes through it last. The index is not checked;
// callers that take an outside index test in_use first.
WindowSettings& settings_of(int32_t n) { return n == 0 ? static_cast<WindowSettings&>(g_settings) : g_window_slots[n].settings; }
uint8_t& pos_request_of(int32_t n) { return n == 0 ? g_pos_reset_pending : g_window_slots[n].pos_reset_pending; }
uint8_t& size_request_of(int32_t n) { return n == 0 ? g_size_reset_pending : g_window_slots[n].size_reset_pending; }

char opposite(char side)
{
    switch (side) {
    case 't': return 'b';
    case 'b': return 't';
    case 'l': return 'r';
    case 'r': return 'l';
    default: return 'r'; // any other side places like "l"
    }
}

// Stores the link as a one-based digit and a side: set_link(1, 0, 'r') writes "1r" into the second
// window, meaning it sits to the right of the first. An earlier link of window n is overwritten,
// as there is room for one.
void set_link(int32_t n, int32_t target, char side)
{
    char* dk = settings_of(n).dk;
    dk[0] = static_cast<char>('1' + target);
    dk[1] = side;
    dk[2] = '\0';
    dk[3] = '\0';
    mark_settings_dirty();
}

// Zeroing the first byte is what makes dock_link_target return -1 afterwards.
void clear_link(int32_t n)
{
    std::memset(settings_of(n).dk, 0, sizeof settings_of(n).dk);
    mark_settings_dirty();
}

// Only meaningful while dock_link_target(n) is not -1; a cleared link yields a zero byte.
char link_side(int32_t n) { return settings_of(n).dk[1]; }

// The comparisons are strict, so windows that merely touch do not overlap: a from 0 to 100 and b
// starting at 100 give 100 < 100, which is false.
bool overlaps_horizontally(const WindowSettings& a, const WindowSettings& b) { return a.x < b.x + b.w && b.x < a.x + a.w; }
bool overlaps_vertically(const WindowSettings& a, const WindowSettings& b) { return a.y + a.h > b.y && a.y < b.y + b.h; }

} // namespace

// [SECTION] Links and groups -------------------------------------------------------------------------

int32_t dock_link_target(int32_t n)
{
    if (!in_use(n))
        return -1;
    const char c = settings_of(n).dk[0];
    if (c < '1' || c > '4')
        return -1;
    // The stored digit is one-based and the result zero-based: "2b" gives '2' - '1' = 1.
    const int32_t t = c - '1';
    return t != n && in_use(t) ? t : -1;
}

void place_docked_window(int32_t a, int32_t b, char side, bool match)
{
    const WindowSettings& A = settings_of(a);
    WindowSettings& B = settings_of(b);
    float w = B.w, h = B.h;
    if (match) {
        if (side == 't' || side == 'b')
            w = A.w;
        else if (side == 'l' || side == 'r')
            h = A.h;
    }
    // This setting overrides both `match` and the side: b takes the full size of a even when match
    // is false.
    if (g_settings.docks) {
        w = A.w;
        h = A.h;
    }
    // The position is worked out from the final size, so the size has to be settled first. For 't'
    // with A.y = 300 and h = 120, y becomes 180 and the bottom edge of b lies exactly on the top
    // edge of a.
    float x = 0, y = 0;
    switch (side) {
    case 't': x = A.x, y = A.y - h; break;
    case 'b': x = A.x, y = A.y + A.h; break;
    case 'r': x = A.x + A.w, y = A.y; break;
    default: x = A.x - w, y = A.y; break;
    }
    // Compared before the settings are overwritten. A group already in place therefore raises no
    // requests and does not dirty the settings, which matters because a drag lays the group out
    // again every frame.
    const bool moved = x != B.x || y != B.y;
    const bool resized = w != B.w || h != B.h;
    B.x = x;
    B.y = y;
    B.w = w;
    B.h = h;
    if (moved)
        pos_request_of(b) = 1;
    if (resized)
        size_request_of(b) = 1;
    if (moved || resized)
        mark_settings_dirty();
}

// Walks the links in both directions from the anchor, which itself stays where it is. Each window
// is placed against a neighbour that already has its final place, so any member can serve as
// anchor, not just the root.
int32_t relayout_dock_group(int32_t anchor, bool match)
{
    if (!in_use(anchor))
        return 0;
    bool placed[k_max_windows] = {};
    int32_t queue[k_max_windows];
    int32_t head = 0, tail = 0;
    queue[tail++] = anchor;
    placed[anchor] = true;
    while (head < tail) {
        const int32_t v = queue[head++];
        for (int32_t j = 0; j < k_max_windows; ++j) {
            if (placed[j] || !in_use(j))
                continue;
            // When j links to v, the stored side already says where j sits. When v links to j, the
            // side describes v and must be turned around: v below j means j goes on top of v.
            if (dock_link_target(j) == v)
                place_docked_window(v, j, link_side(j), match);
            else if (dock_link_target(v) == j)
                place_docked_window(v, j, opposite(link_side(v)), match);
            else
                continue;
            // Marking a window as placed keeps it from being queued twice, so the queue cannot
            // outgrow its array and links that form a circle still come to an end.
            placed[j] = true;
            queue[tail++] = j;
        }
    }
    return tail;
}

// The output array doubles as the search queue: entries before head have had their neighbours
// examined, those from head to size are still waiting.
int32_t collect_dock_group(int32_t n, int32_t out[4])
{
    if (!in_use(n))
        return 0;
    bool member[k_max_windows] = {};
    int32_t head = 0, size = 0;
    out[size++] = n;
    member[n] = true;
    while (head < size) {
        const int32_t v = out[head++];
        for (int32_t j = 0; j < k_max_windows; ++j)
            if (!member[j] && in_use(j) && (dock_link_target(j) == v || dock_link_target(v) == j)) {
                member[j] = true;
                out[size++] = j;
            }
    }
    return size;
}

void undock_window(int32_t n)
{
    if (!in_use(n))
        return;
    // Target and side are read before any link changes, since they are handed on to the windows
    // docked onto n and clear_link(n) wipes them.
    const int32_t target = dock_link_target(n);
    const char side = link_side(n);
    for (int32_t j = 0; j < k_max_windows; ++j) {
        if (j == n || !in_use(j) || dock_link_target(j) != n)
            continue;
        // If the third window sits right of the second and the second sits below the first,
        // releasing the second leaves the third below the first. When n and j link to each other,
        // j would end up linked to itself, so its link is cleared instead.
        if (target >= 0 && target != j)
            set_link(j, target, side);
        else
            clear_link(j);
    }
    clear_link(n);
    // Lays out what remains around the former target, so the windows that took over the link move
    // up to it. Window n is no longer in that group and keeps its place.
    if (target >= 0)
        relayout_dock_group(target, g_settings.dockw != 0);
}

bool is_window_docked(int32_t n)
{
    if (!in_use(n))
        return false;
    if (dock_link_target(n) >= 0)
        return true;
    for (int32_t j = 0; j < k_max_windows; ++j)
        if (j != n && in_use(j) && dock_link_target(j) == n)
            return true;
    return false;
}

// [SECTION] The frame step ---------------------------------------------------------------------------

static bool group_has_unlocked_member(int32_t n)
{
    // The group includes n itself, so a locked n only leads to true through another member that is
    // unlocked.
    int32_t group[4];
    const int32_t size = collect_dock_group(n, group);
    for (int32_t i = 0; i < size; ++i)
        if (!settings_of(group[i]).locked)
            return true;
    return false;
}

// False when a drag began with Shift this frame: the window was released and nothing else happens.
static bool follow_drag()
{
    // No report this frame is not the end of the drag: drag_window is kept, and the caller decides
    // by the mouse button.
    const int32_t d = g_dragged_window;
    if (d < 0 || !in_use(d))
        return true;
    // A new window number marks the start of a drag. Shift is sampled only here, so pressing or
    // releasing it later in the same drag changes nothing.
    if (d != g_dock_drag.drag_window) {
        g_dock_drag.drag_window = d;
        g_dock_drag.shift = ImGui::GetIO().KeyShift ? 1 : 0;
        if (g_dock_drag.shift) {
            if (is_window_docked(d))
                undock_window(d);
            return false;
        }
        // The dragged window is the anchor, so the rest of its group follows it.
        relayout_dock_group(d, g_settings.dockw != 0);
    } else if (!g_dock_drag.shift) {
        relayout_dock_group(d, g_settings.dockw != 0);
    }
    return true;
}

// Keeps the nearest edge so far. On a tie the earlier candidate stays, because the distance must
// be strictly smaller than `best`.
static void consider(float distance, int32_t w, char side, ImVec2 pos, float& best)
{
    if (distance <= k_snap_distance && distance < best) {
        best = distance;
        g_dock_drag.snap_target = w;
        g_dock_drag.snap_side = side;
        g_dock_drag.snap_pos = pos;
    }
}

static void search_snap()
{
    const int32_t d = g_dock_drag.drag_window;
    g_dock_drag.snap_target = -1;
    int32_t group[4];
    const int32_t size = collect_dock_group(d, group);
    // Members of the dragged group are no candidates: a link to one of them would close a circle
    // in the tree.
    auto in_group = [&](int32_t w) {
        for (int32_t i = 0; i < size; ++i)
            if (group[i] == w)
                return true;
        return false;
    };
    const WindowSettings& D = settings_of(d);
    // Starts one pixel beyond the reach so that a distance of exactly 12 still passes the strict
    // comparison with `best`.
    float best = k_snap_distance + 1.0f;
    for (int32_t w = 0; w < k_max_windows; ++w) {
        if (in_group(w) || !in_use(w))
            continue;
        const WindowSettings& W = settings_of(w);
        if (!W.visible || W.locked)
            continue;
        // Top and bottom edges only count while the windows share some horizontal extent;
        // otherwise a distant window at a matching height would attract the drag. If W ends at y =
        // 200 and D starts at y = 205, the distance is 5 and the side is 'b'.
        if (overlaps_horizontally(D, W)) {
            consider(std::fabs(D.y - (W.y + W.h)), w, 'b', ImVec2(W.x, W.y + W.h), best);
            consider(std::fabs(D.y + D.h - W.y), w, 't', ImVec2(W.x, W.y - D.h), best);
        }
        if (overlaps_vertically(D, W)) {
            consider(std::fabs(D.x - (W.x + W.w)), w, 'r', ImVec2(W.x + W.w, W.y), best);
            consider(std::fabs(D.x + D.w - W.x), w, 'l', ImVec2(W.x - D.w, W.y), best);
        }
    }
}

static void draw_snap_preview()
{
    // The box takes the target's width for 't' and 'b' and its height for 'l' and 'r', as the drop
    // places the window with match set. The points e0 and e1 span the shared edge, drawn as the
    // thick line.
    const WindowSettings& D = settings_of(g_dock_drag.drag_window);
    const WindowSettings& T = settings_of(g_dock_drag.snap_target);
    ImVec2 a, b, e0, e1;
    switch (g_dock_drag.snap_side) {
    case 't':
        a = ImVec2(T.x, T.y - D.h), b = ImVec2(T.x + T.w, T.y);
        e0 = ImVec2(T.x, T.y), e1 = ImVec2(T.x + T.w, T.y);
        break;
    case 'b':
        a = ImVec2(T.x, T.y + T.h), b = ImVec2(T.x + T.w, T.y + T.h + D.h);
        e0 = ImVec2(T.x, T.y + T.h), e1 = ImVec2(T.x + T.w, T.y + T.h);
        break;
    case 'l':
        a = ImVec2(T.x - D.w, T.y), b = ImVec2(T.x, T.y + T.h);
        e0 = ImVec2(T.x, T.y), e1 = ImVec2(T.x, T.y + T.h);
        break;
    default:
        a = ImVec2(T.x + T.w, T.y), b = ImVec2(T.x + T.w + D.w, T.y + T.h);
        e0 = ImVec2(T.x + T.w, T.y), e1 = ImVec2(T.x + T.w, T.y + T.h);
        break;
    }
    // The foreground list starts each frame with the loader atlas' texture, while the white pixel
    // of these shapes is the current font's atlas' (the Chinese one while it is pushed).
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    fg->PushTextureID(ImGui::GetFont()->ContainerAtlas->TexID);
    fg->AddRectFilled(a, b, 0x1c40ccffu);
    fg->AddRect(a, b, 0x9640ccffu, 0.0f, k_round_all_corners, 1.0f);
    fg->AddLine(e0, e1, 0xff40ccffu, 3.0f);
    fg->PopTextureID();
}

// T becomes the root of its own tree: the path T, its target, that one's target ... is turned
// around, each window linking back to the one before it with the opposite of its old side.
static void make_root(int32_t t)
{
    int32_t path[k_max_windows];
    char sides[k_max_windows];
    int32_t n = 0;
    path[n] = t;
    sides[n] = link_side(t);
    ++n;
    for (int32_t v = dock_link_target(t); v >= 0 && n < k_max_windows; v = dock_link_target(v)) {
        // Stored links may form a circle; the walk stops at the first window it meets again.
        bool seen = false;
        for (int32_t i = 0; i < n; ++i)
            seen = seen || path[i] == v;
        if (seen)
            break;
        path[n] = v;
        sides[n] = link_side(v);
        ++n;
    }
    // From the far end back toward T: each window links to the previous one on the path.
    for (int32_t i = n - 1; i >= 1; --i)
        set_link(path[i], path[i - 1], opposite(sides[i - 1]));
}

static void drop()
{
    const int32_t d = g_dock_drag.drag_window;
    const int32_t t = g_dock_drag.snap_target;
    const char s = g_dock_drag.snap_side;
    if (t >= 0 && g_settings.dock && in_use(t) && in_use(d)) {
        // A window holds a single outgoing link. If d has none, it links to t; if it has one, that
        // link must survive, so t is made the root of its tree and then links to d with the
        // opposite side.
        if (dock_link_target(d) < 0) {
            set_link(d, t, s);
        } else {
            if (dock_link_target(t) >= 0)
                make_root(t);
            set_link(t, d, opposite(s));
        }
        mark_settings_dirty();
        // Requested explicitly because place_docked_window asks for nothing when the settings
        // already hold the snapped position.
        pos_request_of(d) = 1;
        // First d moves to the edge of t, then the layout spreads from d. Seen from d, t lands
        // back where it was, and the other members of both groups line up with them.
        place_docked_window(t, d, s, true);
        relayout_dock_group(d, g_settings.dockw != 0);
    }
    g_dock_drag.drag_window = -1;
    g_dock_drag.snap_target = -1;
}

void run_docking_step()
{
    // 1, 2: requests.
    if (g_undock_request >= 0 && in_use(g_undock_request))
        undock_window(g_undock_request);
    g_undock_request = -1;
    if (g_undock_all_request) {
        g_undock_all_request = 0;
        // Slots that are not in use are wiped as well, so no old link comes back when one is
        // opened again.
        for (int32_t n = 0; n < k_max_windows; ++n)
            std::memset(settings_of(n).dk, 0, sizeof settings_of(n).dk);
        mark_settings_dirty();
    }
    // 3: a locked window leaves a group that it cannot hold still.
    for (int32_t n = 0; n < k_max_windows; ++n)
        if (in_use(n) && settings_of(n).locked && is_window_docked(n) && group_has_unlocked_member(n))
            undock_window(n);

    // 4 to 7: the drag.
    const bool go_on = follow_drag();
    // Button down continues the drag, button up with a remembered window ends it. In the frame
    // that returned false neither branch runs; a release in that same frame is handled by the next
    // step.
    const bool held = ImGui::IsMouseDown(ImGuiMouseButton_Left);
    const int32_t d = g_dock_drag.drag_window;
    if (!go_on) {
    } else if (held && d >= 0) {
        // Resizing moves edges too, so a target found earlier is dropped and letting go does not
        // dock.
        if (g_drag_resized) {
            g_dock_drag.snap_target = -1;
        } else {
            if (g_settings.dock && g_drag_moved && !settings_of(d).locked)
                search_snap();
            if (g_dock_drag.snap_target >= 0)
                draw_snap_preview();
        }
    } else if (!held && d >= 0) {
        drop();
    }

    // 8, 9: the frame's drag report, and links that name nothing.
    g_dragged_window = -1;
    // The report covers one frame and has to be made anew for the next step.
    g_drag_moved = 0;
    g_drag_resized = 0;
    // Runs last, so links to windows that are no longer in use are removed after the requests and
    // the drop have done their work.
    for (int32_t n = 0; n < k_max_windows; ++n)
        if (in_use(n) && settings_of(n).dk[0] != '\0' && dock_link_target(n) < 0)
            clear_link(n);
}
