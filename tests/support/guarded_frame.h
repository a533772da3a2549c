// A back buffer with guard bytes on both sides, so that a write outside the
// frame shows: every test of this fixture fails if one landed there.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "display/graphics.h"
#include "support/machine.h"

class GuardedFrameTest : public MachineTest {
protected:
    static constexpr int GUARD = 70000;
    static constexpr uint8_t GUARD_BYTE = 0xEE;

    void SetUp() override {
        MachineTest::SetUp();
        savedBackBuffer_ = backBuffer;
        arena_.assign(GUARD + BACK_BUFFER_SIZE + GUARD, GUARD_BYTE);
        std::memset(arena_.data() + GUARD, 0, BACK_BUFFER_SIZE);
        backBuffer = arena_.data() + GUARD;
    }
    void TearDown() override {
        EXPECT_TRUE(guardsIntact()) << "a write landed outside the frame";
        backBuffer = savedBackBuffer_;
    }

    uint8_t* frame() { return arena_.data() + GUARD; }

    // The guards and the spare byte after the frame are as they were set.
    bool guardsIntact() const {
        for (int i = 0; i < GUARD; ++i) {
            if (arena_[i] != GUARD_BYTE || arena_[GUARD + BACK_BUFFER_SIZE + i] != GUARD_BYTE) {
                return false;
            }
        }
        return arena_[GUARD + FRAME_SIZE] == 0;
    }

    uint8_t at(int x, int y) const { return arena_[GUARD + y * SCREEN_WIDTH + x]; }

private:
    std::vector<uint8_t> arena_;
    uint8_t* savedBackBuffer_ = nullptr;
};
