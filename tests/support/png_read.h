// A PNG read back with libpng for a test: its size, colour type, pHYs, and
// its pixels as 8-bit RGB (expand) or as the palette indices they are.
#pragma once

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    int colourType = -1;
    std::vector<uint8_t> rgb;      // expanded to 8-bit RGB
    std::vector<uint8_t> indices;  // for a paletted file
    bool hasPhys = false;
    png_uint_32 physX = 0;
    png_uint_32 physY = 0;
    int physUnit = -1;
};

// Decodes the open file into pic; false when libpng gave up on it.  The
// setjmp lives in this frame alone, and nothing of this frame that changes
// after it is read once libpng jumps back: the picture is the caller's,
// reached through a reference that never changes, and the file is opened
// and closed by the caller, once, whichever way this returns.
inline bool decodePng(std::FILE* f, bool expand, Picture& pic) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    pic.width = static_cast<int>(png_get_image_width(png, info));
    pic.height = static_cast<int>(png_get_image_height(png, info));
    pic.colourType = png_get_color_type(png, info);
    pic.hasPhys = png_get_pHYs(png, info, &pic.physX, &pic.physY, &pic.physUnit) != 0;
    if (expand) {
        png_set_palette_to_rgb(png);
        png_set_strip_alpha(png);
    }
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<uint8_t>& out = expand ? pic.rgb : pic.indices;
    out.resize(rowBytes * static_cast<size_t>(pic.height));
    for (int y = 0; y < pic.height; ++y) {
        png_read_row(png, out.data() + rowBytes * static_cast<size_t>(y), nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The file at path, or an empty Picture and a test failure when it cannot
// be opened or read.
inline Picture readPng(const std::string& path, bool expand) {
    Picture pic;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return pic;
    }
    const bool decoded = decodePng(f, expand, pic);
    std::fclose(f);
    if (!decoded) {
        ADD_FAILURE() << "libpng failed on " << path;
        return Picture{};
    }
    return pic;
}
