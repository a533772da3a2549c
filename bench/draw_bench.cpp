// The drawing primitives, the PCX loader and the colour matching beside
// Allegro 4 (8-bit memory bitmaps, no display) and SDL2 (an 8-bit surface)
// where they do the same work.
//
//   line/N       eight lines, one in the middle of each octant, N pixels
//                along the major axis, centred on (160, 100); the steep
//                300-pixel ones run past the top and bottom of the frame
//   vline        one full-height column
//   fill/WxH     a filled rectangle, centred
//   circle/R     an outline of radius R at (160, 100)
//   pcx          examples/data/landscape.pcx (320x200, a generated
//                landscape) from the file into a picture of its own,
//                block allocated and freed
//   nearest      one search of a varied 256-colour palette (the picture's),
//                cycling through 64 colours that are not in it
//   blend        a whole blend table: 254 entries x 32 mixes toward one
//                target, each matched against the palette
//
// Run: bench_draw --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Names are case/size/who, who being ours, allegro or sdl.  bench/table.py
// turns the JSON output into the table of medians and ratios.
#define ALLEGRO_NO_MAGIC_MAIN
// Allegro's RGB would meet the toolkit's own; inside this file Allegro's is
// AL_RGB (the library's functions have C linkage, so the name is ours to
// choose).
#define RGB AL_RGB
#include <allegro.h>
#undef RGB
#undef MIN
#undef MAX
#undef MID

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/draw.h"
#include "display/graphics.h"
#include "frontend/headless/headless_host.h"
#include "palette/colour.h"
#include "palette/pcx.h"

namespace {

const std::string PCX_PATH = std::string(SOFTBODY_SOURCE_DIR) + "/examples/data/landscape.pcx";

struct Segment {
    int x1, y1, x2, y2;
};

BITMAP* allegroFrame = nullptr;
SDL_Surface* sdlFrame = nullptr;
PALETTE allegroPalette;
RGB queries[64];
uint8_t allegroBlend[BLEND_TABLE_SIZE];

// One line per octant: major extent n - 1, minor extent 0.4 of it.
std::vector<Segment> octantLines(int n) {
    const int major = n - 1;
    const int minor = major * 2 / 5;
    std::vector<Segment> out;
    for (int steep = 0; steep < 2; ++steep) {
        for (int sx : {1, -1}) {
            for (int sy : {1, -1}) {
                const int dx = sx * (steep ? minor : major);
                const int dy = sy * (steep ? major : minor);
                const int x1 = 160 - dx / 2;
                const int y1 = 100 - dy / 2;
                out.push_back({x1, y1, x1 + dx, y1 + dy});
            }
        }
    }
    return out;
}

bool inPalette(const RGB& q) {
    for (const RGB& e : workPalette) {
        if (e.red == q.red && e.green == q.green && e.blue == q.blue) {
            return true;
        }
    }
    return false;
}

void setUp() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    headless::start(0);
    allocBackBuffer();
    setClipRect(0, 0, 319, 199);

    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    set_color_conversion(COLORCONV_NONE);
    allegroFrame = create_bitmap_ex(8, SCREEN_WIDTH, SCREEN_HEIGHT);

    SDL_SetMainReady();
    sdlFrame = SDL_CreateRGBSurfaceWithFormat(0, SCREEN_WIDTH, SCREEN_HEIGHT, 8, SDL_PIXELFORMAT_INDEX8);
    IMG_Init(0);

    // The picture's palette is the varied palette of the colour cases, for
    // both sides.
    Picture p{};
    allocPicture(p);
    loadPcx(PCX_PATH.c_str(), p, 0);
    freePicture(p);
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        workPalette[i] = p.palette[i];
        allegroPalette[i].r = p.palette[i].red;
        allegroPalette[i].g = p.palette[i].green;
        allegroPalette[i].b = p.palette[i].blue;
    }
    // Colours that are not in the palette, so that a search runs its course.
    uint32_t seed = 12345;
    for (RGB& q : queries) {
        do {
            seed = seed * 1103515245u + 12345u;
            q = {static_cast<uint8_t>((seed >> 8) & 63), static_cast<uint8_t>((seed >> 16) & 63),
                 static_cast<uint8_t>((seed >> 24) & 63)};
        } while (inPalette(q));
    }
    bestfit_color(allegroPalette, 0, 0, 0);  // builds Allegro's difference table once
}

// --- lines ---------------------------------------------------------------

