// The window and the frame memory shown in it.
//
// The frame is drawn straight into the window's surface, each byte through
// the pixel mask and its DAC entry, at the largest whole-number scale s
// across and down that the window's drawing area holds, centred on black:
// the window may be resized and maximised.  With --aspect the picture is
// 4:3: each frame row becomes 1.2 s window rows on average, every window
// row showing exactly one frame row (nearest neighbour), so edges stay
// sharp.  No renderer: a 320x200 picture needs no GPU, and the plain
// surface costs little on any display, including a software one.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/common/screenshot.h"
#include "frontend/sdl/front_detail.h"
#include "frontend/sdl/sdl_front.h"
#include "platform/devices.h"

namespace sdlfront {

namespace {

using pc::FRAME_HEIGHT;
using pc::FRAME_WIDTH;

constexpr int ASPECT_HEIGHT = 240;
constexpr uint32_t DEFAULT_MAX_SCALE = 4;

struct WindowState {
    SDL_Window* window = nullptr;
    bool videoUp = false;
    WindowConfig config;
    uint64_t presented = 0;
    uint32_t nextScreenshot = 1;
    uint32_t nextRecording = 1;
    // Fullscreen placed by hand (an X server with no window manager), and
    // where the window goes back to.
    bool placedByHand = false;
    SDL_Rect windowed = {0, 0, 0, 0};
    // The layout last drawn; the bars are cleared again when it changes.
    SDL_Surface* lastSurface = nullptr;
    int lastW = 0;
    int lastH = 0;
    SDL_Surface* staging = nullptr;  // for a window surface that is not 32-bit
};

WindowState win;

int pictureHeight() { return win.config.aspect ? ASPECT_HEIGHT : FRAME_HEIGHT; }

// The largest whole scale up to limit at which the picture fits w by h (1
// at the least).
uint32_t scaleWithin(int w, int h, uint32_t limit) {
    uint32_t s = limit;
    while (s > 1 && (FRAME_WIDTH * static_cast<int>(s) > w || pictureHeight() * static_cast<int>(s) > h)) {
        --s;
    }
    return s;
}

// The scale the window opens at: the one asked for, or the largest up to
// DEFAULT_MAX_SCALE, either way no larger than the desktop's usable area
// (the panels left out) holds with the window's border.  The border is
// known only once the window is up, so this is asked twice: before the
// window is made, without it, and after, with it.
uint32_t fittingScale(uint32_t limit, int borderW, int borderH) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return limit;
    }
    return scaleWithin(usable.w - borderW, usable.h - borderH, limit);
}

// The position and size the window has out of fullscreen.
void rememberWindowed() {
    SDL_GetWindowPosition(win.window, &win.windowed.x, &win.windowed.y);
    SDL_GetWindowSize(win.window, &win.windowed.w, &win.windowed.h);
}

// On an X server with no window manager, fullscreen is the window moved
// over its display by hand (x11_window.cpp says why), and leaving it, the
// window moved back and given its size again.
void placeFullscreenByHand(bool entering) {
    if (entering) {
        SDL_Rect display;
        const int index = SDL_GetWindowDisplayIndex(win.window);
        if (!detail::withoutWindowManager(win.window) || index < 0 || SDL_GetDisplayBounds(index, &display) != 0) {
            return;
        }
        win.placedByHand = detail::placeX11Window(win.window, display);
    } else if (win.placedByHand) {
        win.placedByHand = false;
        detail::placeX11Window(win.window, win.windowed);
        SDL_SetWindowSize(win.window, win.windowed.w, win.windowed.h);
    }
}

// The first NAME-NNNN.EXT not yet in the screenshot directory (NAME the
// program's), counting on from next (which moves past it); 9999 when all
// are taken.
std::string numberedPath(uint32_t& next, const char* ext) {
    std::string name;
    std::error_code ec;
    for (;; ++next) {
        char number[16];
        std::snprintf(number, sizeof number, "-%04u.", next);
        name = win.config.programName + number + ext;
        if (!std::filesystem::exists(std::filesystem::path(win.config.screenshotDir) / name, ec) || next >= 9999) {
            break;
        }
    }
    ++next;
    return (std::filesystem::path(win.config.screenshotDir) / name).string();
}

void fail(const std::string& why, std::string& error) {
    error = win.config.programName + ": no display could be opened (" + why +
            "); run with --headless to play without a window";
    close();
}

bool unset(const char* name) {
    const char* v = SDL_getenv(name);
    return v == nullptr || v[0] == '\0';
}

bool noDesktopSession() {
    return unset("SDL_VIDEODRIVER") && unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("XDG_RUNTIME_DIR");
}

