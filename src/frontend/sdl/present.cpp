// The frame memory shown in the window.
//
// The frame is drawn straight into the window's surface, each byte through
// the pixel mask and its DAC entry (frontend/common/frame_rgb.h), at the
// largest whole-number scale s across and down that the window's drawing
// area holds, centred on black: the window may be resized and maximised.
// With --aspect the picture is 4:3: each frame row becomes 1.2 s window
// rows on average, every window row showing exactly one frame row (nearest
// neighbour), so edges stay sharp.  No renderer: a 320x200 picture needs no
// GPU, and the plain surface costs little on any display, including a
// software one.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "frontend/common/frame_rgb.h"
#include "frontend/sdl/front_detail.h"
#include "frontend/sdl/sdl_front.h"
#include "platform/devices.h"

namespace sdlfront {

namespace {

using pc::FRAME_HEIGHT;
using pc::FRAME_WIDTH;

struct Presentation {
    uint64_t presented = 0;
    // The layout last drawn; the bars are cleared again when it changes.
    SDL_Surface* lastSurface = nullptr;
    int lastW = 0;
    int lastH = 0;
    SDL_Surface* staging = nullptr;  // for a window surface that is not 32-bit
    common::ShownFrame shown;
    SDL_Rect dot = {0, 0, 0, 0};  // the capture's dot as last drawn in the window's margin (w 0: none)
};

Presentation shown;

int fitScale(int w, int h) {
    const int s = std::min(w / FRAME_WIDTH, h / detail::layoutHeight());
    return s < 1 ? 1 : s;
}

// The frame into a 32-bit surface at (x0, y0), s pixels across per frame
// pixel and rows spread over height window rows.  Out of mode 13h the
// picture is black.
void drawFrame32(SDL_Surface* surface, int x0, int y0, int s, int height) {
    common::frameAsShown(shown.shown);
    uint32_t colours[256];
    const bool graphics = pc::vga.mode == 0x13;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* rgb = shown.shown.colour[i];
        colours[i] = graphics ? SDL_MapRGB(surface->format, rgb[0], rgb[1], rgb[2]) : SDL_MapRGB(surface->format, 0, 0, 0);
    }
    auto* base = static_cast<uint8_t*>(surface->pixels);
    const size_t rowBytes = static_cast<size_t>(FRAME_WIDTH) * static_cast<size_t>(s) * sizeof(uint32_t);
    for (int y = 0; y < FRAME_HEIGHT; ++y) {
        // Window rows [first, last) show frame row y.
        const int first = y0 + y * height / FRAME_HEIGHT;
        const int last = y0 + (y + 1) * height / FRAME_HEIGHT;
        if (first >= last) {
            continue;
        }
        auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(first) * surface->pitch) + x0;
        const uint8_t* src = shown.shown.index + y * FRAME_WIDTH;
        for (int x = 0; x < FRAME_WIDTH; ++x) {
            const uint32_t c = colours[src[x]];
            for (int k = 0; k < s; ++k) {
                *row++ = c;
            }
        }
        const uint8_t* firstRow = base + static_cast<size_t>(first) * surface->pitch + static_cast<size_t>(x0) * 4;
        for (int r = first + 1; r < last; ++r) {
            std::memcpy(base + static_cast<size_t>(r) * surface->pitch + static_cast<size_t>(x0) * 4, firstRow,
                        rowBytes);
        }
    }
}

// Any other surface: the frame at 1:1 into a 32-bit staging surface, then
// SDL's own nearest-neighbour stretch.
void drawFrameOther(SDL_Surface* surface, const SDL_Rect& dst) {
    if (shown.staging == nullptr) {
        shown.staging = SDL_CreateRGBSurfaceWithFormat(0, FRAME_WIDTH, FRAME_HEIGHT, 32, SDL_PIXELFORMAT_XRGB8888);
        if (shown.staging == nullptr) {
            return;
        }
    }
    if (SDL_LockSurface(shown.staging) == 0) {
        drawFrame32(shown.staging, 0, 0, 1, FRAME_HEIGHT);
        SDL_UnlockSurface(shown.staging);
    }
    SDL_Rect d = dst;
    SDL_BlitScaled(shown.staging, nullptr, surface, &d);
}

// The dot's size and its place from the picture's edge, in picture pixels.
constexpr int DOT = 4;
constexpr int DOT_MARGIN = 2;

// A round dot, the square at `dot` with its corners cut (a quarter of its
// side each way).
void fillDot(SDL_Surface* surface, const CaptureDot& dot, uint32_t colour) {
    const int cut = dot.size / DOT;
    SDL_Rect across{dot.x, dot.y + cut, dot.size, dot.size - 2 * cut};
    SDL_Rect down{dot.x + cut, dot.y, dot.size - 2 * cut, dot.size};
    SDL_FillRect(surface, &across, colour);
    SDL_FillRect(surface, &down, colour);
}

