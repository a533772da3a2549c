/*
 * Copies the emulated devices and the program's globals into a ProgramSnapshot and writes them
 * back. The two directions walk the same state, so a global added to one needs its line in the
 * other. Body arrays pass through copyOut into vectors and return through copyIn, which may free
 * or replace the live ones; a pointer into them held across a restore can dangle.
 */
#include "driver/snapshot.h"

#include <cstring>

#include "input/keyboard.h"
#include "sim/solver.h"
#include "sim/wind.h"
#include "util/random.h"

namespace {

template <typename T>
void copyOut(std::vector<T>& to, const T* from, int16_t count) {
    // A null array or a count of zero or less gives an empty range, which also drops what a reused
    // snapshot held before.
    to.assign(from, from + (from != nullptr && count > 0 ? count : 0));
}

// The slot's array as it was: written into the array the slot has when it
// holds as many, else into a new one (the old one freed, as demoReset
// frees them).
template <typename T>
void copyIn(T*& array, int16_t had, const std::vector<T>& from) {
    if (from.empty()) {
        delete[] array;
        array = nullptr;
        return;
    }
    // A slot with 8 elements restored from 8 keeps its array and address; restored from 12 it gets
    // a new one. Whatever is in the slot must be null or come from new[].
    if (array == nullptr || had != static_cast<int16_t>(from.size())) {
        delete[] array;
        array = new T[from.size()];
    }
    // A raw byte copy, so T must stay trivially copyable.
    std::memcpy(array, from.data(), from.size() * sizeof(T));
}

}  // namespace

void takeSnapshot(ProgramSnapshot& s) {
    s.vga = pc::vga;
    s.kbc = pc::kbc;
    s.ivt = pc::ivt;
    s.mouse = pc::mouse;
    s.clock = pc::clock;
    s.inputLog = pc::inputLog;
    for (int i = 0; i < MAX_ENTITIES; ++i) {
        const Entity& e = entityTable[i];
        BodySnapshot& b = s.bodies[i];
        b.header = e;
        copyOut(b.points, e.points, e.numPoints);
        copyOut(b.springs, e.springs, e.numSprings);
        copyOut(b.faces, e.faces, e.numFaces);
    }
    s.world = WorldParams;
    s.gust = gust;
    s.camera = Camera;
    s.clip = ClipRect;
    for (int i = 0; i < 128; ++i) {
        s.keyDown[i] = keyDown[i];
    }
    std::memcpy(s.scanToAscii, scanToAscii, sizeof s.scanToAscii);
    s.haveBackBuffer = backBuffer != nullptr;
    if (s.haveBackBuffer) {
        s.backBuffer.assign(backBuffer, backBuffer + BACK_BUFFER_SIZE);
    } else {
        // Without this a reused snapshot would keep the pixels of its earlier taking.
        s.backBuffer.clear();
    }
    std::memcpy(s.workPalette, workPalette, sizeof s.workPalette);
    std::memcpy(s.sinTable, sinTable, sizeof s.sinTable);
    std::memcpy(s.cosTable, cosTable, sizeof s.cosTable);
    s.random = randomState();
    s.savedKeyboardVector = savedKeyboardHandler();
    s.demo = demoCounters();
}

void restoreSnapshot(const ProgramSnapshot& s) {
    pc::vga = s.vga;
    pc::kbc = s.kbc;
    pc::ivt = s.ivt;
    pc::mouse = s.mouse;
    pc::clock = s.clock;
    pc::inputLog = s.inputLog;
    for (int i = 0; i < MAX_ENTITIES; ++i) {
        Entity& e = entityTable[i];
        const BodySnapshot& b = s.bodies[i];
        Entity restored = b.header;
        // The header's own pointers are addresses from the time of the snapshot and may since have
        // been freed, so the live ones take their place before copyIn reuses or frees them. The
        // slot itself is overwritten last, because its live counts still tell copyIn how large the
        // present arrays are.
        restored.points = e.points;
        restored.springs = e.springs;
        restored.faces = e.faces;
        copyIn(restored.points, e.numPoints, b.points);
        copyIn(restored.springs, e.numSprings, b.springs);
        copyIn(restored.faces, e.numFaces, b.faces);
        e = restored;
    }
    // The solver's orders are kept by the arrays' addresses: new arrays may
    // stand where others stood.
    forgetSpringOrders();
    WorldParams = s.world;
    gust = s.gust;
    Camera = s.camera;
    ClipRect = s.clip;
    for (int i = 0; i < 128; ++i) {
        keyDown[i] = s.keyDown[i];
    }
    std::memcpy(scanToAscii, s.scanToAscii, sizeof s.scanToAscii);
    if (s.haveBackBuffer) {
        // An existing buffer is written in place, so its address stays the same.
        if (backBuffer == nullptr) {
            backBuffer = new uint8_t[BACK_BUFFER_SIZE];
        }
        std::memcpy(backBuffer, s.backBuffer.data(), BACK_BUFFER_SIZE);
    }
    std::memcpy(workPalette, s.workPalette, sizeof workPalette);
    std::memcpy(sinTable, s.sinTable, sizeof sinTable);
    std::memcpy(cosTable, s.cosTable, sizeof cosTable);
    seedRandom(s.random);
    setSavedKeyboardHandler(s.savedKeyboardVector);
    setDemoCounters(s.demo);
}
