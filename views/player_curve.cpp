// The "Kurve" tab's chart: the 5-second and running averages of a per-second series with a value
// grid, a time axis and the phase markers.
//
// [SECTION] DPS curve
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/ui_text.h"
#include "liveview/number_format.h"
#include "views/player_window.h"
#include "views/value_series.h"

// [SECTION] DPS curve

namespace {

constexpr uint32_t k_average_gold = 0xff6ab2d8u;
constexpr uint32_t k_average_blue = 0xffffd09au;

// How far apart two colours look: the RGB distance weighted by the mean red ("redmean"), 0 to
// about 765.
double colour_distance(uint32_t a, uint32_t b)
{
    const double r1 = a & 0xffu, g1 = (a >> 8) & 0xffu, b1 = (a >> 16) & 0xffu;
    const double r2 = b & 0xffu, g2 = (b >> 8) & 0xffu, b2 = (b >> 16) & 0xffu;
    const double rm = (r1 + r2) / 2, dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
    return std::sqrt((2 + rm / 256) * dr * dr + 4 * dg * dg + (2 + (255 - rm) / 256) * db * db);
}

} // namespace

uint32_t curve_average_colour(uint32_t line_colour)
{
    // Gold beside every class colour but the yellow and orange ones, which it looks like.
    const double gold = colour_distance(line_colour, k_average_gold);
    return gold >= 120 || gold >= colour_distance(line_colour, k_average_blue) ? k_average_gold : k_average_blue;
}

double curve_grid_step(double top)
{
    // The smallest of 1, 2 and 5 times a power of ten that splits the scale into at most four
    // steps; never below 1, the values being whole damage per second.
    const double want = std::max(1.0, top / 4);
    const double ten = std::pow(10.0, std::floor(std::log10(want)));
    for (const double d : {1.0, 2.0, 5.0, 10.0})
        if (d * ten >= want * (1 - 1e-9))
            return d * ten;
    return 10 * ten;
}

int curve_time_step(size_t n)
{
    if (n <= 240)
        return 30;
    if (n <= 600)
        return 60;
    if (n <= 1200)
        return 120;
    return 300;
}

void draw_dps_curve_chart(ImDrawList* dl, ImVec2 p, float W, float H, float fs, const std::vector<double>& q,
                          const std::vector<PhaseEntry>* phases, uint32_t colour)
{
    const size_t n = q.size();
    if (n < 2)
        return;
    dl->AddRectFilled(p, ImVec2(p.x + W, p.y + H), 0x5a000000u, 3.0f);
    static std::vector<double> a5, c; // render thread only
    a5.resize(n);
    c.resize(n);
    double window = 0, running = 0, top = 1;
    for (size_t i = 0; i < n; ++i) {
        window += q[i];
        if (i >= 5)
            window -= q[i - 5];
        running += q[i];
        a5[i] = window / static_cast<double>(std::min<size_t>(i + 1, 5));
        c[i] = running / static_cast<double>(i + 1);
        top = std::max({top, a5[i], c[i]});
    }
    const double T = 1.1 * top;
    const float L = p.x + 3.4f * fs, R = p.x + W - 10, Y0 = p.y + 1.6f * fs, Y1 = p.y + H - 1.5f * fs;
    const float span = static_cast<float>(n - 1);
    auto y_of = [&](double v) {
        const double f = v == v ? v / T : 0.0;
        return Y1 - static_cast<float>(f) * (Y1 - Y0);
    };
    auto x_of = [&](double i) { return L + static_cast<float>(i / span) * (R - L); };
    constexpr uint32_t axis = 0xff9c9696u;
    const double grid = curve_grid_step(T);
    for (int k = 0; k * grid <= T * (1 + 1e-9); ++k) {
        const double v = k * grid;
        const float y = y_of(v);
        dl->AddLine(ImVec2(L, y), ImVec2(R, y), k == 0 ? 0x32ffffffu : 0x12ffffffu, 1.0f);
        const std::string label = format_compact_value(v);
        dl->AddText(ImVec2(L - 6 - ImGui::CalcTextSize(label.c_str()).x, y - 0.5f * fs), axis, label.c_str());
    }
    // Time labels and phase markers that would run into the previous one are left out: a long fight
    // with many phases would otherwise pile up text beyond the draw list's 16-bit indices.
    const int step = curve_time_step(n);
    float last_right = -1e30f;
    for (size_t t = 0; t < n; t += static_cast<size_t>(step)) {
        const float x = x_of(static_cast<double>(t));
        const std::string label = format_mm_ss(static_cast<double>(t) * 1000);
        const float w = ImGui::CalcTextSize(label.c_str()).x;
        dl->AddLine(ImVec2(x, Y1), ImVec2(x, Y1 + 4), axis, 1.0f);
        if (x - w / 2 < last_right + 4)
            continue;
        dl->AddText(ImVec2(x - w / 2, Y1 + 5), axis, label.c_str());
        last_right = x + w / 2;
    }
    if (phases) {
        float marker_right = -1e30f;
        for (const PhaseEntry& ph : *phases) {
            const float x = x_of(ph.start_ms / 1000);
            if (!(x >= L && x <= R) || x < marker_right)
                continue;
            for (float y = Y0; y < Y1; y += 6)
                dl->AddLine(ImVec2(x, y), ImVec2(x, std::min(y + 3, Y1)), 0x7896d6ecu, 1.0f);
            const std::string label = "P" + std::to_string(static_cast<int64_t>(ph.index) + 1);
            dl->AddText(ImVec2(x + 3, Y0), 0xc896d6ecu, label.c_str());
            marker_right = x + 3 + ImGui::CalcTextSize(label.c_str()).x + 2;
        }
    }
    static std::vector<ImVec2> points; // render thread only
    points.resize(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = ImVec2(x_of(static_cast<double>(i)), y_of(a5[i]));
    draw_series_polyline(dl, points.data(), static_cast<int>(n), colour, 2.0f);
    for (size_t i = 0; i < n; ++i)
        points[i].y = y_of(c[i]);
    const uint32_t average = curve_average_colour(colour);
    draw_series_polyline(dl, points.data(), static_cast<int>(n), average, 1.6f);

    const float y0 = p.y + 5, x0 = L + 4;
    dl->AddRectFilled(ImVec2(x0, y0 + 0.4f * fs), ImVec2(x0 + 14, y0 + 0.4f * fs + 3), colour);
    const std::string five = translate("5-s-Schnitt"), since = translate("Schnitt seit Start");
    dl->AddText(ImVec2(x0 + 18, y0), 0xffe0dcdcu, five.c_str());
    const float x1 = x0 + 18 + ImGui::CalcTextSize(five.c_str()).x + 14;
    dl->AddRectFilled(ImVec2(x1, y0 + 0.4f * fs), ImVec2(x1 + 14, y0 + 0.4f * fs + 3), average);
    dl->AddText(ImVec2(x1 + 18, y0), 0xffe0dcdcu, since.c_str());
}
