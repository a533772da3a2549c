// PNG pictures for bmaptool, through libpng's simplified interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Any PNG as 8-bit red, green, blue, alpha, four bytes a pixel, rows top
// to bottom.  False, with a one-line reason in error, when it cannot be read.
bool readPngRgba(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba,
                 std::string& error);

// An 8-bit paletted PNG of width x height indices; palette holds 256
// entries of 8-bit red, green, blue, and entry 0 is written fully
// transparent.  False, with a one-line reason in error, on failure.
bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* indices,
                     const uint8_t palette[256][3], std::string& error);
