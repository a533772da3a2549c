/*
 * Encodes frames with FFmpeg and muxes them into a file through read-write callbacks of its own.
 * start sets up the encoder, the colour conversion, the file and the container header; addFrame
 * scales a picture, converts it unless lossless, and drains the packets it yields; finish flushes
 * the encoder, writes the trailer and completes the file. The first fault is kept in State and
 * refuses later frames, and finish then reports it and abandons the file.
 */
#include "frontend/common/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/pc.h"
#include "util/safe_file.h"

namespace common {

namespace {

constexpr int IO_BUFFER_BYTES = 1 << 16;

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The result can be ignored: for a code it does not know, av_strerror still fills in a generic
    // text.
    av_strerror(code, text, sizeof text);
    return text;
}

const char* codecTitle(VideoCodec c) { return c == VideoCodec::H264 ? "H.264" : "VP9"; }

}  // namespace

// All that one video needs. The muxer's I/O context holds this object's address, so it must stay
// where it is while a video is open.
struct VideoWriter::State {
    VideoSettings settings;
    FileWrite out;
    // True from the moment the file is begun until finish or abandon; it tells abandon whether
    // there is a file to drop.
    bool open = false;
    bool fault = false;
    std::string faultText;
    int64_t size = 0;  // the file's length so far, for the muxer's seeks
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* convert = nullptr;
    // Stays empty for a lossless video, whose pixels go straight into picture.
    std::vector<uint8_t> rgb;  // the scaled picture, RGB24
    int width = 0;
    int height = 0;
    // Frames the encoder has accepted, which is also the next frame's timestamp.
    uint32_t frames = 0;

    // Keeps the first reason, since later faults tend to follow from it. Returns false so that
    // callers can return the call itself.
    bool fail(const std::string& why) {
        if (!fault) {
            fault = true;
            faultText = why;
        }
        return false;
    }

    // A fault of the file (a full disk) said as the file's; the encoder's
    // and the muxer's by FFmpeg.
    bool failAv(const char* doing, int code) {
        if (out.fault != WriteFault::None) {
            return fail(describeWriteFault(out));
        }
        return fail(out.target + ": " + doing + ": " + avError(code));
    }

    // The muxer's write callback: the byte count on success, a negative AVERROR otherwise, with
    // EIO standing in when no error number was recorded.
    static int writePacket(void* opaque, uint8_t* bytes, int count) {
        auto* s = static_cast<State*>(opaque);
        if (count <= 0) {
            return 0;
        }
        if (!writeBytes(s->out, bytes, static_cast<size_t>(count))) {
            return AVERROR(s->out.error != 0 ? s->out.error : EIO);
        }
        // The muxer may have sought back to patch earlier bytes, so the length grows only when the
        // position passes it: 8 bytes rewritten at 100 in a 5000-byte file leave it at 5000.
        const off_t at = ftello(s->out.file);
        if (at > s->size) {
            s->size = at;
        }
        return count;
    }

    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* s = static_cast<State*>(opaque);
        // AVSEEK_SIZE is a question about the length, so the position must not move.
        if ((whence & AVSEEK_SIZE) != 0) {
            return s->size;
        }
        // AVSEEK_FORCE is FFmpeg's own flag and would make whence invalid for fseeko.
        whence &= ~AVSEEK_FORCE;
        if (fseeko(s->out.file, static_cast<off_t>(offset), whence) != 0) {
            return AVERROR(errno);
        }
        return ftello(s->out.file);
    }

    // Frees the FFmpeg objects and leaves the file alone. Pointers end up null, so it may run on a
    // half-built state or twice over.
    void release() {
        if (format != nullptr) {
            if (format->pb != nullptr) {
                // Freed through the context, not through the pointer start allocated, because
                // FFmpeg may have replaced the buffer since.
                av_freep(&format->pb->buffer);
                avio_context_free(&format->pb);
            }
            avformat_free_context(format);
            format = nullptr;
        }
        avcodec_free_context(&codec);
        av_frame_free(&picture);
        av_packet_free(&packet);
        sws_freeContext(convert);
        convert = nullptr;
        stream = nullptr;
        rgb.clear();
        rgb.shrink_to_fit();
    }

    // Packets the encoder has ready, into the container.
    bool drain() {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            // Both are normal ends: EAGAIN means the encoder wants another frame first, EOF that a
            // flush is complete.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
                return true;
            }
            if (r < 0) {
                return failAv("the encoder failed", r);
            }
            // The muxer may have chosen its own time base when the header was written. Frame 7 at
            // 70 frames a second becomes 100 in a base of 1/1000.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's contents and leaves it blank, so the loop can reuse it
            // without an unref.
            const int w = av_interleaved_write_frame(format, packet);
            if (w < 0) {
                return failAv("cannot write the video", w);
            }
        }
    }
};

