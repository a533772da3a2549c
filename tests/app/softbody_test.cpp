// softbody as a user runs it: options, scripts, the files it writes, the
// golden standard output of a short run, determinism.
#include <gif_lib.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <sstream>

#include "support/child_process.h"
#include "support/machine.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        out.push_back(l);
    }
    return out;
}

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
                cam.push_back(std::strtof(w[i].c_str(), nullptr));
            }
        }
    }
    return cam;
}

// Field f (2 = x ... 7 = vz) of point (slot, index) in a dump.
float pointField(const std::string& dump, int slot, int index, int f) {
    for (const std::string& l : lines(dump)) {
        const auto w = words(l);
        if (w.size() == 10 && w[0] == std::to_string(slot) && w[1] == std::to_string(index)) {
            return std::strtof(w[static_cast<size_t>(f)].c_str(), nullptr);
        }
    }
    ADD_FAILURE() << "no point " << slot << " " << index;
    return 0.0f;
}

TEST(Softbody, HelpPrintsUsageAndRunsNothing) {
    const ChildRun r = runSoftbody(scratchDir(), {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: softbody", 0), 0u);
    EXPECT_EQ(r.out.find("Calling Initialize"), std::string::npos);
}

TEST(Softbody, ABadOptionIsOneLineOnStandardErrorStatus2AndNothingRuns) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--headless", "--frobnicate"}, {"--headless", "--frames", "lots"},
          {"--headless", "--fps", "0"}, {"--headless", "--data", "/no/such/dir"}}) {
        const ChildRun r = runSoftbody(scratchDir(), args);
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_TRUE(r.out.empty()) << r.out;
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(args[1]), std::string::npos) << r.err;
    }
}

TEST(Softbody, AMalformedScriptLineIsNamedAndNothingRuns) {
    const std::string dir = scratchDir();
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
    void (*make)(const std::string& path);
    const char* complaint;
};

void PrintTo(const NotAScript& c, std::ostream* os) { *os << c.name; }

class SoftbodyInputRefused : public ::testing::TestWithParam<NotAScript> {};

