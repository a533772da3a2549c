// PNG pictures for bmaptool, through libpng's simplified interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A 255 x 255 picture takes under 1 MiB as a PNG even stored without
// compression at 16 bits a channel; 16 MiB leaves room for text and colour
// profile chunks and for any way of cutting the data into chunks.
constexpr std::size_t PNG_FILE_MAX_BYTES = 16u << 20;

// Any PNG of at most maxSide pixels a side as 8-bit red, green, blue,
// alpha, four bytes a pixel, rows top to bottom.  False, with a one-line
// reason in error, when it cannot be read: a name that is not a regular
// file, a file of more than PNG_FILE_MAX_BYTES, not a PNG, or a side past
// maxSide ("WxH is too large for a bmap (at most 255x255)", before any
// memory is taken for the pixels).
bool readPngRgba(const std::string& path, int maxSide, int& width, int& height, std::vector<uint8_t>& rgba,
                 std::string& error);

// An 8-bit paletted PNG of width x height indices; palette holds 256
// entries of 8-bit red, green, blue, and entry 0 is written fully
// transparent.  False, with a one-line reason in error, on failure.
bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* indices,
                     const uint8_t palette[256][3], std::string& error);
