/*
 * Finds keys in PC_KEY_TABLE by enum value or by name, and turns a press or release into scan-code
 * bytes. Lookup by value is plain indexing, which the compile-time order check makes valid. The
 * keys with sequences of their own are answered before the table is consulted.
 */
#include "frontend/common/pc_keys.h"

namespace common {

namespace {

constexpr bool rowsInEnumOrder() {
    for (size_t i = 0; i < PC_KEY_COUNT; ++i) {
        if (static_cast<size_t>(PC_KEY_TABLE[i].key) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rowsInEnumOrder(), "PC_KEY_TABLE: each key's row at the index of its enum value");

constexpr uint8_t BREAK = 0x80;

// Does no bounds check: Pause's six bytes fill KEY_BYTES_MAX exactly, so a longer sequence needs
// that constant raised first.
void put(KeyBytes& out, uint8_t byte) { out.bytes[out.count++] = byte; }

}  // namespace

const PcKeyRow& pcKeyRow(PcKey key) {
    const auto i = static_cast<size_t>(key);
    // Count or a stray cast value falls back to row 0 instead of reading past the table.
    return PC_KEY_TABLE[i < PC_KEY_COUNT ? i : 0];
}

std::string_view pcKeyName(PcKey key) { return pcKeyRow(key).name; }

PcKey pcKeyNamed(std::string_view name) {
    if (name.empty()) {
        return PcKey::None;
    }
    for (const PcKeyRow& row : PC_KEY_TABLE) {
        if (row.name == name) {
            return row.key;
        }
    }
    return PcKey::None;
}

KeyBytes pcKeyBytes(PcKey key, bool down) {
    KeyBytes out;
    switch (key) {
    case PcKey::None:
    case PcKey::Count:
        return out;
    case PcKey::PrintScreen:
        // Print Screen on its own: a fake left Shift around the grey 37h.
        if (down) {
            put(out, 0xE0); put(out, 0x2A); put(out, 0xE0); put(out, 0x37);
        } else {
            put(out, 0xE0); put(out, 0xB7); put(out, 0xE0); put(out, 0xAA);
        }
        return out;
    case PcKey::Pause:
        // The whole make-and-break sequence on press, nothing on release.
        if (down) {
            put(out, 0xE1); put(out, 0x1D); put(out, 0x45);
            put(out, 0xE1); put(out, 0x9D); put(out, 0xC5);
        }
        return out;
    default:
        break;
    }
    const PcKeyRow& row = pcKeyRow(key);
    if (row.grey) {
        put(out, 0xE0);
    }
    // Grey Enter let go gives E0h, then 1Ch | 80h = 9Ch.
    put(out, down ? row.make : static_cast<uint8_t>(row.make | BREAK));
    return out;
}

}  // namespace common
