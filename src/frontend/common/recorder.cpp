#include "frontend/common/recorder.h"

#include <cstdio>

#include "input/scan_codes.h"
#include "platform/devices.h"
#include "util/safe_file.h"

namespace common {

namespace {

std::string script;

// The script's name for a key: its own name, a letter, or its make code.
std::string keyName(uint8_t make, bool grey) {
    for (const NamedKey& k : NAMED_KEYS) {
        if (k.make == make && k.grey == grey) {
            return std::string(k.name);
        }
    }
    if (!grey) {
        for (int i = 0; i < 26; ++i) {
            if (LETTER_KEYS[i] == make) {
                return std::string(1, static_cast<char>('a' + i));
            }
        }
    }
    char code[16];
    std::snprintf(code, sizeof code, "%s0x%02x", grey ? "grey_" : "", make);
    return code;
}

void line(uint32_t frame, const std::string& event) { script += std::to_string(frame) + " " + event + "\n"; }

}  // namespace

void recordStart(uint32_t startTicks, const std::string& header) {
    script = header + "start-ticks " + std::to_string(startTicks) + "\n";
    pc::inputLog = pc::InputLog{};
    pc::inputLog.on = true;
}

bool recording() { return pc::inputLog.on; }

void recordInputOf(uint32_t frame) {
    pc::InputLog& log = pc::inputLog;
    if (!log.on) {
        return;
    }
    const std::vector<uint8_t>& bytes = log.keyBytes;
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t b = bytes[i];
        if (b == 0xE1) {
            // The Pause key's sequence (E1 1D 45 E1 9D C5): no key of the
            // script's, and the window keeps Pause for itself.
            i += 2;
            continue;
        }
        bool grey = false;
        if (b == 0xE0 && i + 1 < bytes.size()) {
            grey = true;
            b = bytes[++i];
        }
        line(frame, "key " + keyName(static_cast<uint8_t>(b & 0x7F), grey) + ((b & 0x80) != 0 ? " up" : " down"));
    }
    // Motion in pieces the script's 16-bit fields hold; summed, they are
    // the same mickeys.
    while (log.dx != 0 || log.dy != 0) {
        const int64_t sx = log.dx > 32767 ? 32767 : log.dx < -32768 ? -32768 : log.dx;
        const int64_t sy = log.dy > 32767 ? 32767 : log.dy < -32768 ? -32768 : log.dy;
        line(frame, "mouse " + std::to_string(sx) + " " + std::to_string(sy));
        log.dx -= sx;
        log.dy -= sy;
    }
    if (log.buttonsSet) {
        line(frame, "buttons " + std::to_string(log.buttons));
    }
    log.keyBytes.clear();
    log.buttonsSet = false;
}

void recordLine(const std::string& text) {
    if (pc::inputLog.on) {
        script += text + "\n";
    }
}

std::string recordedScript() { return script; }

size_t recordedLength() { return script.size(); }

void restoreRecordedScript(const std::string& text) { script = text; }

void cutRecording(size_t length) {
    if (length < script.size()) {
        script.resize(length);
    }
}

void recordStop() { pc::inputLog = pc::InputLog{}; }

bool recordFinish(const std::string& path, std::string& error) {
    pc::inputLog = pc::InputLog{};
    return writeWholeFile(path, script, error);
}

bool recordFinishEarly(const std::string& path, std::string& savedAs, std::string& error) {
    const TargetKind kind = inspectTarget(path).kind;
    if (kind != TargetKind::NewFile && kind != TargetKind::RegularFile && kind != TargetKind::Refused) {
        savedAs = path;
        return recordFinish(path, error);
    }
    pc::inputLog = pc::InputLog{};
    // Names are tried while they are taken; a thousand taken is a folder
    // someone filled on purpose.
    for (int n = 0; n < 1000; ++n) {
        const std::string name = n == 0 ? path : path + ".early-" + std::to_string(n);
        bool existed = false;
        if (writeNewWholeFile(name, script, existed, error)) {
            savedAs = name;
            return true;
        }
        if (!existed) {
            return false;
        }
    }
    return false;
}

}  // namespace common