// SDL falls back to its offscreen driver when there is no display at all;
// that, or the dummy driver, counts as a display only when asked for by name
// (as the tests do).
bool onlyInvisibleVideo() {
    const char* current = SDL_GetCurrentVideoDriver();
    if (current == nullptr) {
        return true;
    }
    if (SDL_strcasecmp(current, "offscreen") != 0 && SDL_strcasecmp(current, "dummy") != 0) {
        return false;
    }
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    return requested == nullptr || SDL_strcasecmp(requested, current) != 0;
}

int fitScale(int w, int h) {
    const int s = std::min(w / FRAME_WIDTH, h / pictureHeight());
    return s < 1 ? 1 : s;
}

// The frame into a 32-bit surface at (x0, y0), s pixels across per frame
// pixel and rows spread over height window rows.
void drawFrame32(SDL_Surface* surface, int x0, int y0, int s, int height) {
    uint32_t colours[256];
    const bool graphics = pc::vga.mode == 0x13;
    for (int i = 0; i < 256; ++i) {
        uint8_t rgb[3];
        pc::dacRgb8(i, rgb);
        colours[i] = graphics ? SDL_MapRGB(surface->format, rgb[0], rgb[1], rgb[2]) : SDL_MapRGB(surface->format, 0, 0, 0);
    }
    const uint8_t mask = pc::vga.pixelMask;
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
        const uint8_t* src = pc::vga.frame + y * FRAME_WIDTH;
        for (int x = 0; x < FRAME_WIDTH; ++x) {
            const uint32_t c = colours[src[x] & mask];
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
    if (win.staging == nullptr) {
        win.staging = SDL_CreateRGBSurfaceWithFormat(0, FRAME_WIDTH, FRAME_HEIGHT, 32, SDL_PIXELFORMAT_XRGB8888);
        if (win.staging == nullptr) {
            return;
        }
    }
    if (SDL_LockSurface(win.staging) == 0) {
        drawFrame32(win.staging, 0, 0, 1, FRAME_HEIGHT);
        SDL_UnlockSurface(win.staging);
    }
    SDL_Rect d = dst;
    SDL_BlitScaled(win.staging, nullptr, surface, &d);
}

// Draws the frame into the window surface; false when there is none.
bool drawWindow() {
    if (win.window == nullptr) {
        return false;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(win.window);
    if (surface == nullptr) {
        return false;
    }
    SDL_Rect dst;
    frameRect(dst.x, dst.y, dst.w, dst.h);
    if (surface != win.lastSurface || surface->w != win.lastW || surface->h != win.lastH) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        win.lastSurface = surface;
        win.lastW = surface->w;
        win.lastH = surface->h;
    }
    if (dst.x < 0 || dst.y < 0 || dst.x + dst.w > surface->w || dst.y + dst.h > surface->h) {
        return true;  // a window smaller than the picture: nothing sensible to draw
    }
    if (surface->format->BytesPerPixel == 4) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
            return false;
        }
        drawFrame32(surface, dst.x, dst.y, dst.w / FRAME_WIDTH, dst.h);
        if (SDL_MUSTLOCK(surface)) {
            SDL_UnlockSurface(surface);
        }
    } else {
        drawFrameOther(surface, dst);
    }
    return true;
}

}  // namespace

