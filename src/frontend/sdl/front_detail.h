// What the window front end's files share among themselves (not installed,
// not for callers: sdl_front.h is the front end).
#pragma once

#include <SDL.h>

#include <string>

namespace sdlfront::detail {

// window.cpp: the open window (null when there is none).
SDL_Window* window();
// The WindowConfig::programName of the window last opened.
const std::string& programName();
// The picture's height in window pixels at scale 1: 200, or 240 with
// aspect.
int pictureHeight();
// The rows a window's layout needs at scale 1: the picture's, and a replay
// viewer's bar under it.
constexpr int VIEWER_BAR_ROWS = 14;
int layoutHeight();
// present.cpp: the viewer's bar into the rows under the picture at scale s.
void drawViewerBar(SDL_Surface* surface, int x0, int y0, int s);

// present.cpp: the frame drawn into the window's surface, not yet shown
// (false when there is no window or surface); the frame drawn and shown
// again without counting as a frame (a paused window that was uncovered,
// resized or put in fullscreen).
bool drawWindow();
void redraw();
// A window opened: nothing presented yet, the whole surface cleared at the
// next draw.  A window closing: what the drawing kept is let go.
void startPresenting();
void stopPresenting();

// clock.cpp: while held, the emulated clock stands still and pacing slots
// move on with real time, so neither counts the held span.
void holdClock(bool on);

// input.cpp: present() ends a frame; breaks held for it go out.
void endOfFrame();
// input.cpp: the title for the current state (mouse, pause, recording).
void refreshTitle();

// x11_window.cpp: an X server with no window manager, where nobody acts on
// SDL's fullscreen request (false on any other video driver); the X window
// moved and sized to a rectangle of the screen; the title (UTF-8) written
// whatever the C library's locale (nothing on any other video driver).
bool withoutWindowManager(SDL_Window* window);
bool placeX11Window(SDL_Window* window, const SDL_Rect& where);
void setX11Title(SDL_Window* window, const std::string& title);

}  // namespace sdlfront::detail
