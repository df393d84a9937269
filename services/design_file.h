// The companion's design file "addon.ini": the look of its picture design, labels, specialisation
// names and the consumable list, reread when its write time changes; and the three stage pictures.
//
// [SECTION] The record
// [SECTION] Reading
// [SECTION] The frame's check
// [SECTION] Stage pictures from the companion
//
// Render thread only, but for the reading itself: a reread runs on a thread of its own, and a later
// check takes its finished record over. The two engine tables leave through g_design_map_sink.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct LiveViewModel;

// [SECTION] The record

struct DesignRecord {
    uint8_t loaded = 0;
    uint64_t file_time = 0; // write time of the file that was read, Unix seconds
    std::string theme;
    std::string lang;
    std::array<double, 3> thresholds = {15000, 25000, 32000};
    uint8_t effects = 1;
    std::array<int32_t, 3> focus = {50, 50, 50};
    uint8_t fairy_allowed = 0;
    double up_ms = 1000;
    double down_ms = 3000;
    double fade_ms = 300;
    std::array<std::string, 3> stage_pictures;
    std::map<std::string, std::string, std::less<>> labels;
    // The same labels, made once per read for the models to share (null while there are none).
    std::shared_ptr<const std::map<std::string, std::string, std::less<>>> shared_labels;
};

// Takes everything over from `from` and leaves it a default record.
void move_design_record(DesignRecord& to, DesignRecord& from);

extern DesignRecord g_design_file;
extern uint64_t g_design_file_check_ms;
extern std::string g_adopted_file_theme;
extern std::array<std::string, 3> g_stage_picture_paths;
extern std::array<uint64_t, 3> g_stage_picture_stamps;

using SpecLabelMap = std::map<uint32_t, std::string>;
using BuffSlotMap = std::map<uint32_t, int32_t>;

// Where the two tables go after a reread (and, emptied, when the file disappears): the live engine's
// published maps (publish_custom_name_map, publish_buff_slot_map); tests look in between. Each call
// replaces the previous table as a whole. Null members publish nothing.
struct DesignMapSink {
    void (*custom_names)(const SpecLabelMap& labels) = nullptr;
    void (*buff_slots)(const BuffSlotMap& slots) = nullptr;
};
extern DesignMapSink g_design_map_sink;

// Load: the default record, no adopted theme, the check due at once, no stage pictures (a read still
// running is stopped first and its result dropped).
void reset_design_file();

// [SECTION] Reading

// Lines are read in pieces of at most this many bytes.
constexpr size_t k_design_line_piece = 16383;
// The companion's file is a few kilobytes; one larger than this is not read, and everything stays as
// it was, as for a file that cannot be opened.
constexpr size_t k_design_file_max = 1024u * 1024u;
// The cons list and the label tables come from outside: past these counts further entries are dropped.
constexpr size_t k_design_list_cap = 4096;

// One line of the file (without its line end) into the record and the two tables.
void apply_design_line(std::string_view line, DesignRecord& record, SpecLabelMap& specs, BuffSlotMap& slots);
// The whole file text, line by line as the file reader splits it. Once `stop` is set, the remaining
// lines are left unread.
void read_design_text(std::string_view text, DesignRecord& record, SpecLabelMap& specs, BuffSlotMap& slots,
                      const std::atomic<bool>* stop = nullptr);

// The companion's folder ("<APPDATA>\QEL Dravenloom"), empty when unknown; and the design file in it.
std::string get_companion_folder();
std::string design_file_path();
// Unix seconds of the file's last write; false when `path` is no existing file.
bool get_file_mtime(const std::string& path, uint64_t* seconds);

// [SECTION] The frame's check

// Every frame. First takes over the record of a finished read: into g_design_file, its tables to the
// engine, its design into `theme` once, and the stage pictures located anew. Then, unless 2000 ms
// have passed since the last check (or none was made), nothing more; else it starts a read when the
// file's write time changed (none while one runs), returns to the defaults when the file is gone, and
// locates the stage pictures. Until a read is taken over, everything stays as it was.
void check_design_file(uint64_t now_ms);
constexpr uint64_t k_design_check_interval_ms = 2000;
// True from the start of a read until a check has taken it over (or it was stopped).
bool design_file_read_pending();
// Unload: stops a running read (it ends within one piece of the file) and drops its result.
void stop_design_file_read();

// [SECTION] Stage pictures from the companion

// A stage-picture path from a companion text ("TI") is outside input: accepted only for an existing
// image file (".png", ".jpg", ".jpeg") inside `designs_root`; never a UNC or device path, a ".."
// step, or a stream name. `designs_root` empty: nothing is accepted.
bool accept_stage_picture_path(std::string_view path, std::string_view designs_root);
// The companion's designs folder under the user's roaming application data ("" when unknown).
std::string companion_designs_root();
// Empties every picture path of the model that accept_stage_picture_path refuses.
void filter_stage_picture_paths(LiveViewModel& model);
