// softbody at the edges of its files: data files and folders that are no
// files or cannot be had, outputs found unwritable before the first frame,
// FIFOs that no one reads, a stop signal while a write is blocked, a
// standard output that goes away, links in shared folders.  Every case ends
// with one line and its status, never a hang: each run has a time limit.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "driver/demo.h"
#include "support/child_process.h"
#include "support/machine.h"
#include "support/spawn.h"
#include "support/temporaries.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder everyone may write into, so that a run as nobody can.
std::string openScratch() {
    const std::string dir = scratchDir();
    fs::permissions(dir, fs::perms::all);
    return dir;
}

std::string dataCopy(const std::string& dir) {
    fs::create_directories(dir);
    for (const char* name : DEMO_FILES) {
        fs::copy_file(std::string(SOFTBODY_DATA_DIR) + "/" + name, dir + "/" + name);
    }
    return dir;
}

struct RunResult {
    Ended end;
    std::string out;
    std::string err;
};

// softbody with args in dir, in front of it `front` (setpriv, env ...),
// at most `seconds`.
RunResult softbody(const std::string& dir, const std::vector<std::string>& args, double seconds = 30,
             const std::vector<std::string>& front = {}) {
    std::vector<std::string> argv = front;
    argv.push_back(SOFTBODY_EXE);
    argv.insert(argv.end(), args.begin(), args.end());
    const Spawned s = spawnIn(dir, argv, dir + "/.stdout", dir + "/.stderr");
    RunResult r;
    r.end = waitEnded(s, seconds);
    r.out = readWholeFile(dir + "/.stdout");
    r.err = readWholeFile(dir + "/.stderr");
    return r;
}

// Gives back the permissions a case took away, so that its folder can be
// removed by the next run of the tests, whoever runs them.
void unlock(const std::string& dir) {
    std::error_code ec;
    for (const char* name : {"locked", "ro", "dd"}) {
        fs::permissions(dir + "/" + name, fs::perms::owner_all, fs::perm_options::add, ec);
    }
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// --- data files that are no files ----------------------------------------------

struct DataCase {
    const char* name;
    const char* file;  // the data file put in the copy's place
    void (*make)(const std::string& path);
};

void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }

class DataFileNoFile : public ::testing::TestWithParam<DataCase> {};

