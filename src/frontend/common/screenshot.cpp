/*
 * Encodes the frame as shown into a PNG held in memory with libpng, then hands the finished bytes
 * to writeWholeFile, so an encoder failure never reaches the target file. Rows are built at scale
 * 1, as palette indexes or RGB, and widened one at a time while being written. The work buffers
 * are static, so two calls must not run at once.
 */
#include "frontend/common/screenshot.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <string>

#include "frontend/common/frame_rgb.h"
#include "util/safe_file.h"

namespace common {

namespace {

constexpr int WIDTH = pc::FRAME_WIDTH;
constexpr int HEIGHT = pc::FRAME_HEIGHT;

// The io pointer is the string given to png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Does nothing because the output is a string. Given a null flush function, libpng may fall back
// to its own, which treats the io pointer as a FILE.
void noFlush(png_structp) {}

// A row of the picture at scale 1 widened to the given scale: each pixel
// `scale` times over (one byte each when indexed, three otherwise).
void widenRow(const uint8_t* row, bool indexed, uint32_t scale, uint8_t* out) {
    const int bytes = indexed ? 1 : 3;
    for (int x = 0; x < WIDTH; ++x) {
        for (uint32_t k = 0; k < scale; ++k) {
            for (int b = 0; b < bytes; ++b) {
                *out++ = row[x * bytes + b];
            }
        }
    }
}

// Encodes the picture into bytes; false when libpng gives up.
bool encode(const PngLook& look, std::string& bytes) {
    const bool indexed = look.indexed;
    const uint32_t scale = look.scale;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Rows and palette are prepared before the setjmp, so nothing that
    // needs releasing is made after it (a scaled row is widened into a
    // buffer of its own, one at a time).
    static ShownFrame shown;
    // Sized for RGB; an indexed row uses just its first WIDTH bytes.
    static uint8_t rows[HEIGHT][WIDTH * 3];
    static uint8_t wide[WIDTH * SCREENSHOT_MAX_SCALE * 3];
    frameAsShown(shown);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i] = {shown.colour[i][0], shown.colour[i][1], shown.colour[i][2]};
    }
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const uint8_t index = shown.index[y * WIDTH + x];
            if (indexed) {
                rows[y][x] = index;
            } else {
                rows[y][x * 3 + 0] = palette[index].red;
                rows[y][x * 3 + 1] = palette[index].green;
                rows[y][x * 3 + 2] = palette[index].blue;
            }
        }
    }
    // libpng reports an error by jumping back here with a non-zero result. The string may then
    // hold part of a picture, which the caller drops.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, appendBytes, noFlush);
    png_set_IHDR(png, info, WIDTH * scale, HEIGHT * scale, 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes the chunks that precede the
    // pixels.
    if (indexed) {
        png_set_PLTE(png, info, palette, 256);
    }
    if (look.aspect) {
        png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
    }
    png_write_info(png, info);
    for (int y = 0; y < HEIGHT; ++y) {
        if (scale == 1) {
            png_write_row(png, rows[y]);
            continue;
        }
        widenRow(rows[y], indexed, scale, wide);
        // Repeating the widened row does the vertical scaling: at scale 3 the 200 rows become 600.
        for (uint32_t k = 0; k < scale; ++k) {
            png_write_row(png, wide);
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writeFramePng(const std::string& path, const PngLook& look, std::string& error) {
    // Must come before encode: its wide row buffer has room for SCREENSHOT_MAX_SCALE and no more,
    // and scale 0 would ask for an empty picture.
    if (look.scale < 1 || look.scale > SCREENSHOT_MAX_SCALE) {
        error = path + ": a screenshot is written at scale 1 to " + std::to_string(SCREENSHOT_MAX_SCALE);
        return false;
    }
    std::string bytes;
    if (!encode(look, bytes)) {
        error = path + ": the PNG encoder failed";
        return false;
    }
    return writeWholeFile(path, bytes, error);
}

bool writeFramePng(const std::string& path, bool indexed, std::string& error) {
    return writeFramePng(path, PngLook{indexed, 1, false}, error);
}

}  // namespace common
