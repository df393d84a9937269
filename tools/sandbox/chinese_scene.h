// The sandbox's Chinese scene (--chinese): the interface in Simplified Chinese and a squad with
// Chinese character names, so the Chinese font atlas shows in a screenshot.
#pragma once
#include <string>

#include "platform/gpu_texture.h"

struct ScriptedFight;

// Before load: a settings file in the add-on folder that chooses the Chinese interface.
bool write_chinese_settings(const std::string& addon_dir);
// After the fight is made: the squad's character names in Chinese.
void use_chinese_names(ScriptedFight& fight);
// The host's OpenGL textures for the add-on's own font atlases (the loader's swap-chain field).
const platform::HostTextureFunctions* sandbox_gl_textures();