TEST_P(SoftbodyInputRefused, WithOneLineAndStatus2) {
    const std::string dir = scratchDir();
    GetParam().make(dir + "/in.txt");
    const ChildRun r = runSoftbody(dir, {"--headless", "--frames", "10", "--input", "in.txt"}, {"timeout", "20"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out.substr(0, 200);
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
        script += "20 key a down\n20 key a up\n";
    }
    writeWholeFileOrFail(dir + "/busy.txt", script + "20 key esc down\n");
    const ChildRun r = runSoftbody(dir, {"--headless", "--frames", "100", "--input", "busy.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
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
    for (size_t at = r.out.find("\n0: "); at != std::string::npos && at < init; at = r.out.find("\n0: ", at + 1)) {
        ++bodies;
    }
    EXPECT_EQ(bodies, 4u);  // point 0 and spring 0 of each of the two bodies
    EXPECT_EQ(r.out.substr(init),
              "\nCalling Initialize...\nShutting Down...\nFrames: 300\nClicks: 78\nFrames Per Second: 70.000000");
}

TEST(Softbody, GoldenStandardOutputOfAShortRun) {
    const ChildRun r = runSoftbody(scratchDir(), {"--headless", "--frames", "30"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string golden = std::string(SOFTBODY_SOURCE_DIR) + "/tests/app/golden/headless_30.txt";
    if (std::getenv("SOFTBODY_UPDATE_GOLDEN") != nullptr) {
        writeWholeFileOrFail(golden, r.out);
    }
    EXPECT_EQ(r.out, readWholeFile(golden)) << "rerun with SOFTBODY_UPDATE_GOLDEN=1 after a deliberate change";
}

TEST(Softbody, EscFromTheScriptEndsTheRunBeforeItsFrame) {
    const std::string dir = scratchDir();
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
    for (size_t i = 0; i + 1 < dumpLines.size(); ++i) {
        const auto w = words(dumpLines[i]);
        ASSERT_EQ(w.size(), 10u) << dumpLines[i];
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
            EXPECT_EQ(*end, '\0') << w[f];
        }
        for (size_t f = 8; f < 10; ++f) {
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
    writeWholeFileOrFail(dir + "/grey.txt", "2 key grey_up down\n6 key grey_up up\n");
    writeWholeFileOrFail(dir + "/pad.txt", "2 key up down\n6 key up up\n");
    for (const char* script : {"grey", "pad"}) {
        const ChildRun r = runSoftbody(dir, {"--headless", "--frames", "10", "--input", std::string(script) + ".txt",
                                             "--dump", "9:" + std::string(script) + ".dump"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const ChildRun r = runSoftbody(dir, {"--headless", "--frames", "10", "--dump", "9:none.dump"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string grey = readWholeFile(dir + "/grey.dump");
    EXPECT_EQ(grey, readWholeFile(dir + "/pad.dump"));
    const auto moved = cameraOf(grey);
    const auto still = cameraOf(readWholeFile(dir + "/none.dump"));
    ASSERT_EQ(moved.size(), 3u);
    ASSERT_EQ(still.size(), 3u);
    EXPECT_LT(moved[1], still[1] - 5.0f);  // four frames of Up, eased back by the follow
    EXPECT_EQ(moved[2], still[2]);
}

TEST(Softbody, MouseMotionPushesTheCube) {
    const std::string dir = scratchDir();
    writeWholeFileOrFail(dir + "/push.txt", "3 mouse 200 0\n");
    ASSERT_EQ(runSoftbody(dir, {"--headless", "--frames", "5", "--input", "push.txt", "--dump", "3:push.dump"}).status,
              0);
    ASSERT_EQ(runSoftbody(dir, {"--headless", "--frames", "5", "--dump", "3:still.dump"}).status, 0);
    const std::string pushed = readWholeFile(dir + "/push.dump");
    const std::string still = readWholeFile(dir + "/still.dump");
    EXPECT_GT(pointField(pushed, 0, 0, 5), pointField(still, 0, 0, 5));  // vx of the cube's first point
    EXPECT_EQ(pointField(pushed, 1, 0, 5), pointField(still, 1, 0, 5));  // the pole untouched so far
}

TEST(Softbody, PathsAreTakenFromTheStartingDirectory) {
    const std::string dir = scratchDir();
    const ChildRun r = runSoftbody(dir, {"--headless", "--frames", "3", "--screenshot", "1:shots/one.png"});
    // The directory does not exist: the screenshot is reported, the run ends with status 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir + "/shots/one.png"), std::string::npos) << r.err;
    fs::create_directories(dir + "/shots");
    EXPECT_EQ(runSoftbody(dir, {"--headless", "--frames", "3", "--screenshot", "1:shots/one.png"}).status, 0);
    EXPECT_TRUE(fs::exists(dir + "/shots/one.png"));
}

TEST(Softbody, ScreenshotShowsTheWireframeInTheSpringColour) {
    const std::string dir = scratchDir();
    ASSERT_EQ(runSoftbody(dir, {"--headless", "--frames", "40", "--screenshot", "39:shot.png"}).status, 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, (dir + "/shot.png").c_str()), 0);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 200u);
    // The background is the colour of the top-left pixel (outside the clip);
    // the springs are drawn in a colour that differs from it.
    size_t other = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        other += rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2];
    }
    EXPECT_GT(other, 500u);
    EXPECT_LT(other, 32000u);
}

TEST(Softbody, GifHoldsEveryFrameAtTheRunsPace) {
    const std::string dir = scratchDir();
    ASSERT_EQ(runSoftbody(dir, {"--headless", "--frames", "70", "--gif", "run.gif"}).status, 0);
    int error = 0;
    GifFileType* gif = DGifOpenFileName((dir + "/run.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->ImageCount, 70);
    int total = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        total += gcb.DelayTime;
    }
    EXPECT_EQ(total, 100);  // 70 frames at 70 a second
    DGifCloseFile(gif, &error);
}

TEST(Softbody, GifIsFinishedWhenTheProgramBailsOut) {
    const std::string dir = scratchDir();
    const std::string data = dir + "/data";
    fs::create_directories(data);
    for (const char* f : {"cubeh.ent", "world.dat", "da.PAL"}) {
        fs::copy_file(std::string(SOFTBODY_DATA_DIR) + "/" + f, data + "/" + f);
    }
    writeWholeFileOrFail(data + "/flagpole.ent", "3 0 0 10.0 0 0\n1 2 3 1\n");  // ends inside the points
    const ChildRun r = runSoftbody(dir, {"--headless", "--data", "data", "--gif", "bail.gif"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Bailing! "), std::string::npos) << r.out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName((dir + "/bail.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->ImageCount, 1);
    DGifCloseFile(gif, &error);
    EXPECT_FALSE(fs::exists(dir + "/bail.gif.part"));
}

TEST(Softbody, SameOptionsGiveTheSameBytes) {
    const std::string dir = scratchDir();
    writeWholeFileOrFail(dir + "/in.txt",
                         "0 mouse 30 -20\n5 key grey_up down\n9 buttons 1\n15 key grey_up up\n20 key kp_plus down\n"
                         "40 mouse -100 50\n");
    std::string first[5];
    for (int run = 0; run < 2; ++run) {
        const std::string sub = dir + "/run" + std::to_string(run);
        const ChildRun r = runSoftbody(sub, {"--headless", "--frames", "60", "--start-ticks", "1234", "--input",
                                             "../in.txt", "--screenshot", "50:s.png", "--dump", "59:d.txt", "--gif",
                                             "g.gif"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string now[5] = {r.out, r.err, readWholeFile(sub + "/s.png"), readWholeFile(sub + "/d.txt"),
                                    readWholeFile(sub + "/g.gif")};
        for (int k = 0; k < 5; ++k) {
            if (run == 0) {
                first[k] = now[k];
            } else {
                EXPECT_EQ(now[k], first[k]) << "output " << k;
            }
        }
    }
    EXPECT_FALSE(first[2].empty());
    EXPECT_FALSE(first[4].empty());
}

}  // namespace
