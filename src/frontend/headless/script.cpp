#include "frontend/headless/script.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "frontend/headless/headless_host.h"
#include "input/scan_codes.h"
#include "util/input_file.h"

namespace headless {

namespace {

// A decimal number with an optional sign, within int16_t.
bool parseSigned16(const std::string& s, int16_t& value) {
    size_t from = 0;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        from = 1;
    }
    uint64_t magnitude = 0;
    if (!parseUnsigned(s.substr(from), negative ? 32768 : 32767, magnitude)) {
        return false;
    }
    value = static_cast<int16_t>(negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude));
    return true;
}

// 0x or 0X and one or two hex digits, either case.
bool parseHexByte(const std::string& s, uint8_t& value) {
    if (s.size() < 3 || s.size() > 4 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) {
        return false;
    }
    unsigned v = 0;
    const char* const end = s.data() + s.size();
    const auto [stop, ec] = std::from_chars(s.data() + 2, end, v, 16);
    if (ec != std::errc{} || stop != end) {
        return false;
    }
    value = static_cast<uint8_t>(v);
    return true;
}

}  // namespace

bool parseUnsigned(const std::string& s, uint64_t limit, uint64_t& value) {
    // For an unsigned type from_chars reads decimal digits and nothing else:
    // no sign, no spaces.  Anything it leaves unread, or a number past 64
    // bits, refuses the whole text.  Past 20 characters (the digits of
    // 2^64 - 1) the text is refused even when leading zeros keep it small.
    if (s.size() > 20) {
        return false;
    }
    uint64_t v = 0;
    const char* const end = s.data() + s.size();
    const auto [stop, ec] = std::from_chars(s.data(), end, v);
    if (ec != std::errc{} || stop != end || v > limit) {
        return false;
    }
    value = v;
    return true;
}

bool keyFromName(const std::string& given, KeyName& key) {
    // Names are read in any case: ESC, Esc and esc are one key.
    std::string name = given;
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (const NamedKey* k = findNamedKey(name)) {
        key = {k->make, k->grey};
        return true;
    }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        key = {LETTER_KEYS[name[0] - 'a'], false};
        return true;
    }
    uint8_t code = 0;
    if (parseHexByte(name, code) && code < 0x80) {
        key = {code, false};
        return true;
    }
    // Any grey key by its make code: what a recording writes for a grey key
    // with no name of its own.
    if (name.rfind("grey_", 0) == 0 && parseHexByte(name.substr(5), code) && code < 0x80) {
        key = {code, true};
        return true;
    }
    return false;
}

// The words of a line before any '#', split on the white space a stream's
// >> skips (by hand: a string stream would bring the whole of iostreams into
// the web page's module).
static std::vector<std::string> wordsOf(const std::string& text) {
    constexpr std::string_view SPACE = " \t\n\v\f\r";
    const std::string content = text.substr(0, text.find('#'));
    std::vector<std::string> words;
    for (size_t at = content.find_first_not_of(SPACE); at != std::string::npos;) {
        const size_t end = std::min(content.find_first_of(SPACE, at), content.size());
        words.push_back(content.substr(at, end - at));
        at = content.find_first_not_of(SPACE, end);
    }
    return words;
}

bool parseScriptLine(const std::string& text, InputEvent& event, bool& hasEvent, std::string& fault) {
    hasEvent = false;
    const std::vector<std::string> words = wordsOf(text);
    if (words.empty()) {
        return true;
    }

    InputEvent e;
    uint64_t frame = 0;
    if (!parseUnsigned(words[0], UINT32_MAX, frame)) {
        fault = "the frame must be a decimal number from 0 to 4294967295";
        return false;
    }
    e.frame = static_cast<uint32_t>(frame);
    if (words.size() < 2) {
        fault = "an event (key, mouse or buttons) must follow the frame";
        return false;
    }
    const std::string& what = words[1];
    if (what == "key") {
        if (words.size() != 4) {
            fault = "expected FRAME key NAME down|up";
            return false;
        }
        KeyName key{};
        if (!keyFromName(words[2], key)) {
            fault = "unknown key name '" + words[2] + "'";
            return false;
        }
        if (words[3] != "down" && words[3] != "up") {
            fault = "a key goes 'down' or 'up', not '" + words[3] + "'";
            return false;
        }
        e.kind = EventKind::Key;
        e.scan = key.scan;
        e.grey = key.grey;
        e.down = words[3] == "down";
    } else if (what == "mouse") {
        if (words.size() != 4) {
            fault = "expected FRAME mouse DX DY";
            return false;
        }
        if (!parseSigned16(words[2], e.dx) || !parseSigned16(words[3], e.dy)) {
            fault = "mouse motion must be two whole numbers from -32768 to 32767";
            return false;
        }
        e.kind = EventKind::Mouse;
    } else if (what == "buttons") {
        if (words.size() != 3) {
            fault = "expected FRAME buttons MASK";
            return false;
        }
        uint64_t mask = 0;
        uint8_t hex = 0;
        if (parseHexByte(words[2], hex)) {
            mask = hex;
        } else if (!parseUnsigned(words[2], 255, mask)) {
            mask = 8;
        }
        if (mask > 7) {
            fault = "the button mask must be 0 to 7 (bit 0 left, bit 1 right, bit 2 middle)";
            return false;
        }
        e.kind = EventKind::Buttons;
        e.mask = static_cast<uint16_t>(mask);
    } else {
        fault = "unknown event '" + what + "' (key, mouse or buttons)";
        return false;
    }
    event = e;
    hasEvent = true;
    return true;
}

