// The window, its renderer, and the frame memory shown in it.
//
// The frame goes into a 320x200 streaming texture through the DAC each
// frame and is drawn at a whole-number scale, centred in the drawing area
// (black bars in fullscreen).  With --aspect the picture is 4:3: the frame
// is first scaled by whole numbers on both axes (s across, ceil(1.2 s)
// down) with nearest-neighbour, and only that larger picture is filtered
// down to 1.2 s a row, so the pixels stay sharp.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "frontend/headless/screenshot.h"
#include "frontend/sdl/sdl_front.h"
#include "platform/devices.h"

namespace sdlfront {

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr int ASPECT_HEIGHT = 240;
constexpr uint32_t DEFAULT_MAX_SCALE = 4;

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* frameTexture = nullptr;
    SDL_Texture* aspectTexture = nullptr;  // the whole-number pre-scale for --aspect
    int aspectScale = 0;
    bool videoUp = false;
    WindowConfig config;
    uint64_t presented = 0;
    uint32_t nextScreenshot = 1;
};

WindowState win;

int pictureHeight() { return win.config.aspect ? ASPECT_HEIGHT : HEIGHT; }

uint32_t defaultScale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return 1;
    }
    uint32_t s = DEFAULT_MAX_SCALE;
    while (s > 1 && (WIDTH * static_cast<int>(s) > usable.w || pictureHeight() * static_cast<int>(s) > usable.h)) {
        --s;
    }
    return s;
}

void fail(const std::string& what, std::string& error) {
    error = "softbody: no display could be opened (" + what + ": " + SDL_GetError() +
            "); run with --headless to play without a window";
    close();
}

// The frame memory into the texture, each byte through the pixel mask and
// its DAC entry; black outside the graphics mode.
void uploadFrame() {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        uint8_t rgb[3];
        pc::dacRgb8(i, rgb);
        colours[i] = 0xFF000000u | (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(win.frameTexture, nullptr, &pixels, &pitch) != 0) {
        return;
    }
    const bool graphics = pc::vga.mode == 0x13;
    const uint8_t mask = pc::vga.pixelMask;
    for (int y = 0; y < HEIGHT; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        const uint8_t* src = pc::vga.frame + y * WIDTH;
        for (int x = 0; x < WIDTH; ++x) {
            row[x] = graphics ? colours[src[x] & mask] : 0xFF000000u;
        }
    }
    SDL_UnlockTexture(win.frameTexture);
}

int fitScale() {
    int w = 0;
    int h = 0;
    outputSize(w, h);
    const int s = std::min(w / WIDTH, h / pictureHeight());
    return s < 1 ? 1 : s;
}

// The whole-number pre-scale target for the current scale, made when the
// scale changes.  Null when the renderer cannot draw into textures.
SDL_Texture* aspectTarget(int scale) {
    if (win.aspectTexture != nullptr && win.aspectScale == scale) {
        return win.aspectTexture;
    }
    if (win.aspectTexture != nullptr) {
        SDL_DestroyTexture(win.aspectTexture);
        win.aspectTexture = nullptr;
    }
    if (!SDL_RenderTargetSupported(win.renderer)) {
        return nullptr;
    }
    const int rowScale = (6 * scale + 4) / 5;  // ceil(1.2 * scale)
    win.aspectTexture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                          WIDTH * scale, HEIGHT * rowScale);
    if (win.aspectTexture != nullptr) {
        SDL_SetTextureScaleMode(win.aspectTexture, SDL_ScaleModeLinear);
        win.aspectScale = scale;
    }
    return win.aspectTexture;
}

void draw() {
    SDL_SetRenderTarget(win.renderer, nullptr);
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    SDL_Rect dst;
    frameRect(dst.x, dst.y, dst.w, dst.h);
    SDL_Texture* source = win.frameTexture;
    if (win.config.aspect) {
        SDL_Texture* target = aspectTarget(dst.w / WIDTH);
        if (target != nullptr && SDL_SetRenderTarget(win.renderer, target) == 0) {
            SDL_RenderCopy(win.renderer, win.frameTexture, nullptr, nullptr);
            SDL_SetRenderTarget(win.renderer, nullptr);
            source = target;
        }
    }
    SDL_RenderCopy(win.renderer, source, nullptr, &dst);
}

}  // namespace

