// The bar under a viewed replay's picture: a timeline of the recording
// (the part played, a tick for each check, the divergence in red, where
// the run stands) and a line of text (frame, time, speed, state) in a
// 3x5 pixel font, all at the picture's scale.  It is the window's drawing,
// outside the 320x200 picture, which stays what the program drew.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/sdl/front_detail.h"
#include "frontend/sdl/sdl_front.h"
#include "platform/devices.h"

namespace sdlfront {

namespace {

ViewerBar bar;

// Three columns by five rows, bit 2 the left column; the characters the
// bar's line uses.
struct Glyph {
    char c;
    uint8_t rows[5];
};

constexpr Glyph GLYPHS[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {':', {0, 2, 0, 2, 0}}, {'.', {0, 0, 0, 0, 2}},
    {'/', {1, 1, 2, 4, 4}}, {'x', {0, 5, 2, 5, 0}}, {'A', {2, 5, 7, 5, 5}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'G', {7, 4, 5, 5, 7}}, {'I', {7, 2, 2, 2, 7}}, {'L', {4, 4, 4, 4, 7}},
    {'P', {7, 5, 7, 4, 4}}, {'R', {6, 5, 6, 5, 5}}, {'S', {7, 4, 7, 1, 7}}, {'U', {5, 5, 5, 5, 7}},
    {'V', {5, 5, 5, 5, 2}}, {'T', {7, 2, 2, 2, 2}},
};

const Glyph* glyphOf(char c) {
    for (const Glyph& g : GLYPHS) {
        if (g.c == c) {
            return &g;
        }
    }
    return nullptr;
}

struct Painter {
    SDL_Surface* surface;
    int x0, y0, s;
    // A block of bar units (w by h at bar position x, y) in one colour,
    // kept inside the surface.
    void fill(int x, int y, int w, int h, uint32_t rgb) const {
        SDL_Rect r{x0 + x * s, y0 + y * s, w * s, h * s};
        SDL_Rect all{0, 0, surface->w, surface->h};
        SDL_Rect cut;
        if (SDL_IntersectRect(&r, &all, &cut) == SDL_TRUE) {
            SDL_FillRect(surface, &cut, SDL_MapRGB(surface->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        }
    }
    void text(int x, int y, const std::string& line, uint32_t rgb) const {
        for (char c : line) {
            if (const Glyph* g = glyphOf(c)) {
                for (int row = 0; row < 5; ++row) {
                    for (int col = 0; col < 3; ++col) {
                        if ((g->rows[row] >> (2 - col)) & 1) {
                            fill(x + col, y + row, 1, 1, rgb);
                        }
                    }
                }
            }
            x += 4;
        }
    }
};

constexpr int LEFT = 4;
constexpr int WIDTH = pc::FRAME_WIDTH - 2 * LEFT;

int xOf(uint32_t frame) {
    const uint32_t end = bar.end == 0 ? 1 : bar.end;
    const uint32_t f = frame > end ? end : frame;
    return LEFT + static_cast<int>(static_cast<uint64_t>(f) * (WIDTH - 1) / end);
}

std::string speedText(int log2) {
    return log2 >= 0 ? "x" + std::to_string(1 << log2) : "x1/" + std::to_string(1 << -log2);
}

}  // namespace

void showViewerBar(const ViewerBar& shown) { bar = shown; }

std::string viewerBarText(const ViewerBar& b) {
    const uint32_t tenths = b.frame * 10 / pc::REFRESH_HZ;
    char time[32];
    std::snprintf(time, sizeof time, "%u:%02u.%u", tenths / 600, tenths / 10 % 60, tenths % 10);
    std::string line = std::to_string(b.frame) + "/" + std::to_string(b.end) + "  " + time + "  " +
                       speedText(b.speedLog2);
    if (b.live) {
        line += "  LIVE";
    } else if (b.paused) {
        line += "  PAUSED";
    }
    if (b.diverged) {
        line += "  DIVERGES AT " + std::to_string(b.divergedAt);
    }
    return line;
}

namespace detail {

void drawViewerBar(SDL_Surface* surface, int x0, int y0, int s) {
    const Painter p{surface, x0, y0, s};
    p.fill(0, 0, pc::FRAME_WIDTH, VIEWER_BAR_ROWS, 0x000000);
    p.fill(LEFT, 2, WIDTH, 2, 0x404040);
    p.fill(LEFT, 2, xOf(bar.frame) - LEFT + 1, 2, 0xA0A0A0);
    for (uint32_t c : bar.checks) {
        p.fill(xOf(c), 1, 1, 4, 0x40C040);
    }
    if (bar.diverged) {
        p.fill(xOf(bar.divergedAt) - 1, 0, 3, 6, 0xE03030);
    }
    p.fill(xOf(bar.frame), 0, 1, 6, 0xFFFFFF);
    p.text(LEFT, 8, viewerBarText(bar), bar.diverged ? 0xE03030 : 0xC0C0C0);
}

}  // namespace detail

}  // namespace sdlfront
