// docs_png_compare EXPECTED.png ACTUAL.png: whether two pictures hold the
// same pixels, whatever their PNG encoding (paletted or not, how
// compressed).  Status 0 the same; 1 they differ, told in one line: the
// sizes, or how many pixels differ and the first of them; 2 a file that
// cannot be read as a PNG.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // 3 bytes a pixel, rows from the top
};

bool readRgb(const char* path, Rgb& out, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path) == 0) {
        error = std::string(path) + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.pixels.assign(PNG_IMAGE_SIZE(image), 0);
    if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
        error = std::string(path) + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

std::string hex(const uint8_t* p) {
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", p[0], p[1], p[2]);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: docs_png_compare EXPECTED.png ACTUAL.png\n");
        return 2;
    }
    Rgb expected;
    Rgb actual;
    std::string error;
    if (!readRgb(argv[1], expected, error) || !readRgb(argv[2], actual, error)) {
        std::fprintf(stderr, "docs_png_compare: %s\n", error.c_str());
        return 2;
    }
    if (expected.width != actual.width || expected.height != actual.height) {
        std::printf("%s is %ux%u, %s %ux%u\n", argv[1], expected.width, expected.height, argv[2], actual.width,
                    actual.height);
        return 1;
    }
    const size_t count = static_cast<size_t>(expected.width) * expected.height;
    size_t differ = 0;
    size_t first = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* a = &expected.pixels[i * 3];
        const uint8_t* b = &actual.pixels[i * 3];
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
            if (differ == 0) {
                first = i;
            }
            ++differ;
        }
    }
    if (differ == 0) {
        return 0;
    }
    const size_t x = first % expected.width;
    const size_t y = first / expected.width;
    std::printf("%zu of %zu pixels differ, the first at (%zu, %zu): %s in %s, %s in %s\n", differ, count, x, y,
                hex(&expected.pixels[first * 3]).c_str(), argv[1], hex(&actual.pixels[first * 3]).c_str(), argv[2]);
    return 1;
}
