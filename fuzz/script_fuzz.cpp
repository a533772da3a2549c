// The headless input script reader, and the delivery of what it accepted.
#include <vector>

#include "frontend/headless/headless_host.h"
#include "frontend/headless/script.h"
#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietStdout();
    const std::string path = fuzzInputFile(data, size, ".txt");
    std::vector<headless::InputEvent> events;
    std::string error;
    headless::start(0);
    if (headless::loadScript(path, events, error)) {
        for (size_t i = 1; i < events.size(); ++i) {
            if (events[i].frame < events[i - 1].frame) {
                __builtin_trap();  // delivered in frame order
            }
        }
        for (const headless::InputEvent& e : events) {
            headless::deliverEvent(e);
        }
    } else if (error.empty() || error.find('\n') != std::string::npos) {
        __builtin_trap();  // a failure always says one line
    }
    return 0;
}
