#include "frontend/common/screenshot.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>

#include "frontend/common/frame_rgb.h"
#include "util/safe_file.h"

namespace common {

namespace {

constexpr int WIDTH = pc::FRAME_WIDTH;
constexpr int HEIGHT = pc::FRAME_HEIGHT;

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

// Encodes the picture into bytes; false when libpng gives up.
bool encode(bool indexed, std::string& bytes) {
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
    // needs releasing is made after it.
    static ShownFrame shown;
    static uint8_t rows[HEIGHT][WIDTH * 3];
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
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, appendBytes, noFlush);
    png_set_IHDR(png, info, WIDTH, HEIGHT, 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        png_set_PLTE(png, info, palette, 256);
    }
    png_write_info(png, info);
    for (int y = 0; y < HEIGHT; ++y) {
        png_write_row(png, rows[y]);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writeFramePng(const std::string& path, bool indexed, std::string& error) {
    std::string bytes;
    if (!encode(indexed, bytes)) {
        error = path + ": the PNG encoder failed";
        return false;
    }
    return writeWholeFile(path, bytes, error);
}

}  // namespace common
