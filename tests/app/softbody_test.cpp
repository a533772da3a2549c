// softbody as a user runs it: options, scripts, the files it writes, the
// golden standard output of a short run, determinism.
#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <thread>

#include "frontend/app/data_dir.h"
#include "support/child_process.h"
#include "support/machine.h"
#include "support/temporaries.h"

namespace {

namespace fs = std::filesystem;

// A newline at the end adds no empty entry: "a\nb\n" gives two lines. Blank lines in between are
// kept as empty strings.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        out.push_back(l);
    }
    return out;
}

// Splits at any run of white space. A blank line gives an empty vector, so callers test the size
// before they look at a word.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

// The camera line of a dump, as floats.
std::vector<float> cameraOf(const std::string& dump) {
    std::vector<float> cam;
    for (const std::string& l : lines(dump)) {
        const auto w = words(l);
        if (!w.empty() && w[0] == "camera") {
            for (size_t i = 1; i < w.size(); ++i) {
                // strtof reads the hexadecimal floats of a dump without rounding, so values from
                // two dumps can be compared with ==.
                cam.push_back(std::strtof(w[i].c_str(), nullptr));
            }
        }
    }
    // Empty when the dump has no camera line; callers assert three values before they index.
    return cam;
}

// Field f (2 = x ... 7 = vz) of point (slot, index) in a dump.
float pointField(const std::string& dump, int slot, int index, int f) {
    for (const std::string& l : lines(dump)) {
        const auto w = words(l);
        // Point lines have ten words: slot, index, six floats and two integers. The camera line
        // has four, so it cannot be taken for a point.
        if (w.size() == 10 && w[0] == std::to_string(slot) && w[1] == std::to_string(index)) {
            return std::strtof(w[static_cast<size_t>(f)].c_str(), nullptr);
        }
    }
    // The fatal ASSERT macros need a function that returns void, so the failure is recorded this
    // way and a value is returned for the caller to go on with.
    ADD_FAILURE() << "no point " << slot << " " << index;
    return 0.0f;
}

TEST(Softbody, HelpPrintsUsageAndRunsNothing) {
    const ChildRun r = runSoftbody(scratchDir(), {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: softbody", 0), 0u);
    // A run prints this line when it starts the display, so its absence shows that --help stopped
    // before that.
    EXPECT_EQ(r.out.find("Calling Initialize"), std::string::npos);
}

TEST(Softbody, ABadOptionIsOneLineOnStandardErrorStatus2AndNothingRuns) {
    // In each list the faulty option stands at index 1, after --headless; the checks below rely on
    // that when they look for args[1] in the message.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--headless", "--frobnicate"}, {"--headless", "--frames", "lots"},
          {"--headless", "--fps", "0"}, {"--headless", "--data", "/no/such/dir"}}) {
        const ChildRun r = runSoftbody(scratchDir(), args);
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_TRUE(r.out.empty()) << r.out;
        // Must come before the next check: for an empty string find gives npos and size() - 1
        // wraps to the same number, so the two would compare equal.
        ASSERT_FALSE(r.err.empty());
        // The first newline is the last character, which means exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(args[1]), std::string::npos) << r.err;
    }
}

