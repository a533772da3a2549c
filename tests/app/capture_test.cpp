// softbody --video as a user runs it: a recording rendered headless, and
// every way a capture can go wrong (an unknown extension, settings the
// format does not take, --from not before --to, a --to past the end, a
// replay that diverges, a stop signal, a full disk): one line, a status
// that is not 0, and nothing half-written left behind.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/apng_reader.h"
#include "support/child_process.h"
#include "support/spawn.h"
#include "support/temporaries.h"

namespace {

namespace fs = std::filesystem;

// The trailing slash lets a file name be appended as it stands. Messages are compared against this
// same string, so the program has to print a recording's path just as it was given.
const std::string RECORDINGS = SOFTBODY_SOURCE_DIR "/tests/app/recordings/";

// Wipes the folder before making it anew: what an earlier run left there would fail the checks
// that a folder is empty or holds no temporaries. Two cases must not share a name, or the later
// one deletes the earlier one's files.
std::string freshDir(const std::string& name) {
    const fs::path dir = fs::path(SOFTBODY_BINARY_DIR) / "test-scratch" / "capture" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
int linesOf(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(Capture, RendersARecordingEveryFrameAndSaysNothingMoreOffATerminal) {
    const std::string dir = freshDir("render");
    const ChildRun r = runSoftbody(dir, {"--headless", "--replay", RECORDINGS + "pushes.rec", "--video", "run.png",
                                         "--from", "100", "--to", "800"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The replay's own line and no progress: standard error is a file.
    EXPECT_EQ(r.err, RECORDINGS + "pushes.rec: 800 frames, 11 checks, all equal\n");
    const Apng a = readApng(readWholeFile(dir + "/run.png"));
    // Stops the test here, since the frames of a file that could not be parsed would tell nothing.
    ASSERT_EQ(a.error, "");
    // 800 - 100 = 700: one end of the range is left out, or there would be 701.
    EXPECT_EQ(a.frames.size(), 700u);
    uint32_t total = 0;
    for (const ApngFrame& f : a.frames) {
        total += f.delayNum;
    }
    // The sum is 10 seconds in thousandths. One frame lasts 1000 / 70 = 14.29 of them, which no
    // whole number matches, so the delays have to vary to keep time: 700 delays of 14 would give
    // only 9800.
    EXPECT_EQ(total, 10000u);  // 700 frames at 70 a second
    EXPECT_EQ(temporariesIn(dir), 0);
}

// Refused before anything runs: status 2, one line, no file.
struct Refusal {
    // Serves both as the scratch folder's name and as the test's name, so it must be unique and
    // keep to the letters and digits GoogleTest takes.
    const char* name;
    // An argument that starts with "rec:" names a file in the recordings folder; the test puts the
    // full path in.
    std::vector<std::string> args;
    std::string line;  // the line, {dir} for the run's folder
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class CaptureRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(CaptureRefusal, SaysSoInOneLineAndWritesNothing) {
    const Refusal& c = GetParam();
    const std::string dir = freshDir(c.name);
    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
        // rfind with position 0 matches only at the start, so "rec:" further on in an argument is
        // left alone. "rec:pushes.rec" loses its first 4 characters and gets the folder in front.
        if (a.rfind("rec:", 0) == 0) {
            a = RECORDINGS + a.substr(4);
        }
    }
    const ChildRun r = runSoftbody(dir, args);
    EXPECT_EQ(r.status, 2);
    std::string want = c.line;
    // Replaces until none is left, as the line for two GIFs names the folder twice. The 5 is the
    // length of "{dir}", and of "{rec}" below.
    for (size_t at; (at = want.find("{dir}")) != std::string::npos;) {
        want.replace(at, 5, dir);
    }
    for (size_t at; (at = want.find("{rec}")) != std::string::npos;) {
        want.replace(at, 5, RECORDINGS);
    }
    // Comparing the whole text also proves that there is just one line.
    EXPECT_EQ(r.err, want + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_empty(dir)) << "something was written into " << dir;
}

// The numeric cases sit one past their limit where there is one: scale 17 of 16, frame 1401 of
// 1400, frame 101 of 100. A changed limit or a longer recording needs both the argument and the
// expected line changed.
INSTANTIATE_TEST_SUITE_P(
    Bad, CaptureRefusal,
    ::testing::Values(
        Refusal{"UnknownExtension",
                {"--headless", "--frames", "10", "--video", "run.avi"},
                "softbody: --video {dir}/run.avi: the extension .avi names no format: .png or .apng "
                "(animated PNG), .mp4, .webm, .gif"},
        Refusal{"NoExtension",
                {"--headless", "--frames", "10", "--video", "run"},
                "softbody: --video {dir}/run: no extension names no format: .png or .apng (animated PNG), "
                ".mp4, .webm, .gif"},
        Refusal{"ScalePastWhatTheWritersTake",
                {"--headless", "--frames", "10", "--video", "run.mp4", "--scale", "17"},
                "softbody: --scale '17': expected a whole number from 1 to 16"},
        Refusal{"FromAfterTo",
                {"--headless", "--replay", "rec:pushes.rec", "--video", "run.png", "--from", "900", "--to", "800"},
                "softbody: --from 900 is not before --to 800: the capture would hold no frame"},
        Refusal{"ToPastTheRecording",
                {"--headless", "--replay", "rec:pushes.rec", "--video", "run.png", "--to", "1401"},
                "softbody: --to 1401: {rec}pushes.rec ends at frame 1400"},
        Refusal{"ToPastTheRun",
                {"--headless", "--frames", "100", "--video", "run.png", "--to", "101"},
                "softbody: --to 101: the run has 100 frames"},
        Refusal{"LosslessWebM",
                {"--headless", "--frames", "10", "--video", "run.webm", "--video-lossless"},
                "softbody: --video {dir}/run.webm: --video-lossless is for MP4 (H.264 4:4:4)"},
        Refusal{"ScaledGif",
                {"--headless", "--frames", "10", "--video", "run.gif", "--scale", "2"},
                "softbody: --video {dir}/run.gif: a GIF is written as it always is, 320x200 (no "
                "--scale, --aspect or --video-lossless)"},
        Refusal{"TwoGifs",
                {"--headless", "--frames", "10", "--video", "a.gif", "--gif", "b.gif"},
                "softbody: --video {dir}/a.gif and --gif {dir}/b.gif both ask for a GIF; give one"},
        Refusal{"ScaleWithNothingToScale",
                {"--headless", "--frames", "10", "--scale", "2"},
                "softbody: --scale is for the window or a --video capture; this headless run has neither"}),
    [](const auto& info) { return std::string(info.param.name); });

// Found only once the run is under way: status 1, one line about the
// capture, the file not there and no temporary file beside it.
TEST(Capture, OfAReplayThatDivergesIsRemoved) {
    for (const char* out : {"run.png", "run.mp4", "run.gif"}) {
        SCOPED_TRACE(out);
        // One folder for each format, so that what one leaves behind cannot be taken for
        // another's.
        const std::string dir = freshDir(std::string("diverges-") + out);
        const ChildRun r = runSoftbody(
            dir, {"--headless", "--replay", RECORDINGS + "planted/pushes-one-bit.rec", "--video", out});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("pushes-one-bit.rec: the run diverges at frame 70: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("softbody: " + dir + "/" + out +
                             ": removed, not written: the replay diverges at frame 70\n"),
                  std::string::npos)
            << r.err;
        // The two lines are the replay's report of the divergence and the capture's own; a third
        // would be noise.
        EXPECT_EQ(linesOf(r.err), 2) << r.err;
        EXPECT_TRUE(fs::is_empty(dir));
    }
}

TEST(Capture, OnAFullDiskSaysSoAndLeavesNothing) {
    for (const char* out : {"run.png", "run.mp4", "run.webm"}) {
        SCOPED_TRACE(out);
        const std::string dir = freshDir(std::string("full-") + out);
        // A file may grow to 256 KB: the disk is full past that.
        const std::string command = "cd '" + dir + "' && ulimit -f 256 && trap '' XFSZ && exec '" SOFTBODY_EXE
                                    "' --headless --replay '" + RECORDINGS + "long.rec' --video " + out +
                                    " >/dev/null 2>.err";
        // bash is named because its ulimit -f counts units of 1024 bytes, where a plain sh may
        // count 512. Ignoring XFSZ survives the exec, so a write past the limit fails with "File
        // too large" instead of killing the program. The exec makes the status read below the
        // program's own.
        const int raw = std::system(("bash -c \"" + command + "\"").c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        const std::string err = readWholeFile(dir + "/.err");
        EXPECT_NE(err.find("softbody: " + dir + "/" + out + ": cannot write: File too large\n"), std::string::npos)
            << err;
        // The folder holds .err as well, so the output and the temporaries are looked for
        // separately instead of asking for an empty folder.
        EXPECT_FALSE(fs::exists(dir + "/" + out));
        EXPECT_EQ(temporariesIn(dir), 0);
    }
}

TEST(Capture, StoppedByASignalIsRemoved) {
    const std::string dir = freshDir("stopped");
    const Spawned s = spawnIn(dir,
                              {SOFTBODY_EXE, "--headless", "--replay", RECORDINGS + "long.rec", "--video", "run.webm",
                               "--scale", "2"},
                              dir + "/.out", dir + "/.err");
    // Gives the run time to get under way. The recording must take longer than this to render, or
    // the signal comes after the end and the status is not 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ::kill(s.pid, SIGINT);
    const Ended e = waitEnded(s, 60);
    // The program has to catch the signal and exit by itself; being killed by SIGINT would not
    // count as exited.
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.status, 1);
    const std::string err = readWholeFile(dir + "/.err");
    // The expected text stops at "after" because how far the run got varies with the machine.
    EXPECT_NE(err.find(dir + "/run.webm: removed, not written: the run was stopped after "), std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(dir + "/run.webm"));
    EXPECT_EQ(temporariesIn(dir), 0);
}

}  // namespace
