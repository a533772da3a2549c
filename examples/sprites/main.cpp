// Sprites from a bank, drawn every way the toolkit offers.
//
//   sprites_example [--headless] [--frames N] [--screenshot FILE.png]
//                   [--bank FILE] [--save-bank FILE]
//   sprites_example --help | --version
//
// The bank is built here (a ball, an arrow, a letter F and a ring) unless
// --bank names a bank file to load; --save-bank writes the bank used.  In
// a window the sprites move until Esc; --headless runs N frames (60 unless
// told) on the virtual clock and --screenshot writes the last one.  The
// loop, the options and the window are softkit::run's (softkit/app.h).
//
// The screen, top to bottom:
//   - the F drawn plain, centred and based, each on its white cross, then
//     the F and the arrow remapped (red and blue swapped);
//   - the ball, the arrow and the ring scaled up and down over time;
//   - the arrow turning, turning mirrored across, turning mirrored down;
//   - sprites cut by the screen's four edges, and a turning ring sliding in
//     and out of a clip rectangle (outlined in grey).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "softkit/softkit.h"
#include "util/input_file.h"
#include "util/path_kind.h"
#include "util/safe_file.h"

#ifndef SPRITES_EXAMPLE_VERSION
#define SPRITES_EXAMPLE_VERSION "unknown"
#endif

namespace {

// --- the palette -------------------------------------------------------
// 0 black, 1-15 a grey ramp, 16-231 a 6 x 6 x 6 colour cube.
constexpr uint8_t WHITE = 15;
constexpr uint8_t GREY = 8;

uint8_t cube(int r, int g, int b) { return static_cast<uint8_t>(16 + 36 * r + 6 * g + b); }

void buildPalette() {
    std::memset(workPalette, 0, sizeof workPalette);
    for (int i = 1; i < 16; ++i) {
        const uint8_t v = static_cast<uint8_t>(i * 63 / 15);
        workPalette[i] = {v, v, v};
    }
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                workPalette[cube(r, g, b)] = {static_cast<uint8_t>(r * 63 / 5), static_cast<uint8_t>(g * 63 / 5),
                                              static_cast<uint8_t>(b * 63 / 5)};
            }
        }
    }
    loadPaletteToDac();
}

// Red and blue swapped in the cube; greys stay.
uint8_t swapMap[256];

void buildSwapMap() {
    for (int i = 0; i < 256; ++i) {
        swapMap[i] = static_cast<uint8_t>(i);
    }
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                swapMap[cube(r, g, b)] = cube(b, g, r);
            }
        }
    }
}

// --- the bank ------------------------------------------------------------
enum Sprite : int16_t { BALL, ARROW, LETTER_F, RING, SPRITE_COUNT };

void put(uint8_t slot, int c, int r, uint8_t colour) {
    const BMap b = getBMap(slot);
    if (c >= 0 && r >= 0 && c < b.width && r < b.height) {
        bmapTable.pixels[slot][r * b.width + c] = colour;
    }
}

bool buildBank() {
    const uint8_t ball = newBMap(16, 16);
    const uint8_t arrow = newBMap(32, 16);
    const uint8_t letter = newBMap(15, 20);
    const uint8_t ring = newBMap(40, 40);
    if (ball != BALL || arrow != ARROW || letter != LETTER_F || ring != RING) {
        return false;
    }
    // A shaded ball, lit from the top left.
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const int dx = 2 * c - 15;
            const int dy = 2 * r - 15;
            if (dx * dx + dy * dy <= 15 * 15) {
                const int lx = 2 * c - 9;
                const int ly = 2 * r - 9;
                const int light = 5 - (lx * lx + ly * ly) / 90;
                put(ball, c, r, cube(5, light < 1 ? 1 : light, 0));
            }
        }
    }
    // An arrow pointing right: a red shaft, a yellow head, a blue fin on
    // the upper side only, so both mirrors show.
    for (int r = 6; r < 10; ++r) {
        for (int c = 2; c < 20; ++c) put(arrow, c, r, cube(5, 0, 0));
    }
    for (int c = 20; c < 32; ++c) {
        const int half = (31 - c) * 8 / 12;
        for (int r = 8 - half; r < 8 + half; ++r) put(arrow, c, r, cube(5, 5, 0));
    }
    for (int r = 1; r < 6; ++r) {
        for (int c = 2; c < 8 - r / 2; ++c) put(arrow, c, r, cube(0, 1, 5));
    }
    // The letter F, green with a white outline column.
    for (int r = 1; r < 19; ++r) {
        for (int c = 1; c < 5; ++c) put(letter, c, r, cube(0, 5, 1));
    }
    for (int r = 1; r < 5; ++r) {
        for (int c = 5; c < 14; ++c) put(letter, c, r, cube(0, 5, 1));
    }
    for (int r = 8; r < 11; ++r) {
        for (int c = 5; c < 11; ++c) put(letter, c, r, cube(0, 4, 5));
    }
    for (int r = 0; r < 20; ++r) put(letter, 0, r, WHITE);
    // A ring of eight coloured segments; one segment white marks the turn.
    for (int r = 0; r < 40; ++r) {
        for (int c = 0; c < 40; ++c) {
            const int dx = 2 * c - 39;
            const int dy = 2 * r - 39;
            const int d2 = dx * dx + dy * dy;
            if (d2 <= 39 * 39 && d2 >= 22 * 22) {
                const int octant = (dx >= 0 ? 0 : 4) + (dy >= 0 ? 0 : 2) + (std::abs(dx) >= std::abs(dy) ? 0 : 1);
                put(ring, c, r, octant == 0 ? WHITE : cube(octant % 3 + 1, 5 - octant % 4, octant % 2 * 5));
            }
        }
    }
    return true;
}