TEST(Softbody, AMalformedScriptLineIsNamedAndNothingRuns) {
    const std::string dir = scratchDir();
    // The comment line counts in the numbering, so the bad line is number 3. The good line before
    // it must not start the run either.
    writeWholeFileOrFail(dir + "/in.txt", "0 key up down\n# fine so far\n12 key sideways down\n");
    const ChildRun r = runSoftbody(dir, {"--headless", "--input", "in.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("in.txt:3:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("sideways"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

// Inputs that are no script: the run does not start, one line names the
// file, status 2.  env(1) starts softbody through timeout(1), so a FIFO
// that blocks the loader ends the case after 20 s.
struct NotAScript {
    const char* name;
    // A plain function pointer, which a lambda without captures converts to; a case gets all it
    // needs from the path.
    void (*make)(const std::string& path);
    const char* complaint;
};

void PrintTo(const NotAScript& c, std::ostream* os) { *os << c.name; }

class SoftbodyInputRefused : public ::testing::TestWithParam<NotAScript> {};

TEST_P(SoftbodyInputRefused, WithOneLineAndStatus2) {
    const std::string dir = scratchDir();
    GetParam().make(dir + "/in.txt");
    // The last argument is placed right after env, giving "env timeout 20 softbody ...". When the
    // time runs out timeout exits with 124, so a loader that blocks fails the status check instead
    // of hanging the suite.
    const ChildRun r = runSoftbody(dir, {"--headless", "--frames", "10", "--input", "in.txt"}, {"timeout", "20"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out.substr(0, 200);
    // Compared whole: the name given as in.txt is reported with its full path, and nothing may
    // precede or follow the line.
    EXPECT_EQ(r.err, "softbody: " + dir + "/in.txt: " + GetParam().complaint + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SoftbodyInputRefused,
    ::testing::Values(
        NotAScript{"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
                   "not a regular file (a FIFO)"},
        NotAScript{"Directory", [](const std::string& p) { fs::create_directory(p); },
                   "not a regular file (a directory)"},
        NotAScript{"LargerThanAnyScript",
                   [](const std::string& p) {
                       // The content starts as a script line. resize_file then extends it with
                       // zero bytes to (16 << 20) + 1 = 16777217, one byte over the limit that the
                       // message states.
                       writeWholeFileOrFail(p, "0 key a down\n");
                       fs::resize_file(p, (16u << 20) + 1);
                   },
                   "too large (16777217 bytes, at most 16777216)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Softbody, EscAfterTwoHundredKeyPressesInOneFrameEndsTheRunAtThatFrame) {
    // 400 bytes before the Esc in frame 20: more than the controller's queue.
    const std::string dir = scratchDir();
    std::string script;
    for (int i = 0; i < 200; ++i) {
        // Each turn adds a press and a release, so 200 turns make 400 key events, all due in frame
        // 20 and all ahead of the Esc.
        script += "20 key a down\n20 key a up\n";
    }
    writeWholeFileOrFail(dir + "/busy.txt", script + "20 key esc down\n");
    const ChildRun r = runSoftbody(dir, {"--headless", "--frames", "100", "--input", "busy.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The Esc has to take effect in frame 20 itself: a lost or delayed one would give a larger
    // count, up to 100. On failure just the last 200 characters are printed, because the listings
    // before them are long.
    EXPECT_NE(r.out.find("\nFrames: 20\nClicks: 5\n"), std::string::npos) << r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0);
}

TEST(Softbody, ThreeHundredFramesAtSeventy) {
    const ChildRun r = runSoftbody(scratchDir(), {"--headless", "--frames", "300"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("\n0: ", 0), 0u);
    const size_t init = r.out.find("\nCalling Initialize...");
    ASSERT_NE(init, std::string::npos);
    // Both listings come before the display starts: the point list restarts
    // at 0 for each body, after its springs.
    size_t bodies = 0;
    // Each search starts one past the last hit, and the loop ends at the first hit beyond init, so
    // nothing printed after the display starts is counted.
    for (size_t at = r.out.find("\n0: "); at != std::string::npos && at < init; at = r.out.find("\n0: ", at + 1)) {
        ++bodies;
    }
    EXPECT_EQ(bodies, 4u);  // point 0 and spring 0 of each of the two bodies
    // Compares everything from here to the end of the output, so a line printed during the frames
    // would fail too. 300 frames at 70 a second last 4.286 s; at about 18.2 BIOS ticks a second
    // that is 78.03, hence 78 clicks.
    EXPECT_EQ(r.out.substr(init),
              "\nCalling Initialize...\nShutting Down...\nFrames: 300\nClicks: 78\nFrames Per Second: 70.000000");
}

TEST(Softbody, GoldenStandardOutputOfAShortRun) {
    const ChildRun r = runSoftbody(scratchDir(), {"--headless", "--frames", "30"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string golden = std::string(SOFTBODY_SOURCE_DIR) + "/tests/app/golden/headless_30.txt";
    // With the variable set, the file is rewritten first and the comparison below then reads back
    // what was just written. Look at the changed file before it is kept.
    if (std::getenv("SOFTBODY_UPDATE_GOLDEN") != nullptr) {
        writeWholeFileOrFail(golden, r.out);
    }
    EXPECT_EQ(r.out, readWholeFile(golden)) << "rerun with SOFTBODY_UPDATE_GOLDEN=1 after a deliberate change";
}

TEST(Softbody, EscFromTheScriptEndsTheRunBeforeItsFrame) {
    const std::string dir = scratchDir();
    // The Esc is due in frame 20 and ends the run before that frame, so frames 0 to 19 are the 20
    // that are counted.
    writeWholeFileOrFail(dir + "/esc.txt", "20 key esc down\n");
    const ChildRun r = runSoftbody(dir, {"--headless", "--frames", "100", "--input", "esc.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 20 frames take 20/70 s: 5 ticks.
    EXPECT_NE(r.out.find("\nFrames: 20\nClicks: 5\n"), std::string::npos) << r.out;
}

TEST(Softbody, AFileForAFrameTheRunNeverReachedIsReported) {
    const std::string dir = scratchDir();
    writeWholeFileOrFail(dir + "/esc.txt", "20 key esc down\n");
    const ChildRun r =
        runSoftbody(dir, {"--headless", "--frames", "100", "--input", "esc.txt", "--screenshot", "50:late.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir + "/late.png: not written, the run ended after 20 frames"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/late.png"));
}

TEST(Softbody, NoFramesAtAll) {
    const ChildRun r = runSoftbody(scratchDir(), {"--headless", "--frames", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With no frames the output goes from the shutdown line straight to the clicks: neither a
    // frame count nor a rate is printed.
    EXPECT_EQ(r.out.substr(r.out.find("\nShutting Down...")), "\nShutting Down...\nClicks: 0");
}

TEST(Softbody, DumpHasEveryPointThenTheCameraInHexFloats) {
    const std::string dir = scratchDir();
    const ChildRun r = runSoftbody(dir, {"--headless", "--frames", "10", "--dump", "4:state.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto dumpLines = lines(readWholeFile(dir + "/state.txt"));
    ASSERT_GT(dumpLines.size(), 2u);
    int expectedSlot = 0;
    int expectedIndex = 0;
    // Stops before the last line, which is the camera's and is checked after the loop.
    for (size_t i = 0; i + 1 < dumpLines.size(); ++i) {
        const auto w = words(dumpLines[i]);
        ASSERT_EQ(w.size(), 10u) << dumpLines[i];
        // The expected slot grows by one at a time and its index starts again at 0. A slot that is
        // left out, or a point out of order, therefore fails the comparisons below.
        if (std::stoi(w[0]) != expectedSlot) {
            ++expectedSlot;
            expectedIndex = 0;
        }
        EXPECT_EQ(std::stoi(w[0]), expectedSlot) << dumpLines[i];
        EXPECT_EQ(std::stoi(w[1]), expectedIndex++) << dumpLines[i];
        for (size_t f = 2; f < 8; ++f) {
            EXPECT_NE(w[f].find("0x"), std::string::npos) << w[f];
            char* end = nullptr;
            std::strtof(w[f].c_str(), &end);
            // end points to the first character strtof could not use, so a zero byte there means
            // that the whole word was a number.
            EXPECT_EQ(*end, '\0') << w[f];
        }
        for (size_t f = 8; f < 10; ++f) {
            // Going to int and back must give the same text, which rules out forms such as "1.0"
            // or "01".
            EXPECT_EQ(std::to_string(std::stoi(w[f])), w[f]);
        }
    }
    EXPECT_EQ(expectedSlot, 1);  // the cube and the flag on its pole
    const auto last = words(dumpLines.back());
    ASSERT_EQ(last.size(), 4u);
    EXPECT_EQ(last[0], "camera");
}

TEST(Softbody, GreyAndKeypadUpBothMoveTheCameraBack) {
    const std::string dir = scratchDir();
    // Down in frame 2 and up in frame 6 holds the key during frames 2, 3, 4 and 5. Both scripts
    // use the same frames, so their dumps can be compared byte for byte.
    writeWholeFileOrFail(dir + "/grey.txt", "2 key grey_up down\n6 key grey_up up\n");
    writeWholeFileOrFail(dir + "/pad.txt", "2 key up down\n6 key up up\n");
    for (const char* script : {"grey", "pad"}) {
        const ChildRun r = runSoftbody(dir, {"--headless", "--frames", "10", "--input", std::string(script) + ".txt",
                                             "--dump", "9:" + std::string(script) + ".dump"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The same run without input is the reference: the camera may also move by itself, so only the
    // difference between the two shows what the key did.
    const ChildRun r = runSoftbody(dir, {"--headless", "--frames", "10", "--dump", "9:none.dump"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string grey = readWholeFile(dir + "/grey.dump");
    EXPECT_EQ(grey, readWholeFile(dir + "/pad.dump"));
    const auto moved = cameraOf(grey);
    const auto still = cameraOf(readWholeFile(dir + "/none.dump"));
    ASSERT_EQ(moved.size(), 3u);
    ASSERT_EQ(still.size(), 3u);
    EXPECT_LT(moved[1], still[1] - 5.0f);  // four frames of Up, eased back by the follow
    // The key must leave this component exactly as it was, so the comparison has no tolerance.
    EXPECT_EQ(moved[2], still[2]);
}

TEST(Softbody, MouseMotionPushesTheCube) {
    const std::string dir = scratchDir();
    // The push is due in frame 3 and the dump is of frame 3, so the velocity must change in the
    // very frame in which the mouse moves.
    writeWholeFileOrFail(dir + "/push.txt", "3 mouse 200 0\n");
    ASSERT_EQ(runSoftbody(dir, {"--headless", "--frames", "5", "--input", "push.txt", "--dump", "3:push.dump"}).status,
              0);
    ASSERT_EQ(runSoftbody(dir, {"--headless", "--frames", "5", "--dump", "3:still.dump"}).status, 0);
    const std::string pushed = readWholeFile(dir + "/push.dump");
    const std::string still = readWholeFile(dir + "/still.dump");
    // Fields count from 0 with slot and index first: 2 to 4 are the position and 5 is vx.
    EXPECT_GT(pointField(pushed, 0, 0, 5), pointField(still, 0, 0, 5));  // vx of the cube's first point
    EXPECT_EQ(pointField(pushed, 1, 0, 5), pointField(still, 1, 0, 5));  // the pole untouched so far
}

TEST(Softbody, PathsAreTakenFromTheStartingDirectory) {
    const std::string dir = scratchDir();
    const ChildRun r = runSoftbody(dir, {"--headless", "--frames", "3", "--screenshot", "1:shots/one.png"});
    // The directory does not exist: the screenshot is refused before the
    // run, status 2.
    EXPECT_EQ(r.status, 2);
    // The argument was relative, yet the message gives the full path, which tells the user where
    // the file would have gone.
    EXPECT_EQ(r.err, "softbody: --screenshot 1:" + dir + "/shots/one.png: cannot create: No such file or directory\n");
    fs::create_directories(dir + "/shots");
    // The same command again, now with the directory in place. The test has to make it because the
    // program does not.
    EXPECT_EQ(runSoftbody(dir, {"--headless", "--frames", "3", "--screenshot", "1:shots/one.png"}).status, 0);
    EXPECT_TRUE(fs::exists(dir + "/shots/one.png"));
}

// A folder holding the demo's files, copied from the source tree, less
// the ones named in `without`.
std::string dataCopy(const std::string& dir, std::initializer_list<std::string> without = {}) {
    fs::create_directories(dir);
    for (const char* name : DEMO_FILES) {
        if (std::find(without.begin(), without.end(), name) == without.end()) {
            // copy_file without an option throws when the target exists, so dir must not hold
            // these files yet.
            fs::copy_file(std::string(SOFTBODY_DATA_DIR) + "/" + name, dir + "/" + name);
        }
    }
    // Returns the folder so that a case can hand it straight on as the path it expects to be
    // printed.
    return dir;
}

struct WhereCase {
    const char* name;
    std::vector<std::string> args;  // after --where
    std::vector<std::string> env;   // besides -u SOFTBODY_DATA
    // Makes the scratch folder's contents; returns the folder to print
    // ("" for a refusal).
    std::string (*setUp)(const std::string& dir);
    const char* fault;  // a refusal's line holds this
};

void PrintTo(const WhereCase& c, std::ostream* os) { *os << c.name; }

class SoftbodyWhere : public ::testing::TestWithParam<WhereCase> {};

// --where prints the folder the run would read and runs nothing: the other
// options are still checked, no file is written, nothing else is printed.
TEST_P(SoftbodyWhere, PrintsTheDataFolderOrRefuses) {
    const WhereCase& c = GetParam();
    // canonical resolves links in the scratch path, so the folder can be compared as text with the
    // one the program prints.
    const std::string dir = fs::canonical(scratchDir()).string();
    const std::string want = c.setUp(dir);
    // The --dump is there to show that --where writes nothing: d.txt must be absent at the end
    // whether the folder was printed or refused.
    std::vector<std::string> args{"--where", "--headless", "--dump", "5:d.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // These are arguments for env(1): -u removes a SOFTBODY_DATA that the calling shell may have
    // set, which would otherwise decide the result. The case's own settings come after it, as env
    // takes its options first.
    std::vector<std::string> env{"-u", "SOFTBODY_DATA"};
    for (const std::string& e : c.env) {
        // The cases are static data and cannot know the scratch folder, so "SOFTBODY_DATA=sub" is
        // a mark that is turned into the full path here. Other settings pass unchanged.
        env.push_back(e == "SOFTBODY_DATA=sub" ? "SOFTBODY_DATA=" + dir + "/sub" : e);
    }
    const ChildRun r = runSoftbody(dir, args, env);
    if (!want.empty()) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, want + "\n");
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        // fault is read only on this branch; cases that return a folder from setUp leave it null.
        EXPECT_NE(r.err.find(c.fault), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir + "/d.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoftbodyWhere,
    ::testing::Values(
        WhereCase{"CurrentFolderHoldingTheFiles", {}, {},
                  [](const std::string& dir) { return dataCopy(dir); }, nullptr},
        WhereCase{"SourceTreeForACurrentFolderWithout", {}, {},
                  [](const std::string& dir) {
                      // One missing file is enough for the current folder to be passed over, and
                      // the source tree's data folder is printed instead.
                      dataCopy(dir, {"da.PAL"});
                      return std::string(SOFTBODY_DATA_DIR);
                  },
                  nullptr},
        WhereCase{"DataRelativeToTheStart", {"--data", "sub"}, {},
                  [](const std::string& dir) {
                      // The starting folder holds a full set as well, so either would do as a data
                      // folder and only the order of the search decides for sub.
                      dataCopy(dir);
                      return dataCopy(dir + "/sub");
                  },
                  nullptr},
        WhereCase{"TheEnvironmentBeforeTheCurrentFolder", {}, {"SOFTBODY_DATA=sub"},
                  [](const std::string& dir) {
                      dataCopy(dir);
                      return dataCopy(dir + "/sub");
                  },
                  nullptr},
        WhereCase{"DataLackingFiles", {"--data", "sub"}, {},
                  [](const std::string& dir) {
                      // Two files are left out to check that one line names them both, not just
                      // the first.
                      dataCopy(dir + "/sub", {"world.dat", "da.PAL"});
                      return std::string();
                  },
                  "sub lacks the demo's world.dat, da.PAL"},
        WhereCase{"DataNotThere", {"--data", "sub"}, {},
                  [](const std::string&) { return std::string(); }, "/sub"},
        WhereCase{"EnvironmentLackingFiles", {}, {"SOFTBODY_DATA=sub"},
                  [](const std::string& dir) {
                      // The current folder is complete, yet the run is refused: a SOFTBODY_DATA
                      // that lacks a file is an error and not a reason to look further.
                      dataCopy(dir);
                      dataCopy(dir + "/sub", {"cubeh.ent"});
                      return std::string();
                  },
                  "sub lacks the demo's cubeh.ent"}),
    [](const ::testing::TestParamInfo<WhereCase>& info) { return std::string(info.param.name); });

// Out of its build tree (a copy in a folder of its own) the program looks
// beside itself, in share/softbody; with no place holding the files,
// --where names every place it looked in.
TEST(Softbody, WhereOutsideTheBuildTreeNamesThePlacesLookedIn) {
    // The tree has bin for the program, share/softbody for its data and start as an empty current
    // folder. The places searched can then be told apart by their paths.
    const std::string dir = fs::canonical(scratchDir()).string();
    fs::create_directories(dir + "/bin");
    fs::copy_file(SOFTBODY_EXE, dir + "/bin/softbody");
    fs::permissions(dir + "/bin/softbody", fs::perms::owner_all);
    fs::create_directories(dir + "/start");
    // runSoftbody starts the executable of the build tree, so the copy needs a command of its own.
    // Its output goes to dir and not to dir/start, which stays empty.
    const auto where = [&]() {
        ChildRun r;
        const std::string command = "cd '" + dir + "/start' && env -u SOFTBODY_DATA '" + dir +
                                    "/bin/softbody' --where >'" + dir + "/out' 2>'" + dir + "/err'";
        const int raw = std::system(command.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readWholeFile(dir + "/out");
        r.err = readWholeFile(dir + "/err");
        return r;
    };
    const std::string beside = dataCopy(dir + "/share/softbody");
    ChildRun r = where();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, beside + "\n");
    // First the data lies beside the program and is found there. Then it is removed, and the
    // second call has to go through the remaining places.
    fs::remove_all(beside);
    r = where();
    // On a machine where the demo is installed the second search rightly succeeds, and the refusal
    // checked below cannot happen.
    if (app::holdsDemoFiles(SOFTBODY_INSTALL_DATA_DIR)) {
        EXPECT_EQ(r.out, std::string(SOFTBODY_INSTALL_DATA_DIR) + "\n") << "installed on this machine";
        return;
    }
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    for (const std::string& place : {dir + "/start", beside, std::string(SOFTBODY_INSTALL_DATA_DIR)}) {
        EXPECT_NE(r.err.find(place), std::string::npos) << place << ": " << r.err;
    }
    EXPECT_EQ(r.err.find(SOFTBODY_DATA_DIR), std::string::npos) << "the source tree is for a program in its build tree";
}

TEST(Softbody, ScreenshotShowsTheWireframeInTheSpringColour) {
    const std::string dir = scratchDir();
    ASSERT_EQ(runSoftbody(dir, {"--headless", "--frames", "40", "--screenshot", "39:shot.png"}).status, 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, (dir + "/shot.png").c_str()), 0);
    // The format is set between the two calls: begin reads the header, and finish converts to the
    // format asked for. PNG_IMAGE_SIZE uses it too, so the buffer can be sized only afterwards,
    // here at three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 200u);
    // The background is the colour of the top-left pixel (outside the clip);
    // the springs are drawn in a colour that differs from it.
    size_t other = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        // Adds 1 for a pixel that differs from the first one in at least one of its three
        // channels.
        other += rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2];
    }
    // The picture has 320 x 200 = 64000 pixels. More than 500 in another colour rules out an empty
    // picture, fewer than half rules out a filled one.
    EXPECT_GT(other, 500u);
    EXPECT_LT(other, 32000u);
}

// A PNG decoded to 8-bit RGB, with its size; empty when libpng cannot read it.
std::vector<uint8_t> pngRgb(const std::string& path, uint32_t& width, uint32_t& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        return {};
    }
    // The size is set on success only, so callers start from 0 and assert both sizes before they
    // index the pixels.
    width = image.width;
    height = image.height;
    return rgb;
}

// --screenshot-scale and --aspect reach a headless run's --screenshot: the
// same frame, each pixel a whole 4x4 square, a pHYs of 6:5 (1.2 times as
// tall as wide); without them the picture as it always was, no pHYs.
TEST(Softbody, ScreenshotScaleAndAspectReachTheScreenshots) {
    const std::string dir = scratchDir();
    ASSERT_EQ(runSoftbody(dir, {"--headless", "--frames", "40", "--screenshot", "39:one.png"}).status, 0);
    const ChildRun big = runSoftbody(
        dir, {"--headless", "--frames", "40", "--screenshot", "39:big.png", "--screenshot-scale", "4", "--aspect"});
    ASSERT_EQ(big.status, 0) << big.err;
    uint32_t w1 = 0;
    uint32_t h1 = 0;
    uint32_t w4 = 0;
    uint32_t h4 = 0;
    const std::vector<uint8_t> one = pngRgb(dir + "/one.png", w1, h1);
    const std::vector<uint8_t> four = pngRgb(dir + "/big.png", w4, h4);
    ASSERT_EQ(w1, 320u);
    ASSERT_EQ(h1, 200u);
    ASSERT_EQ(w4, 1280u);
    ASSERT_EQ(h4, 800u);
    // Differences are counted and reported once. A check for each of the 1280 x 800 x 3 bytes
    // could print millions of failures.
    size_t differ = 0;
    for (uint32_t y = 0; y < h4; ++y) {
        for (uint32_t x = 0; x < w4; ++x) {
            for (uint32_t c = 0; c < 3; ++c) {
                // Whole-number division finds the source pixel: x = 5, y = 9 in the large picture
                // comes from x = 1, y = 2 in the small one, whose bytes start at (2 * 320 + 1) *
                // 3.
                differ += four[(y * w4 + x) * 3 + c] != one[((y / 4) * w1 + x / 4) * 3 + c];
            }
        }
    }
    EXPECT_EQ(differ, 0u);
    // The length is given because the text contains zero bytes, at which the constructor would
    // otherwise stop. It is the chunk name, 6 and 5 as four-byte big-endian numbers, and a unit of
    // 0: 4 + 4 + 4 + 1 = 13. Six pixels across to five down makes a pixel 6/5 as tall as wide.
    const std::string phys("pHYs\0\0\0\x06\0\0\0\x05\0", 13);
    EXPECT_NE(readWholeFile(dir + "/big.png").find(phys), std::string::npos);
    EXPECT_EQ(readWholeFile(dir + "/one.png").find("pHYs"), std::string::npos);
}

// --record writes the session as an input script; replayed headless, it
// gives the recorded run's state at every frame asked for.  The window run
// (SDL's dummy driver, unpaced) records the clock's start ticks too.
TEST(Softbody, RecordedSessionsReplayBitForBit) {
    const std::string dir = scratchDir();
    writeWholeFileOrFail(dir + "/in.txt",
                         "5 mouse 90 -20\n30 key up down\n50 key up up\n60 key grey_pgdn down\n61 key grey_pgdn up\n"
                         "70 buttons 5\n90 mouse -300 400\n");
    struct Case {
        const char* name;
        std::vector<std::string> record;
        std::vector<std::string> env;
    };
    // The headless case fixes its start ticks and has input. The window case gives neither, so its
    // replay can match only if the ticks taken from the clock were written to the recording.
    const Case cases[] = {
        {"headless", {"--headless", "--frames", "150", "--start-ticks", "777", "--input", "in.txt"}, {}},
        {"window", {"--frames", "150", "--fps", "0"}, {"SDL_VIDEODRIVER=dummy"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> rec = c.record;
        // Both cases write the same file names in one folder, so a turn must finish its
        // comparisons before the next one overwrites them. Frame 149 is the last of the 150.
        for (const std::string& a : {std::string("--record"), std::string("rec.txt"), std::string("--dump"),
                                     std::string("60:a60.txt"), std::string("--dump"), std::string("149:a149.txt")}) {
            rec.push_back(a);
        }
        const ChildRun first = runSoftbody(dir, rec, c.env);
        ASSERT_EQ(first.status, 0) << c.name << ": " << first.err;
        const std::string script = readWholeFile(dir + "/rec.txt");
        ASSERT_EQ(script.rfind("softbody-recording 1\n", 0), 0u) << c.name << ": " << script;
        // No --start-ticks: the recording's own line gives them.
        const ChildRun replay = runSoftbody(
            dir, {"--headless", "--frames", "150", "--input", "rec.txt", "--dump", "60:b60.txt", "--dump", "149:b149.txt"});
        ASSERT_EQ(replay.status, 0) << c.name << ": " << replay.err;
        // And verified: the window's recording plays headless with every
        // check equal.
        const ChildRun verified = runSoftbody(dir, {"--headless", "--replay", "rec.txt"});
        EXPECT_EQ(verified.status, 0) << c.name << ": " << verified.err;
        EXPECT_NE(verified.err.find("rec.txt: 150 frames, 3 checks, all equal\n"), std::string::npos)
            << c.name << ": " << verified.err;
        for (const char* at : {"60", "149"}) {
            const std::string a = readWholeFile(dir + "/a" + at + ".txt");
            // A file that cannot be read comes back as an empty string, so two missing dumps would
            // compare equal without this check.
            EXPECT_FALSE(a.empty()) << c.name;
            EXPECT_TRUE(a == readWholeFile(dir + "/b" + at + ".txt")) << c.name << ": frame " << at;
        }
        // Standard output and script lines are compared for this case alone: only here are the
        // start ticks and the input known beforehand.
        if (std::string(c.name) == "headless") {
            EXPECT_EQ(first.out, replay.out);
            EXPECT_NE(script.find("start-ticks 777\n"), std::string::npos) << script;
            EXPECT_NE(script.find("60 key grey_pgdn down\n"), std::string::npos) << script;
            // --start-ticks on the command line wins over the recording's.
            const ChildRun other = runSoftbody(dir, {"--headless", "--frames", "150", "--start-ticks", "778", "--input",
                                                     "rec.txt", "--dump", "149:c149.txt"});
            ASSERT_EQ(other.status, 0) << other.err;
            // From tick 778 the state at frame 149 must differ from that of tick 777; equal dumps
            // would mean that the option was ignored.
            EXPECT_FALSE(readWholeFile(dir + "/c149.txt") == readWholeFile(dir + "/a149.txt"));
            // ... and says that it is another run; a replay refuses it.
            EXPECT_NE(other.err.find("rec.txt was recorded from tick 777; from tick 778 (--start-ticks) it gives "
                                     "another run\n"),
                      std::string::npos)
                << other.err;
            // With --input another start tick is allowed and reported. With --replay it is refused
            // with status 2 before anything is printed, since the recorded checks could not hold.
            const ChildRun refused = runSoftbody(dir, {"--headless", "--start-ticks", "778", "--replay", "rec.txt"});
            EXPECT_EQ(refused.status, 2);
            EXPECT_NE(refused.err.find("rec.txt was recorded from tick 777; --start-ticks 778 would make another run"),
                      std::string::npos)
                << refused.err;
            EXPECT_EQ(refused.out, "");
        }
    }
}

// A replay verifies its recording: all equal says so; an event changed by
// one bit is found at the first check after it; a data file that differs
// stops the run before it starts, unless --ignore-data.
TEST(Softbody, ReplaysVerifyTheirChecks) {
    const std::string dir = scratchDir();
    writeWholeFileOrFail(dir + "/in.txt", "10 mouse 120 0\n40 mouse 0 -80\n150 buttons 1\n160 buttons 0\n");
    const ChildRun made = runSoftbody(dir, {"--headless", "--frames", "300", "--input", "in.txt", "--record", "r.rec"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string recording = readWholeFile(dir + "/r.rec");
    ASSERT_NE(recording.find("\n40 mouse 0 -80\n"), std::string::npos) << recording;
    const size_t check70 = recording.find("\ncheck 70 ");
    ASSERT_NE(check70, std::string::npos) << recording;
    // "\ncheck 70 " is 10 characters long, and the 16 after it are the hash as hexadecimal digits.
    const std::string hash70 = recording.substr(check70 + 10, 16);

    std::string flipped = recording;
    const std::string event = "\n40 mouse 0 -80\n";
    // Only the last digit changes; as characters, '0' and '1' differ in one bit. The event is in
    // frame 40 and the first check after it in frame 70, so that is where the divergence must be
    // reported.
    flipped.replace(flipped.find(event), event.size(), "\n40 mouse 0 -81\n");
    writeWholeFileOrFail(dir + "/flipped.rec", flipped);
    const std::string data = dir + "/data";
    std::filesystem::create_directories(data);
    // The files are copied because one of them is altered next, and the other runs still need the
    // source tree's own.
    for (const char* name : {"cubeh.ent", "flagpole.ent", "world.dat", "da.PAL"}) {
        std::filesystem::copy_file(std::string(SOFTBODY_SOURCE_DIR) + "/data/" + name, data + "/" + name);
    }
    // A blank line more: the same world, another file.
    writeWholeFileOrFail(data + "/world.dat", readWholeFile(data + "/world.dat") + "\n");

    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;  // a line standard error must hold
        // Whether standard output must show a shutdown. It is true for the diverging replay as
        // well, which ends with status 1 but does run, while a refusal with status 2 never starts.
        bool ran;
    } cases[] = {
        {"all equal", {"--replay", "r.rec"}, 0, dir + "/r.rec: 300 frames, 5 checks, all equal\n", true},
        {"one bit", {"--replay", "flipped.rec"}, 1,
         dir + "/flipped.rec: the run diverges at frame 70: the recording has state " + hash70 + ", this run ", true},
        {"other data", {"--data", data, "--replay", "r.rec"}, 2,
         dir + "/r.rec: world.dat differs from the one recorded (hash ", false},
        {"data ignored", {"--data", data, "--ignore-data", "--replay", "r.rec"}, 0, "5 checks, all equal\n", true},
        {"shorter", {"--frames", "100", "--replay", "r.rec"}, 0, "r.rec: 100 frames, 1 checks, all equal\n", true},
    };
    // The check counts fit one check each 70 frames and one at the end of the recording: 300
    // frames give 70, 140, 210, 280 and the end, which is 5. Cut short by --frames 100, the replay
    // meets just the one at 70.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ChildRun run = runSoftbody(dir, args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.out.find("Shutting Down") != std::string::npos, c.ran) << c.name << ": " << run.out;
    }
    // The replay prints what the recorded run printed.
    EXPECT_EQ(runSoftbody(dir, {"--headless", "--replay", "r.rec"}).out, made.out);
}

// Images in a GIF (-1 when it is not a whole GIF), the sum of their delays
// in centiseconds and the shortest delay.
struct GifTiming {
    int images = -1;
    int total = 0;
    int shortest = 0;
};

GifTiming gifTiming(const std::string& path) {
    GifTiming t;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        return t;
    }
    if (DGifSlurp(gif) == GIF_OK) {
        t.images = gif->ImageCount;
        // A value above any delay, so that the first picture's delay replaces it.
        t.shortest = 1 << 30;
        for (int i = 0; i < gif->ImageCount; ++i) {
            GraphicsControlBlock gcb{};
            // gcb starts zeroed, so a picture without a graphics control block counts as a delay
            // of 0, and expectRunPace refuses that as too short.
            DGifSavedExtensionToGCB(gif, i, &gcb);
            t.total += gcb.DelayTime;
            t.shortest = std::min(t.shortest, gcb.DelayTime);
        }
    }
    DGifCloseFile(gif, &error);
    return t;
}

// A GIF of a headless run of `frames` frames at 70 a second plays as long
// as the run, within a centisecond and the last frame's at most 2, with no
// delay a browser would stretch (below 2); about every other frame is in.
void expectRunPace(const std::string& path, unsigned frames) {
    const GifTiming t = gifTiming(path);
    // A centisecond is the unit of GIF delays: 700 frames at 70 a second are 700 * 100 / 70 = 1000
    // of them.
    EXPECT_NEAR(t.total, frames * 100.0 / 70.0, 3.0) << path;
    EXPECT_GE(t.shortest, 2) << path;
    // A frame lasts 100 / 70 = 1.43 centiseconds, less than the shortest delay of 2, so not every
    // frame can have a picture. For 700 frames the limits are 350 here and 700 * 3 / 5 + 1 = 421
    // below.
    EXPECT_GE(t.images, static_cast<int>(frames / 2)) << path;
    EXPECT_LE(t.images, static_cast<int>(frames * 3 / 5 + 1)) << path;
}

TEST(Softbody, GifHoldsEveryFrameAtTheRunsPace) {
    const std::string dir = scratchDir();
    ASSERT_EQ(runSoftbody(dir, {"--headless", "--frames", "700", "--gif", "run.gif"}).status, 0);
    expectRunPace(dir + "/run.gif", 700);
    // Tighter than the general check, which allows 3 centiseconds: over ten seconds the rounding
    // of single delays must not add up.
    EXPECT_NEAR(gifTiming(dir + "/run.gif").total, 1000, 1);  // 700 frames at 70 a second, within 0.1 %
}

TEST(Softbody, GifIsFinishedWhenTheProgramBailsOut) {
    const std::string dir = scratchDir();
    const std::string data = dir + "/data";
    fs::create_directories(data);
    // flagpole.ent is left out here and written by the test below, so the source tree's file stays
    // as it is.
    for (const char* f : {"cubeh.ent", "world.dat", "da.PAL"}) {
        fs::copy_file(std::string(SOFTBODY_DATA_DIR) + "/" + f, data + "/" + f);
    }
    writeWholeFileOrFail(data + "/flagpole.ent", "3 0 0 10.0 0 0\n1 2 3 1\n");  // ends inside the points
    const ChildRun r = runSoftbody(dir, {"--headless", "--data", "data", "--gif", "bail.gif"});
    // Bailing out on broken data still gives status 0, so the test has to look for the word in the
    // output. The GIF must nevertheless be a complete file, here with a single picture.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Bailing! "), std::string::npos) << r.out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName((dir + "/bail.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->ImageCount, 1);
    DGifCloseFile(gif, &error);
    EXPECT_EQ(temporariesIn(dir), 0) << "a temporary file is left";
}

TEST(Softbody, SameOptionsGiveTheSameBytes) {
    const std::string dir = scratchDir();
    writeWholeFileOrFail(dir + "/in.txt",
                         "0 mouse 30 -20\n5 key grey_up down\n9 buttons 1\n15 key grey_up up\n20 key kp_plus down\n"
                         "40 mouse -100 50\n");
    std::string first[5];
    for (int run = 0; run < 2; ++run) {
        // Each run gets a folder of its own but the same relative file names, so the two command
        // lines are identical and neither run can see the other's files.
        const std::string sub = dir + "/run" + std::to_string(run);
        const ChildRun r = runSoftbody(sub, {"--headless", "--frames", "60", "--start-ticks", "1234", "--input",
                                             "../in.txt", "--screenshot", "50:s.png", "--dump", "59:d.txt", "--gif",
                                             "g.gif"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string now[5] = {r.out, r.err, readWholeFile(sub + "/s.png"), readWholeFile(sub + "/d.txt"),
                                    readWholeFile(sub + "/g.gif")};
        for (int k = 0; k < 5; ++k) {
            // The first turn stores the five outputs and the second compares with them, standard
            // error included.
            if (run == 0) {
                first[k] = now[k];
            } else {
                EXPECT_EQ(now[k], first[k]) << "output " << k;
            }
        }
    }
    // Files that cannot be read give empty strings, so a picture missing from both runs would have
    // counted as equal above.
    EXPECT_FALSE(first[2].empty());
    EXPECT_FALSE(first[4].empty());
}

// --- the files a run writes: what stands at their names ---------------------

// softbody started in dir without a shell: standard output to dir/.stdout
// or a pipe, standard error to dir/.stderr, and a file size limit when
// asked (SIGXFSZ ignored, so a write past it fails instead of killing).
struct Started {
    pid_t pid = -1;
    int outPipe = -1;  // the reading end, when standard output is a pipe
};

Started startSoftbody(const std::string& dir, const std::vector<std::string>& args, bool outToPipe = false,
                      long sizeLimit = 0) {
    fs::create_directories(dir);
    int pipeEnds[2] = {-1, -1};
    // The pipe is made before the fork so that parent and child share it; each side then closes
    // the end it does not use.
    if (outToPipe && ::pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    Started s;
    s.pid = ::fork();
    // The child never returns into the test program: it ends in execv or in _exit. _exit is used
    // because exit would flush output buffers copied from the parent and print their content a
    // second time.
    if (s.pid == 0) {
        if (::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = outToPipe ? pipeEnds[1] : ::open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // The child must not keep the reading end open. While any reader exists a write to the
        // pipe does not fail, and the test that closes its own end would have no effect.
        if (outToPipe) {
            ::close(pipeEnds[0]);
        }
        if (sizeLimit > 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // Both the limit and the ignored signal survive execv, so they apply to softbody
            // itself. Setting soft and hard limit alike keeps it from raising the limit again. A
            // write past it then fails with EFBIG, "File too large".
            const rlimit limit{static_cast<rlim_t>(sizeLimit), static_cast<rlim_t>(sizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        const std::string exe = SOFTBODY_EXE;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    // Were the parent to keep the writing end open, its read would never see the end of the output
    // after the child has gone.
    if (outToPipe) {
        ::close(pipeEnds[1]);
        s.outPipe = pipeEnds[0];
    }
    return s;
}

// The raw wait status, or -1 after killing a child that took longer.
int waitForChild(pid_t pid, int seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // waitpid has no time limit, so it is polled with WNOHANG every 5 ms. steady_clock is not
    // moved by changes to the system time.
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The child was killed and then waited for, so it is not left as a zombie. Callers have to
    // test for -1 before they use the status macros.
    return -1;
}

// Kills a child still running when the test leaves early.
struct ReapedAtExit {
    pid_t pid;
    ~ReapedAtExit() {
        // waitpid gives 0 only for a child that still runs. For one already waited for it gives
        // -1, so a process that has since received the same pid is not killed.
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

ChildRun finishedRun(const std::string& dir, int raw) {
    ChildRun r;
    // As with runSoftbody, -1 stands for a child that did not exit by itself. When standard output
    // went to a pipe there is no .stdout, and out is empty.
    r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readWholeFile(dir + "/.stdout");
    r.err = readWholeFile(dir + "/.stderr");
    return r;
}

bool isCharDevice(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a link that points to a device does not count as the device
    // node itself.
    return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// /dev/null (1, 3) or /dev/full (1, 7): as root a node of our own in dir,
// so that a writer that replaced device nodes could not harm the system's;
// the system's own otherwise (no one else may replace it).
std::string deviceNode(const std::string& dir, const char* name, unsigned minor) {
    if (::geteuid() != 0) {
        return std::string("/dev/") + name;
    }
    const std::string path = dir + "/" + name;
    // Called by a case's prepare and again by its check, so the node is made the first time and
    // only named afterwards.
    if (!fs::exists(path)) {
        EXPECT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)), 0) << std::strerror(errno);
    }
    return path;
}

struct OutputCase {
    const char* name;
    // Makes what stands in dir and gives the arguments after --headless.
    std::vector<std::string> (*prepare)(const std::string& dir);
    // In bytes, 0 for no limit; it is handed to startSoftbody and so applies to each file the run
    // writes.
    long sizeLimit;
    int status;
    const char* complaint;  // part of standard error, "" for none
    // Checks what stands afterwards.
    void (*check)(const std::string& dir);
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class SoftbodyOutputs : public ::testing::TestWithParam<OutputCase> {};

TEST_P(SoftbodyOutputs, AreWrittenAsTheirTargetAllows) {
    const OutputCase& c = GetParam();
    const std::string dir = scratchDir();
    std::vector<std::string> args = {"--headless"};
    // prepare runs before the child starts, because it also creates the files, links and device
    // nodes the run is to meet.
    for (const std::string& a : c.prepare(dir)) {
        args.push_back(a);
    }
    const Started s = startSoftbody(dir, args, false, c.sizeLimit);
    const ChildRun r = finishedRun(dir, waitForChild(s.pid));
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.complaint != '\0') {
        EXPECT_NE(r.err.find(c.complaint), std::string::npos) << r.err;
    } else {
        // A case without a complaint demands silence, so an unexpected warning fails it.
        EXPECT_EQ(r.err, "");
    }
    c.check(dir);
    // Holds for the failing cases too: a run that could not finish its file must have removed the
    // temporary one.
    EXPECT_EQ(temporariesIn(dir), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SoftbodyOutputs,
    ::testing::Values(
        OutputCase{"GifIntoANullDevice",
                   [](const std::string& dir) {
                       return std::vector<std::string>{"--frames", "20", "--gif", deviceNode(dir, "null", 3)};
                   },
                   0, 0, "", [](const std::string& dir) { EXPECT_TRUE(isCharDevice(deviceNode(dir, "null", 3))); }},
        OutputCase{"GifIntoAFullDevice",
                   [](const std::string& dir) {
                       // Writes to this device fail with ENOSPC, a full disk without the need to
                       // fill one. The check afterwards makes sure that the node was written to
                       // and not replaced by a file.
                       return std::vector<std::string>{"--frames", "20", "--gif", deviceNode(dir, "full", 7)};
                   },
                   0, 1, "cannot write: No space left on device",
                   [](const std::string& dir) { EXPECT_TRUE(isCharDevice(deviceNode(dir, "full", 7))); }},
        OutputCase{"ScreenshotThroughALink",
                   [](const std::string& dir) {
                       fs::create_directory(dir + "/shots");
                       // The link's target is relative and does not exist yet. The picture has to
                       // appear there while the link stays a link; a writer that renamed its
                       // finished file onto link.png would destroy it.
                       fs::create_symlink("shots/real.png", dir + "/link.png");
                       return std::vector<std::string>{"--frames", "5", "--screenshot", "3:link.png"};
                   },
                   0, 0, "",
                   [](const std::string& dir) {
                       EXPECT_TRUE(fs::is_symlink(dir + "/link.png"));
                       EXPECT_TRUE(fs::is_regular_file(dir + "/shots/real.png"));
                       EXPECT_EQ(temporariesIn(dir + "/shots"), 0);
                   }},
        OutputCase{"ScreenshotOfA255ByteName",
                   [](const std::string&) {
                       // 251 + 4 = 255 bytes, the longest name common Linux file systems accept. A
                       // temporary file named by adding to this name would be too long to create.
                       return std::vector<std::string>{"--frames", "5", "--screenshot", "3:" + std::string(251, 's') + ".png"};
                   },
                   0, 0, "",
                   [](const std::string& dir) { EXPECT_TRUE(fs::is_regular_file(dir + "/" + std::string(251, 's') + ".png")); }},
        OutputCase{"GifPastTheFileSizeLimit",
                   [](const std::string& dir) {
                       // The earlier content must survive: the recording grows past the 60000
                       // bytes allowed, the run reports it with status 1, and run.gif still reads
                       // "old".
                       writeWholeFileOrFail(dir + "/run.gif", "old");
                       return std::vector<std::string>{"--frames", "300", "--gif", "run.gif"};
                   },
                   60000, 1, "run.gif: cannot write: File too large",
                   [](const std::string& dir) { EXPECT_EQ(readWholeFile(dir + "/run.gif"), "old"); }},
        OutputCase{"FilesOfARunThatBailsOut",
                   [](const std::string& dir) {
                       fs::create_directory(dir + "/empty");
                       // The data folder is empty, so the run bails out before its first frame.
                       // Both files asked for must then be reported, the screenshot by the
                       // complaint and the dump in the check below.
                       return std::vector<std::string>{"--data", "empty", "--screenshot", "3:s.png", "--dump", "4:d.txt"};
                   },
                   0, 1, "s.png: not written, the run ended after 0 frames",
                   [](const std::string& dir) {
                       EXPECT_NE(readWholeFile(dir + "/.stdout").find("Bailing! couldn't open cubeh.ent"),
                                 std::string::npos);
                       EXPECT_NE(readWholeFile(dir + "/.stderr").find("d.txt: not written"), std::string::npos);
                       EXPECT_FALSE(fs::exists(dir + "/s.png"));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Softbody, ADumpIntoStandardOutputLandsAmongTheLinesInOrder) {
    const std::string dir = scratchDir();
    // Without a --dump, this gives the lines that the dump has to be fitted into.
    const ChildRun plain = runSoftbody(dir, {"--headless", "--frames", "20"});
    const ChildRun toFile = runSoftbody(dir, {"--headless", "--frames", "20", "--dump", "10:d.txt"});
    // /dev/fd/1 rather than /dev/stdout: a writer that put its temporary
    // file beside the name could not replace anything in /proc.
    const ChildRun toStdout = runSoftbody(dir, {"--headless", "--frames", "20", "--dump", "10:/dev/fd/1"});
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(toFile.status, 0);
    ASSERT_EQ(toStdout.status, 0) << toStdout.err;
    const std::string dump = readWholeFile(dir + "/d.txt");
    ASSERT_FALSE(dump.empty());
    // Nothing prints during the frames: the dump comes before shutdown.
    const size_t at = plain.out.find("\nShutting Down...");
    ASSERT_NE(at, std::string::npos);
    // The expected text is put together from the two other runs: the plain output up to the
    // shutdown line, the dump, then the rest. A dump written past the program's own output buffer
    // would land in another place.
    EXPECT_EQ(toStdout.out, plain.out.substr(0, at) + dump + plain.out.substr(at));
}

// --- outputs that meet each other or an input: refused before the run --------

struct Collision {
    const char* name;
    // Runs before the entries are counted, so what it creates is part of the count.
    void (*prepare)(const std::string& dir);
    std::vector<std::string> args;  // after --headless --frames 20
    const char* complaint;
};

void PrintTo(const Collision& c, std::ostream* os) { *os << c.name; }

class SoftbodyCollidingOutputs : public ::testing::TestWithParam<Collision> {};

TEST_P(SoftbodyCollidingOutputs, AreRefusedBeforeAnythingRuns) {
    const Collision& c = GetParam();
    const std::string dir = scratchDir();
    c.prepare(dir);
    std::vector<std::string> args = {"--headless", "--frames", "20"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The number of entries before and after must agree, so a refused run may leave neither an
    // output nor a temporary file. runSoftbody removes its two capture files and does not disturb
    // the count.
    const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    const ChildRun r = runSoftbody(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.complaint), std::string::npos) << r.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before);
}

// For cases that need nothing in the folder: prepare is called without a test for null, so each
// case must have a function.
void nothingMore(const std::string&) {}

// Most of these outputs do not exist yet, so they must be recognised by where their names lead:
// "./sub/../a.txt" is a.txt although there is no sub, and the link points to a file still to be
// written. ".stdout" is the name runSoftbody sends standard output to, so that dump would land in
// the same file.
INSTANTIATE_TEST_SUITE_P(
    Pairs, SoftbodyCollidingOutputs,
    ::testing::Values(
        Collision{"ScreenshotAndDump", nothingMore, {"--screenshot", "5:a.png", "--dump", "9:a.png"}, "name the same file"},
        Collision{"GifAndDump", nothingMore, {"--gif", "x", "--dump", "3:x"}, "name the same file"},
        Collision{"OneFileSpelledTwoWays", nothingMore, {"--dump", "3:a.txt", "--dump", "9:./sub/../a.txt"},
                  "name the same file"},
        Collision{"ALinkToAnotherOutput",
                  [](const std::string& dir) { fs::create_symlink("a.png", dir + "/link"); },
                  {"--dump", "3:link", "--screenshot", "5:a.png"},
                  "name the same file"},
        Collision{"ADataFile",
                  [](const std::string& dir) {
                      // The GIF is aimed at a data file, so the folder is a copy: the source
                      // tree's world.dat is out of reach if the refusal does not come.
                      fs::create_directory(dir + "/data");
                      for (const char* f : {"cubeh.ent", "flagpole.ent", "world.dat", "da.PAL"}) {
                          fs::copy_file(std::string(SOFTBODY_DATA_DIR) + "/" + f, dir + "/data/" + f);
                      }
                  },
                  {"--data", "data", "--gif", "data/world.dat"},
                  "that file is the data file"},
        Collision{"TheInputScript",
                  [](const std::string& dir) { writeWholeFileOrFail(dir + "/in.txt", "1 mouse 1 1\n"); },
                  {"--input", "in.txt", "--dump", "3:in.txt"},
                  "that file is the --input script"},
        Collision{"TheFileOfStandardOutput", nothingMore, {"--dump", "3:.stdout"}, "that file is standard output"},
        Collision{"ADirectory", [](const std::string& dir) { fs::create_directory(dir + "/d"); }, {"--gif", "d"},
                  "is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- signals ------------------------------------------------------------------

struct SignalCase {
    const char* name;
    // BrokenPipe has 0 here and closes the reading end instead.
    int sig;           // sent once the GIF is being written; 0 for none
    bool closeOutput;  // the reader of standard output goes away instead
    bool statistics;   // the run ends as Esc ends it (otherwise the signal ends the process)
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SoftbodySignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SoftbodySignals, LeaveNoHalfFile) {
    const SignalCase& c = GetParam();
    const std::string dir = scratchDir();
    // 4000000000 still fits in 32 bits and would take far longer than the test waits, so the run
    // can end only by what is done to it below.
    const Started s = startSoftbody(dir, {"--headless", "--frames", "4000000000", "--gif", "run.gif"}, c.closeOutput);
    ASSERT_GT(s.pid, 0);
    // Stands before the first check that may leave the test, since a run this long would otherwise
    // go on after it.
    const ReapedAtExit reaped{s.pid};
    std::string piped;
    if (c.closeOutput) {
        char chunk[4096];
        // The text is tested before each read, so no further read can block once the line has
        // arrived. The loop also ends when the output closes.
        for (ssize_t n; piped.find("Calling Initialize...") == std::string::npos &&
                        (n = ::read(s.outPipe, chunk, sizeof chunk)) > 0;) {
            piped.append(chunk, static_cast<size_t>(n));
        }
    }
    // The recording is under way once its temporary file is there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (temporariesIn(dir) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(temporariesIn(dir), 1);
    // Time for some frames to be recorded, because the count must be above 0 at the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (c.closeOutput) {
        ::close(s.outPipe);
    } else {
        ::kill(s.pid, c.sig);
    }
    const int raw = waitForChild(s.pid, 30);
    ASSERT_NE(raw, -1) << "the run did not end";
    const ChildRun r = finishedRun(dir, raw);
    EXPECT_EQ(temporariesIn(dir), 0);
    // SIGQUIT must end the process as a signal does, and not through an exit status. No run.gif
    // may appear then, and the temporary file must be gone all the same.
    if (!c.statistics) {
        ASSERT_TRUE(WIFSIGNALED(raw));
        EXPECT_EQ(WTERMSIG(raw), c.sig);
        EXPECT_FALSE(fs::exists(dir + "/run.gif"));
        return;
    }
    // A run whose standard output went away ended early: status 1.
    ASSERT_EQ(r.status, c.closeOutput ? 1 : 0) << r.err;
    // The frame count the run printed (or told when its output went away) is
    // the number of pictures in the GIF.
    unsigned frames = 0;
    if (c.closeOutput) {
        // sscanf returns the number of values it converted, so 1 means that the line began as
        // expected and held a count.
        ASSERT_EQ(std::sscanf(r.err.c_str(), "softbody: standard output cannot be written: the run ends after %u frames",
                              &frames),
                  1)
            << r.err;
    } else {
        const std::string mark = "\nShutting Down...\nFrames: ";
        const size_t at = r.out.find(mark);
        ASSERT_NE(at, std::string::npos) << r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0);
        // stoul reads the digits and stops at the newline after them.
        frames = static_cast<unsigned>(std::stoul(r.out.substr(at + mark.size())));
        EXPECT_NE(r.out.find("\nFrames Per Second: "), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_GT(frames, 0u);
    // Ties the two outputs together: the GIF must play as long as the frames reported, so frames
    // lost at the end of an interrupted recording would show.
    expectRunPace(dir + "/run.gif", frames);
}

INSTANTIATE_TEST_SUITE_P(Signals, SoftbodySignals,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT, false, true},
                                           SignalCase{"Terminate", SIGTERM, false, true},
                                           SignalCase{"HangUp", SIGHUP, false, true},
                                           SignalCase{"BrokenPipe", 0, true, true},
                                           SignalCase{"Quit", SIGQUIT, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+C during a replay ends it as during any run: the statistics, the
// GIF whole, no temporary file; the replay says it was stopped, not that it
// played to its end.
TEST(Softbody, AReplayStoppedByCtrlCSaysSoAndLeavesNoHalfFile) {
    const std::string dir = scratchDir();
    // Written by hand with a far end and no check lines, so the replay cannot finish or diverge
    // before the signal comes.
    writeWholeFileOrFail(dir + "/long.rec", "softbody-recording 1\nstart-ticks 3\n5 mouse 60 0\nend 4000000000\n");
    const Started s = startSoftbody(dir, {"--headless", "--replay", "long.rec", "--gif", "run.gif"});
    ASSERT_GT(s.pid, 0);
    const ReapedAtExit reaped{s.pid};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (temporariesIn(dir) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Waiting for the temporary file matters: a signal sent before the recording began would leave
    // no GIF to look at.
    ASSERT_EQ(temporariesIn(dir), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(s.pid, SIGINT);
    const int raw = waitForChild(s.pid, 30);
    ASSERT_NE(raw, -1) << "the run did not end";
    const ChildRun r = finishedRun(dir, raw);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Shutting Down..."), std::string::npos) << r.out;
    // Status 0 alone would not tell a stopped replay from a verified one, so the message has to
    // say it.
    EXPECT_NE(r.err.find("long.rec: stopped after "), std::string::npos) << r.err;
    EXPECT_EQ(temporariesIn(dir), 0);
    EXPECT_GT(gifTiming(dir + "/run.gif").images, 0);
}

// --- two runs onto one name -----------------------------------------------------

TEST(Softbody, TwoRunsOntoOneGifLeaveOneWholeRecording) {
    const std::string dir = scratchDir();
    std::string expected[2];
    writeWholeFileOrFail(dir + "/push.txt", "2 mouse 120 -40\n");
    for (int k = 0; k < 2; ++k) {
        // Each run is first made alone in a folder of its own to learn what its whole recording
        // looks like. Start ticks 1 and 2 make the two differ.
        const std::string own = dir + "/own" + std::to_string(k);
        ASSERT_EQ(runSoftbody(own, {"--headless", "--frames", "150", "--start-ticks", std::to_string(k + 1), "--input",
                                    "../push.txt", "--gif", "run.gif"})
                      .status,
                  0);
        expected[k] = readWholeFile(own + "/run.gif");
    }
    // Were the two equal, the comparison at the end could not tell whose recording was left.
    ASSERT_NE(expected[0], expected[1]);
    // How far the two runs overlap depends on the scheduler, so the race is run three times.
    for (int round = 0; round < 3; ++round) {
        Started runs[2];
        for (int k = 0; k < 2; ++k) {
            // Both are started before either is waited for; waiting inside this loop would run
            // them one after the other.
            runs[k] = startSoftbody(dir, {"--headless", "--frames", "150", "--start-ticks", std::to_string(k + 1),
                                          "--input", "push.txt", "--gif", "shared.gif"});
        }
        for (const Started& s : runs) {
            const int raw = waitForChild(s.pid);
            // Neither run may fail because of the other: whichever finishes last simply leaves its
            // file.
            EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
        }
        const std::string got = readWholeFile(dir + "/shared.gif");
        // Either recording will do, but it must be complete: a mixture of the two, or a part of
        // one, equals neither.
        EXPECT_TRUE(got == expected[0] || got == expected[1]) << "round " << round << ": " << got.size() << " bytes";
        EXPECT_EQ(temporariesIn(dir), 0);
    }
}

}  // namespace