void lineOurs(benchmark::State& state) {
    setUp();
    const auto lines = octantLines(static_cast<int>(state.range(0)));
    int c = 1;
    for (auto _ : state) {
        for (const Segment& s : lines) {
            drawLine(packPoint(static_cast<int16_t>(s.x1), static_cast<int16_t>(s.y1)),
                     packPoint(static_cast<int16_t>(s.x2), static_cast<int16_t>(s.y2)), static_cast<int16_t>(c),
                     backBuffer);
        }
        c = (c + 1) & 255;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}

void lineAllegro(benchmark::State& state) {
    setUp();
    const auto lines = octantLines(static_cast<int>(state.range(0)));
    int c = 1;
    for (auto _ : state) {
        for (const Segment& s : lines) {
            line(allegroFrame, s.x1, s.y1, s.x2, s.y2, c);
        }
        c = (c + 1) & 255;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}

// --- vertical line ---------------------------------------------------------

void vlineOurs(benchmark::State& state) {
    setUp();
    int c = 1;
    for (auto _ : state) {
        drawVLine(160, 0, 199, static_cast<int16_t>(c));
        c = (c + 1) & 255;
        benchmark::ClobberMemory();
    }
}

void vlineAllegro(benchmark::State& state) {
    setUp();
    int c = 1;
    for (auto _ : state) {
        vline(allegroFrame, 160, 0, 199, c);
        c = (c + 1) & 255;
        benchmark::ClobberMemory();
    }
}

void vlineSdl(benchmark::State& state) {
    setUp();
    SDL_Rect r{160, 0, 1, 200};
    uint32_t c = 1;
    for (auto _ : state) {
        SDL_FillRect(sdlFrame, &r, c);
        c = (c + 1) & 255;
        benchmark::ClobberMemory();
    }
}

// --- filled rectangles -------------------------------------------------------

void fillOurs(benchmark::State& state) {
    setUp();
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const int x1 = (SCREEN_WIDTH - w) / 2;
    const int y1 = (SCREEN_HEIGHT - h) / 2;
    int c = 1;
    for (auto _ : state) {
        fillRect(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x1 + w - 1),
                 static_cast<int16_t>(y1 + h - 1), static_cast<int16_t>(c));
        c = (c + 1) & 255;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * w * h);
}

void fillAllegro(benchmark::State& state) {
    setUp();
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const int x1 = (SCREEN_WIDTH - w) / 2;
    const int y1 = (SCREEN_HEIGHT - h) / 2;
    int c = 1;
    for (auto _ : state) {
        rectfill(allegroFrame, x1, y1, x1 + w - 1, y1 + h - 1, c);
        c = (c + 1) & 255;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * w * h);
}

void fillSdl(benchmark::State& state) {
    setUp();
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    SDL_Rect r{(SCREEN_WIDTH - w) / 2, (SCREEN_HEIGHT - h) / 2, w, h};
    uint32_t c = 1;
    for (auto _ : state) {
        SDL_FillRect(sdlFrame, &r, c);
        c = (c + 1) & 255;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * w * h);
}

// --- circles -------------------------------------------------------------------

void circleOurs(benchmark::State& state) {
    setUp();
    const auto r = static_cast<int16_t>(state.range(0));
    int c = 1;
    for (auto _ : state) {
        drawCircle(160, 100, r, static_cast<int16_t>(c));
        c = (c + 1) & 255;
        benchmark::ClobberMemory();
    }
}

void circleAllegro(benchmark::State& state) {
    setUp();
    const int r = static_cast<int>(state.range(0));
    int c = 1;
    for (auto _ : state) {
        circle(allegroFrame, 160, 100, r, c);
        c = (c + 1) & 255;
        benchmark::ClobberMemory();
    }
}

// --- PCX decoding ----------------------------------------------------------------

void pcxOurs(benchmark::State& state) {
    setUp();
    Picture p{};
    for (auto _ : state) {
        allocPicture(p);
        loadPcx(PCX_PATH.c_str(), p, 0);
        benchmark::DoNotOptimize(p.pixels[32000]);
        freePicture(p);
    }
}

void pcxAllegro(benchmark::State& state) {
    setUp();
    PALETTE pal;
    for (auto _ : state) {
        BITMAP* b = load_pcx(PCX_PATH.c_str(), pal);
        if (b == nullptr) {
            state.SkipWithError("load_pcx failed");
            break;
        }
        benchmark::DoNotOptimize(b->line[100][0]);
        destroy_bitmap(b);
    }
}

void pcxSdl(benchmark::State& state) {
    setUp();
    for (auto _ : state) {
        SDL_Surface* s = IMG_Load(PCX_PATH.c_str());
        if (s == nullptr) {
            state.SkipWithError(IMG_GetError());
            break;
        }
        benchmark::DoNotOptimize(static_cast<uint8_t*>(s->pixels)[32000]);
        SDL_FreeSurface(s);
    }
}

// --- nearest colour --------------------------------------------------------------

void nearestOurs(benchmark::State& state) {
    setUp();
    unsigned i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nearestColour(queries[i++ & 63]));
    }
}

