// FNV-1a, 64 bits: the same value for the same bytes on every machine.
// What recordings and the pinned run hash states and files with.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint64_t FNV1A_OFFSET = 0xcbf29ce484222325ull;

inline uint64_t fnv1a(const void* data, size_t n, uint64_t h = FNV1A_OFFSET) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}