bool videoBuilt() { return true; }

VideoWriter::VideoWriter() : state(std::make_unique<State>()) {}

// A video that was never finished is dropped, not completed.
VideoWriter::~VideoWriter() { abandon(); }

uint32_t VideoWriter::frames() const { return state->frames; }

bool VideoWriter::failed() const { return state->fault; }

bool VideoWriter::start(const std::string& target, const VideoSettings& settings, std::string& error) {
    // Comes before the reset below, which would otherwise overwrite live pointers and lose an open
    // file.
    abandon();
    State& s = *state;
    s = State{};
    s.settings = settings;
    s.width = pc::FRAME_WIDTH * static_cast<int>(settings.scale);
    s.height = pc::FRAME_HEIGHT * static_cast<int>(settings.scale);
    const bool h264 = settings.codec == VideoCodec::H264;
    const char* container = h264 ? "mp4" : "webm";
    if (settings.lossless && !h264) {
        error = target + ": a lossless video is an MP4 (H.264 4:4:4)";
        return false;
    }
    // libx264rgb takes RGB directly, which spares a lossless video the rounding of a YUV
    // conversion.
    const char* encoderName = h264 ? (settings.lossless ? "libx264rgb" : "libx264") : "libvpx-vp9";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    if (encoder == nullptr) {
        error = target + ": this system's FFmpeg has no " + encoderName + " encoder";
        return false;
    }
    s.codec = avcodec_alloc_context3(encoder);
    s.picture = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (s.codec == nullptr || s.picture == nullptr || s.packet == nullptr ||
        avformat_alloc_output_context2(&s.format, nullptr, container, nullptr) < 0) {
        s.release();
        error = target + ": out of memory for the video";
        return false;
    }
    const int fps = static_cast<int>(settings.fps == 0 ? 70 : settings.fps);
    AVCodecContext* c = s.codec;
    c->width = s.width;
    c->height = s.height;
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    // A key frame every ten seconds; a rate past what the encoder takes is
    // refused below, so this must not overflow on the way.
    c->gop_size = fps > INT32_MAX / 10 ? INT32_MAX : 10 * fps;
    // Four threads: more take more memory (a picture each) and, measured, no
    // less time.
    c->thread_count = 4;
    // Width to height of one pixel: 320 x 200 at 5:6 shows as 1600 to 1200, or 4:3.
    c->sample_aspect_ratio = settings.aspect ? AVRational{5, 6} : AVRational{1, 1};
    if (settings.lossless) {
        c->pix_fmt = AV_PIX_FMT_RGB24;
        c->colorspace = AVCOL_SPC_RGB;
    } else {
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
        // Limited range; it must agree with the destination range given to
        // sws_setColorspaceDetails below, or players show wrong contrast.
        c->color_range = AVCOL_RANGE_MPEG;
    }
    // Such containers keep the codec's headers once in the file header. The flag has to be set
    // before avcodec_open2 to have effect.
    if ((s.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    if (h264) {
        av_dict_set(&options, "preset", "veryfast", 0);
        // A quantizer of 0 is what makes x264 lossless; otherwise crf asks for constant quality.
        av_dict_set(&options, settings.lossless ? "qp" : "crf", settings.lossless ? "0" : "18", 0);
    } else {
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "crf", "24", 0);
        // For libvpx-vp9 a zero bit rate makes crf a pure constant-quality setting instead of a
        // cap within a target rate.
        av_dict_set(&options, "b", "0", 0);
        av_dict_set(&options, "lag-in-frames", "0", 0);
    }
    // A fault is said in one line, ours: FFmpeg's own log stays quiet.
    av_log_set_level(AV_LOG_QUIET);
    const int opened = avcodec_open2(c, encoder, &options);
    // avcodec_open2 leaves options it did not use in the dictionary, so it is freed whether or not
    // opening worked.
    av_dict_free(&options);
    if (opened < 0) {
        s.release();
        error = target + ": the " + codecTitle(settings.codec) + " encoder does not take a " +
                std::to_string(s.width) + "x" + std::to_string(s.height) + " picture at " + std::to_string(fps) +
                " frames a second: " + avError(opened);
        return false;
    }
    s.stream = avformat_new_stream(s.format, nullptr);
    if (s.stream == nullptr || avcodec_parameters_from_context(s.stream->codecpar, c) < 0) {
        s.release();
        error = target + ": out of memory for the video";
        return false;
    }
    s.stream->time_base = c->time_base;
    s.stream->avg_frame_rate = c->framerate;
    s.stream->r_frame_rate = c->framerate;
    s.stream->sample_aspect_ratio = c->sample_aspect_ratio;
    s.picture->format = c->pix_fmt;
    s.picture->width = s.width;
    s.picture->height = s.height;
    if (av_frame_get_buffer(s.picture, 0) < 0) {
        s.release();
        error = target + ": out of memory for the video";
        return false;
    }
    if (!settings.lossless) {
        s.rgb.assign(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 3, 0);
        s.convert = sws_getContext(s.width, s.height, AV_PIX_FMT_RGB24, s.width, s.height, AV_PIX_FMT_YUV420P,
                                   SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (s.convert == nullptr) {
            s.release();
            error = target + ": no colour conversion for the video";
            return false;
        }
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        // Full-range RGB in (1), limited-range YUV out (0), with brightness, contrast and
        // saturation neutral (1 << 16 is 1.0).
        sws_setColorspaceDetails(s.convert, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    }
    // Begun after the encoder and converter are ready, so settings they refuse never touch the
    // target.
    if (!beginFileWrite(s.out, target)) {
        error = describeWriteFault(s.out);
        s.release();
        return false;
    }
    // No temporary name means the target is written directly as a stream, where the muxer could
    // not seek back.
    if (s.out.temporary.empty()) {
        abandonFileWrite(s.out);
        s.release();
        error = target + ": a video is written into a file, not a stream";
        return false;
    }
    // Set before the remaining steps so that abandon, on their failure, also drops the file.
    s.open = true;
    auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER_BYTES));
    s.format->pb = buffer == nullptr ? nullptr
                                     : avio_alloc_context(buffer, IO_BUFFER_BYTES, 1, &s, nullptr, State::writePacket,
                                                          State::seek);
    if (s.format->pb == nullptr) {
        // Without a context nothing else owns the buffer; once one exists, release frees the
        // buffer through it.
        av_free(buffer);
        abandon();
        error = target + ": out of memory for the video";
        return false;
    }
    // Marks the I/O context as the caller's, so libavformat does not try to close it.
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const int header = avformat_write_header(s.format, nullptr);
    if (header < 0) {
        s.failAv("cannot start the video", header);
        error = s.faultText;
        abandon();
        return false;
    }
    return true;
}

bool VideoWriter::addFrame(const ShownFrame& frame) {
    State& s = *state;
    if (!s.open || s.fault) {
        return false;
    }
    // The encoder may still hold the last picture's buffer; this gives a fresh one in that case.
    // It must precede reading data[0] and linesize, which can change.
    if (av_frame_make_writable(s.picture) < 0) {
        return s.fail(s.out.target + ": out of memory for the video");
    }
    const int scale = static_cast<int>(s.settings.scale);
    uint8_t* base = s.settings.lossless ? s.picture->data[0] : s.rgb.data();
    // A lossless row may be padded past width * 3, so the frame's own line size is the step
    // between rows.
    const size_t pitch = s.settings.lossless ? static_cast<size_t>(s.picture->linesize[0])
                                             : static_cast<size_t>(s.width) * 3;
    for (int y = 0; y < pc::FRAME_HEIGHT; ++y) {
        uint8_t* first = base + static_cast<size_t>(y * scale) * pitch;
        uint8_t* p = first;
        const uint8_t* src = frame.index + y * pc::FRAME_WIDTH;
        for (int x = 0; x < pc::FRAME_WIDTH; ++x) {
            const uint8_t* c = frame.colour[src[x]];
            for (int k = 0; k < scale; ++k) {
                *p++ = c[0];
                *p++ = c[1];
                *p++ = c[2];
            }
        }
        // The first of the scale rows is built pixel by pixel and the rest are copies: at scale 3,
        // frame row 2 fills picture row 6, then 7 and 8.
        for (int k = 1; k < scale; ++k) {
            std::memcpy(first + static_cast<size_t>(k) * pitch, first, static_cast<size_t>(s.width) * 3);
        }
    }
    if (!s.settings.lossless) {
        const uint8_t* planes[1] = {s.rgb.data()};
        const int strides[1] = {s.width * 3};
        sws_scale(s.convert, planes, strides, 0, s.height, s.picture->data, s.picture->linesize);
    }
    // Counted in units of the codec's time base, so frame 140 at 70 frames a second is shown at 2
    // seconds.
    s.picture->pts = s.frames;
    const int sent = avcodec_send_frame(s.codec, s.picture);
    if (sent < 0) {
        return s.failAv("the encoder failed", sent);
    }
    ++s.frames;
    // Emptying the encoder after each frame leaves it ready to accept the next one.
    return s.drain();
}

bool VideoWriter::finish(std::string& error) {
    State& s = *state;
    if (!s.open) {
        error = "no video is being written";
        return false;
    }
    // Made a fault so that an empty video takes the abandon path below.
    if (!s.fault && s.frames == 0) {
        s.fail(s.out.target + ": no frame to write");
    }
    if (!s.fault) {
        // A null frame starts the flush: drain then collects the delayed packets up to EOF, and
        // they must be in the file before the trailer.
        const int sent = avcodec_send_frame(s.codec, nullptr);
        if (sent < 0) {
            s.failAv("the encoder failed", sent);
        } else if (s.drain()) {
            const int trailer = av_write_trailer(s.format);
            if (trailer < 0) {
                s.failAv("cannot finish the video", trailer);
            } else {
                // The last bytes may still sit in the I/O buffer. They are pushed out and the
                // error checked before release discards that buffer.
                avio_flush(s.format->pb);
                if (s.format->pb->error < 0) {
                    s.failAv("cannot write the video", s.format->pb->error);
                }
            }
        }
    }
    if (s.fault) {
        error = s.faultText;
        abandon();
        return false;
    }
    // The muxer goes first because its callbacks use the file that finishFileWrite completes.
    // Clearing open keeps a later abandon from dropping the file.
    s.release();
    s.open = false;
    if (!finishFileWrite(s.out)) {
        error = describeWriteFault(s.out);
        return false;
    }
    return true;
}

// With no file open it just frees what is left, so the destructor and start can call it at any
// stage.
void VideoWriter::abandon() {
    State& s = *state;
    s.release();
    if (s.open) {
        abandonFileWrite(s.out);
        s.open = false;
    }
}

}  // namespace common
