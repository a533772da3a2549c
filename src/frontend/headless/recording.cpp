/*
 * Takes the lines of a recording that are not events and holds the whole script to its frame
 * order. The loader offers each line that is not blank or a comment to readRecordingLine first;
 * one answered NotOne goes to the event parser, and an event found there comes back through
 * acceptRecordedEvent. Both work on one RecordingReader, whose info must be set, and compare each
 * new frame with the marks left by earlier lines. Lines must therefore be given once each, in file
 * order.
 */
#include "frontend/headless/recording.h"

#include <charconv>
#include <cstdio>

#include "frontend/headless/script.h"

namespace headless {

namespace {

bool headerWord(const std::string& w) {
    return w == "program" || w == "arithmetic" || w == "start-ticks" || w == "data";
}

bool frameNumber(const std::string& text, uint32_t& frame) {
    uint64_t v = 0;
    if (!parseUnsigned(text, UINT32_MAX, v)) {
        return false;
    }
    frame = static_cast<uint32_t>(v);
    return true;
}

// The text after the first word, as written.
std::string restOf(const std::string& text, const std::string& first) {
    const size_t at = text.find(first) + first.size();
    const size_t from = text.find_first_not_of(" \t\v\f\r", at);
    if (from == std::string::npos) {
        return "";
    }
    // A character other than white space was found at from, so this search cannot fail: "program
    // softbody 0.1.0 " gives "softbody 0.1.0".
    const size_t to = text.find_last_not_of(" \t\v\f\r");
    return text.substr(from, to + 1 - from);
}

RecordingLine faultOf(std::string& fault, std::string text) {
    fault = std::move(text);
    return RecordingLine::Fault;
}

void noteFrame(RecordingReader& r, uint32_t frame, uint32_t line) {
    // Equal frames count too, so a first line for frame 0 also sets maxFrameLine, and the end
    // line's fault names the latest line at the highest frame.
    if (frame >= r.maxFrame) {
        r.maxFrame = frame;
        r.maxFrameLine = line;
    }
}

}  // namespace

bool parseHash(const std::string& text, uint64_t& hash) {
    // Sixteen hex digits fill 64 bits exactly, so the number cannot overflow. A bad digit further
    // in returns false with hash already changed; callers use it only on true.
    if (text.size() != 16) {
        return false;
    }
    const char* const end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, hash, 16);
    return ec == std::errc{} && stop == end;
}

std::string hashText(uint64_t hash) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

