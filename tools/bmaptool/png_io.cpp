#include "png_io.h"

#include <png.h>

#include <cstring>

#include "util/input_file.h"
#include "util/safe_file.h"

bool readPngRgba(const std::string& path, int maxSide, int& width, int& height, std::vector<uint8_t>& rgba,
                 std::string& error) {
    // The file is read whole through the checked reader (libpng's own
    // fopen would block on a FIFO) and decoded from memory.
    std::string bytes;
    InputCheck check;
    if (!readInputFile(path, PNG_FILE_MAX_BYTES, bytes, check)) {
        error = describeInputFault(path, check, PNG_FILE_MAX_BYTES);
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = path + ": not a readable PNG (" + image.message + ")";
        png_image_free(&image);
        return false;
    }
    // The header's sizes are checked before the pixels get any memory: a
    // PNG may claim a million pixels a side.
    if (image.width > static_cast<png_uint_32>(maxSide) || image.height > static_cast<png_uint_32>(maxSide)) {
        error = path + ": " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " is too large for a bmap (at most " + std::to_string(maxSide) + "x" + std::to_string(maxSide) +
                ")";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = path + ": cannot decode the PNG (" + image.message + ")";
        png_image_free(&image);
        return false;
    }
    return true;
}

bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* indices,
                     const uint8_t palette[256][3], std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP;
    image.colormap_entries = 256;
    uint8_t colormap[256][4];
    for (int i = 0; i < 256; ++i) {
        colormap[i][0] = palette[i][0];
        colormap[i][1] = palette[i][1];
        colormap[i][2] = palette[i][2];
        colormap[i][3] = i == 0 ? 0 : 255;
    }
    // Encoded in memory first, then written through the one file writer:
    // a failed write never costs the PNG already there.
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, indices, width, colormap)) {
        error = path + ": cannot write the PNG (" + image.message + ")";
        return false;
    }
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, indices, width, colormap)) {
        error = path + ": cannot write the PNG (" + image.message + ")";
        return false;
    }
    bytes.resize(size);
    return writeWholeFile(path, bytes, error);
}
