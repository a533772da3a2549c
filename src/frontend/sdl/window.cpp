// The window: SDL video brought up (or the one line saying why not), the
// window opened at a scale the desktop holds, fullscreen on and off, and
// the numbered files F12 and Alt+F12 write beside it.  present.cpp draws
// the frame into it.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "frontend/common/output_names.h"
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
    common::OutputNumbers screenshots;
    common::OutputNumbers recordings;
    std::map<std::string, common::OutputNumbers> captures;  // by extension, the others
    // Fullscreen placed by hand (an X server with no window manager), and
    // where the window goes back to.
    bool placedByHand = false;
    SDL_Rect windowed = {0, 0, 0, 0};
};

WindowState win;

using detail::layoutHeight;
using detail::pictureHeight;

// The largest whole scale up to limit at which the picture fits w by h (1
// at the least).
uint32_t scaleWithin(int w, int h, uint32_t limit) {
    uint32_t s = limit;
    while (s > 1 && (FRAME_WIDTH * static_cast<int>(s) > w || layoutHeight() * static_cast<int>(s) > h)) {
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

// The next NAME-NNNN.EXT of the count not yet in the screenshot directory
// (NAME the program's), as a path in it.
std::string numberedPath(common::OutputNumbers& numbers, const char* ext) {
    const std::filesystem::path dir(win.config.screenshotDir);
    const std::string name = common::takeNumberedName(numbers, win.config.programName, ext, [&](const std::string& n) {
        std::error_code ec;
        return std::filesystem::exists(dir / n, ec);
    });
    return (dir / name).string();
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

}  // namespace

bool open(const WindowConfig& config, std::string& error) {
    win.config = config;
    win.screenshots = {};
    win.recordings = {};
    win.captures.clear();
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
                                  FRAME_WIDTH * static_cast<int>(scale), layoutHeight() * static_cast<int>(scale), flags);
    if (win.window == nullptr) {
        fail(std::string("window: ") + SDL_GetError(), error);
        return false;
    }
    SDL_SetWindowMinimumSize(win.window, FRAME_WIDTH, layoutHeight());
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
                SDL_SetWindowSize(win.window, FRAME_WIDTH * static_cast<int>(scale), layoutHeight() * static_cast<int>(scale));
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
            win.windowed.h = layoutHeight() * static_cast<int>(scale);
            win.windowed.x = display.x + (display.w - win.windowed.w) / 2;
            win.windowed.y = display.y + (display.h - win.windowed.h) / 2;
            placeFullscreenByHand(true);
        }
    }
    detail::refreshTitle();
    detail::startPresenting();
    if (!detail::drawWindow()) {
        fail(std::string("window surface: ") + SDL_GetError(), error);
        return false;
    }
    SDL_UpdateWindowSurface(win.window);
    return true;
}

void close() {
    detail::stopPresenting();
    if (win.window != nullptr) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_DestroyWindow(win.window);
        win.window = nullptr;
    }
    if (win.videoUp) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        SDL_Quit();
        win.videoUp = false;
    }
}

bool isOpen() { return win.window != nullptr; }

uint32_t windowId() { return win.window != nullptr ? SDL_GetWindowID(win.window) : 0; }

namespace detail {

SDL_Window* window() { return win.window; }

const std::string& programName() { return win.config.programName; }

int pictureHeight() { return win.config.aspect ? ASPECT_HEIGHT : FRAME_HEIGHT; }

int layoutHeight() { return pictureHeight() + (win.config.viewerBar ? VIEWER_BAR_ROWS : 0); }

}  // namespace detail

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

void saveNumberedScreenshot() {
    const std::string path = numberedPath(win.screenshots, "png");
    const std::string name = std::filesystem::path(path).filename().string();
    std::string error;
    if (common::writeFramePng(path, {true, win.config.screenshotScale, win.config.aspect}, error)) {
        std::printf("\nScreenshot %s", name.c_str());
    } else {
        std::fprintf(stderr, "%s: %s\n", win.config.programName.c_str(), error.c_str());
    }
    std::fflush(stdout);
}

std::string nextRecordingPath(const char* ext) {
    const std::string e = ext;
    common::OutputNumbers& numbers = e == "gif" ? win.recordings : e == "png" ? win.screenshots : win.captures[e];
    return numberedPath(numbers, ext);
}

}  // namespace sdlfront
