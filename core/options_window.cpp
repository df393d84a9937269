/*
 * Defines the one shared open flag, which starts closed at 0.
 */
#include "core/options_window.h"

uint8_t g_options_open = 0;

