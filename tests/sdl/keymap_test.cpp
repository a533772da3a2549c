#include "frontend/sdl/keymap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> bytes(SDL_Scancode key, bool down) {
    const sdlfront::ScanBytes b = sdlfront::keyBytes(key, down);
    return std::vector<uint8_t>(b.bytes, b.bytes + b.count);
}

struct KeyCase {
    SDL_Scancode key;
    std::vector<uint8_t> make;
    std::vector<uint8_t> brk;
};

void PrintTo(const KeyCase& k, std::ostream* os) { *os << SDL_GetScancodeName(k.key); }

class SetOneBytes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SetOneBytes, MakeAndBreakByPosition) {
    EXPECT_EQ(bytes(GetParam().key, true), GetParam().make);
    EXPECT_EQ(bytes(GetParam().key, false), GetParam().brk);
}

using V = std::vector<uint8_t>;

INSTANTIATE_TEST_SUITE_P(
    Keys, SetOneBytes,
    ::testing::Values(KeyCase{SDL_SCANCODE_ESCAPE, V{0x01}, V{0x81}}, KeyCase{SDL_SCANCODE_Q, V{0x10}, V{0x90}},
                      KeyCase{SDL_SCANCODE_A, V{0x1E}, V{0x9E}}, KeyCase{SDL_SCANCODE_Z, V{0x2C}, V{0xAC}},
                      KeyCase{SDL_SCANCODE_M, V{0x32}, V{0xB2}}, KeyCase{SDL_SCANCODE_B, V{0x30}, V{0xB0}},
                      KeyCase{SDL_SCANCODE_P, V{0x19}, V{0x99}}, KeyCase{SDL_SCANCODE_1, V{0x02}, V{0x82}},
                      KeyCase{SDL_SCANCODE_0, V{0x0B}, V{0x8B}}, KeyCase{SDL_SCANCODE_RETURN, V{0x1C}, V{0x9C}},
                      KeyCase{SDL_SCANCODE_SPACE, V{0x39}, V{0xB9}}, KeyCase{SDL_SCANCODE_F1, V{0x3B}, V{0xBB}},
                      KeyCase{SDL_SCANCODE_F11, V{0x57}, V{0xD7}}, KeyCase{SDL_SCANCODE_LSHIFT, V{0x2A}, V{0xAA}},
                      KeyCase{SDL_SCANCODE_LCTRL, V{0x1D}, V{0x9D}}, KeyCase{SDL_SCANCODE_LALT, V{0x38}, V{0xB8}},
                      // The keypad: no prefix, the codes the demo reads for its camera.
                      KeyCase{SDL_SCANCODE_KP_8, V{0x48}, V{0xC8}}, KeyCase{SDL_SCANCODE_KP_2, V{0x50}, V{0xD0}},
                      KeyCase{SDL_SCANCODE_KP_PLUS, V{0x4E}, V{0xCE}}, KeyCase{SDL_SCANCODE_KP_MINUS, V{0x4A}, V{0xCA}},
                      KeyCase{SDL_SCANCODE_KP_4, V{0x4B}, V{0xCB}}, KeyCase{SDL_SCANCODE_KP_6, V{0x4D}, V{0xCD}},
                      KeyCase{SDL_SCANCODE_KP_7, V{0x47}, V{0xC7}}, KeyCase{SDL_SCANCODE_KP_9, V{0x49}, V{0xC9}},
                      KeyCase{SDL_SCANCODE_KP_1, V{0x4F}, V{0xCF}}, KeyCase{SDL_SCANCODE_KP_3, V{0x51}, V{0xD1}},
                      KeyCase{SDL_SCANCODE_KP_0, V{0x52}, V{0xD2}}, KeyCase{SDL_SCANCODE_KP_PERIOD, V{0x53}, V{0xD3}},
                      KeyCase{SDL_SCANCODE_KP_5, V{0x4C}, V{0xCC}}, KeyCase{SDL_SCANCODE_SLASH, V{0x35}, V{0xB5}},
                      // Grey keys: E0h before make and break.
                      KeyCase{SDL_SCANCODE_UP, V{0xE0, 0x48}, V{0xE0, 0xC8}},
                      KeyCase{SDL_SCANCODE_DOWN, V{0xE0, 0x50}, V{0xE0, 0xD0}},
                      KeyCase{SDL_SCANCODE_LEFT, V{0xE0, 0x4B}, V{0xE0, 0xCB}},
                      KeyCase{SDL_SCANCODE_RIGHT, V{0xE0, 0x4D}, V{0xE0, 0xCD}},
                      KeyCase{SDL_SCANCODE_KP_ENTER, V{0xE0, 0x1C}, V{0xE0, 0x9C}},
                      KeyCase{SDL_SCANCODE_KP_DIVIDE, V{0xE0, 0x35}, V{0xE0, 0xB5}},
                      KeyCase{SDL_SCANCODE_RCTRL, V{0xE0, 0x1D}, V{0xE0, 0x9D}},
                      KeyCase{SDL_SCANCODE_RALT, V{0xE0, 0x38}, V{0xE0, 0xB8}},
                      KeyCase{SDL_SCANCODE_DELETE, V{0xE0, 0x53}, V{0xE0, 0xD3}},
                      KeyCase{SDL_SCANCODE_INSERT, V{0xE0, 0x52}, V{0xE0, 0xD2}},
                      KeyCase{SDL_SCANCODE_HOME, V{0xE0, 0x47}, V{0xE0, 0xC7}},
                      KeyCase{SDL_SCANCODE_END, V{0xE0, 0x4F}, V{0xE0, 0xCF}},
                      KeyCase{SDL_SCANCODE_PAGEUP, V{0xE0, 0x49}, V{0xE0, 0xC9}},
                      KeyCase{SDL_SCANCODE_PAGEDOWN, V{0xE0, 0x51}, V{0xE0, 0xD1}},
                      // The two odd ones, and a key the PC keyboard lacks.
                      KeyCase{SDL_SCANCODE_PRINTSCREEN, V{0xE0, 0x2A, 0xE0, 0x37}, V{0xE0, 0xB7, 0xE0, 0xAA}},
                      KeyCase{SDL_SCANCODE_PAUSE, V{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, V{}},
                      KeyCase{SDL_SCANCODE_F13, V{}, V{}}));

}  // namespace
