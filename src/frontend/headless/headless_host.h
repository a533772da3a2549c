// The headless host: drives the emulated PC on a virtual clock.
//
// Deterministic: the same calls give the same bytes out.  Time moves only
// when the host moves it (advance, or the next frame slot) and by a fixed
// quantum on every poll of a waiting loop, so retrace waits, tick delays and
// key waits all end in virtual time.
#pragma once

#include <cstdint>

namespace headless {

// Virtual time one pass of a polling loop takes.
constexpr uint64_t POLL_NANOS = 100000;
// A program that polls this long in virtual time with no input coming is
// waiting for something no script will send; the host ends the run.
constexpr uint64_t IDLE_LIMIT_NANOS = 3600ull * 1000000000ull;

// Power-on state of the machine with the BIOS count at startTicks.
void start(uint32_t startTicks);

// Set-1 bytes through the keyboard controller: the make code on press, the
// make code + 80h on release, each preceded by E0h for a grey key.
void pressKey(uint8_t scan, bool grey = false);
void releaseKey(uint8_t scan, bool grey = false);
void sendByte(uint8_t byte);

void moveMouse(int dx, int dy);
void setButtons(uint16_t mask);

// Moves the clock on and delivers what is pending.
void advance(uint64_t nanos);
// Moves the clock to a time if it is not past it already.
void advanceTo(uint64_t nanos);

// The virtual time of the last input or clock step the idle limit counts
// from, for a snapshot of the session.
uint64_t lastActivityNanos();
void setLastActivityNanos(uint64_t nanos);

// The host operations of this front end (platform/host.h); an executable
// that is headless only links host_headless.cpp, which forwards to them.
void hostPoll();
[[noreturn]] void hostExit(int status);

}  // namespace headless
