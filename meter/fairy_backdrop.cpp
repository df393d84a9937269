#include "meter/fairy_backdrop.h"

void draw_fairy_backdrop(const MeterPalette&) {}
void draw_fairy_overlay(const MeterPalette&) {}
