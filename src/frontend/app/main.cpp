// softbody: parses the front end's options, then runs the program.
#include <cstdio>
#include <string>

#include "frontend/app/options.h"
#include "frontend/app/run.h"

#ifndef SOFTBODY_DATA_DIR
#error "SOFTBODY_DATA_DIR names the demo's data directory"
#endif

int main(int argc, char** argv) {
    app::AppOptions options;
    std::string message;
    switch (app::parseOptions(argc, argv, SOFTBODY_DATA_DIR, options, message)) {
    case app::ParseResult::Help:
        std::fputs(app::usageText(), stdout);
        return 0;
    case app::ParseResult::Version:
        std::printf("%s\n", app::versionText().c_str());
        return 0;
    case app::ParseResult::Error:
        std::fprintf(stderr, "%s\n", message.c_str());
        return 2;
    case app::ParseResult::Run:
        break;
    }
    return app::runDemo(options);
}