void nearestAllegro(benchmark::State& state) {
    setUp();
    unsigned i = 0;
    for (auto _ : state) {
        const RGB& q = queries[i++ & 63];
        benchmark::DoNotOptimize(bestfit_color(allegroPalette, q.red, q.green, q.blue));
    }
}

// --- blend table -------------------------------------------------------------------

constexpr RGB BLEND_TARGET = {63, 40, 10};

void blendOurs(benchmark::State& state) {
    setUp();
    for (auto _ : state) {
        buildBlendTable(BLEND_TARGET);
        benchmark::ClobberMemory();
        // The build polls the machine after every value; tell the headless
        // host that this run is alive, or after an hour of virtual time it
        // would take the program for one waiting on input forever.
        headless::advance(0);
    }
}

// The same mixes, positions and searches with Allegro's matcher.
void blendAllegro(benchmark::State& state) {
    setUp();
    for (auto _ : state) {
        for (int k = 0; k < BLEND_ROWS; ++k) {
            const RGB start = workPalette[k];
            int32_t r = start.red * 256;
            int32_t g = start.green * 256;
            int32_t b = start.blue * 256;
            const int32_t rs = (BLEND_TARGET.red - start.red) * 8;
            const int32_t gs = (BLEND_TARGET.green - start.green) * 8;
            const int32_t bs = (BLEND_TARGET.blue - start.blue) * 8;
            uint8_t* row = allegroBlend + BLEND_BASE + BLEND_ROW_STRIDE * k;
            for (int s = 0; s < BLEND_STEPS; ++s) {
                row[BLEND_STEPS - s] = static_cast<uint8_t>(bestfit_color(allegroPalette, r >> 8, g >> 8, b >> 8));
                r += rs;
                g += gs;
                b += bs;
            }
        }
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(lineOurs)->Name("line/10/ours")->Arg(10);
BENCHMARK(lineAllegro)->Name("line/10/allegro")->Arg(10);
BENCHMARK(lineOurs)->Name("line/100/ours")->Arg(100);
BENCHMARK(lineAllegro)->Name("line/100/allegro")->Arg(100);
BENCHMARK(lineOurs)->Name("line/300/ours")->Arg(300);
BENCHMARK(lineAllegro)->Name("line/300/allegro")->Arg(300);
BENCHMARK(vlineOurs)->Name("vline/200/ours");
BENCHMARK(vlineAllegro)->Name("vline/200/allegro");
BENCHMARK(vlineSdl)->Name("vline/200/sdl");
BENCHMARK(fillOurs)->Name("fill/100x100/ours")->Args({100, 100});
BENCHMARK(fillAllegro)->Name("fill/100x100/allegro")->Args({100, 100});
BENCHMARK(fillSdl)->Name("fill/100x100/sdl")->Args({100, 100});
BENCHMARK(fillOurs)->Name("fill/320x200/ours")->Args({320, 200});
BENCHMARK(fillAllegro)->Name("fill/320x200/allegro")->Args({320, 200});
BENCHMARK(fillSdl)->Name("fill/320x200/sdl")->Args({320, 200});
BENCHMARK(circleOurs)->Name("circle/10/ours")->Arg(10);
BENCHMARK(circleAllegro)->Name("circle/10/allegro")->Arg(10);
BENCHMARK(circleOurs)->Name("circle/90/ours")->Arg(90);
BENCHMARK(circleAllegro)->Name("circle/90/allegro")->Arg(90);
BENCHMARK(pcxOurs)->Name("pcx/320x200/ours");
BENCHMARK(pcxAllegro)->Name("pcx/320x200/allegro");
BENCHMARK(pcxSdl)->Name("pcx/320x200/sdl");
BENCHMARK(nearestOurs)->Name("nearest/256/ours");
BENCHMARK(nearestAllegro)->Name("nearest/256/allegro");
BENCHMARK(blendOurs)->Name("blend/254x32/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(blendAllegro)->Name("blend/254x32/allegro")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
