// What a front end supplies to the emulated PC.
//
// Exactly one front end is linked into each executable (headless, the SDL
// window, or a test host); it defines these two functions.  There are no
// callbacks registered at run time: the choice is made at link time.
#pragma once

namespace host {

// Deliver pending input into the devices (keyboard bytes through
// pc::raiseKeyboardByte, mouse motion into the mouse record) and move the
// clock on.  Called from pc::poll on every pass of a polling loop.
void poll();

// Finish the front end's files, release what it holds and end the process
// with this status.
[[noreturn]] void exit(int status);

}  // namespace host
