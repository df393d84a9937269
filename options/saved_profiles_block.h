// The saved-profile block of both options UIs: choose, load and delete a stored profile, and store
// the current setup under a typed name. The library itself is services/saved_profiles.h.
#pragma once
#include <cstdint>

struct MeterPalette;

extern char g_saved_profile_name[48];
extern uint8_t g_saved_profile_delete_confirm;

// `in_options` is set in the options window and clear in the loader-tab panel.
void draw_saved_profiles(const MeterPalette& palette, bool in_options);
