// picture_example: a program built on the toolkit the way an outside one
// would be.  It loads a 320x200 PCX picture, makes the picture's colours
// the palette, draws every primitive over it and a strip of blend-table
// colours under it, and shows the frame in a window, or writes it to a PNG.
// The loop, the options and the window are softkit::run's (softkit/app.h):
// the program is its hooks.
//
//   picture_example [--headless] [--screenshot FILE.png] PICTURE.pcx
//   picture_example --help | --version
//
// The picture must be a 320x200 PCX of 8 bits per pixel in one plane: any
// other file is refused, before anything is drawn, with one line naming it
// and what is wrong, and exit status 2.
//
// In the window, Esc or closing the window ends it.  The blend table takes
// a moment to build; Esc during the build ends the program at once, as the
// toolkit's builder does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "softkit/softkit.h"
#include "util/input_file.h"
#include "util/path_kind.h"

#ifndef PICTURE_EXAMPLE_VERSION
#define PICTURE_EXAMPLE_VERSION "unknown"
#endif

namespace {

// What is wrong with the file as a picture for this program (the first
// fault found), or "" when its header is that of a 320x200 PCX of 8 bits per
// pixel in one plane.  The toolkit's loader checks none of this.
std::string pictureFault(std::FILE* f) {
    uint8_t h[PCX_HEADER_BYTES];
    const size_t got = std::fread(h, 1, sizeof h, f);
    if (std::ferror(f) != 0) {
        return "cannot be read";
    }
    if (got == 0) {
        return "not a PCX file (it is empty)";
    }
    if (h[0] != 10) {
        return "not a PCX file (no PCX mark at its start)";
    }
    if (got < sizeof h) {
        return "not a PCX file (shorter than a PCX header)";
    }
    if (h[2] != 1) {
        return "a PCX without run-length encoding (encoding " + std::to_string(h[2]) + ")";
    }
    const int bits = h[3];
    const int planes = h[65];
    if (bits != 8 || planes != 1) {
        return "a PCX of " + std::to_string(bits) + " bit(s) per pixel in " + std::to_string(planes) +
               " plane(s), not 8 bits in one";
    }
    auto word = [&](int at) { return static_cast<int>(h[at] | (h[at + 1] << 8)); };
    const int width = word(8) - word(4) + 1;
    const int height = word(10) - word(6) + 1;
    if (width != 320 || height != 200) {
        return "a " + std::to_string(width) + "x" + std::to_string(height) + " PCX, not 320x200";
    }
    return "";
}

int16_t colourOf(uint8_t red, uint8_t green, uint8_t blue) { return nearestColour(RGB{red, green, blue}); }

// Everything the toolkit draws, over the picture.
void drawPrimitives() {
    const int16_t white = colourOf(63, 63, 63);
    const int16_t black = colourOf(0, 0, 0);
    const int16_t red = colourOf(63, 8, 8);
    const int16_t yellow = colourOf(63, 56, 10);

    // A frame around the whole picture, one pixel in.
    drawRect(1, 1, 318, 198, white);

    // A burst of lines through every octant, and a pixel grid beside it.
    const int16_t cx = 70;
    const int16_t cy = 60;
    for (int i = 0; i < 16; ++i) {
        static const int16_t ends[16][2] = {{40, 0},  {37, 15}, {28, 28}, {15, 37}, {0, 40},    {-15, 37},
                                            {-28, 28}, {-37, 15}, {-40, 0}, {-37, -15}, {-28, -28}, {-15, -37},
                                            {0, -40}, {15, -37}, {28, -28}, {37, -15}};
        drawLine(packPoint(cx, cy), packPoint(static_cast<int16_t>(cx + ends[i][0]), static_cast<int16_t>(cy + ends[i][1])),
                 i % 2 ? yellow : white, backBuffer);
    }
    for (int16_t y = 24; y <= 96; y += 4) {
        for (int16_t x = 120; x <= 150; x += 4) {
            putPixel(x, y, white);
        }
    }

    // Rings around the sun, and one cut by a clip rectangle.
    drawCircle(246, 38, 22, yellow);
    drawCircle(246, 38, 30, red);
    setClipRect(170, 10, 236, 100);
    drawCircle(200, 60, 34, white);
    setClipRect(0, 0, 319, 199);

    // Filled and outlined boxes with vertical ticks.
    fillRect(170, 110, 219, 139, red);
    drawRect(168, 108, 221, 141, black);
    drawRect(228, 108, 301, 141, white);
    for (int16_t x = 232; x <= 298; x += 6) {
        drawVLine(x, 112, static_cast<int16_t>(x % 12 == 4 ? 137 : 125), yellow);
    }
}

// Rows of the blend table: each palette entry's 31 mixes toward white
// (nearest first), left to right from the entry's own colour.
void drawBlendStrip() {
    const RGB target{63, 63, 63};
    buildBlendTable(target);
    const int16_t top = 150;
    const int16_t rowHeight = 5;
    const int16_t step = 9;
    fillRect(6, top - 3, 6 + 31 * step + 4, top + 8 * rowHeight + 2, colourOf(0, 0, 0));
    // Eight entries spread over the picture's colours.
    const RGB samples[8] = {{63, 63, 63}, {63, 56, 10}, {63, 40, 20}, {30, 45, 60},
                            {10, 30, 55}, {20, 50, 10}, {45, 40, 35}, {63, 20, 20}};
    for (int r = 0; r < 8; ++r) {
        int k = nearestColour(samples[r]);
        if (k > BLEND_ROWS - 1) {
            k = BLEND_ROWS - 1;  // entries 254 and 255 have no row
        }
        const uint8_t* row = blendTable + BLEND_BASE + BLEND_ROW_STRIDE * k + 1;  // steps 31 down to 1
        const auto y = static_cast<int16_t>(top + r * rowHeight);
        for (int j = 0; j < 31; ++j) {
            const auto x = static_cast<int16_t>(8 + (30 - j) * step);  // step 1 on the left
            fillRect(x, y, static_cast<int16_t>(x + step - 1), static_cast<int16_t>(y + rowHeight - 2), row[j]);
        }
    }
}

std::string picturePath;

// The one argument that is not an option: the picture.
bool takePicture(softkit::Arguments& args) {
    const std::string arg = args.current();
    if (arg.empty() || arg[0] == '-') {
        return false;
    }
    if (!picturePath.empty()) {
        softkit::refuse("only one picture");
    }
    picturePath = arg;
    return true;
}

// The picture is named, is not the screenshot, and is a 320x200 8-bit PCX,
// before anything is drawn.
void checkPicture() {
    if (picturePath.empty()) {
        softkit::refuse("no picture named");
    }
    const std::string& screenshot = softkit::options().screenshot;
    if (!screenshot.empty() && outputReplacesInput(screenshot, picturePath)) {
        std::fprintf(stderr, "picture_example: %s: that file is the picture\n", screenshot.c_str());
        std::exit(2);
    }
    // Only a regular file is opened: a FIFO named as the picture would
    // block the open, and the loader takes nothing else.  Its header is read
    // here, since the loader takes any file at all.
    InputCheck check;
    std::FILE* f = openInputFile(picturePath, check);
    if (f == nullptr) {
        std::fprintf(stderr, "picture_example: %s\n", describeInputFault(picturePath, check, 0).c_str());
        std::exit(2);
    }
    const std::string fault = pictureFault(f);
    std::fclose(f);
    if (!fault.empty()) {
        std::fprintf(stderr, "picture_example: %s: %s\n", picturePath.c_str(), fault.c_str());
        std::exit(2);
    }
}

// The frame, drawn once: every frame after shows it as it is.
void drawPicture() {
    Picture picture{};
    allocPicture(picture);
    if (picture.pixels == nullptr) {
        stopGraphics();
        host::exit(1);
    }
    loadPcx(picturePath.c_str(), picture, 1);  // the picture's palette to the DAC
    // ... and to the working palette, which the colour matching searches.
    std::memcpy(workPalette, picture.palette, sizeof workPalette);
    showPicture(picture);
    freePicture(picture);

    drawPrimitives();
    drawBlendStrip();
}

const softkit::App APP = {
    .name = "picture_example",
    .version = PICTURE_EXAMPLE_VERSION,
    .arguments = "PICTURE.pcx",
    .about =
        "Shows a 320x200 8-bit PCX picture with the toolkit's primitives and a\n"
        "strip of blend-table colours drawn over it, in a window until Esc, or\n"
        "headless for one frame.\n"
        "\n"
        "Exit status: 0 done, 1 the run failed, 2 bad arguments or a picture\n"
        "that is not a 320x200 8-bit PCX.\n",
    .fps = 30,
    .frames = 1,
    .clock = softkit::Clock::SinceMidnight,
    .argument = takePicture,
    .check = checkPicture,
    .start = drawPicture,
};

}  // namespace

int main(int argc, char** argv) { return softkit::run(argc, argv, APP); }
