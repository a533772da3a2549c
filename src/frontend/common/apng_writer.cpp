/*
 * Writes an animated PNG one shown frame at a time, storing only the rectangle that changed since
 * the frame before. A run goes start, addFrame for each picture, then finish; abandon drops the
 * work at any point. Frames are written as palette indices while the colours of the whole
 * animation fit in 256 entries, and the first colour beyond that has the file rewritten in
 * truecolour. The frame count and the palette are known only at the end, so blank chunks hold
 * their places and are patched there. The first failure is kept in the writer and stops further
 * frames until the next start.
 */
#include "frontend/common/apng_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/pc.h"

namespace common {

namespace {

constexpr int W = pc::FRAME_WIDTH;
constexpr int H = pc::FRAME_HEIGHT;
constexpr int LEVEL = 6;
constexpr size_t PALETTE_BYTES = 256 * 3;
constexpr size_t OUT_CHUNK = 1 << 16;

void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// A PNG chunk's CRC covers its type and data but not its length. The data may come in two pieces,
// so a sequence number and the compressed bytes need not be joined first. Empty pieces are skipped
// because zlib's crc32 returns its starting value when given a null buffer, which would lose the
// type already summed.
uint32_t crcOf(const char type[4], const uint8_t* a, size_t an, const uint8_t* b = nullptr, size_t bn = 0) {
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    if (an > 0) {
        crc = crc32(crc, a, static_cast<uInt>(an));
    }
    if (bn > 0) {
        crc = crc32(crc, b, static_cast<uInt>(bn));
    }
    return static_cast<uint32_t>(crc);
}

// Rows through deflate into out; rowAt(i) gives row i, rowBytes long.
bool deflateRows(int rows, size_t rowBytes, const std::function<const uint8_t*(int)>& rowAt, std::vector<uint8_t>& out) {
    z_stream z{};
    if (deflateInit2(&z, LEVEL, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    out.clear();
    bool ok = true;
    // One pass more than there are rows: the last has no input and only finishes the stream.
    for (int i = 0; ok && i <= rows; ++i) {
        const bool last = i == rows;
        z.next_in = last ? nullptr : const_cast<Bytef*>(rowAt(i));
        z.avail_in = last ? 0 : static_cast<uInt>(rowBytes);
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        // A row is left only once deflate has taken all of it and had output space to spare, so
        // rowAt may hand back the same buffer for each row.
        for (;;) {
            const size_t had = out.size();
            out.resize(had + OUT_CHUNK);
            z.next_out = out.data() + had;
            z.avail_out = static_cast<uInt>(OUT_CHUNK);
            const int r = deflate(&z, flush);
            out.resize(had + OUT_CHUNK - z.avail_out);
            if (r == Z_STREAM_END) {
                break;
            }
            // Z_BUF_ERROR only means that a call could make no progress, as when the row before
            // exactly filled the output chunk; it is no failure.
            if (r != Z_OK && r != Z_BUF_ERROR) {
                ok = false;
                break;
            }
            if (!last && z.avail_in == 0 && z.avail_out != 0) {
                break;
            }
        }
    }
    deflateEnd(&z);
    return ok;
}

// The caller sizes out to the exact length expected. A stream that ends short of it, or needs more
// room, counts as a failure.
bool inflateAll(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return false;
    }
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    const bool whole = r == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    return whole;
}

}  // namespace

// Frame k's start, k * 1000 / fps, rounded to the nearest millisecond in whole numbers; an fps of
// 0 counts as 70. At 70, frames 1, 2 and 3 start at 14, 29 and 43, so the delays run 14, 15, 14,
// and frame 70 starts at exactly 1000.
uint64_t frameStartMillis(uint64_t k, uint32_t fps) {
    const uint64_t f = fps == 0 ? 70 : fps;
    return (2000 * k + f) / (2 * f);
}

ApngWriter::~ApngWriter() { abandon(); }

// Keeps the first reason only, since later failures tend to follow from it. It returns false so
// that a caller can fail and return in one statement.
bool ApngWriter::fail(const std::string& why) {
    if (!fault) {
        fault = true;
        faultText = why;
    }
    return false;
}

// An animation still being written is dropped first. On failure nothing is left open and the
// reason is in error.
bool ApngWriter::start(const std::string& target, const ApngSettings& s, std::string& error) {
    abandon();
    if (s.scale < 1 || s.scale > APNG_MAX_SCALE) {
        error = target + ": an animated PNG is written at scale 1 to " + std::to_string(APNG_MAX_SCALE);
        return false;
    }
    settings = s;
    if (!beginFileWrite(out, target)) {
        error = describeWriteFault(out);
        return false;
    }
    // With no temporary file the target is a stream, which can be neither patched in place nor
    // read back for the change to truecolour.
    if (out.temporary.empty()) {
        abandonFileWrite(out);
        error = target + ": an animated PNG is written into a file, not a stream";
        return false;
    }
    // Set before the header is written, so that abandon releases the file if that write fails.
    open = true;
    fault = false;
    faultText.clear();
    rgbMode = false;
    written = 0;
    sequence = 0;
    frameCount = 0;
    records.clear();
    palette.clear();
    shown.assign(pc::FRAME_BYTES, 0);
    previous.assign(pc::FRAME_BYTES, 0);
    indices.assign(pc::FRAME_BYTES, 0);
    if (!writeHeader()) {
        error = describeWriteFault(out);
        abandon();
        return false;
    }
    return true;
}

bool ApngWriter::writeChunk(const char type[4], const uint8_t* data, size_t size) {
    uint8_t head[8];
    put32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uint8_t tail[4];
    put32(tail, crcOf(type, data, size));
    if (!writeBytes(out, head, 8) || (size > 0 && !writeBytes(out, data, size)) || !writeBytes(out, tail, 4)) {
        return fail(describeWriteFault(out));
    }
    // Keeps the offset of the next chunk: the data plus 4 bytes each of length, type and CRC.
    written += 12 + size;
    return true;
}

bool ApngWriter::writeHeader() {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!writeBytes(out, signature, 8)) {
        return fail(describeWriteFault(out));
    }
    written = 8;
    uint8_t ihdr[13] = {};
    put32(ihdr, static_cast<uint32_t>(W) * settings.scale);
    put32(ihdr + 4, static_cast<uint32_t>(H) * settings.scale);
    ihdr[8] = 8;
    // Colour type 2 is truecolour and 3 is palette; the bytes after it stay 0, for the standard
    // compression and filtering and no interlace.
    ihdr[9] = rgbMode ? 2 : 3;
    if (!writeChunk("IHDR", ihdr, sizeof ihdr)) {
        return false;
    }
    // Where finish will patch the frame count.
    actlAt = written;
    uint8_t actl[8] = {};  // the frame count is filled in at the end; played in a loop
    if (!writeChunk("acTL", actl, sizeof actl)) {
        return false;
    }
    if (settings.aspect) {
        uint8_t phys[9] = {};
        // Six pixels across span the same length as five down, so a pixel is shown 1.2 times as
        // tall as it is wide. The unit byte stays 0, which makes this a ratio and not a physical
        // size.
        put32(phys, 6);
        put32(phys + 4, 5);
        if (!writeChunk("pHYs", phys, sizeof phys)) {
            return false;
        }
    }
    if (!rgbMode) {
        plteAt = written;
        // All 256 entries are reserved now, because the chunk cannot grow once frames follow it.
        const std::vector<uint8_t> blank(PALETTE_BYTES, 0);
        if (!writeChunk("PLTE", blank.data(), blank.size())) {
            return false;
        }
    }
    return true;
}

// Writes one frame as its fcTL chunk and its data. Position and size are in unscaled pixels in r
// and are multiplied by the scale here. The caller raises frameCount afterwards, since it decides
// here whether this is the first frame.
bool ApngWriter::writeFrameData(const FrameRecord& r, const std::vector<uint8_t>& compressed) {
    const uint32_t s = settings.scale;
    uint8_t fctl[26] = {};
    // The fcTL and fdAT chunks share one running sequence: the first frame takes 0 for its fcTL,
    // the second takes 1 and 2.
    put32(fctl, sequence++);
    put32(fctl + 4, static_cast<uint32_t>(r.w) * s);
    put32(fctl + 8, static_cast<uint32_t>(r.h) * s);
    put32(fctl + 12, static_cast<uint32_t>(r.x) * s);
    put32(fctl + 16, static_cast<uint32_t>(r.y) * s);
    put16(fctl + 20, r.delayMillis);
    put16(fctl + 22, 1000);
    // fctl[24] dispose: none; fctl[25] blend: source
    if (!writeChunk("fcTL", fctl, sizeof fctl)) {
        return false;
    }
    // The first frame goes into IDAT, which has no sequence number and is also the still picture
    // for a viewer that knows no animation.
    const bool first = frameCount == 0;
    const char* type = first ? "IDAT" : "fdAT";
    uint8_t head[12];
    const size_t extra = first ? 0 : 4;
    put32(head, static_cast<uint32_t>(compressed.size() + extra));
    std::memcpy(head + 4, type, 4);
    if (!first) {
        put32(head + 8, sequence++);
    }
    uint8_t tail[4];
    put32(tail, crcOf(type, head + 8, extra, compressed.data(), compressed.size()));
    if (!writeBytes(out, head, 8 + extra) || !writeBytes(out, compressed.data(), compressed.size()) ||
        !writeBytes(out, tail, 4)) {
        return fail(describeWriteFault(out));
    }
    // Remembers where the bare zlib stream lies, past any sequence number, so that
    // becomeTruecolour can read it back. A truecolour file is never converted again and needs no
    // records.
    if (!rgbMode) {
        FrameRecord kept = r;
        kept.dataAt = written + 8 + extra;
        kept.dataBytes = static_cast<uint32_t>(compressed.size());
        records.push_back(kept);
    }
    written += 12 + extra + compressed.size();
    return true;
}

bool ApngWriter::compressRegion(const FrameRecord& r, std::vector<uint8_t>& compressed) {
    const int s = static_cast<int>(settings.scale);
    const size_t bpp = rgbMode ? 3 : 1;
    const size_t rowBytes = 1 + static_cast<size_t>(r.w) * static_cast<size_t>(s) * bpp;
    // The leading byte of each row is its PNG filter type; it stays 0, no filter, which lets
    // becomeTruecolour take the inflated bytes as plain indices.
    row.assign(rowBytes, 0);
    int built = -1;
    return deflateRows(r.h * s, rowBytes,
                       [&](int i) -> const uint8_t* {
                           const int y = r.y + i / s;
                           // At scale 3, output rows 0 to 2 all come from the same picture row, so
                           // it is built once and handed out three times.
                           if (y != built) {
                               uint8_t* p = row.data() + 1;
                               for (int x = r.x; x < r.x + r.w; ++x) {
                                   const size_t at = static_cast<size_t>(y) * W + static_cast<size_t>(x);
                                   for (int k = 0; k < s; ++k) {
                                       if (rgbMode) {
                                           const uint32_t c = shown[at];
                                           *p++ = static_cast<uint8_t>(c >> 16);
                                           *p++ = static_cast<uint8_t>(c >> 8);
                                           *p++ = static_cast<uint8_t>(c);
                                       } else {
                                           *p++ = indices[at];
                                       }
                                   }
                               }
                               built = y;
                           }
                           return row.data();
                       },
                       compressed);
}

// Overwrites the data of a chunk already written; at is the chunk's start, and the 8 bytes skipped
// are its length and type. The size must be the one first written, as the new CRC goes straight
// after the data. The position returns to the end so that later chunks append.
bool ApngWriter::patch(uint64_t at, const char type[4], const uint8_t* data, size_t size) {
    uint8_t tail[4];
    put32(tail, crcOf(type, data, size));
    std::FILE* f = out.file;
    errno = 0;
    const bool ok = std::fflush(f) == 0 && fseeko(f, static_cast<off_t>(at + 8), SEEK_SET) == 0 &&
                    std::fwrite(data, 1, size, f) == size && std::fwrite(tail, 1, 4, f) == 4 &&
                    std::fflush(f) == 0 && fseeko(f, 0, SEEK_END) == 0;
    if (!ok) {
        out.fault = WriteFault::Write;
        out.error = errno;
        return fail(describeWriteFault(out));
    }
    return true;
}

// The file so far written again in truecolour: each frame's indices read
// back from it and made the palette's colours.
bool ApngWriter::becomeTruecolour() {
    // The file is read back through a second handle, which sees only what has left this one's
    // buffer.
    if (std::fflush(out.file) != 0) {
        out.fault = WriteFault::Write;
        out.error = errno;
        return fail(describeWriteFault(out));
    }
    std::FILE* old = std::fopen(out.temporary.c_str(), "rb");
    if (old == nullptr) {
        return fail(out.target + ": cannot read back the animation to make it truecolour: " + std::strerror(errno));
    }
    // The indexed file stays in place under its own handle while a second write to the same target
    // begins; it is dropped only after its frames have been read.
    FileWrite indexed = out;
    out = FileWrite{};
    const std::vector<FrameRecord> frames = std::move(records);
    records.clear();
    const uint32_t count = frameCount;
    rgbMode = true;
    // Numbering starts again, so the first frame copied becomes the IDAT of the new file.
    sequence = 0;
    frameCount = 0;
    bool ok = beginFileWrite(out, indexed.target);
    if (!ok) {
        fail(describeWriteFault(out));
    }
    ok = ok && writeHeader();
    const int s = static_cast<int>(settings.scale);
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> raw;
    std::vector<uint8_t> rgbRow;
    for (size_t i = 0; ok && i < frames.size(); ++i) {
        const FrameRecord& r = frames[i];
        compressed.resize(r.dataBytes);
        // The stored rows are already scaled both ways, so only the pixel size changes: a region
        // 10 wide at scale 2 has rows of 21 bytes, which become 61.
        const size_t indexedRow = 1 + static_cast<size_t>(r.w) * static_cast<size_t>(s);
        raw.resize(indexedRow * static_cast<size_t>(r.h) * static_cast<size_t>(s));
        if (fseeko(old, static_cast<off_t>(r.dataAt), SEEK_SET) != 0 ||
            std::fread(compressed.data(), 1, compressed.size(), old) != compressed.size() ||
            !inflateAll(compressed, raw)) {
            ok = fail(indexed.target + ": cannot read back the animation to make it truecolour");
            break;
        }
        const size_t rgbBytes = 1 + (indexedRow - 1) * 3;
        rgbRow.assign(rgbBytes, 0);
        ok = deflateRows(r.h * s, rgbBytes,
                         [&](int row) -> const uint8_t* {
                             const uint8_t* src = raw.data() + static_cast<size_t>(row) * indexedRow + 1;
                             uint8_t* p = rgbRow.data() + 1;
                             for (size_t x = 0; x + 1 < indexedRow; ++x) {
                                 // Palette entries are only ever added, never moved, so indices
                                 // written long ago still find their colours.
                                 const uint32_t c = palette[src[x]];
                                 *p++ = static_cast<uint8_t>(c >> 16);
                                 *p++ = static_cast<uint8_t>(c >> 8);
                                 *p++ = static_cast<uint8_t>(c);
                             }
                             return rgbRow.data();
                         },
                         compressed) &&
             writeFrameData(r, compressed);
        ++frameCount;
    }
    std::fclose(old);
    abandonFileWrite(indexed);
    if (!ok) {
        // A compressor failure records no reason of its own, so a general one is given for it.
        return fail(faultText.empty() ? out.target + ": cannot write the animation" : faultText);
    }
    frameCount = count;
    return true;
}

// Takes the next picture in order. Any failure on the way is final for this animation: later calls
// return false and finish reports the reason.
bool ApngWriter::addFrame(const ShownFrame& frame) {
    if (!open || fault) {
        return false;
    }
    uint32_t colour[256];
    for (int i = 0; i < 256; ++i) {
        colour[i] = static_cast<uint32_t>(frame.colour[i][0]) << 16 | static_cast<uint32_t>(frame.colour[i][1]) << 8 |
                    frame.colour[i][2];
    }
    // Pictures are compared as colours, not indices: a palette change under unchanged indices
    // counts as a change, and two indices of one colour do not.
    for (int p = 0; p < pc::FRAME_BYTES; ++p) {
        shown[p] = colour[frame.index[p]];
    }
    if (!rgbMode) {
        // Only the indices this picture uses take palette entries, so unused colours do not bring
        // on truecolour early.
        bool used[256] = {};
        for (int p = 0; p < pc::FRAME_BYTES; ++p) {
            used[frame.index[p]] = true;
        }
        uint8_t entry[256] = {};
        for (int i = 0; i < 256 && !rgbMode; ++i) {
            if (!used[i]) {
                continue;
            }
            const auto at = std::find(palette.begin(), palette.end(), colour[i]);
            if (at != palette.end()) {
                entry[i] = static_cast<uint8_t>(at - palette.begin());
            } else if (palette.size() < 256) {
                entry[i] = static_cast<uint8_t>(palette.size());
                palette.push_back(colour[i]);
            } else if (!becomeTruecolour()) {
                return false;
            }
        }
        if (!rgbMode) {
            for (int p = 0; p < pc::FRAME_BYTES; ++p) {
                indices[p] = entry[frame.index[p]];
            }
        }
    }
    FrameRecord r;
    // The difference of two rounded starts, rather than a rounded delay, keeps rounding errors
    // from adding up over a long capture.
    r.delayMillis = static_cast<uint32_t>(frameStartMillis(frameCount + 1ull, settings.fps) -
                                          frameStartMillis(frameCount, settings.fps));
    if (frameCount == 0) {
        r.w = W;
        r.h = H;
    } else {
        // The smallest box round the changed pixels: changes at (10, 5) and (12, 9) give x 10, y
        // 5, width 3 and height 5. The rest of the canvas stays, since frames are not disposed of.
        int x0 = W, y0 = H, x1 = -1, y1 = -1;
        for (int y = 0; y < H; ++y) {
            const uint32_t* a = shown.data() + static_cast<size_t>(y) * W;
            const uint32_t* b = previous.data() + static_cast<size_t>(y) * W;
            if (std::memcmp(a, b, W * sizeof(uint32_t)) == 0) {
                continue;
            }
            int l = 0;
            // Neither scan needs a bound, because memcmp has just shown that the row holds a
            // differing pixel.
            while (a[l] == b[l]) {
                ++l;
            }
            int rgt = W - 1;
            while (a[rgt] == b[rgt]) {
                --rgt;
            }
            x0 = std::min(x0, l);
            x1 = std::max(x1, rgt);
            y0 = std::min(y0, y);
            y1 = y;
        }
        if (x1 < 0) {
            r.w = 1;  // the same picture: one pixel, as it was
            r.h = 1;
        } else {
            r.x = x0;
            r.y = y0;
            r.w = x1 - x0 + 1;
            r.h = y1 - y0 + 1;
        }
    }
    std::vector<uint8_t> compressed;
    if (!compressRegion(r, compressed)) {
        return fail(out.target + ": the compressor failed");
    }
    if (!writeFrameData(r, compressed)) {
        return false;
    }
    ++frameCount;
    // Only a frame that was written becomes the one to compare with; the buffer swapped into shown
    // is filled anew by the next call.
    previous.swap(shown);
    return true;
}

// Each step below records its failure through fail, so their results can go unread and fault is
// tested once before the file is kept.
bool ApngWriter::finish(std::string& error) {
    if (!open) {
        error = "no animation is being written";
        return false;
    }
    if (!fault && frameCount == 0) {
        fail(out.target + ": no frame to write");
    }
    if (!fault) {
        uint8_t actl[8] = {};
        put32(actl, frameCount);
        if (patch(actlAt, "acTL", actl, sizeof actl) && !rgbMode) {
            // Entries past the colours in use stay black; the chunk keeps its full reserved size.
            std::vector<uint8_t> plte(PALETTE_BYTES, 0);
            for (size_t i = 0; i < palette.size(); ++i) {
                plte[i * 3 + 0] = static_cast<uint8_t>(palette[i] >> 16);
                plte[i * 3 + 1] = static_cast<uint8_t>(palette[i] >> 8);
                plte[i * 3 + 2] = static_cast<uint8_t>(palette[i]);
            }
            patch(plteAt, "PLTE", plte.data(), plte.size());
        }
    }
    if (!fault) {
        writeChunk("IEND", nullptr, 0);
    }
    if (fault) {
        error = faultText;
        abandon();
        return false;
    }
    // Cleared before the file is completed, so a later abandon or the destructor does not touch it
    // again.
    open = false;
    records.clear();
    if (!finishFileWrite(out)) {
        error = describeWriteFault(out);
        return false;
    }
    return true;
}

// May be called at any time and more than once; the file is given up only while one is open.
void ApngWriter::abandon() {
    if (open) {
        abandonFileWrite(out);
        open = false;
    }
    records.clear();
}

}  // namespace common
