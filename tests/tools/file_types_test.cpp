// Every program of the tree over the file-type table: a loop of links, a
// file in a folder that may not be searched, a FIFO no one writes or reads,
// a device, a directory and a name too long for its folder, each as every
// input and output the program takes.  Each ends with a line on standard
// error that names the file (the examples' refusals add their usage line)
// and the status its documentation gives, never by a signal or an
// exception, never waiting: as the user the tests run as and, when that is
// root, as nobody, for whom permissions count.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/machine.h"
#include "support/spawn.h"

#if defined(BMAPTOOL_PATH) && defined(PICTURE_EXAMPLE_PATH) && defined(SPRITES_EXAMPLE_PATH) && defined(SOFTBODY_EXE)

namespace {

namespace fs = std::filesystem;

enum Kind { LOOP, NO_PERMISSION, FIFO, DEVICE, DIRECTORY, TOO_LONG, KINDS };

const char* const KIND_NAMES[KINDS] = {"Loop", "NoPermission", "Fifo", "Device", "Directory", "TooLong"};

// The name of each kind in dir, made there (the device is the system's:
// /dev/zero to read, /dev/full to write).
std::string nameOf(Kind k, const std::string& dir, bool output) {
    switch (k) {
    case LOOP:
        return dir + "/la";
    case NO_PERMISSION:
        return dir + "/locked/x";
    case FIFO:
        return dir + "/fifo";
    case DEVICE:
        return output ? "/dev/full" : "/dev/zero";
    case DIRECTORY:
        return dir + "/adir";
    case TOO_LONG:
    case KINDS:
        break;
    }
    return dir + "/" + std::string(300, 'n');
}

void makeKinds(const std::string& dir) {
    fs::create_symlink("la", dir + "/la");
    fs::create_directory(dir + "/locked");
    writeWholeFileOrFail(dir + "/locked/x", "0 key a down\n");
    fs::permissions(dir + "/locked", fs::perms::none);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0666), 0);
    fs::permissions(dir + "/fifo", fs::perms::all);  // past the umask: nobody may open it too
    fs::create_directory(dir + "/adir");
}

// The fixtures the programs need beside the file under test: a palette, a
// PNG, a bank and a picture.
struct Fixtures {
    std::string dir;
    std::string palette;
    std::string png;
    std::string bank;
    std::string picture;
};

// Made in each case's own folder (the cases run side by side).
Fixtures fixturesIn(const std::string& dir) {
    Fixtures x;
    x.dir = dir + "/fixtures";
    fs::create_directories(x.dir + "/un");
    x.palette = x.dir + "/p.pal";
    writeWholeFileOrFail(x.palette, std::string(768, '\0'));
    x.bank = x.dir + "/b.bnk";
    waitEnded(spawnIn(x.dir, {SPRITES_EXAMPLE_PATH, "--headless", "--frames", "1", "--save-bank", x.bank},
                      "/dev/null", "/dev/null"),
              60);
    waitEnded(spawnIn(x.dir, {BMAPTOOL_PATH, "unpack", x.bank, x.palette, x.dir + "/un"}, "/dev/null", "/dev/null"),
              60);
    x.png = x.dir + "/un/bmap000.png";
    x.picture = std::string(SOFTBODY_SOURCE_DIR) + "/examples/data/landscape.pcx";
    fs::permissions(x.dir, fs::perms::all);
    return x;
}

Fixtures current;
const Fixtures& fixtures() { return current; }

// One way a program takes a file: the words of the call, and the status for
// each kind (-1 where that kind is no fault for this use).
struct Use {
    const char* name;
    const char* program;  // the name its lines begin with
    bool output;
    std::vector<std::string> (*argv)(const std::string& file);
    int status[KINDS];
};