bool loadScript(const std::string& path, std::vector<InputEvent>& events, std::string& error,
                RecordingInfo* recording) {
    events.clear();
    if (recording != nullptr) {
        *recording = RecordingInfo{};
    }
    std::string bytes;
    InputCheck check;
    if (!readInputFile(path, SCRIPT_MAX_BYTES, bytes, check)) {
        if (check.fault == InputFault::Missing) {
            error = path + ": cannot open the input script";
        } else {
            error = describeInputFault(path, check, SCRIPT_MAX_BYTES);
        }
        return false;
    }
    return parseScript(bytes, path, events, error, recording);
}

bool parseScript(std::string_view bytes, const std::string& path, std::vector<InputEvent>& events,
                 std::string& error, RecordingInfo* recording) {
    events.clear();
    RecordingReader reader;
    if (recording != nullptr) {
        *recording = RecordingInfo{};
        reader.info = recording;
    }
    std::vector<InputEvent> read;
    // At most one event a line, and an event takes 10 bytes at the least
    // ("0 key a up"): reserved once, the list never grows past that.
    const size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    read.reserve(std::min(lines, bytes.size() / 10 + 1));
    uint32_t lineNumber = 0;
    // A UTF-8 byte order mark in front (some editors write one) is no part
    // of the first line.
    std::string_view all(bytes);
    if (all.substr(0, 3) == "\xEF\xBB\xBF") {
        all.remove_prefix(3);
    }
    for (size_t from = 0; from < all.size();) {
        const size_t lineEnd = std::min(all.find('\n', from), all.size());
        ++lineNumber;
        std::string_view line = all.substr(from, lineEnd - from);
        from = lineEnd + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() > SCRIPT_LINE_MAX_BYTES) {
            error = path + ":" + std::to_string(lineNumber) + ": the line is longer than " +
                    std::to_string(SCRIPT_LINE_MAX_BYTES) + " bytes";
            return false;
        }
        if (const size_t nul = line.find('\0'); nul != std::string_view::npos) {
            error = path + ":" + std::to_string(lineNumber) + ": a NUL byte at column " + std::to_string(nul + 1) +
                    ": " + std::string(line.substr(0, nul));
            return false;
        }
        // Blank and comment lines need no parse (the same white space as
        // the parser's word split).
        const size_t firstWord = line.find_first_not_of(" \t\v\f\r");
        if (firstWord == std::string_view::npos || line[firstWord] == '#') {
            continue;
        }
        const std::string text(line);
        std::string fault;
        // A recording's own lines: its header, its checks, its end.
        if (recording != nullptr) {
            const RecordingLine taken = readRecordingLine(reader, wordsOf(text), text, lineNumber, fault);
            if (taken == RecordingLine::Fault) {
                error = path + ":" + std::to_string(lineNumber) + ": " + fault + ": " + text;
                return false;
            }
            if (taken == RecordingLine::Taken) {
                continue;
            }
        }
        InputEvent e;
        bool hasEvent = false;
        if (!parseScriptLine(text, e, hasEvent, fault) ||
            (hasEvent && recording != nullptr && !acceptRecordedEvent(reader, e.frame, lineNumber, fault))) {
            error = path + ":" + std::to_string(lineNumber) + ": " + fault + ": " + text;
            return false;
        }
        if (hasEvent) {
            e.line = lineNumber;
            read.push_back(e);
        }
    }
    std::stable_sort(read.begin(), read.end(), ByFrame{});
    events = std::move(read);
    return true;
}

LateEvents eventsAfter(const std::vector<InputEvent>& events, uint32_t lastFrame) {
    LateEvents late;
    // Ordered by frame: the late ones are the tail.
    const auto first = std::upper_bound(events.begin(), events.end(), lastFrame,
                                        [](uint32_t frame, const InputEvent& e) { return frame < e.frame; });
    late.count = static_cast<size_t>(events.end() - first);
    if (late.count > 0) {
        late.first = *first;
    }
    return late;
}

std::string describeEventsAfter(const std::string& path, const LateEvents& late, uint32_t lastFrame) {
    if (late.count == 0) {
        return "";
    }
    return path + ":" + std::to_string(late.first.line) + ": " + std::to_string(late.count) +
           (late.count == 1 ? " event" : " events") + " after frame " + std::to_string(lastFrame) +
           ", where the run ended, never delivered (the first for frame " + std::to_string(late.first.frame) +
           ")";
}

uint32_t lastEventFrame(const std::vector<InputEvent>& events) {
    return events.empty() ? 0 : events.back().frame;
}

void deliverEvent(const InputEvent& event) {
    switch (event.kind) {
    case EventKind::Key:
        if (event.down) {
            pressKey(event.scan, event.grey);
        } else {
            releaseKey(event.scan, event.grey);
        }
        break;
    case EventKind::Mouse:
        moveMouse(event.dx, event.dy);
        break;
    case EventKind::Buttons:
        setButtons(event.mask);
        break;
    }
}

}  // namespace headless
