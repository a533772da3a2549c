// An animated PNG read back for the tests, by the format's rules alone
// (the chunks, their CRCs, the sequence numbers, zlib, the five row
// filters, fcTL's rectangles with dispose and blend as written): every
// frame as the whole RGB picture a viewer shows, and its delay.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The delay is the fraction of a second exactly as stored; a denominator of 0, which the format
// reads as 100, is not converted.
struct ApngFrame {
    uint32_t delayNum = 0;
    uint32_t delayDen = 0;
    std::vector<uint8_t> rgb;  // width * height * 3
};

struct Apng {
    // Test this before the other fields: after a failure they hold whatever had been read up to
    // then.
    std::string error;  // empty when the file read whole
    uint32_t width = 0;
    uint32_t height = 0;
    int colourType = -1;
    uint32_t framesDeclared = 0;
    bool hasPhys = false;
    uint32_t physX = 0;
    uint32_t physY = 0;
    std::vector<ApngFrame> frames;
};

namespace apng_detail {

inline uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// Picks the neighbour (left, above, above left) nearest to a + b - c, with ties going to a, then
// b. For 10, 20, 15 the estimate is 15, the distances are 5, 5, 0, and c is chosen.
inline int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace apng_detail

// An fcTL chunk opens a frame, IDAT or fdAT chunks gather its compressed bytes, and the next fcTL
// or the end of the file has flush decode it onto the canvas. The first error ends the reading.
inline Apng readApng(const std::string& bytes) {
    using namespace apng_detail;
    Apng a;
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(d, signature, 8) != 0) {
        a.error = "no PNG signature";
        return a;
    }
    std::vector<uint8_t> palette;
    std::vector<uint8_t> canvas;
    uint32_t fw = 0, fh = 0, fx = 0, fy = 0, dispose = 0, blend = 0;
    ApngFrame pending;
    bool havePending = false;
    std::vector<uint8_t> data;
    uint32_t nextSequence = 0;
    bool ended = false;
    // Succeeds at once when no frame is open, which is the case at the first fcTL.
    auto flush = [&]() -> bool {
        if (!havePending) {
            return true;
        }
        // Colour type 2 has three bytes per pixel; other types are taken as one palette index per
        // byte.
        const int channels = a.colourType == 2 ? 3 : 1;
        const size_t stride = static_cast<size_t>(fw) * static_cast<size_t>(channels);
        // Each row has a filter byte in front: a 4 by 2 RGB rectangle needs (12 + 1) * 2 = 26
        // bytes.
        std::vector<uint8_t> raw((stride + 1) * fh);
        uLongf size = static_cast<uLongf>(raw.size());
        // uncompress puts the real length into size, so data that ends too early is caught as well
        // as data that does not fit.
        if (uncompress(raw.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK || size != raw.size()) {
            a.error = "frame " + std::to_string(a.frames.size()) + ": its data does not inflate to its rectangle";
            return false;
        }
        // The row above the first one counts as zeros, and this starts afresh for each frame's
        // rectangle.
        std::vector<uint8_t> prior(stride, 0);
        for (uint32_t y = 0; y < fh; ++y) {
            uint8_t* row = raw.data() + y * (stride + 1);
            const int filter = row[0];
            uint8_t* px = row + 1;
            for (size_t i = 0; i < stride; ++i) {
                // The left neighbour is one whole pixel back, not one byte, and has already been
                // restored because the row is decoded in place.
                const int left = i >= static_cast<size_t>(channels) ? px[i - channels] : 0;
                const int up = prior[i];
                const int corner = i >= static_cast<size_t>(channels) ? prior[i - channels] : 0;
                int add = 0;
                switch (filter) {
                case 0: break;
                case 1: add = left; break;
                case 2: add = up; break;
                case 3: add = (left + up) / 2; break;
                case 4: add = paeth(left, up, corner); break;
                default: a.error = "a bad row filter"; return false;
                }
                // The sum is kept modulo 256, as the filters require: 250 + 10 gives 4.
                px[i] = static_cast<uint8_t>(px[i] + add);
            }
            std::memcpy(prior.data(), px, stride);
            for (uint32_t x = 0; x < fw; ++x) {
                // The rectangle's place is added to the row and column: in a picture 10 wide, a
                // rectangle at (2, 1) starts at byte (10 + 2) * 3 = 36.
                uint8_t* out = canvas.data() + ((static_cast<size_t>(fy) + y) * a.width + fx + x) * 3;
                if (channels == 3) {
                    std::memcpy(out, px + x * 3, 3);
                } else {
                    const size_t e = px[x];
                    if (e * 3 + 2 >= palette.size()) {
                        a.error = "an index past the palette";
                        return false;
                    }
                    std::memcpy(out, palette.data() + e * 3, 3);
                }
            }
        }
        // With both values 0 a frame simply overwrites its rectangle and stays, so the single
        // canvas is enough to build the next one.
        if (blend != 0 || dispose != 0) {
            a.error = "a dispose or blend this reader does not expect";
            return false;
        }
        // The whole canvas is copied, including pixels left by earlier frames outside this
        // rectangle.
        pending.rgb = canvas;
        a.frames.push_back(pending);
        havePending = false;
        data.clear();
        return true;
    };
    size_t at = 8;
    // The 12 bytes are a chunk's length, type and CRC, the least a chunk can take.
    while (at + 12 <= bytes.size() && !ended) {
        const uint32_t length = be32(d + at);
        if (at + 12 + length > bytes.size()) {
            a.error = "a chunk past the end";
            return a;
        }
        const std::string type(reinterpret_cast<const char*>(d + at + 4), 4);
        const uint8_t* body = d + at + 8;
        // The CRC covers the type and the body but not the length field.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, d + at + 4, length + 4));
        if (crc != be32(body + length)) {
            a.error = type + ": a bad CRC";
            return a;
        }
        if (type == "IHDR") {
            a.width = be32(body);
            a.height = be32(body + 4);
            a.colourType = body[9];
            canvas.assign(static_cast<size_t>(a.width) * a.height * 3, 0);
        } else if (type == "PLTE") {
            palette.assign(body, body + length);
        } else if (type == "acTL") {
            a.framesDeclared = be32(body);
        } else if (type == "pHYs") {
            a.hasPhys = true;
            a.physX = be32(body);
            a.physY = be32(body + 4);
        } else if (type == "fcTL") {
            // The previous frame must be decoded before its rectangle, dispose and blend values
            // are overwritten below.
            if (!flush()) {
                return a;
            }
            // fcTL and fdAT share one run of sequence numbers, so both compare with and advance
            // the same counter.
            if (be32(body) != nextSequence++) {
                a.error = "fcTL out of sequence";
                return a;
            }
            fw = be32(body + 4);
            fh = be32(body + 8);
            fx = be32(body + 12);
            fy = be32(body + 16);
            if (fw == 0 || fh == 0 || fx + fw > a.width || fy + fh > a.height) {
                a.error = "a frame rectangle outside the picture";
                return a;
            }
            pending = ApngFrame{};
            pending.delayNum = static_cast<uint32_t>(body[20]) << 8 | body[21];
            pending.delayDen = static_cast<uint32_t>(body[22]) << 8 | body[23];
            dispose = body[24];
            blend = body[25];
            havePending = true;
        } else if (type == "IDAT") {
            data.insert(data.end(), body, body + length);
        } else if (type == "fdAT") {
            if (be32(body) != nextSequence++) {
                a.error = "fdAT out of sequence";
                return a;
            }
            // The first four bytes are the sequence number and not part of the compressed data;
            // IDAT has no such prefix.
            data.insert(data.end(), body + 4, body + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!ended) {
        a.error = "no IEND";
        return a;
    }
    // No fcTL follows the last frame, so it is decoded here. A failure is left in a.error, which
    // the next test reads.
    flush();
    if (a.error.empty() && a.frames.size() != a.framesDeclared) {
        a.error = "acTL says " + std::to_string(a.framesDeclared) + " frames, the file has " +
                  std::to_string(a.frames.size());
    }
    return a;
}
