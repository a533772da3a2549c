// The sprite blitters beside Allegro 4 and SDL2 on 8-bit bitmaps, and a
// plain copy of the same output bytes as the reference rate.
//
// Every case draws one sprite, centred on (160, 100) of a 320x200 frame,
// per iteration.  The sprites are discs with scattered holes, about a third
// of their pixels transparent (colour 0), the rest in colours 1-255.
//
// Run: bench_sprites --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// Names are case/size[/variant]/who, who being ours, allegro, sdl (or
// sdl-nokey, see the scaled cases) or copy.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>
#undef MIN
#undef MAX
#undef MID

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/graphics.h"
#include "sprites/bank.h"
#include "sprites/blit.h"
#include "sprites/transform.h"
#include "sprites/trig.h"

namespace {

constexpr int CX = 160;
constexpr int CY = 100;

struct Sprite {
    int size;
    uint8_t slot;
    BITMAP* allegro;
    SDL_Surface* sdl;       // same palette as the frame
    SDL_Surface* sdlRemap;  // a palette that maps through the colour map
};

uint8_t frame[BACK_BUFFER_SIZE];
uint8_t colourMap[256];
BITMAP* allegroFrame = nullptr;
SDL_Surface* sdlFrame = nullptr;
COLOR_MAP allegroLit;
std::vector<Sprite> sprites;

uint8_t spritePixel(int size, int c, int r, uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    const int dx = 2 * c + 1 - size;
    const int dy = 2 * r + 1 - size;
    const bool inDisc = dx * dx + dy * dy <= size * size;
    const bool hole = ((seed >> 16) % 100) < 12;
    if (!inDisc || hole) {
        return 0;
    }
    return static_cast<uint8_t>(1 + (c * 7 + r * 13) % 255);
}

void setUp() {
    backBuffer = frame;
    setClipRect(0, 0, 319, 199);  // as the display start-up leaves it
    buildTrigTables();
    for (int p = 0; p < 256; ++p) {
        colourMap[p] = static_cast<uint8_t>(p == 0 ? 0 : 1 + (p * 101) % 255);
    }

    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    allegroFrame = create_bitmap_ex(8, SCREEN_WIDTH, SCREEN_HEIGHT);
    for (int c = 0; c < 256; ++c) {
        for (int p = 0; p < 256; ++p) {
            allegroLit.data[c][p] = colourMap[p];
        }
    }
    color_map = &allegroLit;

    SDL_Init(0);
    sdlFrame = SDL_CreateRGBSurfaceWithFormat(0, SCREEN_WIDTH, SCREEN_HEIGHT, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Color grey[256];
    SDL_Color remapped[256];
    for (int i = 0; i < 256; ++i) {
        grey[i] = {static_cast<Uint8>(i), static_cast<Uint8>(255 - i), static_cast<Uint8>(i ^ 0x55), 255};
    }
    for (int i = 0; i < 256; ++i) {
        remapped[i] = grey[colourMap[i]];
    }
    SDL_SetPaletteColors(sdlFrame->format->palette, grey, 0, 256);

    uint32_t seed = 1;
    for (int size : {16, 64, 127}) {
        Sprite s{size, newBMap(static_cast<int16_t>(size), static_cast<int16_t>(size)),
                 create_bitmap_ex(8, size, size),
                 SDL_CreateRGBSurfaceWithFormat(0, size, size, 8, SDL_PIXELFORMAT_INDEX8),
                 SDL_CreateRGBSurfaceWithFormat(0, size, size, 8, SDL_PIXELFORMAT_INDEX8)};
        SDL_SetPaletteColors(s.sdl->format->palette, grey, 0, 256);
        SDL_SetPaletteColors(s.sdlRemap->format->palette, remapped, 0, 256);
        for (int r = 0; r < size; ++r) {
            for (int c = 0; c < size; ++c) {
                const uint8_t p = spritePixel(size, c, r, seed);
                bmapTable.pixels[s.slot][r * size + c] = p;
                s.allegro->line[r][c] = p;
                static_cast<uint8_t*>(s.sdl->pixels)[r * s.sdl->pitch + c] = p;
                static_cast<uint8_t*>(s.sdlRemap->pixels)[r * s.sdlRemap->pitch + c] = p;
            }
        }
        SDL_SetColorKey(s.sdl, SDL_TRUE, 0);
        SDL_SetColorKey(s.sdlRemap, SDL_TRUE, 0);
        sprites.push_back(s);
    }
}

// The reference: a row-by-row copy of a w x h block into the frame.
void copyBlock(benchmark::State& state, int w, int h) {
    std::vector<uint8_t> src(static_cast<std::size_t>(w) * h, 7);
    w = std::min(w, SCREEN_WIDTH);
    h = std::min(h, SCREEN_HEIGHT - 1);
    const int x0 = std::max(0, CX - w / 2);
    const int y0 = std::max(0, CY - h / 2);
    for (auto _ : state) {
        for (int r = 0; r < h; ++r) {
            std::memcpy(frame + (y0 + r) * SCREEN_WIDTH + x0, src.data() + r * w, static_cast<std::size_t>(w));
        }
        benchmark::ClobberMemory();
    }
}

template <typename Draw>
void add(const std::string& name, Draw draw) {
    benchmark::RegisterBenchmark(name.c_str(), [draw](benchmark::State& state) {
        for (auto _ : state) {
            draw();
            benchmark::ClobberMemory();
        }
    });
}

void addCopy(const std::string& name, int w, int h) {
    benchmark::RegisterBenchmark(name.c_str(), [w, h](benchmark::State& state) { copyBlock(state, w, h); });
}

void registerAll() {
    for (const Sprite& s : sprites) {
        const std::string n = std::to_string(s.size);
        const int x0 = CX - s.size / 2;
        const int y0 = CY - s.size / 2;

        add("plain/" + n + "/ours", [s] { drawBMap(s.slot, CX, CY, BMAP_CENTRE); });
        add("plain/" + n + "/allegro", [s, x0, y0] { draw_sprite(allegroFrame, s.allegro, x0, y0); });
        add("plain/" + n + "/sdl", [s, x0, y0] {
            SDL_Rect at{x0, y0, 0, 0};
            SDL_BlitSurface(s.sdl, nullptr, sdlFrame, &at);
        });
        addCopy("plain/" + n + "/copy", s.size, s.size);

        add("remap/" + n + "/ours", [s] { drawBMapRemapped(s.slot, CX, CY, BMAP_CENTRE, colourMap); });
        add("remap/" + n + "/allegro", [s, x0, y0] { draw_lit_sprite(allegroFrame, s.allegro, x0, y0, 128); });
        add("remap/" + n + "/sdl", [s, x0, y0] {
            SDL_Rect at{x0, y0, 0, 0};
            SDL_BlitSurface(s.sdlRemap, nullptr, sdlFrame, &at);
        });
        addCopy("remap/" + n + "/copy", s.size, s.size);

        for (int scale : {128, 256, 512}) {
            const std::string v = "scaled/" + n + "/x" + (scale == 128 ? "0.5" : scale == 256 ? "1" : "2");
            const int out = s.size * scale / 256;
            const int ox = CX - out / 2;
            const int oy = CY - out / 2;
            add(v + "/ours", [s, scale] { drawBMapScaled(s.slot, static_cast<int16_t>(scale), CX, CY); });
            add(v + "/allegro", [s, out, ox, oy] { stretch_sprite(allegroFrame, s.allegro, ox, oy, out, out); });
            if (scale == 256) {
                add(v + "/sdl", [s, out, ox, oy] {
                    SDL_Rect at{ox, oy, out, out};
                    SDL_BlitScaled(s.sdl, nullptr, sdlFrame, &at);
                });
            } else {
                // SDL_BlitScaled refuses 8-bit surfaces at any other size
                // ("Blit combination not supported"); SDL_SoftStretch does
                // them, but copies every pixel (it has no colour key) and
                // refuses a destination that does not fit (it does not clip).
                SDL_Rect trial{ox, oy, out, out};
                if (SDL_SoftStretch(s.sdl, nullptr, sdlFrame, &trial) == 0) {
                    add(v + "/sdl-nokey", [s, out, ox, oy] {
                        SDL_Rect at{ox, oy, out, out};
                        SDL_SoftStretch(s.sdl, nullptr, sdlFrame, &at);
                    });
                }
            }
            addCopy(v + "/copy", out, out);
        }

        // Table steps: 1920 a turn; Allegro's fixed angles: 256 a turn.
        // At least one angle in every octant, and the right angles 0 and 90.
        for (int degrees : {0, 10, 45, 70, 90, 120, 160, 200, 250, 300, 340}) {
            const std::string v = "rotated/" + n + "/" + std::to_string(degrees) + "deg";
            const int16_t step = static_cast<int16_t>(degrees * 1920 / 360);
            const fixed angle = ftofix(degrees * 256.0 / 360.0);
            add(v + "/ours", [s, step] { drawBMapRotated(s.slot, CX, CY, step, 0); });
            add(v + "/allegro", [s, x0, y0, angle] { rotate_sprite(allegroFrame, s.allegro, x0, y0, angle); });
            addCopy(v + "/copy", s.size, s.size);
        }
    }
}

}  // namespace

// Every peer is drawn once before timing: a call that fails or draws
// nothing would time an empty path.
void checkPeers() {
    const Sprite& s = sprites[1];
    auto changed = [](const uint8_t* p, int pitch) {
        int n = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) n += p[y * pitch + x] != 0;
        return n;
    };
    clear_bitmap(allegroFrame);
    draw_sprite(allegroFrame, s.allegro, 10, 10);
    rotate_sprite(allegroFrame, s.allegro, 100, 10, itofix(20));
    stretch_sprite(allegroFrame, s.allegro, 200, 10, 100, 100);
    SDL_FillRect(sdlFrame, nullptr, 0);
    SDL_Rect a{10, 10, 0, 0};
    SDL_Rect b{100, 10, 0, 0};
    SDL_Rect c{200, 10, 100, 100};
    const int rc = SDL_BlitSurface(s.sdl, nullptr, sdlFrame, &a) | SDL_BlitSurface(s.sdlRemap, nullptr, sdlFrame, &b) |
                   SDL_SoftStretch(s.sdl, nullptr, sdlFrame, &c);
    std::memset(frame, 0, sizeof frame);
    drawBMap(s.slot, 40, 40, BMAP_CENTRE);
    drawBMapRotated(s.slot, 140, 40, 100, 0);
    drawBMapScaled(s.slot, 400, 250, 60);
    std::fprintf(stderr, "drawn pixels: ours %d, allegro %d, sdl %d (sdl status %d)\n", changed(frame, SCREEN_WIDTH),
                 changed(allegroFrame->line[0], static_cast<int>(allegroFrame->line[1] - allegroFrame->line[0])),
                 changed(static_cast<const uint8_t*>(sdlFrame->pixels), sdlFrame->pitch), rc);
}

int main(int argc, char** argv) {
    setUp();
    checkPeers();
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
