#include "meter/side_overlays.h"

void draw_streamer_tools() {}
