// The options window's open flag (the options draw the window, the menus and headers open it).
#pragma once
#include <cstdint>

extern uint8_t g_options_open;