// --- one frame -------------------------------------------------------------
void cross(int x, int y) {
    drawLine(packPoint(static_cast<int16_t>(x - 3), static_cast<int16_t>(y)),
             packPoint(static_cast<int16_t>(x + 3), static_cast<int16_t>(y)), WHITE, backBuffer);
    drawLine(packPoint(static_cast<int16_t>(x), static_cast<int16_t>(y - 3)),
             packPoint(static_cast<int16_t>(x), static_cast<int16_t>(y + 3)), WHITE, backBuffer);
}

void outline(int left, int top, int right, int bottom) {
    const uint32_t a = packPoint(static_cast<int16_t>(left), static_cast<int16_t>(top));
    const uint32_t b = packPoint(static_cast<int16_t>(right), static_cast<int16_t>(top));
    const uint32_t c = packPoint(static_cast<int16_t>(right), static_cast<int16_t>(bottom));
    const uint32_t d = packPoint(static_cast<int16_t>(left), static_cast<int16_t>(bottom));
    drawLine(a, b, GREY, backBuffer);
    drawLine(b, c, GREY, backBuffer);
    drawLine(d, c, GREY, backBuffer);
    drawLine(a, d, GREY, backBuffer);
}

void drawFrame(uint32_t t) {
    clearBackBuffer();
    const int wave = sinTable[(t * 24) % 1920];  // -255 ... 255
    const int16_t angle = static_cast<int16_t>((t * 16) % 1920);

    // Placement: the same point (the cross) as top-left, centre and base.
    drawBMap(LETTER_F, 20, 14, 0);
    drawBMap(LETTER_F, 60, 24, BMAP_CENTRE);
    drawBMap(LETTER_F, 100, 34, BMAP_BASE);
    cross(20, 14);
    cross(60, 24);
    cross(100, 34);
    // Remapped: red and blue swapped.
    drawBMap(ARROW, 150, 24, BMAP_CENTRE);
    drawBMapRemapped(ARROW, 190, 24, BMAP_CENTRE, swapMap);
    drawBMapRemapped(LETTER_F, 225, 24, BMAP_CENTRE, swapMap);

    // Scaled, between about 1/4 and 2 times.
    const int16_t scale = static_cast<int16_t>(288 + wave * 224 / 255);
    drawBMapScaled(BALL, scale, 30, 75);
    drawBMapScaled(ARROW, scale, 85, 75);
    drawBMapScaled(RING, static_cast<int16_t>(scale / 2 + 64), 150, 75);

    // Turning, plain and mirrored.
    drawBMapRotated(ARROW, 210, 75, angle, 0);
    drawBMapRotated(ARROW, 250, 75, angle, BMAP_MIRROR_X);
    drawBMapRotated(ARROW, 290, 75, angle, BMAP_MIRROR_Y);
    drawBMapRotated(LETTER_F, 250, 110, 0, BMAP_MIRROR_X | BMAP_MIRROR_Y);
    drawBMapRotated(RING, 290, 118, angle, 0);

    // Cut by the screen's edges: left, bottom, right, and the scaled ring
    // through the top.
    drawBMap(RING, static_cast<int16_t>(-10 + wave / 32), 150, BMAP_CENTRE);
    drawBMap(BALL, 60, 199, BMAP_CENTRE);
    drawBMap(ARROW, 319, 140, BMAP_CENTRE);
    drawBMapScaled(RING, 384, 300, 0);

    // Cut by the clip rectangle: a turning ring sliding across its left
    // edge.  The rotated blitter keeps columns left..right-1 and rows
    // top..bottom-1, so the outline is drawn just outside them.
    const int left = 110;
    const int top = 140;
    const int right = 200;
    const int bottom = 185;
    outline(left - 1, top - 1, right, bottom);
    setClipRect(left, top, right, bottom);
    drawBMapRotated(RING, static_cast<int16_t>(left + wave * 40 / 255), 162, angle, 0);
    drawBMapRotated(ARROW, static_cast<int16_t>(right - 4), static_cast<int16_t>(bottom - 2), angle, 0);
    setClipRect(0, 0, 319, 199);
}