const Use USES[] = {
    {"SoftbodyInput", "softbody", false,
     [](const std::string& f) { return std::vector<std::string>{SOFTBODY_EXE, "--headless", "--frames", "3", "--input", f}; },
     {2, 2, 2, 2, 2, 2}},
    {"SoftbodyReplay", "softbody", false,
     [](const std::string& f) { return std::vector<std::string>{SOFTBODY_EXE, "--headless", "--replay", f}; },
     {2, 2, 2, 2, 2, 2}},
    {"SoftbodyData", "softbody", false,
     [](const std::string& f) { return std::vector<std::string>{SOFTBODY_EXE, "--headless", "--frames", "3", "--data", f}; },
     {2, 2, 2, 2, -1, 2}},
    {"SoftbodyDump", "softbody", true,
     [](const std::string& f) {
         return std::vector<std::string>{SOFTBODY_EXE, "--headless", "--frames", "3", "--dump", "2:" + f};
     },
     {2, 2, 1, 1, 2, 2}},
    {"SoftbodyRecord", "softbody", true,
     [](const std::string& f) { return std::vector<std::string>{SOFTBODY_EXE, "--headless", "--frames", "3", "--record", f}; },
     {2, 2, 1, 1, 2, 2}},
    {"SoftbodyGif", "softbody", true,
     [](const std::string& f) { return std::vector<std::string>{SOFTBODY_EXE, "--headless", "--frames", "3", "--gif", f}; },
     {2, 2, 2, 1, 2, 2}},
    {"BmaptoolList", "bmaptool", false,
     [](const std::string& f) { return std::vector<std::string>{BMAPTOOL_PATH, "list", f}; }, {2, 2, 2, 2, 2, 2}},
    {"BmaptoolPackInto", "bmaptool", true,
     [](const std::string& f) {
         return std::vector<std::string>{BMAPTOOL_PATH, "pack", f, fixtures().palette, fixtures().png};
     },
     {2, 2, 2, 2, 2, 2}},
    {"BmaptoolPackPalette", "bmaptool", false,
     [](const std::string& f) {
         return std::vector<std::string>{BMAPTOOL_PATH, "pack", fixtures().dir + "/out.bnk", f, fixtures().png};
     },
     {2, 2, 2, 2, 2, 2}},
    {"BmaptoolPackImage", "bmaptool", false,
     [](const std::string& f) {
         return std::vector<std::string>{BMAPTOOL_PATH, "pack", fixtures().dir + "/out.bnk", fixtures().palette, f};
     },
     {2, 2, 2, 2, 2, 2}},
    {"BmaptoolUnpackInto", "bmaptool", true,
     [](const std::string& f) { return std::vector<std::string>{BMAPTOOL_PATH, "unpack", fixtures().bank, fixtures().palette, f}; },
     {2, 2, 2, 2, -1, 2}},
    {"PictureInput", "picture_example", false,
     [](const std::string& f) { return std::vector<std::string>{PICTURE_EXAMPLE_PATH, "--headless", f}; },
     {2, 2, 2, 2, 2, 2}},
    {"PictureScreenshot", "picture_example", true,
     [](const std::string& f) {
         return std::vector<std::string>{PICTURE_EXAMPLE_PATH, "--headless", "--screenshot", f, fixtures().picture};
     },
     {2, 1, 1, 1, 2, 1}},
    {"SpritesBank", "sprites_example", false,
     [](const std::string& f) { return std::vector<std::string>{SPRITES_EXAMPLE_PATH, "--headless", "--frames", "2", "--bank", f}; },
     {1, 1, 1, 1, 1, 1}},
    {"SpritesSaveBank", "sprites_example", true,
     [](const std::string& f) {
         return std::vector<std::string>{SPRITES_EXAMPLE_PATH, "--headless", "--frames", "2", "--save-bank", f};
     },
     {2, 1, 1, 1, 2, 1}},
};

struct Case {
    const Use* use;
    Kind kind;
    bool asNobody;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.use->name << KIND_NAMES[c.kind] << (c.asNobody ? "AsNobody" : ""); }

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Use& u : USES) {
        for (int k = 0; k < KINDS; ++k) {
            if (u.status[k] < 0) {
                continue;
            }
            for (const bool nobody : {false, true}) {
                cases.push_back({&u, static_cast<Kind>(k), nobody});
            }
        }
    }
    return cases;
}

class FileTypes : public ::testing::TestWithParam<Case> {};

TEST_P(FileTypes, OneLineAndTheDocumentedStatus) {
    const Case& c = GetParam();
    const bool root = runningAsRoot();
    if (c.asNobody && !root) {
        GTEST_SKIP() << "the tests run as a normal user already";
    }
    if (c.kind == NO_PERMISSION && root && !c.asNobody) {
        GTEST_SKIP() << "root may search any folder";
    }
    if (c.asNobody && !normalUserReaches(SOFTBODY_BINARY_DIR)) {
        GTEST_SKIP() << "a normal user cannot reach this tree";
    }
    const std::string dir = scratchDir();
    fs::permissions(dir, fs::perms::all);
    makeKinds(dir);
    current = fixturesIn(dir);
    ASSERT_TRUE(fs::is_regular_file(current.png)) << "the fixtures could not be made";
    std::vector<std::string> argv = c.asNobody ? asNormalUser() : std::vector<std::string>{};
    const std::string file = nameOf(c.kind, dir, c.use->output);
    for (const std::string& word : c.use->argv(file)) {
        argv.push_back(word);
    }
    const Ended e = waitEnded(spawnIn(dir, argv, dir + "/.stdout", dir + "/.stderr"), 30);
    const std::string err = readWholeFile(dir + "/.stderr");
    std::error_code ec;
    fs::permissions(dir + "/locked", fs::perms::owner_all, ec);
    ASSERT_FALSE(e.timedOut) << "it waited";
    ASSERT_TRUE(e.exited) << "ended by signal " << e.signal << ": " << err;
    EXPECT_EQ(e.status, c.use->status[c.kind]) << err;
    // The first line names the program and the file; a refusal of an
    // argument by an example may add its usage line, nothing else follows.
    const std::string first = err.substr(0, err.find('\n'));
    EXPECT_EQ(first.rfind(std::string(c.use->program) + ": ", 0), 0u) << err;
    const std::string shortName = fs::path(file).filename().string().substr(0, 40);
    EXPECT_NE(first.find(shortName), std::string::npos) << err;
    const std::string rest = err.size() > first.size() + 1 ? err.substr(first.size() + 1) : "";
    EXPECT_TRUE(rest.empty() || (rest.rfind("usage: ", 0) == 0 && std::count(rest.begin(), rest.end(), '\n') == 1))
        << err;
    EXPECT_EQ(err.empty() ? '\0' : err.back(), '\n') << err;
}

INSTANTIATE_TEST_SUITE_P(Table, FileTypes, ::testing::ValuesIn(allCases()), [](const auto& info) {
    const Case& c = info.param;
    return std::string(c.use->name) + KIND_NAMES[c.kind] + (c.asNobody ? "AsNobody" : "");
});

}  // namespace

#endif