// While a capture runs, the red dot where captureDotPlace puts it.  One in
// the margin is cleared when the capture ends or the dot moves; the bar is
// drawn whole every frame, and so is the picture.
void drawCaptureDot(SDL_Surface* surface, const SDL_Rect& picture) {
    const uint32_t red = SDL_MapRGB(surface->format, 0xE0, 0x20, 0x20);
    const uint32_t black = SDL_MapRGB(surface->format, 0, 0, 0);
    const bool on = capturing();
    const CaptureDot dot = captureDotPlace(surface->w, picture.x, picture.y, picture.w, picture.h,
                                           detail::layoutHeight() != detail::pictureHeight());
    const bool inMargin = dot.where == CaptureDot::Where::Margin;
    if (shown.dot.w != 0 && (!on || !inMargin || shown.dot.x != dot.x || shown.dot.y != dot.y || shown.dot.w != dot.size)) {
        SDL_FillRect(surface, &shown.dot, black);
        shown.dot = SDL_Rect{0, 0, 0, 0};
    }
    if (on) {
        fillDot(surface, dot, red);
        if (inMargin) {
            shown.dot = SDL_Rect{dot.x, dot.y, dot.size, dot.size};
        }
    }
}

}  // namespace

namespace detail {

bool drawWindow() {
    SDL_Window* const w = window();
    if (w == nullptr) {
        return false;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(w);
    if (surface == nullptr) {
        return false;
    }
    SDL_Rect dst;
    frameRect(dst.x, dst.y, dst.w, dst.h);
    if (surface != shown.lastSurface || surface->w != shown.lastW || surface->h != shown.lastH) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        shown.dot = SDL_Rect{0, 0, 0, 0};
        shown.lastSurface = surface;
        shown.lastW = surface->w;
        shown.lastH = surface->h;
    }
    if (dst.x < 0 || dst.y < 0 || dst.x + dst.w > surface->w || dst.y + dst.h > surface->h) {
        return true;  // a window smaller than the picture: nothing sensible to draw
    }
    if (surface->format->BytesPerPixel == 4) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            return false;
        }
        drawFrame32(surface, dst.x, dst.y, dst.w / FRAME_WIDTH, dst.h);
        if (detail::layoutHeight() != detail::pictureHeight()) {
            detail::drawViewerBar(surface, dst.x, dst.y + dst.h, dst.w / FRAME_WIDTH);
        }
        drawCaptureDot(surface, dst);
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
    } else {
        drawFrameOther(surface, dst);
        drawCaptureDot(surface, dst);
    }
    return true;
}

void startPresenting() {
    shown.lastSurface = nullptr;
    shown.presented = 0;
}

void stopPresenting() {
    if (shown.staging != nullptr) {
        SDL_FreeSurface(shown.staging);
        shown.staging = nullptr;
    }
    shown.lastSurface = nullptr;
}

void redraw() {
    if (drawWindow()) {
        SDL_UpdateWindowSurface(window());
    }
}

}  // namespace detail

void present() {
    if (detail::drawWindow()) {
        SDL_UpdateWindowSurface(detail::window());
        ++shown.presented;
    }
    detail::endOfFrame();
}

uint64_t presentedFrames() { return shown.presented; }

CaptureDot captureDotPlace(int windowWidth, int x, int y, int width, int height, bool viewerBar) {
    const int s = std::max(1, width / FRAME_WIDTH);
    CaptureDot dot;
    dot.size = DOT * s;
    const int room = (DOT + 2 * DOT_MARGIN) * s;
    if (viewerBar) {
        dot.where = CaptureDot::Where::Bar;
        dot.x = x + (FRAME_WIDTH - 2 * DOT) * s;
        dot.y = y + height + 8 * s;
    } else if (windowWidth - (x + width) >= room) {
        dot.where = CaptureDot::Where::Margin;
        dot.x = x + width + DOT_MARGIN * s;
        dot.y = y + DOT_MARGIN * s;
    } else if (y >= room) {
        dot.where = CaptureDot::Where::Margin;
        dot.x = x + width - (DOT + DOT_MARGIN) * s;
        dot.y = y - (DOT + DOT_MARGIN) * s;
    } else {
        dot.where = CaptureDot::Where::Picture;
        dot.x = x + width - (DOT + DOT_MARGIN) * s;
        dot.y = y + DOT_MARGIN * s;
    }
    return dot;
}

void outputSize(int& width, int& height) {
    width = FRAME_WIDTH;
    height = detail::pictureHeight();
    if (SDL_Window* const w = detail::window()) {
        // The surface is what gets drawn; its size is the window's in pixels.
        const SDL_Surface* surface = SDL_GetWindowSurface(w);
        if (surface != nullptr) {
            width = surface->w;
            height = surface->h;
        } else {
            SDL_GetWindowSize(w, &width, &height);
        }
    }
}

void frameRect(int& x, int& y, int& width, int& height) {
    int w = 0;
    int h = 0;
    outputSize(w, h);
    const int s = fitScale(w, h);
    width = FRAME_WIDTH * s;
    height = detail::pictureHeight() * s;
    x = (w - width) / 2;
    y = (h - detail::layoutHeight() * s) / 2;
}

bool readBack(std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!detail::drawWindow()) {
        return false;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(detail::window());
    width = surface->w;
    height = surface->h;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                             SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
}

}  // namespace sdlfront
