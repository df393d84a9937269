// The texts of one row of the "classic" and picture designs' row list (draw_classic_rows is declared
// with the other views in views/view_dispatch.h).
#pragma once
#include <string>
#include <string_view>

struct PlayerRow;

struct ClassicRowTexts {
    std::string main;             // by `metric` and `tab`
    bool main_per_second = false; // the main value is the per-second value
    bool main_percent = false;    // the main value is the integer percent
    std::string extra;            // by `tab` and `extra`, at most 95 characters
    std::string comparison;       // " · n %" or empty
};
void classic_row_texts(const PlayerRow& row, std::string_view metric, std::string_view tab, std::string_view extra,
                       ClassicRowTexts& out);
