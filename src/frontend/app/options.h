// The command line of softbody: the front end's options.  The program
// itself reads no arguments.
#pragma once

#include <cstdint>
#include <span>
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
    bool where = false;           // --where: print dataDir and exit instead of running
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
    std::string replayPath;       // absolute, empty for none: a recording played and verified
    bool ignoreData = false;      // --replay even when the data files differ from the recorded ones
    uint32_t from = 0;            // the GIF's and the capture's first frame
    bool toGiven = false;
    uint32_t to = 0;              // the GIF and the capture end before this frame
    std::string videoPath;        // absolute, empty for none: the run captured (--video)
    bool videoLossless = false;
    std::string captureFormat = "apng";  // the window's Alt+F12 captures: apng, mp4, webm, gif
    uint32_t scale = 0;           // window: 0 picks the largest that fits, up to 4; a capture's scale (1 unless given)
    uint32_t screenshotScale = 0; // F12's and --screenshot's PNGs (0: not given, 1)
    bool aspect = false;
    bool fullscreen = false;
};

constexpr uint32_t HEADLESS_DEFAULT_FRAMES = 700;
constexpr uint32_t MAX_FPS = 1000000;
constexpr uint32_t MAX_SCALE = 16;

enum class ParseResult { Run, Help, Version, Error };

// The runs an option means something in.  One given in a run of the other
// kind is refused.
enum class Scope { Both, Window, Headless };

// How parseOptions reads the options: the state of one parse (options.cpp).
struct OptionReader;

// One option of the command line.  optionTable() is the only list of them:
// parseOptions, the refusals and --help are made from it, and the docs
// check holds the manual page and the README to it.
struct OptionSpec {
    const char* name;         // "--frames"
    const char* alias;        // "-h", or nullptr
    const char* placeholder;  // "N", "FILE", "N:FILE"; nullptr for a flag, which takes no value
    Scope scope;
    bool repeatable;          // each value kept; otherwise a second one is refused
    // The --help text: its lines after the first (split at '\n') go under
    // the first, their own indentation kept.
    const char* help;
    // Takes the value (empty for a flag) into the options: false with the
    // message set when it is not one.
    bool (*take)(OptionReader& reader, const std::string& value);
};

// A key the window keeps for itself: the program never sees it.
struct WindowKey {
    const char* key;   // as the docs name it: "Ctrl+F10"
    const char* help;  // the --help text, as OptionSpec::help
};

// In --help order.
std::span<const OptionSpec> optionTable();
std::span<const WindowKey> windowKeys();

// Parses argv.  Relative paths are taken from the current directory, which
// becomes startDir.  On Error, message is one line naming the option.
ParseResult parseOptions(int argc, const char* const* argv, const std::string& defaultDataDir,
                         AppOptions& options, std::string& message);

// Every --screenshot and --dump names a frame a run of `frames` frames has;
// false with the one-line refusal in message otherwise.
bool frameFilesWithin(const AppOptions& options, uint32_t frames, std::string& message);

// The --help text: the options of optionTable(), the window's own options
// under their heading, then windowKeys().
const char* usageText();

// The --version line: "softbody VERSION (extended arithmetic: x87)", or
// "software" where Extended is computed in software.
std::string versionText();

}  // namespace app
