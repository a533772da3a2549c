// softbody: parses the front end's options, finds the data folder, then runs
// the program (or, with --where, names the folder).
#include <cstdio>
#include <string>

#include "frontend/app/data_dir.h"
#include "frontend/app/options.h"
#include "frontend/app/run.h"

#if !defined(SOFTBODY_DATA_DIR) || !defined(SOFTBODY_INSTALL_DATA_DIR) || !defined(SOFTBODY_BUILD_DIR)
#error "SOFTBODY_DATA_DIR, SOFTBODY_INSTALL_DATA_DIR and SOFTBODY_BUILD_DIR name the places of the demo's data"
#endif

// Exits with 0 after the help, the version or a successful --where, with 2 when an option or the
// data folder is refused, and otherwise with what runDemo returns.
int main(int argc, char** argv) {
    app::AppOptions options;
    std::string message;
    switch (app::parseOptions(argc, argv, "", options, message)) {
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
    // The default folder passed to parseOptions is empty, so without --data the search here has to
    // supply one. A folder given by --data skips the search and is checked only for being a folder
    // that can be entered.
    if (!options.dataGiven) {
        const app::DataPlaces places = app::dataPlacesOf(argc > 0 ? argv[0] : nullptr, options.startDir,
                                                         SOFTBODY_INSTALL_DATA_DIR, SOFTBODY_BUILD_DIR,
                                                         SOFTBODY_DATA_DIR);
        options.dataDir = app::findDataDir(places, message);
        if (options.dataDir.empty()) {
            std::fprintf(stderr, "%s\n", message.c_str());
            return 2;
        }
    } else if (const std::string fault = app::unusableDataDir(options.dataDir, "--data " + options.dataDir);
               !fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        return 2;
    }
    // Looks for the files here because a folder from --data or SOFTBODY_DATA has been accepted
    // without a look at its contents. The path goes to stdout and the fault to stderr, so a script
    // can capture the path alone.
    if (options.where) {
        const std::string fault = app::dataDirFault(options.dataDir);
        if (!fault.empty()) {
            std::fprintf(stderr, "%s\n", fault.c_str());
            return 2;
        }
        std::printf("%s\n", options.dataDir.c_str());
        return 0;
    }
    return app::runDemo(options);
}