bool open(const WindowConfig& config, std::string& error) {
    win.config = config;
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fail("SDL video", error);
        return false;
    }
    win.videoUp = true;
    const uint32_t scale = config.scale != 0 ? config.scale : defaultScale();
    uint32_t flags = SDL_WINDOW_SHOWN;
    if (config.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    win.window = SDL_CreateWindow("softbody", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  WIDTH * static_cast<int>(scale), pictureHeight() * static_cast<int>(scale), flags);
    if (win.window == nullptr) {
        fail("window", error);
        return false;
    }
    // No vsync: the front end paces the frames itself, at any rate.
    win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (win.renderer == nullptr) {
        win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (win.renderer == nullptr) {
        fail("renderer", error);
        return false;
    }
    win.frameTexture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         WIDTH, HEIGHT);
    if (win.frameTexture == nullptr) {
        fail("texture", error);
        return false;
    }
    SDL_SetTextureScaleMode(win.frameTexture, SDL_ScaleModeNearest);
    win.presented = 0;
    draw();
    SDL_RenderPresent(win.renderer);
    return true;
}

void close() {
    if (win.aspectTexture != nullptr) {
        SDL_DestroyTexture(win.aspectTexture);
        win.aspectTexture = nullptr;
    }
    if (win.frameTexture != nullptr) {
        SDL_DestroyTexture(win.frameTexture);
        win.frameTexture = nullptr;
    }
    if (win.renderer != nullptr) {
        SDL_DestroyRenderer(win.renderer);
        win.renderer = nullptr;
    }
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

void present() {
    if (win.renderer == nullptr) {
        return;
    }
    uploadFrame();
    draw();
    SDL_RenderPresent(win.renderer);
    ++win.presented;
}

uint64_t presentedFrames() { return win.presented; }

bool isFullscreen() {
    return win.window != nullptr && (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void toggleFullscreen() {
    if (win.window == nullptr) {
        return;
    }
    SDL_SetWindowFullscreen(win.window, isFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void outputSize(int& width, int& height) {
    width = WIDTH;
    height = pictureHeight();
    if (win.renderer != nullptr) {
        SDL_GetRendererOutputSize(win.renderer, &width, &height);
    }
}

void frameRect(int& x, int& y, int& width, int& height) {
    int w = 0;
    int h = 0;
    outputSize(w, h);
    const int s = fitScale();
    width = WIDTH * s;
    height = pictureHeight() * s;
    x = (w - width) / 2;
    y = (h - height) / 2;
}

bool readBack(std::vector<uint32_t>& pixels, int& width, int& height) {
    if (win.renderer == nullptr) {
        return false;
    }
    uploadFrame();
    draw();
    outputSize(width, height);
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return SDL_RenderReadPixels(win.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                width * static_cast<int>(sizeof(uint32_t))) == 0;
}

void saveNumberedScreenshot() {
    char name[32];
    std::error_code ec;
    for (;; ++win.nextScreenshot) {
        std::snprintf(name, sizeof name, "softbody-%04u.png", win.nextScreenshot);
        if (!std::filesystem::exists(std::filesystem::path(win.config.screenshotDir) / name, ec) ||
            win.nextScreenshot >= 9999) {
            break;
        }
    }
    ++win.nextScreenshot;
    const std::string path = (std::filesystem::path(win.config.screenshotDir) / name).string();
    std::string error;
    if (headless::writeFramePng(path, true, error)) {
        std::printf("\nScreenshot %s", name);
    } else {
        std::fprintf(stderr, "softbody: %s\n", error.c_str());
    }
    std::fflush(stdout);
}

}  // namespace sdlfront
