// The command line of softbody: the front end's options.  The program
// itself reads no arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// A file tied to a frame: --screenshot N:FILE, --dump N:FILE.
struct FrameFile {
    uint32_t frame = 0;
    std::string path;  // absolute
};

struct AppOptions {
    std::string startDir;         // where softbody was started
    std::string dataDir;          // absolute; the run changes into it
    bool dataGiven = false;       // --data named it (otherwise it is searched for)
    bool headless = false;
    bool framesGiven = false;
    uint32_t frames = 0;          // Esc goes down after this many frames
    uint32_t fps = 70;            // 0: unpaced (window only)
    bool startTicksGiven = false;
    uint32_t startTicks = 0;
    std::string inputPath;        // absolute, empty for none
    std::vector<FrameFile> screenshots;
    std::vector<FrameFile> dumps;
    std::string gifPath;          // absolute, empty for none
    std::string recordPath;       // absolute, empty for none: the session as an input script
    uint32_t scale = 0;           // window: 0 picks the largest that fits, up to 4
    bool aspect = false;
    bool fullscreen = false;
};

constexpr uint32_t HEADLESS_DEFAULT_FRAMES = 700;
constexpr uint32_t MAX_FPS = 1000000;
constexpr uint32_t MAX_SCALE = 16;

enum class ParseResult { Run, Help, Version, Error };

// Parses argv.  Relative paths are taken from the current directory, which
// becomes startDir.  On Error, message is one line naming the option.
ParseResult parseOptions(int argc, const char* const* argv, const std::string& defaultDataDir,
                         AppOptions& options, std::string& message);

// The --help text.
const char* usageText();

// The --version line: "softbody VERSION (extended arithmetic: x87)", or
// "software" where Extended is computed in software.
std::string versionText();

}  // namespace app