RecordingLine readRecordingLine(RecordingReader& r, const std::vector<std::string>& words, const std::string& text,
                                uint32_t line, std::string& fault) {
    RecordingInfo& info = *r.info;
    // Read before the flag is set, so only the first call for a reader sees true.
    const bool first = !r.anyLine;
    r.anyLine = true;
    if (words.empty()) {
        return RecordingLine::NotOne;
    }
    const std::string& w = words[0];
    // Tested before the word is looked at, so an event after the end is refused here as well.
    if (info.ended) {
        return faultOf(fault, "a line after the recording's end");
    }
    if (w == "softbody-recording") {
        if (!first) {
            return faultOf(fault, "softbody-recording is the first line of a recording");
        }
        uint64_t version = 0;
        if (words.size() != 2 || !parseUnsigned(words[1], UINT32_MAX, version) || version == 0) {
            return faultOf(fault, "expected softbody-recording VERSION");
        }
        if (version > RECORDING_VERSION) {
            return faultOf(fault, "the recording is of format version " + std::to_string(version) +
                                      ", newer than this program reads (" + std::to_string(RECORDING_VERSION) + ")");
        }
        info.version = static_cast<uint32_t>(version);
        return RecordingLine::Taken;
    }
    // With a version line, header lines are taken until the first event or check. Without one,
    // only start-ticks is, and only as the first line.
    if (headerWord(w)) {
        // The older recordings open with start-ticks alone; the rest of the
        // header belongs to a recording that says its version.
        if (w == "start-ticks" ? !(first || (info.version != 0 && !r.pastHeader))
                               : (info.version == 0 || r.pastHeader)) {
            return faultOf(fault, w + " belongs to the recording's header, before its first event");
        }
        // In a versioned header a repeated start-ticks, program or arithmetic replaces the earlier
        // value, while data lines add up.
        if (w == "start-ticks") {
            uint64_t ticks = 0;
            if (words.size() != 2 || !parseUnsigned(words[1], UINT32_MAX, ticks)) {
                return faultOf(fault, "start-ticks needs a whole number from 0 to " + std::to_string(UINT32_MAX));
            }
            info.startTicks = static_cast<int64_t>(ticks);
        } else if (w == "program") {
            info.program = restOf(text, w);
        } else if (w == "arithmetic") {
            if (words.size() != 2) {
                return faultOf(fault, "expected arithmetic NAME");
            }
            info.arithmetic = words[1];
        } else {
            RecordedData d;
            if (words.size() != 3 || !parseHash(words[2], d.hash)) {
                return faultOf(fault, "expected data NAME HASH, HASH 16 hex digits");
            }
            d.name = words[1];
            d.line = line;
            info.data.push_back(d);
        }
        return RecordingLine::Taken;
    }
    if (w == "check") {
        RecordingCheck c;
        if (words.size() != 3 || !frameNumber(words[1], c.frame) || !parseHash(words[2], c.hash)) {
            return faultOf(fault, "expected check FRAME HASH, HASH 16 hex digits");
        }
        // Two checks of one frame are refused too. Checks thus stay sorted, and the last one is
        // the highest for the tests that look at back().
        if (!info.checks.empty() && c.frame <= info.checks.back().frame) {
            return faultOf(fault, "check out of order: after the check of frame " +
                                      std::to_string(info.checks.back().frame) + " (line " +
                                      std::to_string(info.checks.back().line) + ")");
        }
        // After an event of frame 30, a check of 30 passes and one of 29 is a fault.
        if (r.anyEvent && c.frame < r.lastEventFrame) {
            return faultOf(fault, "check out of order: the state after " + std::to_string(c.frame) +
                                      " frames, after an event of frame " + std::to_string(r.lastEventFrame) +
                                      " (line " + std::to_string(r.lastEventLine) + ")");
        }
        c.line = line;
        info.checks.push_back(c);
        r.pastHeader = true;
        noteFrame(r, c.frame, line);
        return RecordingLine::Taken;
    }
    if (w == "end") {
        uint32_t end = 0;
        if (words.size() != 2 || !frameNumber(words[1], end)) {
            return faultOf(fault, "expected end FRAME");
        }
        // maxFrame covers events and checks alike: with a check of frame 50, end 50 passes and end
        // 49 is a fault.
        if (r.maxFrame > end) {
            return faultOf(fault, "the recording ends at frame " + std::to_string(end) + ", but line " +
                                      std::to_string(r.maxFrameLine) + " is for frame " + std::to_string(r.maxFrame));
        }
        info.ended = true;
        info.end = end;
        return RecordingLine::Taken;
    }
    return RecordingLine::NotOne;
}

bool acceptRecordedEvent(RecordingReader& r, uint32_t frame, uint32_t line, std::string& fault) {
    const RecordingInfo& info = *r.info;
    // After the check of frame 100, an event of frame 100 is taken and one of 99 is refused. Only
    // the last check needs a look, since it is the highest.
    if (!info.checks.empty() && frame < info.checks.back().frame) {
        fault = "event out of order: for frame " + std::to_string(frame) + ", after the check of frame " +
                std::to_string(info.checks.back().frame) + " (line " + std::to_string(info.checks.back().line) + ")";
        return false;
    }
    r.pastHeader = true;
    // Events between two checks may stand in any order, as the loader sorts them afterwards, so
    // the highest frame is kept and not the latest. Events of 30 and then 20 leave 30 here, and a
    // check of 25 is refused.
    if (!r.anyEvent || frame >= r.lastEventFrame) {
        r.lastEventFrame = frame;
        r.lastEventLine = line;
    }
    r.anyEvent = true;
    noteFrame(r, frame, line);
    return true;
}

}  // namespace headless
