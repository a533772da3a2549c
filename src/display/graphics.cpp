/*
 * Switches between mode 13h and text mode and holds the one block that frames are drawn in before
 * they are shown. The clip bounds start at zero and backBuffer at null, so startGraphics comes
 * first; until a block exists, clearing and copying do nothing. After that, presentFrame waits out
 * a retrace and copies the block to videoMemory.
 */
#include "display/graphics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "input/keyboard.h"
#include "platform/pc.h"

ClipRectangle ClipRect = {0, 0, 0, 0};
uint8_t* backBuffer = nullptr;
uint8_t* const videoMemory = pc::videoMemory();

void startGraphics() {
    pc::setVideoMode(0x13);
    std::printf("\nCalling Initialize...");
    ClipRect.right = 319;
    ClipRect.bottom = 199;
    ClipRect.left = 0;
    ClipRect.top = 0;
    setKeyboardHandler(1);
    allocBackBuffer();
    if (backBuffer == nullptr) {
        // Nothing can be drawn without it: hand the screen and keyboard back.
        stopGraphics();
        // Pushes the buffered messages out before the exit call, however that ends the program.
        std::fflush(stdout);
        pc::exitProgram(1);
    }
}

void stopGraphics() {
    std::printf("\nShutting Down...");
    pc::setVideoMode(3);
    setKeyboardHandler(0);
}

void allocBackBuffer() {
    uint8_t* block = new (std::nothrow) uint8_t[BACK_BUFFER_SIZE];
    if (block == nullptr) {
        std::printf("\ncouldn't allocate screen buffer");
        return;
    }
    backBuffer = block;
    std::memset(backBuffer, 0, BACK_BUFFER_SIZE);
}

void clearBackBuffer() {
    if (backBuffer != nullptr) {
        std::memset(backBuffer, 0, BACK_BUFFER_SIZE);
    }
}

void copyToScreen() {
    if (backBuffer != nullptr) {
        // FRAME_SIZE leaves the block's spare last byte behind.
        std::memcpy(videoMemory, backBuffer, FRAME_SIZE);
    }
}

void presentFrame() {
    // Wait for the end of a retrace in progress, not for the next one.
    while ((pc::readInputStatus() & 0x08) != 0) {
        pc::poll();
    }
    copyToScreen();
}

void resetClipFull() {
    ClipRect.left = 0;
    ClipRect.top = 0;
    // The bounds are exclusive, so 320 lets column 319 through, where startGraphics's 319 stops at
    // 318.
    ClipRect.right = 320;
    ClipRect.bottom = 200;
}

void setClipRect(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    ClipRect.left = left;
    ClipRect.top = top;
    ClipRect.right = right;
    ClipRect.bottom = bottom;
}
