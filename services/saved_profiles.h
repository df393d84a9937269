// The saved-profile library "profile.txt": named profile texts, one "name TAB text" line each.
// (Least form: the list, its file, the cleaning, the store that the profile import needs and the
// delete; the options block that shows it comes with the options sections.)
//
// Two game clients may share the add-on folder, each with the list in its memory: every store and
// delete first takes in what another writer put into the file since this client last read or wrote
// it, so that no profile saved or deleted there is lost or brought back here, and holds the file
// from that read to its write, so that no save of the other falls between them. A written list
// begins with a line of its own and records the names deleted from it, each in a line of its own
// (lines with an empty name, which a reader of the list skips): an entry that the file lacks
// counts as deleted only when the file records it, so a file cut short deletes nothing.
//
// Render thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SavedProfile {
    std::string name; // 1 to 40 bytes
    std::string text; // 1 to 8000 bytes, begins with "QEL-PROFIL"
};

extern std::vector<SavedProfile> g_saved_profiles;
extern uint8_t g_profiles_loaded;
extern int32_t g_saved_profile_selection; // -1 none
// The last rewrite of the file succeeded (a store or delete reports success only then).
extern uint8_t g_saved_profiles_written;
// What the last load found. Only a file that was read, or none, may be rewritten: a file that exists
// but could not be read (held open by another program, no permission) would otherwise be replaced by
// the list in memory, which lacks everything it holds.
enum class ProfileFileState : uint8_t { missing, read, unreadable };
extern ProfileFileState g_saved_profiles_file;

constexpr size_t k_saved_profile_cap = 100;
constexpr size_t k_profile_name_max = 40;
constexpr size_t k_profile_text_max = 8000;
// What is read of the file: the list at its cap of names and texts stays below this. A larger file is
// read up to here and never written over.
constexpr size_t k_saved_profiles_file_max = 1024u * 1024u;
// How long (real time since its first try) the write of a store or delete waits for another
// client's save of the file; then it is not written (the toast says so) and the change stays in
// memory, for the next write. A frame tries for the file only this long: the wait is spread over
// frames, and no frame stalls the meter.
constexpr uint32_t k_saved_profiles_lock_wait_ms = 500;
constexpr uint32_t k_saved_profiles_lock_try_ms = 2;
// A store or delete found the file held by another client: its change is in the list, and its write
// is tried again each frame by serve_saved_profiles_write until it lands or the wait is over.
extern uint8_t g_saved_profiles_write_waiting;
// Shown when the waiting write lands (its caller sets it; empty: nothing to say).
extern std::string g_saved_profiles_waiting_toast;

enum class ProfileField : uint8_t { name, text };

// "<add-on folder>/profile.txt", empty without an add-on folder.
std::string saved_profiles_path();
void load_saved_profiles();
// Loads the list when it is not loaded; otherwise merges into it what another writer changed in the
// file since this client last read or wrote it, entry by entry (an entry is its name; a name a
// hand-edited file holds twice is two entries): another writer's new and changed entries come in,
// the ones it recorded as deleted go, and a change or delete of ours that the file has not taken
// yet (its write failed, or waits) stands. The selection follows its entry. A file that cannot be
// read whole leaves the list as it is and marks the file unreadable (the next write is refused); a
// file that is gone leaves it as it is too, and so does a hand-made file cut short (its last line
// has no line end) or one that holds the first part of our own failed write: neither tells of
// another writer's deletes or changes, and the next write puts the list back whole. Of a file of
// ours cut short, the whole lines before the cut count.
void refresh_saved_profiles();
// Rewrites the file from the list through a temporary file; a failed write, or a file that could not
// be read, keeps the old one and shows a toast (the list in memory keeps the change).
bool save_saved_profiles();
// The cleaned field; empty when it cannot be used.
std::string sanitize_profile_field(std::string_view input, ProfileField kind);
// Index of the stored entry; -1 for an unusable name or text, -2 when the list is full and the name new.
// Refreshes the list first, so the index is one of the list as it now stands. The file is held from
// that read to the write (platform::UpdateLock); while another client holds it, the write waits
// (g_saved_profiles_write_waiting), and past k_saved_profiles_lock_wait_ms the change stays in
// memory only, with the toast of a failed write.
int32_t store_saved_profile(std::string_view name, std::string_view text);
// Deletes the entry at `index` of the list as shown: refreshes the list, removes that entry (when
// another writer has not deleted it already), clears the selection and rewrites the file; true when
// the file was written (false too while the write waits for the file).
bool delete_saved_profile(int32_t index);
// Once a frame: the waiting write of a store or delete, tried again (a few milliseconds at most);
// when it lands, what another client saved meanwhile is taken in first.
void serve_saved_profiles_write();
// At unload, when no frame follows: the waiting write, for what is left of its wait.
void finish_saved_profiles_write();
