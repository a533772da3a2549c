// The machine as a whole: the device instances, the port bus, power-on
// state, and the flow-of-control operations.
#include "platform/devices.h"
#include "platform/host.h"

namespace pc {

VgaDevice vga;
KbcDevice kbc;
// Not a device: resetMachine leaves it to the recorder that turned it on.
InputLog inputLog;
IvtDevice ivt;
MouseDevice mouse;
ClockDevice clock;

uint8_t vgaRead(uint16_t port);
void vgaWrite(uint16_t port, uint8_t value);
uint8_t kbcRead(uint16_t port);
void kbcWrite(uint16_t port, uint8_t value);

uint8_t inPort(uint16_t port) {
    switch (port) {
    case 0x60:
    case 0x61:
        return kbcRead(port);
    case 0x3C6:
    case 0x3C7:
    case 0x3C8:
    case 0x3C9:
    case 0x3DA:
        return vgaRead(port);
    default:
        return 0xFF;  // nothing answers: the bus floats high
    }
}

void outPort(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x20:
    case 0x61:
        kbcWrite(port, value);
        break;
    case 0x3C6:
    case 0x3C7:
    case 0x3C8:
    case 0x3C9:
        vgaWrite(port, value);
        break;
    default:
        break;
    }
}

void resetMachine() {
    vga = VgaDevice{};
    kbc = KbcDevice{};
    ivt = IvtDevice{};
    mouse = MouseDevice{};
    clock = ClockDevice{};
}

void poll() {
    host::poll();
    serviceInterrupts();
}

void exitProgram(int status) { host::exit(status); }

}  // namespace pc