bool open(const WindowConfig& config, std::string& error) {
    win.config = config;
    win.nextScreenshot = 1;
    win.nextRecording = 1;
    win.placedByHand = false;
    resetInput();
    // The window surface as the system gives it (MIT-SHM under X11), not a
    // texture of a GL renderer: SDL would pick GL even where GL is a
    // software rasteriser, which costs several cores for this picture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const bool consoleOnly = noDesktopSession();
    if (consoleOnly) {
        // Neither X11 nor Wayland can answer; only the console is left to try,
        // and trying Wayland would print a complaint of its own.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "kmsdrm");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fail(consoleOnly ? std::string("no X11 or Wayland display found") : std::string("SDL video: ") + SDL_GetError(),
             error);
        return false;
    }
    win.videoUp = true;
    if (onlyInvisibleVideo()) {
        fail("no X11 or Wayland display found", error);
        return false;
    }
    const uint32_t asked = config.scale != 0 ? config.scale : DEFAULT_MAX_SCALE;
    uint32_t scale = fittingScale(asked, 0, 0);
    uint32_t flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    if (config.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    win.window = SDL_CreateWindow(config.programName.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  FRAME_WIDTH * static_cast<int>(scale), pictureHeight() * static_cast<int>(scale), flags);
    if (win.window == nullptr) {
        fail(std::string("window: ") + SDL_GetError(), error);
        return false;
    }
    SDL_SetWindowMinimumSize(win.window, FRAME_WIDTH, pictureHeight());
    if (!config.fullscreen) {
        // The border's size arrives with the window manager's first events.
        SDL_PumpEvents();
        int top = 0;
        int left = 0;
        int bottom = 0;
        int right = 0;
        if (SDL_GetWindowBordersSize(win.window, &top, &left, &bottom, &right) == 0) {
            const uint32_t bordered = fittingScale(scale, left + right, top + bottom);
            if (bordered < scale) {
                scale = bordered;
                SDL_SetWindowSize(win.window, FRAME_WIDTH * static_cast<int>(scale), pictureHeight() * static_cast<int>(scale));
                SDL_SetWindowPosition(win.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            }
        }
        SDL_ClearError();
    }
    if (config.scale != 0 && scale < config.scale) {
        std::fprintf(stderr, "%s: --scale %u does not fit the desktop; the window opens at scale %u\n",
                     config.programName.c_str(), config.scale, scale);
    }
    if (config.fullscreen) {
        SDL_Rect display;
        if (SDL_GetDisplayBounds(0, &display) == 0) {
            win.windowed.w = FRAME_WIDTH * static_cast<int>(scale);
            win.windowed.h = pictureHeight() * static_cast<int>(scale);
            win.windowed.x = display.x + (display.w - win.windowed.w) / 2;
            win.windowed.y = display.y + (display.h - win.windowed.h) / 2;
            placeFullscreenByHand(true);
        }
    }
    detail::refreshTitle();
    win.lastSurface = nullptr;
    if (!drawWindow()) {
        fail(std::string("window surface: ") + SDL_GetError(), error);
        return false;
    }
    SDL_UpdateWindowSurface(win.window);
    win.presented = 0;
    return true;
}

void close() {
    if (win.staging != nullptr) {
        SDL_FreeSurface(win.staging);
        win.staging = nullptr;
    }
    if (win.window != nullptr) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_DestroyWindow(win.window);
        win.window = nullptr;
    }
    win.lastSurface = nullptr;
    if (win.videoUp) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        SDL_Quit();
        win.videoUp = false;
    }
}

bool isOpen() { return win.window != nullptr; }

void present() {
    if (drawWindow()) {
        SDL_UpdateWindowSurface(win.window);
        ++win.presented;
    }
    detail::endOfFrame();
}

uint32_t windowId() { return win.window != nullptr ? SDL_GetWindowID(win.window) : 0; }

namespace detail {

SDL_Window* window() { return win.window; }

const std::string& programName() { return win.config.programName; }

void redraw() {
    if (drawWindow()) {
        SDL_UpdateWindowSurface(win.window);
    }
}

}  // namespace detail

uint64_t presentedFrames() { return win.presented; }

bool isFullscreen() {
    return win.window != nullptr && (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void toggleFullscreen() {
    if (win.window == nullptr) {
        return;
    }
    if (isFullscreen()) {
        SDL_SetWindowFullscreen(win.window, 0);
        placeFullscreenByHand(false);
    } else {
        rememberWindowed();
        SDL_SetWindowFullscreen(win.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        placeFullscreenByHand(true);
    }
}

void outputSize(int& width, int& height) {
    width = FRAME_WIDTH;
    height = pictureHeight();
    if (win.window != nullptr) {
        // The surface is what gets drawn; its size is the window's in pixels.
        const SDL_Surface* surface = SDL_GetWindowSurface(win.window);
        if (surface != nullptr) {
            width = surface->w;
            height = surface->h;
        } else {
            SDL_GetWindowSize(win.window, &width, &height);
        }
    }
}

void frameRect(int& x, int& y, int& width, int& height) {
    int w = 0;
    int h = 0;
    outputSize(w, h);
    const int s = fitScale(w, h);
    width = FRAME_WIDTH * s;
    height = pictureHeight() * s;
    x = (w - width) / 2;
    y = (h - height) / 2;
}

bool readBack(std::vector<uint32_t>& pixels, int& width, int& height) {
    if (!drawWindow()) {
        return false;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(win.window);
    width = surface->w;
    height = surface->h;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                             SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
}

void saveNumberedScreenshot() {
    const std::string path = numberedPath(win.nextScreenshot, "png");
    const std::string name = std::filesystem::path(path).filename().string();
    std::string error;
    if (common::writeFramePng(path, true, error)) {
        std::printf("\nScreenshot %s", name.c_str());
    } else {
        std::fprintf(stderr, "%s: %s\n", win.config.programName.c_str(), error.c_str());
    }
    std::fflush(stdout);
}

std::string nextRecordingPath() { return numberedPath(win.nextRecording, "gif"); }

}  // namespace sdlfront