std::string bankFile;
std::string saveFile;
bool saved = true;

bool takeOption(softkit::Arguments& args) {
    const std::string arg = args.current();
    if (arg == "--bank") {
        bankFile = args.value();
    } else if (arg == "--save-bank") {
        saveFile = args.value();
    } else {
        return false;
    }
    return true;
}

// The bank read is a file that can be read, each file written is writable
// at all, and none is another or the bank read.  A bank that cannot be had
// is one line on standard error and status 1, as one that cannot be
// loaded: the loader itself would end the program with its own line on
// standard output.
void checkFiles() {
    if (!bankFile.empty()) {
        const InputCheck check = checkInputFile(bankFile);
        if (check.fault != InputFault::None) {
            std::fprintf(stderr, "sprites_example: %s\n", describeInputFault(bankFile, check, 0).c_str());
            std::exit(1);
        }
    }
    const std::string& screenshot = softkit::options().screenshot;
    const std::string* outputs[] = {&screenshot, &saveFile};
    for (const std::string* out : outputs) {
        if (out->empty()) {
            continue;
        }
        const WriteTarget t = inspectTarget(*out);
        if (t.kind == TargetKind::Refused) {
            softkit::refuse(*out + ": " + t.reason);
        }
        if (!bankFile.empty() && outputReplacesInput(*out, bankFile)) {
            softkit::refuse(*out + ": that file is the bank read by --bank");
        }
    }
    if (!screenshot.empty() && !saveFile.empty() && outputsCollide(screenshot, saveFile)) {
        softkit::refuse("--screenshot and --save-bank name the same file");
    }
}

void startSprites() {
    buildTrigTables();
    buildPalette();
    buildSwapMap();
    if (!bankFile.empty()) {
        loadBank(bankFile.c_str());  // a missing file ends the program, status 1
        if (getBMap(SPRITE_COUNT - 1).pixels == nullptr) {
            stopGraphics();
            std::fprintf(stderr, "sprites_example: %s holds fewer than %d bmaps\n", bankFile.c_str(), SPRITE_COUNT);
            host::exit(2);
        }
    } else if (!buildBank()) {
        stopGraphics();
        std::fprintf(stderr, "sprites_example: the bank could not be built\n");
        host::exit(2);
    }
    // A bank that could not be saved is told (saveBank has printed its own
    // line) and makes the run end with status 1.
    if (!saveFile.empty()) {
        saveBank(saveFile.c_str());
        if (!lastSafeWriteFault().empty()) {
            std::printf("\n");
            std::fflush(stdout);
            std::fprintf(stderr, "sprites_example: %s\n", lastSafeWriteFault().c_str());
            saved = false;
        }
    }
}

bool spritesFrame(uint32_t t) {
    drawFrame(t);
    return true;
}

int endSprites() { return saved ? 0 : 1; }

const softkit::App APP = {
    .name = "sprites_example",
    .version = SPRITES_EXAMPLE_VERSION,
    .arguments = "[--bank FILE] [--save-bank FILE]",
    .about =
        "Draws a bank of sprites every way the toolkit can: placed, remapped,\n"
        "scaled, turned, mirrored and clipped.  In a window they move until Esc;\n"
        "headless, 60 frames unless told.\n"
        "\n"
        "Exit status: 0 done, 1 the bank could not be loaded or saved or the\n"
        "screenshot not written, 2 bad arguments or a bank of too few bmaps.\n",
    .options =
        "  --bank FILE          draw the bmaps of a bank file instead of the built ones\n"
        "  --save-bank FILE     write the bank drawn to FILE\n",
    .fps = 70,
    .frames = 60,
    .argument = takeOption,
    .check = checkFiles,
    .start = startSprites,
    .frame = spritesFrame,
    .end = endSprites,
};

}  // namespace

int main(int argc, char** argv) { return softkit::run(argc, argv, APP); }