// The program's own fatal exit names the file; its status stays 0.
TEST_P(DataFileNoFile, EndsTheProgramNamingIt) {
    const std::string dir = scratchDir();
    const std::string data = dataCopy(dir + "/dd");
    fs::remove(data + "/" + GetParam().file);
    GetParam().make(data + "/" + GetParam().file);
    const RunResult r = softbody(dir, {"--headless", "--frames", "20", "--data", "dd"}, 20);
    ASSERT_FALSE(r.end.timedOut) << "the run blocked";
    EXPECT_TRUE(r.end.exited);
    EXPECT_EQ(r.end.status, 0);
    const std::string said = std::string("Bailing! couldn't read ") + GetParam().file + ": not a regular file";
    EXPECT_EQ(r.out.size() >= said.size() ? r.out.substr(r.out.size() - said.size()) : r.out, said);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DataFileNoFile,
    ::testing::Values(DataCase{"BodyAsFifo", "cubeh.ent", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
                      DataCase{"BodyAsDirectory", "flagpole.ent", [](const std::string& p) { fs::create_directory(p); }},
                      DataCase{"WorldAsFifo", "world.dat", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
                      DataCase{"WorldAsDirectory", "world.dat", [](const std::string& p) { fs::create_directory(p); }},
                      DataCase{"WorldAsADevice", "world.dat",
                               [](const std::string& p) { fs::create_symlink("/dev/null", p); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the data folder ---------------------------------------------------------------

struct FolderCase {
    const char* name;
    // Makes what stands in dir; returns the arguments and the environment
    // settings (NAME=value, after -u SOFTBODY_DATA).
    std::vector<std::string> (*make)(const std::string& dir, std::vector<std::string>& env);
    const char* said;  // the line after "softbody: "; $ stands for dir
    bool asUser;       // run as a normal user (nobody, when the tests run as root)
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class DataFolderRefused : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DataFolderRefused, InOneLineThatSaysWhy) {
    const FolderCase& c = GetParam();
    const std::string dir = fs::canonical(openScratch()).string();
    std::vector<std::string> env;
    const std::vector<std::string> args = c.make(dir, env);
    std::vector<std::string> front = {"env", "-u", "SOFTBODY_DATA"};
    front.insert(front.end(), env.begin(), env.end());
    if (c.asUser && runningAsRoot() && !normalUserReaches(SOFTBODY_BINARY_DIR)) {
        GTEST_SKIP() << "a normal user cannot reach this tree";
    }
    if (c.asUser) {
        const std::vector<std::string> user = asNormalUser();
        front.insert(front.end(), user.begin(), user.end());
    }
    std::vector<std::string> all = {"--headless", "--frames", "5"};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult r = softbody(dir, all, 20, front);
    unlock(dir);
    ASSERT_TRUE(r.end.exited);
    EXPECT_EQ(r.end.status, 2);
    std::string said = c.said;
    for (size_t at; (at = said.find('$')) != std::string::npos;) {
        said.replace(at, 1, dir);
    }
    EXPECT_EQ(r.err, "softbody: " + said + "\n");
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DataFolderRefused,
    ::testing::Values(
        FolderCase{"EnvironmentNamingNothing",
                   [](const std::string&, std::vector<std::string>& env) {
                       env.push_back("SOFTBODY_DATA=nonexistent");
                       return std::vector<std::string>{};
                   },
                   "SOFTBODY_DATA $/nonexistent: No such file or directory", false},
        FolderCase{"DataNamingNothing",
                   [](const std::string&, std::vector<std::string>&) {
                       return std::vector<std::string>{"--data", "nonexistent"};
                   },
                   "--data $/nonexistent: No such file or directory", false},
        FolderCase{"DataALoopOfLinks",
                   [](const std::string& dir, std::vector<std::string>&) {
                       fs::create_symlink("la", dir + "/la");
                       return std::vector<std::string>{"--data", "la"};
                   },
                   "--data $/la: Too many levels of symbolic links", false},
        FolderCase{"EnvironmentALoopOfLinks",
                   [](const std::string& dir, std::vector<std::string>& env) {
                       fs::create_symlink("la", dir + "/la");
                       env.push_back("SOFTBODY_DATA=" + dir + "/la");
                       return std::vector<std::string>{};
                   },
                   "SOFTBODY_DATA $/la: Too many levels of symbolic links", false},
        FolderCase{"DataAFile",
                   [](const std::string& dir, std::vector<std::string>&) {
                       writeWholeFileOrFail(dir + "/f", "x");
                       return std::vector<std::string>{"--data", "f"};
                   },
                   "--data $/f: not a directory (a regular file)", false},
        FolderCase{"DataInAFolderWithoutSearchPermission",
                   [](const std::string& dir, std::vector<std::string>&) {
                       dataCopy(dir + "/locked/dd");
                       fs::permissions(dir + "/locked", fs::perms::none);
                       return std::vector<std::string>{"--data", "locked/dd"};
                   },
                   "--data $/locked/dd: Permission denied", true},
        FolderCase{"DataAFolderThatMayNotBeEntered",
                   [](const std::string& dir, std::vector<std::string>&) {
                       dataCopy(dir + "/dd");
                       fs::permissions(dir + "/dd", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                       return std::vector<std::string>{"--data", "dd"};
                   },
                   "--data $/dd: Permission denied", true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- outputs, before the first frame -----------------------------------------

struct OutputCase {
    const char* name;
    // Makes what stands in dir; returns the output options.
    std::vector<std::string> (*make)(const std::string& dir);
    const char* said;  // the line after "softbody: "; $ stands for dir
    bool asUser;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class OutputRefusedBeforeTheRun : public ::testing::TestWithParam<OutputCase> {};

// Nothing runs: no frame, no line of the program's, status 2.
TEST_P(OutputRefusedBeforeTheRun, InOneLine) {
    const OutputCase& c = GetParam();
    if (c.asUser && runningAsRoot() && !normalUserReaches(SOFTBODY_BINARY_DIR)) {
        GTEST_SKIP() << "a normal user cannot reach this tree";
    }
    const std::string dir = fs::canonical(openScratch()).string();
    const std::vector<std::string> outputs = c.make(dir);
    std::vector<std::string> args = {"--headless", "--frames", "30"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    const RunResult r = softbody(dir, args, 20, c.asUser ? asNormalUser() : std::vector<std::string>{});
    unlock(dir);
    ASSERT_TRUE(r.end.exited);
    EXPECT_EQ(r.end.status, 2);
    std::string said = c.said;
    for (size_t at; (at = said.find('$')) != std::string::npos;) {
        said.replace(at, 1, dir);
    }
    EXPECT_EQ(r.err, "softbody: " + said + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(temporariesIn(dir), 0);
}

const std::string LONG_NAME = std::string(256, 'r') + ".rec";

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputRefusedBeforeTheRun,
    ::testing::Values(
        OutputCase{"RecordIntoAMissingFolder",
                   [](const std::string&) { return std::vector<std::string>{"--record", "missing/r.rec"}; },
                   "--record $/missing/r.rec: cannot create: No such file or directory", false},
        OutputCase{"DumpIntoAFolderUnderAFile",
                   [](const std::string& dir) {
                       writeWholeFileOrFail(dir + "/f", "x");
                       return std::vector<std::string>{"--dump", "3:f/d.txt"};
                   },
                   "--dump 3:$/f/d.txt: cannot create: Not a directory", false},
        OutputCase{"RecordIntoAReadOnlyFolder",
                   [](const std::string& dir) {
                       fs::create_directory(dir + "/ro");
                       fs::permissions(dir + "/ro", fs::perms::owner_all | fs::perms::group_read |
                                                        fs::perms::group_exec | fs::perms::others_read |
                                                        fs::perms::others_exec);
                       if (!runningAsRoot()) {
                           fs::permissions(dir + "/ro", fs::perms::owner_write, fs::perm_options::remove);
                       }
                       return std::vector<std::string>{"--record", "ro/r.rec"};
                   },
                   "--record $/ro/r.rec: cannot create: Permission denied", true},
        OutputCase{"ScreenshotInAFolderWithoutSearchPermission",
                   [](const std::string& dir) {
                       fs::create_directories(dir + "/locked/sub");
                       fs::permissions(dir + "/locked", fs::perms::none);
                       return std::vector<std::string>{"--screenshot", "3:locked/sub/s.png"};
                   },
                   "--screenshot 3:$/locked/sub/s.png: cannot create: Permission denied", true},
        OutputCase{"DumpOverAFileThatMayNotBeReplaced",
                   [](const std::string& dir) {
                       writeWholeFileOrFail(dir + "/theirs.txt", "keep");
                       fs::permissions(dir + "/theirs.txt", fs::perms::owner_read | fs::perms::group_read |
                                                                fs::perms::others_read);
                       return std::vector<std::string>{"--dump", "3:theirs.txt"};
                   },
                   "--dump 3:$/theirs.txt: cannot replace it: Permission denied", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A name longer than the folder takes is said to be that.
TEST(OutputRefusedBeforeTheRun, ANameTooLongIsSaidAsThat) {
    const std::string dir = fs::canonical(openScratch()).string();
    const RunResult r = softbody(dir, {"--headless", "--frames", "30", "--gif", LONG_NAME}, 20);
    ASSERT_TRUE(r.end.exited);
    EXPECT_EQ(r.end.status, 2);
    EXPECT_EQ(r.err, "softbody: --gif " + dir + "/" + LONG_NAME + ": cannot create: File name too long\n");
}

// --- FIFOs ----------------------------------------------------------------------

struct FifoCase {
    const char* name;
    const char* option;  // the output option; its value is the FIFO
    const char* prefix;  // in front of the FIFO's name in the value ("3:")
    int status;          // 2 when refused before the run, 1 when at its frame
};

void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.name; }

class FifoOutput : public ::testing::TestWithParam<FifoCase> {};

// No one reads: one line at once, never a wait.
TEST_P(FifoOutput, WithoutAReaderIsRefusedAtOnce) {
    const FifoCase& c = GetParam();
    const std::string dir = fs::canonical(scratchDir()).string();
    ASSERT_EQ(mkfifo((dir + "/f").c_str(), 0600), 0);
    const RunResult r = softbody(dir, {"--headless", "--frames", "10", c.option, std::string(c.prefix) + "f"}, 20);
    ASSERT_FALSE(r.end.timedOut) << "the run waited for a reader";
    ASSERT_TRUE(r.end.exited);
    EXPECT_EQ(r.end.status, c.status);
    EXPECT_EQ(r.err, "softbody: " + dir + "/f: cannot open: a FIFO that no one reads\n");
}

// With a reader, the bytes go to it.
TEST_P(FifoOutput, WithAReaderIsWrittenTo) {
    const FifoCase& c = GetParam();
    const std::string dir = fs::canonical(scratchDir()).string();
    const std::string fifo = dir + "/f";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char chunk[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
            got.append(chunk, static_cast<size_t>(n));
        }
        if (fd >= 0) {
            ::close(fd);
        }
    });
    // The reader is there once its open returns, which needs a writer:
    // the run's own open may come first and fail.  Wait for the reader by
    // holding the FIFO open for writing until it has opened.
    const int holder = ::open(fifo.c_str(), O_WRONLY);
    const RunResult r = softbody(dir, {"--headless", "--frames", "10", c.option, std::string(c.prefix) + "f"}, 20);
    ::close(holder);
    reader.join();
    ASSERT_TRUE(r.end.exited);
    EXPECT_EQ(r.end.status, 0) << r.err;
    EXPECT_FALSE(got.empty());
}

INSTANTIATE_TEST_SUITE_P(Options, FifoOutput,
                         ::testing::Values(FifoCase{"Record", "--record", "", 1}, FifoCase{"Gif", "--gif", "", 2},
                                           FifoCase{"Dump", "--dump", "3:", 1},
                                           FifoCase{"Screenshot", "--screenshot", "3:", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a stop signal while a write is blocked -------------------------------------

// Bytes waiting in the FIFO read by fd.
int pending(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// A reader that opens the FIFO and never reads: the run's writes fill it
// and block.  Returns the reader's descriptor once the FIFO is full.
int fillAndHold(const std::string& fifo) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int before = -1;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int now = pending(fd);
        if (now > 0 && now == before) {
            break;  // no longer growing: the writer waits
        }
        before = now;
    }
    return fd;
}

TEST(StopSignal, EndsARunBlockedWritingAFifoAtOnce) {
    const std::string dir = fs::canonical(scratchDir()).string();
    const std::string fifo = dir + "/f";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> argv = {SOFTBODY_EXE, "--headless", "--frames", "4000000000", "--gif", "f",
                                     "--record", "run.rec"};
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const Spawned s = spawnIn(dir, argv, dir + "/.stdout", dir + "/.stderr");
    ::close(fillAndHold(fifo));  // a second reader's end, closed: the first still holds it
    ASSERT_GT(pending(reader), 0);
    ::kill(s.pid, SIGTERM);
    const auto sent = std::chrono::steady_clock::now();
    const Ended e = waitEnded(s, 30);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    ::close(reader);
    ASSERT_FALSE(e.timedOut) << "the run did not end";
    EXPECT_LT(took, 5.0);
    // The run ended as a stop ends it: the statistics, the recording
    // complete, the GIF that could not be written said, status 1.
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.status, 1);
    EXPECT_NE(readWholeFile(dir + "/.stdout").find("\nFrames Per Second: "), std::string::npos);
    EXPECT_EQ(readWholeFile(dir + "/run.rec").rfind("softbody-recording", 0), 0u);
    EXPECT_EQ(lines(readWholeFile(dir + "/.stderr")), 1) << readWholeFile(dir + "/.stderr");
    EXPECT_EQ(temporariesIn(dir), 0);
}

TEST(StopSignal, EndsARunWhoseStandardOutputIsBlocked) {
    const std::string dir = fs::canonical(scratchDir()).string();
    const std::string fifo = dir + "/out";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // Dumps into standard output fill the FIFO before the frames are done.
    std::vector<std::string> argv = {SOFTBODY_EXE, "--headless", "--frames", "4000000000", "--record", "run.rec"};
    for (int frame = 1; frame < 40; ++frame) {
        argv.push_back("--dump");
        argv.push_back(std::to_string(frame) + ":/dev/fd/1");
    }
    const Spawned s = spawnIn(dir, argv, fifo, dir + "/.stderr");
    ::close(fillAndHold(fifo));
    ::kill(s.pid, SIGTERM);
    const auto sent = std::chrono::steady_clock::now();
    const Ended e = waitEnded(s, 30);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    ::close(reader);
    ASSERT_FALSE(e.timedOut) << "the run did not end";
    EXPECT_LT(took, 5.0);
    EXPECT_EQ(temporariesIn(dir), 0);
}

// --- a standard output that goes away --------------------------------------------

// Status 1; the recording never takes an older one's place.
TEST(StandardOutputGone, EndsTheRunWithStatus1AndKeepsTheOlderRecording) {
    const std::string dir = fs::canonical(scratchDir()).string();
    writeWholeFileOrFail(dir + "/run.rec", "older\n");
    for (int round = 1; round <= 2; ++round) {
        const std::string script = "\"$0\" --headless --frames 4000000000 --record run.rec 2>.stderr | head -c 1 "
                                   ">/dev/null; exit ${PIPESTATUS[0]}";
        const Spawned s = spawnIn(dir, {"/bin/bash", "-c", script, SOFTBODY_EXE}, "/dev/null", dir + "/.bash");
        const Ended e = waitEnded(s, 30);
        ASSERT_TRUE(e.exited);
        EXPECT_EQ(e.status, 1);
        const std::string err = readWholeFile(dir + "/.stderr");
        const std::string early = dir + "/run.rec.early-" + std::to_string(round);
        EXPECT_EQ(err.rfind("softbody: standard output cannot be written: the run ends after ", 0), 0u) << err;
        EXPECT_NE(err.find("softbody: " + early + ": the recording of a run that ended early, after "),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("(" + dir + "/run.rec is left as it was)\n"), std::string::npos) << err;
        EXPECT_EQ(lines(err), 2) << err;
        EXPECT_EQ(readWholeFile(dir + "/run.rec"), "older\n");
        EXPECT_EQ(readWholeFile(early).rfind("softbody-recording", 0), 0u);
    }
    EXPECT_EQ(temporariesIn(dir), 0);
}

TEST(StandardOutputGone, ARecordingOfANewNameIsWrittenAndSaidToHaveEndedEarly) {
    const std::string dir = fs::canonical(scratchDir()).string();
    const std::string script = "\"$0\" --headless --frames 4000000000 --record run.rec 2>.stderr | head -c 1 "
                               ">/dev/null; exit ${PIPESTATUS[0]}";
    const Ended e = waitEnded(spawnIn(dir, {"/bin/bash", "-c", script, SOFTBODY_EXE}, "/dev/null", dir + "/.bash"), 30);
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.status, 1);
    const std::string err = readWholeFile(dir + "/.stderr");
    EXPECT_NE(err.find("softbody: " + dir + "/run.rec: the recording of a run that ended early, after "),
              std::string::npos)
        << err;
    EXPECT_EQ(readWholeFile(dir + "/run.rec").rfind("softbody-recording", 0), 0u);
}

// --- links in shared folders -----------------------------------------------------

// As root, a link another user put in a sticky folder everyone writes into
// is not followed, as the kernel's protected_symlinks refuses it; the
// writer's own links and the folder owner's are.
TEST(SharedFolderLinks, AnotherUsersLinkIsRefused) {
    if (!runningAsRoot()) {
        GTEST_SKIP() << "only root can put a link of another user's";
    }
    const std::string dir = fs::canonical(scratchDir()).string();
    const std::string shared = dir + "/tmp";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    writeWholeFileOrFail(dir + "/target", "precious\n");
    fs::create_symlink(dir + "/target", shared + "/x");
    ASSERT_EQ(::lchown((shared + "/x").c_str(), 65534, 65534), 0);
    const RunResult r = softbody(dir, {"--headless", "--frames", "5", "--record", shared + "/x"}, 20);
    ASSERT_TRUE(r.end.exited);
    EXPECT_EQ(r.end.status, 2);
    EXPECT_EQ(r.err, "softbody: --record " + shared + "/x: is another user's link in a shared folder (" + shared +
                         "), not followed\n");
    EXPECT_EQ(readWholeFile(dir + "/target"), "precious\n");
    // The writer's own link there is followed.
    ASSERT_EQ(::lchown((shared + "/x").c_str(), 0, 0), 0);
    const RunResult own = softbody(dir, {"--headless", "--frames", "5", "--record", shared + "/x"}, 20);
    EXPECT_EQ(own.end.status, 0) << own.err;
    EXPECT_EQ(readWholeFile(dir + "/target").rfind("softbody-recording", 0), 0u);
    EXPECT_TRUE(fs::is_symlink(shared + "/x"));
}

}  // namespace
