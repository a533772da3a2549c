// The example programs run as people run them, headless: --help and
// --version, pictures that are not 320x200 8-bit PCX files refused with one
// line and status 2, a good picture drawn, and a sprites run to its end.
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

#if defined(PICTURE_EXAMPLE_PATH) && defined(SPRITES_EXAMPLE_PATH)

// Starts the two example programs as separate processes without a display and checks status, both
// output streams and the files they leave. A case makes a fresh directory, writes the picture or
// input script it needs, and passes run() the arguments; run() quotes them, captures the output in
// that directory and returns it. PCX files are built in memory from header values, so a single
// wrong field can be tried at a time. The later tests use sprites_example to try the main-loop
// options and compare screenshots byte for byte.
struct ExampleRun {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Gives an empty string for a file that cannot be opened; isPng relies on this to answer false for
// a screenshot that was not made.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        // Inside single quotes the shell leaves everything alone but the quote itself, so that one
        // is closed, escaped and reopened: it's becomes 'it'\''s'.
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// A fresh directory for one case.
std::string freshDir(const std::string& name) {
    // The directory is emptied at each call, so loops may reuse a name and an old shot.png cannot
    // pass for a new one. Results of an earlier call with the same name are gone after the next.
    const std::string dir = ::testing::TempDir() + "/examples_test_" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The program under timeout(1), in dir, with no display: it cannot open a
// window, and one that hangs fails its case.
ExampleRun run(const std::string& program, const std::string& dir, const std::vector<std::string>& args) {
    // If cd fails, the program is not started at all. timeout ends a hanging program after 60
    // seconds with status 124, which no test accepts.
    std::string command = "cd " + quote(dir) + " && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 " + quote(program);
    for (const std::string& a : args) {
        command += " " + quote(a);
    }
    // The redirections belong to the command after &&, so these names are opened after cd and land
    // in dir. Input from /dev/null keeps a program from waiting on the terminal.
    command += " >.stdout 2>.stderr </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir + "/.stdout"), slurp(dir + "/.stderr")};
}

bool isPng(const std::string& path) { return slurp(path).rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

// Counts newline characters, so a last line without one is not counted; a check for one line
// thereby also asks that it is ended.
int lines(const std::string& text) {
    int n = 0;
    for (char c : text) {
        n += c == '\n' ? 1 : 0;
    }
    return n;
}

struct Program {
    const char* name;
    const char* path;
    const char* version;
};

// Paths and versions are macros set by the build. The name must be the one the program prints of
// itself, as the tests compare it with the output.
const Program PROGRAMS[] = {
    {"picture_example", PICTURE_EXAMPLE_PATH, PICTURE_EXAMPLE_VERSION},
    {"sprites_example", SPRITES_EXAMPLE_PATH, SPRITES_EXAMPLE_VERSION},
};

// --- --help, --version, bad arguments, for both --------------------------

TEST(ExamplesTest, HelpGoesToStandardOutputWithStatusZero) {
    for (const Program& p : PROGRAMS) {
        for (const char* flag : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(p.name) + " " + flag);
            const ExampleRun r = run(p.path, freshDir("help"), {flag});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out.rfind(std::string("usage: ") + p.name + " ", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
            // More than three lines: the usage line alone would not do as help.
            EXPECT_GT(lines(r.out), 3) << r.out;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.find("softbody"), std::string::npos) << r.out;
        }
    }
}

TEST(ExamplesTest, VersionIsTheNameAndTheProjectVersion) {
    for (const Program& p : PROGRAMS) {
        for (const char* flag : {"--version", "-V"}) {
            SCOPED_TRACE(std::string(p.name) + " " + flag);
            // The version the build gave: digits and dots.
            const std::string version = p.version;
            ASSERT_FALSE(version.empty());
            // Checks the build's value itself, so that an unexpanded or misspelt setting does not
            // pass just because the program prints the same text.
            EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
            const ExampleRun r = run(p.path, freshDir("version"), {flag});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, std::string(p.name) + " " + version + "\n");
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(ExamplesTest, AnUnknownOptionIsRefusedWithUsageOnStandardError) {
    for (const Program& p : PROGRAMS) {
        SCOPED_TRACE(p.name);
        // --headless is a valid option, so the complaint must name the second argument and not
        // simply the first.
        const ExampleRun r = run(p.path, freshDir("unknown"), {"--headless", "--no-such-option"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(std::string(p.name) + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("--no-such-option"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("usage: ") + p.name), std::string::npos) << r.err;
    }
}

// --- picture_example and its picture ---------------------------------------

// A PCX file: a 128-byte header as given, a body of runs giving 320x200
// bytes of colour 1, the palette marker and a grey palette.
std::string pcx(uint8_t maker, uint8_t encoding, uint8_t bits, uint8_t planes, int xmin, int ymin, int xmax,
                int ymax) {
    // Header fields that are not set below stay zero.
    std::string h(128, '\0');
    h[0] = static_cast<char>(maker);
    h[1] = 5;
    h[2] = static_cast<char>(encoding);
    h[3] = static_cast<char>(bits);
    // Stores 16 bits with the low byte first: 319 is 0x013F and becomes 3F 01.
    auto word = [&](int at, int v) {
        h[at] = static_cast<char>(v & 0xff);
        h[at + 1] = static_cast<char>((v >> 8) & 0xff);
    };
    word(4, xmin);
    word(6, ymin);
    word(8, xmax);
    word(10, ymax);
    h[65] = static_cast<char>(planes);
    // The corners are inclusive, so a line is xmax - xmin + 1 bytes long: 0 to 319 gives 320.
    word(66, xmax - xmin + 1);
    std::string body;
    // A run is 0xC0 plus its count, at most 63, then the colour. 64000 is 1015 * 63 + 55, so 1016
    // runs are written, the last one of 55. The body does not follow the header: a header with
    // another size still gets 320x200 pixels.
    for (int left = 64000; left > 0; left -= 63) {
        body += static_cast<char>(0xc0 + (left < 63 ? left : 63));
        body += '\x01';
    }
    std::string palette(1, '\x0c');
    for (int i = 0; i < 256; ++i) {
        // Three equal bytes for each of 256 entries, which makes the greys and a palette of 768
        // bytes after the marker.
        palette += std::string(3, static_cast<char>(i));
    }
    return h + body + palette;
}

// The corner (319, 199) is inclusive, so this is 320x200. The refused pictures below differ from
// these arguments in the fields they test.
std::string goodPcx() { return pcx(10, 1, 8, 1, 0, 0, 319, 199); }

void write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // A failed assertion leaves only this helper; the calling test is marked as failed but goes
    // on.
    ASSERT_TRUE(out.good()) << path;
}

struct BadPicture {
    const char* name;     // the case and the file's name
    std::string bytes;    // the file's bytes; none written when missing
    bool missing;         // no file at all
    const char* saying;   // a part of the line that says what is wrong
};

TEST(ExamplesTest, PictureRefusesWhatIsNotA320By200EightBitPcx) {
    // The sizes expected in the messages come from the corners: 10 to 319 is 310 wide, and 0 to
    // 198 is 199 high. short.pcx is a good file cut off inside its header.
    const std::vector<BadPicture> cases = {
        {"wider.pcx", pcx(10, 1, 8, 1, 0, 0, 639, 199), false, "640x200"},
        {"taller.pcx", pcx(10, 1, 8, 1, 0, 0, 319, 479), false, "320x480"},
        {"smaller.pcx", pcx(10, 1, 8, 1, 0, 0, 319, 198), false, "320x199"},
        {"offset.pcx", pcx(10, 1, 8, 1, 10, 0, 319, 199), false, "310x200"},
        {"four-bit.pcx", pcx(10, 1, 4, 1, 0, 0, 319, 199), false, "4 bit"},
        {"planar.pcx", pcx(10, 1, 1, 4, 0, 0, 319, 199), false, "4 plane"},
        {"two-planes.pcx", pcx(10, 1, 8, 2, 0, 0, 319, 199), false, "2 plane"},
        {"raw.pcx", pcx(10, 0, 8, 1, 0, 0, 319, 199), false, "encoding"},
        {"text.pcx", std::string("this is not a picture\n") + std::string(200, 'x'), false, "not a PCX"},
        {"empty.pcx", "", false, "not a PCX"},
        {"short.pcx", goodPcx().substr(0, 60), false, "not a PCX"},
        {"missing.pcx", "", true, "No such file"},
    };
    for (const BadPicture& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = freshDir("bad_picture");
        if (!c.missing) {
            // The file bears the case's name because the complaint has to repeat it.
            write(dir + "/" + c.name, c.bytes);
        }
        const ExampleRun r = run(PICTURE_EXAMPLE_PATH, dir, {"--headless", "--screenshot", "shot.png", c.name});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(lines(r.err), 1) << r.err;
        EXPECT_EQ(r.err.rfind(std::string("picture_example: ") + c.name + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.saying), std::string::npos) << r.err;
        // A refused picture must not leave a screenshot behind.
        EXPECT_FALSE(std::filesystem::exists(dir + "/shot.png"));
    }
}

TEST(ExamplesTest, PictureRefusesADirectory) {
    const std::string dir = freshDir("directory_picture");
    std::filesystem::create_directories(dir + "/folder.pcx");
    const ExampleRun r = run(PICTURE_EXAMPLE_PATH, dir, {"--headless", "folder.pcx"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lines(r.err), 1) << r.err;
    // Only the start of the line is checked; how the directory is described is left open.
    EXPECT_EQ(r.err.rfind("picture_example: folder.pcx: ", 0), 0u) << r.err;
}

TEST(ExamplesTest, PictureDrawsA320By200EightBitPcx) {
    const std::string landscape = std::string(SOFTBODY_SOURCE_DIR) + "/examples/data/landscape.pcx";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"landscape", slurp(landscape)},
        {"made", goodPcx()},
        // The size is the span, wherever it starts.
        {"moved", pcx(10, 1, 8, 1, 100, 50, 419, 249)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // slurp gives an empty text for a missing file, so this stops the test clearly when the
        // landscape is not where the source directory says. 128 bytes would be a header with no
        // picture.
        ASSERT_GT(bytes.size(), 128u);
        const std::string dir = freshDir("good_picture");
        write(dir + "/in.pcx", bytes);
        const ExampleRun r = run(PICTURE_EXAMPLE_PATH, dir, {"--headless", "--screenshot", "shot.png", "in.pcx"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(isPng(dir + "/shot.png"));
    }
}

// --- sprites_example headless -------------------------------------------------

TEST(ExamplesTest, SpritesRunsHeadlessToItsEnd) {
    // One frame tries a run that ends at once, 90 a longer one; both must leave a picture and a
    // bank.
    for (const char* frames : {"1", "90"}) {
        SCOPED_TRACE(frames);
        const std::string dir = freshDir("sprites");
        const ExampleRun r = run(SPRITES_EXAMPLE_PATH, dir,
                          {"--headless", "--frames", frames, "--screenshot", "last.png", "--save-bank", "out.bnk"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.find("softbody"), std::string::npos) << r.out;
        EXPECT_TRUE(isPng(dir + "/last.png"));
        // file_size throws when there is no file, which fails the test as well.
        EXPECT_GT(std::filesystem::file_size(dir + "/out.bnk"), 0u);
        // The bank written is one it can run from.
        const ExampleRun again = run(SPRITES_EXAMPLE_PATH, dir, {"--headless", "--frames", "2", "--bank", "out.bnk"});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.err, "");
    }
}

// --- the main-loop helper (softkit::run) they are built on -------------------

struct HelperRefusal {
    const char* name;
    std::vector<std::string> args;
    // An empty string still makes an empty in.txt, while null makes no file; the rows use this to
    // tell a script that exists from one that does not.
    const char* script;  // written as in.txt when not null
    const char* saying;
    bool usage;          // the usage follows the line
};

// Faults in the arguments themselves are followed by the usage, faults in a named file are not.
// The two rows just outside the range, 0 and 1000001, hold the limits in place.
TEST(ExamplesTest, TheHelperRefusesBadArgumentsWithStatusTwo) {
    const std::vector<HelperRefusal> cases = {
        {"frames zero", {"--headless", "--frames", "0"}, nullptr, "--frames takes a count from 1 to 1000000", true},
        {"frames too many", {"--headless", "--frames", "1000001"}, nullptr, "--frames takes a count", true},
        {"frames not a number", {"--headless", "--frames", "ten"}, nullptr, "--frames takes a count", true},
        {"frames without a value", {"--headless", "--frames"}, nullptr, "--frames needs a value", true},
        {"an argument nobody takes", {"--headless", "stray"}, nullptr, "unexpected argument stray", true},
        {"screenshot in a window", {"--screenshot", "x.png"}, nullptr, "--screenshot needs --headless", true},
        {"input in a window", {"--input", "in.txt"}, "", "--input needs --headless", true},
        {"input missing", {"--headless", "--input", "none.txt"}, nullptr, "none.txt", false},
        {"input with a bad line", {"--headless", "--input", "in.txt"}, "3 key nosuchkey down\n", "in.txt:1:", false},
        {"screenshot over the input", {"--headless", "--input", "in.txt", "--screenshot", "in.txt"}, "", "that file is the --input script",
         false},
    };
    for (const HelperRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = freshDir("helper_refusal");
        if (c.script != nullptr) {
            write(dir + "/in.txt", c.script);
        }
        const ExampleRun r = run(SPRITES_EXAMPLE_PATH, dir, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("sprites_example: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.saying), std::string::npos) << r.err;
        // One line for the complaint, and one more when the usage follows.
        EXPECT_EQ(lines(r.err), c.usage ? 2 : 1) << r.err;
        // Compares two truths, so a usage line where none belongs fails just like a missing one.
        EXPECT_EQ(r.err.find("usage: sprites_example") != std::string::npos, c.usage) << r.err;
    }
}

// Esc from --input ends the run before the frame that would see it: the
// last frame drawn is the one a run of that many frames ends on.
TEST(ExamplesTest, TheHelpersRunEndsAtEscFromItsInput) {
    // The three runs share this directory, so it is made once and their screenshots have different
    // names.
    const std::string dir = freshDir("helper_esc");
    write(dir + "/esc.txt", "5 key esc down\n");
    const ExampleRun byEsc = run(SPRITES_EXAMPLE_PATH, dir,
                                 {"--headless", "--frames", "100", "--input", "esc.txt", "--screenshot", "esc.png"});
    const ExampleRun byCount = run(SPRITES_EXAMPLE_PATH, dir, {"--headless", "--frames", "5", "--screenshot", "five.png"});
    // A sixth frame must look different. Without this check the equality with five.png would prove
    // little, as a picture that never changes would pass too.
    const ExampleRun byMore = run(SPRITES_EXAMPLE_PATH, dir, {"--headless", "--frames", "6", "--screenshot", "six.png"});
    ASSERT_EQ(byEsc.status, 0) << byEsc.err;
    ASSERT_EQ(byCount.status, 0) << byCount.err;
    ASSERT_EQ(byMore.status, 0) << byMore.err;
    // The programs' standard output must agree as well, so the two ways of ending cannot be told
    // apart there either.
    EXPECT_EQ(byEsc.out, byCount.out);
    EXPECT_EQ(slurp(dir + "/esc.png"), slurp(dir + "/five.png"));
    EXPECT_NE(slurp(dir + "/esc.png"), slurp(dir + "/six.png"));
}

#else

TEST(ExamplesTest, TheExamplesAreBuilt) {
    // A failure and not a skip: if either path is undefined, the tests above are left out, and a
    // skip could go unnoticed.
    FAIL() << "PICTURE_EXAMPLE_PATH and SPRITES_EXAMPLE_PATH are not defined: examples/ did not wire this test";
}

#endif

}  // namespace
