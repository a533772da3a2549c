/*
 * Checks the input script from its text to the emulated devices. Single lines, key names and
 * numbers are parsed first, then whole scripts, which give events ordered by frame or one error
 * that names the file and mostly the line. Files that are no regular file, too large or malformed
 * are loaded in a child process, so that a hang fails one case only. The last tests hand parsed
 * events to deliverEvent and look at the keyboard queue, the mouse counters and keyDown.
 */
#include "frontend/headless/script.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "input/keyboard.h"
#include "support/machine.h"

namespace {

using headless::EventKind;
using headless::InputEvent;

// One row serves all three kinds of event; the fields that do not belong to its kind are filled
// with zeros and not compared.
struct GoodLine {
    const char* text;
    uint32_t frame;
    EventKind kind;
    int scan;  // Key
    bool grey;
    bool down;
    int dx;  // Mouse
    int dy;
    int mask;  // Buttons
};

void PrintTo(const GoodLine& g, std::ostream* os) { *os << '"' << g.text << '"'; }

class ScriptLineGood : public ::testing::TestWithParam<GoodLine> {};

TEST_P(ScriptLineGood, ParsesToTheEvent) {
    const GoodLine& g = GetParam();
    InputEvent e;
    bool hasEvent = false;
    std::string fault;
    ASSERT_TRUE(headless::parseScriptLine(g.text, e, hasEvent, fault)) << fault;
    ASSERT_TRUE(hasEvent);
    EXPECT_EQ(e.frame, g.frame);
    EXPECT_EQ(e.kind, g.kind);
    // Only the fields of the event's own kind are compared, so the parser is free in what it
    // leaves in the others.
    if (g.kind == EventKind::Key) {
        EXPECT_EQ(e.scan, g.scan);
        EXPECT_EQ(e.grey, g.grey);
        EXPECT_EQ(e.down, g.down);
    } else if (g.kind == EventKind::Mouse) {
        EXPECT_EQ(e.dx, g.dx);
        EXPECT_EQ(e.dy, g.dy);
    } else {
        EXPECT_EQ(e.mask, g.mask);
    }
}

// In 12 key up up the first up is the key and the second its release. Codes in hex go up to 0x7F,
// as a break is the make with 80h added. Mouse motion covers the signed 16-bit range and may carry
// a plus, and the frame covers all 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Events, ScriptLineGood,
    ::testing::Values(GoodLine{"0 key esc down", 0, EventKind::Key, 0x01, false, true, 0, 0, 0},
                      GoodLine{"12 key up up", 12, EventKind::Key, 0x48, false, false, 0, 0, 0},
                      GoodLine{"3 key kp_plus down", 3, EventKind::Key, 0x4E, false, true, 0, 0, 0},
                      GoodLine{"3 key kp_minus up", 3, EventKind::Key, 0x4A, false, false, 0, 0, 0},
                      GoodLine{"1 key space down", 1, EventKind::Key, 0x39, false, true, 0, 0, 0},
                      GoodLine{"1 key enter down", 1, EventKind::Key, 0x1C, false, true, 0, 0, 0},
                      GoodLine{"1 key a down", 1, EventKind::Key, 0x1E, false, true, 0, 0, 0},
                      GoodLine{"1 key z down", 1, EventKind::Key, 0x2C, false, true, 0, 0, 0},
                      GoodLine{"1 key 0x48 down", 1, EventKind::Key, 0x48, false, true, 0, 0, 0},
                      GoodLine{"1 key 0x7F up", 1, EventKind::Key, 0x7F, false, false, 0, 0, 0},
                      GoodLine{"7 key grey_up down", 7, EventKind::Key, 0x48, true, true, 0, 0, 0},
                      GoodLine{"7 key grey_right up", 7, EventKind::Key, 0x4D, true, false, 0, 0, 0},
                      GoodLine{"  4294967295\tkey left down  # late", 4294967295u, EventKind::Key, 0x4B, false,
                               true, 0, 0, 0},
                      GoodLine{"5 mouse 10 -3", 5, EventKind::Mouse, 0, false, false, 10, -3, 0},
                      GoodLine{"5 mouse -32768 +32767", 5, EventKind::Mouse, 0, false, false, -32768, 32767, 0},
                      GoodLine{"9 buttons 5", 9, EventKind::Buttons, 0, false, false, 0, 0, 5},
                      GoodLine{"9 buttons 0x3", 9, EventKind::Buttons, 0, false, false, 0, 0, 3}));

class ScriptLineBad : public ::testing::TestWithParam<const char*> {};

TEST_P(ScriptLineBad, IsRejectedWithAReason) {
    InputEvent e;
    // Starts out true, so the check below holds only if the parser clears it on a fault.
    bool hasEvent = true;
    std::string fault;
    EXPECT_FALSE(headless::parseScriptLine(GetParam(), e, hasEvent, fault));
    EXPECT_FALSE(hasEvent);
    EXPECT_FALSE(fault.empty());
    // The fault goes into an error of one line behind the file and line number, so it may hold no
    // line break.
    EXPECT_EQ(fault.find('\n'), std::string::npos);
}

// Several rows lie one step past a limit: 0x80 past the make codes, 8 past a mask of three
// buttons, 32768 and -32769 past 16 bits, 4294967296 past the frames. The frame
// 18446744073709551616 would wrap to 0 in 64 bits. A sign is good for mouse motion alone, and just
// one of them: +1 is refused as a frame and as a mask.
INSTANTIATE_TEST_SUITE_P(Faults, ScriptLineBad,
                         ::testing::Values("key esc down", "-1 key esc down", "4294967296 key esc down", "1",
                                           "1 key", "1 key esc", "1 key esc pressed",
                                           "1 key escape down", "1 key 0x80 down", "1 key 0x100 down",
                                           "1 key ab down", "1 key esc down extra", "1 mouse 1",
                                           "1 mouse 1 2 3", "1 mouse 1.5 2", "1 mouse 40000 0", "1 mouse x 0",
                                           "1 buttons 8", "1 buttons -1", "1 buttons", "1 wheel 3",
                                           "1x key esc down", "+1 key esc down", "-0 key esc down",
                                           "18446744073709551616 key esc down", "1 buttons +1", "1 buttons 0x-1",
                                           "1 mouse --1 0", "1 mouse +-1 0", "1 mouse - 0", "1 mouse 0 +",
                                           "1 mouse -32769 0", "1 mouse 32768 0"));

struct NameCase {
    const char* name;
    int scan;
    bool grey;
};

void PrintTo(const NameCase& n, std::ostream* os) { *os << '"' << n.name << '"'; }

class ScriptKeyName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ScriptKeyName, StandsForItsSetOneCode) {
    // Filled with a wrong code and the opposite of the grey expected, so the test passes only if
    // both fields are written.
    headless::KeyName key{0xFF, !GetParam().grey};
    ASSERT_TRUE(headless::keyFromName(GetParam().name, key));
    EXPECT_EQ(key.scan, GetParam().scan);
    EXPECT_EQ(key.grey, GetParam().grey);
}

// Every name the grammar knows, some letters, and make codes in hex.
INSTANTIATE_TEST_SUITE_P(
    Names, ScriptKeyName,
    ::testing::Values(NameCase{"esc", 0x01, false}, NameCase{"up", 0x48, false}, NameCase{"down", 0x50, false},
                      NameCase{"left", 0x4B, false}, NameCase{"right", 0x4D, false},
                      NameCase{"kp_plus", 0x4E, false}, NameCase{"kp_minus", 0x4A, false},
                      NameCase{"space", 0x39, false}, NameCase{"enter", 0x1C, false},
                      NameCase{"grey_up", 0x48, true}, NameCase{"grey_down", 0x50, true},
                      NameCase{"grey_left", 0x4B, true}, NameCase{"grey_right", 0x4D, true},
                      NameCase{"grey_home", 0x47, true}, NameCase{"grey_end", 0x4F, true},
                      NameCase{"grey_pgup", 0x49, true}, NameCase{"grey_pgdn", 0x51, true},
                      NameCase{"grey_insert", 0x52, true}, NameCase{"grey_delete", 0x53, true},
                      NameCase{"grey_enter", 0x1C, true}, NameCase{"grey_slash", 0x35, true},
                      NameCase{"grey_ctrl", 0x1D, true}, NameCase{"grey_alt", 0x38, true},
                      NameCase{"a", 0x1E, false}, NameCase{"m", 0x32, false}, NameCase{"q", 0x10, false},
                      NameCase{"z", 0x2C, false}, NameCase{"0x00", 0x00, false}, NameCase{"0x1", 0x01, false},
                      NameCase{"0X7f", 0x7F, false}, NameCase{"0x4E", 0x4E, false},
                      // In any case.
                      NameCase{"ESC", 0x01, false}, NameCase{"Up", 0x48, false}, NameCase{"A", 0x1E, false},
                      NameCase{"Grey_PgDn", 0x51, true}, NameCase{"KP_PLUS", 0x4E, false}));

class ScriptKeyNameUnknown : public ::testing::TestWithParam<const char*> {};

TEST_P(ScriptKeyNameUnknown, IsRefusedAndLeavesTheKeyAlone) {
    // Values that a refused name must not touch, so a caller can keep a default in the key it
    // passes.
    headless::KeyName key{0x5A, true};
    EXPECT_FALSE(headless::keyFromName(GetParam(), key));
    EXPECT_EQ(key.scan, 0x5A);
    EXPECT_TRUE(key.grey);
}

// The grey_ prefix is no general rule: grey_esc and grey_kp_plus are refused though esc and
// kp_plus are names. After 0x come one or two hex digits, so 0x001 is refused though its value
// would fit, and spaces are not trimmed.
INSTANTIATE_TEST_SUITE_P(Names, ScriptKeyNameUnknown,
                         ::testing::Values("", "grey", "grey_", "grey_kp_plus", "grey_esc",
                                           "kp_plus ", " esc", "0x", "0x80", "0xff", "0x001", "0xg1", "0x-1",
                                           "0x+1", "x48", "48", "aa"));

// The value counts only in rows that are accepted; the others put 0 there.
struct NumberCase {
    const char* text;
    uint64_t limit;
    bool accepted;
    uint64_t value;
};

void PrintTo(const NumberCase& n, std::ostream* os) { *os << '"' << n.text << "\" up to " << n.limit; }

class WholeNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumber, DigitsOnlyUpToTheLimit) {
    const NumberCase& n = GetParam();
    // A start value no row expects, so a refusal that wrote anything would show.
    uint64_t value = 12345;
    EXPECT_EQ(headless::parseUnsigned(n.text, n.limit, value), n.accepted);
    EXPECT_EQ(value, n.accepted ? n.value : 12345u) << "a refusal leaves the value alone";
}

// The limit itself is accepted and one more refused, also at 64 bits, where a sum that wrapped
// would give 0 for 18446744073709551616. Leading zeros are read, but not without end: of the two
// long rows of zeros before a 1 the longer is refused, though its value would still be 1. Signs,
// spaces, a 0x prefix and bytes outside 0 to 9 are refused, so callers that allow them must take
// them off first.
INSTANTIATE_TEST_SUITE_P(
    Numbers, WholeNumber,
    ::testing::Values(NumberCase{"0", 0, true, 0}, NumberCase{"5", 255, true, 5},
                      NumberCase{"007", 255, true, 7}, NumberCase{"255", 255, true, 255},
                      NumberCase{"256", 255, false, 0}, NumberCase{"4294967295", UINT32_MAX, true, UINT32_MAX},
                      NumberCase{"4294967296", UINT32_MAX, false, 0},
                      NumberCase{"18446744073709551615", UINT64_MAX, true, UINT64_MAX},
                      NumberCase{"18446744073709551616", UINT64_MAX, false, 0},
                      NumberCase{"99999999999999999999", UINT64_MAX, false, 0},
                      NumberCase{"00000000000000000001", UINT64_MAX, true, 1},
                      NumberCase{"000000000000000000001", UINT64_MAX, false, 0}, NumberCase{"", UINT64_MAX, false, 0},
                      NumberCase{"+5", 255, false, 0}, NumberCase{"-5", 255, false, 0},
                      NumberCase{"-0", 255, false, 0}, NumberCase{" 5", 255, false, 0},
                      NumberCase{"5 ", 255, false, 0}, NumberCase{"\t5", 255, false, 0},
                      NumberCase{"5x", 255, false, 0}, NumberCase{"0x5", 255, false, 0},
                      NumberCase{"1e3", UINT64_MAX, false, 0}, NumberCase{"1.0", 255, false, 0},
                      NumberCase{"1,000", UINT64_MAX, false, 0}, NumberCase{"\xd9\xa3", 255, false, 0}));

TEST(ScriptLine, BlankAndCommentLinesHoldNoEvent) {
    for (const char* text : {"", "   \t ", "# a comment", "   # indented comment"}) {
        InputEvent e;
        bool hasEvent = true;
        std::string fault;
        // A line without an event is no fault: the result is true and hasEvent false, so a caller
        // has to look at both before it uses the event.
        EXPECT_TRUE(headless::parseScriptLine(text, e, hasEvent, fault)) << text;
        EXPECT_FALSE(hasEvent) << text;
    }
}

// Written in binary so that CR LF and lone LF reach the loader just as given. The stream is a
// temporary, closed at the end of its statement, so the file is complete before the path is
// returned. A second call with the same name replaces the file.
std::string writeScript(const std::string& name, const std::string& text) {
    const std::string path = scratchDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(ScriptFile, EventsComeOrderedByFrameThenFileOrder) {
    const std::string path =
        writeScript("order.txt", "# script\n5 key up down\n2 mouse 1 1\r\n\n5 key up up\n0 buttons 1\n2 key a down\n");
    std::vector<InputEvent> events;
    std::string error;
    ASSERT_TRUE(headless::loadScript(path, events, error)) << error;
    ASSERT_EQ(events.size(), 5u);
    const uint32_t frames[] = {0, 2, 2, 5, 5};
    const uint32_t lines[] = {6, 3, 7, 2, 5};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].frame, frames[i]) << i;
        EXPECT_EQ(events[i].line, lines[i]) << i;
    }
    // Both events of frame 5 are for the same key: with press and release swapped, the key would
    // stay down.
    EXPECT_TRUE(events[3].down);
    EXPECT_FALSE(events[4].down);
}

TEST(ScriptFile, AMalformedLineIsNamedByFileAndNumber) {
    const std::string path = writeScript("bad.txt", "0 key up down\n\n3 key upp down\n4 key up up\n");
    std::vector<InputEvent> events;
    std::string error;
    EXPECT_FALSE(headless::loadScript(path, events, error));
    EXPECT_EQ(error.rfind(path + ":3: ", 0), 0u) << error;
    EXPECT_NE(error.find("upp"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

// A UTF-8 byte order mark that an editor put in front is skipped, in a
// script and a recording alike; anywhere else it is a character like any.
TEST(ScriptFile, ALeadingByteOrderMarkIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF";
    std::vector<InputEvent> events;
    std::string error;
    ASSERT_TRUE(headless::parseScript(bom + "3 key a down\n4 key a up\n", "in", events, error)) << error;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].frame, 3u);
    // The mark is taken off the first line and is not counted as a line of its own.
    EXPECT_EQ(events[0].line, 1u);
    headless::RecordingInfo recording;
    // start-ticks has to come first in a recording, and the mark before it must not spoil that.
    ASSERT_TRUE(headless::parseScript(bom + "start-ticks 77\n1 key a down\n", "rec", events, error, &recording))
        << error;
    EXPECT_EQ(recording.startTicks, 77);
    EXPECT_FALSE(headless::parseScript("3 key a down\n" + bom + "4 key a up\n", "in", events, error));
    EXPECT_EQ(error.rfind("in:2: ", 0), 0u) << error;
}

// A recording's first line gives the run's start ticks.
TEST(ScriptFile, AStartTicksLineOpensARecording) {
    struct Case {
        const char* text;
        bool loads;
        // Signed and 64 bits wide, so it holds both the largest count, 4294967295, and -1 for a
        // script without the line.
        int64_t ticks;  // when it loads
        size_t events;
    };
    // Comments and blank lines may come before start-ticks, but no event may. 0 is a count like
    // any other and not the same as no line, and a script with no events at all still loads.
    const Case cases[] = {
        {"start-ticks 4242\n1 key a down\n", true, 4242, 1},
        {"# comment first\n\nstart-ticks 0 # midnight\n", true, 0, 0},
        {"start-ticks 4294967295\n", true, 4294967295, 0},
        {"1 key a down\n", true, -1, 1},
        {"start-ticks\n", false, 0, 0},
        {"start-ticks 4294967296\n", false, 0, 0},
        {"start-ticks -1\n", false, 0, 0},
        {"start-ticks 5 6\n", false, 0, 0},
        {"1 key a down\nstart-ticks 5\n", false, 0, 0},  // only as the first line
    };
    for (const Case& c : cases) {
        const std::string path = writeScript("ticks.txt", c.text);
        std::vector<InputEvent> events;
        std::string error;
        headless::RecordingInfo recording;
        EXPECT_EQ(headless::loadScript(path, events, error, &recording), c.loads) << c.text << error;
        if (c.loads) {
            EXPECT_EQ(recording.startTicks, c.ticks) << c.text;
            EXPECT_EQ(events.size(), c.events) << c.text;
        } else {
            // Only the path and the colon after it are compared; the line and the wording are left
            // open.
            EXPECT_EQ(error.rfind(path + ":", 0), 0u) << error;
        }
    }
    // A reader that takes no start ticks finds no such line.
    std::vector<InputEvent> events;
    std::string error;
    // Called without a RecordingInfo, the loader refuses the very line that it reads in the cases
    // above.
    EXPECT_FALSE(headless::loadScript(writeScript("plain.txt", "start-ticks 5\n"), events, error));
}

TEST(ScriptFile, AMissingFileIsNamed) {
    std::vector<InputEvent> events;
    std::string error;
    const std::string path = scratchDir() + "/none.txt";
    EXPECT_FALSE(headless::loadScript(path, events, error));
    // There is no line to name when the file cannot be opened, so only the path is asked for.
    EXPECT_NE(error.find(path), std::string::npos);
}

// A capped address space and AddressSanitizer's shadow memory do not mix.
#define SCRIPT_CAN_LIMIT_MEMORY 1
#if defined(__SANITIZE_ADDRESS__)
#undef SCRIPT_CAN_LIMIT_MEMORY
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#undef SCRIPT_CAN_LIMIT_MEMORY
#endif
#endif

// The file is made by a function and not named in the table, since the table is built before any
// test runs and the scratch directory is known only inside one.
struct RefusedScript {
    const char* name;
    // Makes the file in dir and returns its path ("" to skip the case).
    std::string (*make)(const std::string& dir);
    const char* error;  // the whole error line, $ standing for the path
};

void PrintTo(const RefusedScript& c, std::ostream* os) { *os << c.name; }

// The loader must judge the size before the content: all but the first line is NUL bytes, so one
// that read the text first would report a NUL byte and not the size.
std::string scriptOfSize(const std::string& dir, std::uintmax_t size) {
    const std::string path = dir + "/big.txt";
    std::ofstream(path) << "0 key a down\n";
    std::filesystem::resize_file(path, size);  // the rest NUL bytes, sparse
    return path;
}

const RefusedScript REFUSED_SCRIPTS[] = {
    {"Fifo",
     [](const std::string& dir) {
         const std::string path = dir + "/fifo.txt";
         // Where a FIFO cannot be made, the empty path skips the case.
         return mkfifo(path.c_str(), 0600) == 0 ? path : "";
     },
     "$: not a regular file (a FIFO)"},
    {"Directory",
     [](const std::string& dir) {
         std::filesystem::create_directory(dir + "/dir.txt");
         return dir + "/dir.txt";
     },
     "$: not a regular file (a directory)"},
    {"EndlessDevice",
     [](const std::string&) {
#ifdef SCRIPT_CAN_LIMIT_MEMORY
         // Readability is asked first, so that the case is about the kind of file and not about a
         // missing permission. This path lies outside dir and nothing is created.
         return std::string(access("/dev/zero", R_OK) == 0 ? "/dev/zero" : "");
#else
         return std::string();  // without a memory cap a regression would take the machine's memory
#endif
     },
     "$: not a regular file (a character device)"},
    {"OneByteTooLarge", [](const std::string& dir) { return scriptOfSize(dir, headless::SCRIPT_MAX_BYTES + 1); },
     "$: too large (16777217 bytes, at most 16777216)"},
    {"LineTooLong",
     [](const std::string& dir) {
         const std::string path = dir + "/long.txt";
         // The second line has 2 + 4095 = 4097 bytes without its CR LF, one more than the limit.
         std::ofstream(path, std::ios::binary) << "0 key a down\r\n# " << std::string(4095, 'x') << "\r\n";
         return path;
     },
     "$:2: the line is longer than 4096 bytes"},
    {"NulByte",
     [](const std::string& dir) {
         const std::string path = dir + "/nul.txt";
         // The length is passed because a plain C string would end at the NUL. The first line
         // takes 13 bytes, then come 7 of 1 key a, the NUL as the eighth of its line, and 4 more,
         // 25 in all.
         std::ofstream(path, std::ios::binary) << std::string("0 key a down\n1 key a\0 up\n", 25);
         return path;
     },
     "$:2: a NUL byte at column 8: 1 key a"},
};

class ScriptFileRefused : public ::testing::TestWithParam<RefusedScript> {};

// In a child an alarm ends after 10 s (and, but under AddressSanitizer, a
// 1 GiB address space): a loader that opens a FIFO or reads a device
// without end fails the case instead of hanging the suite.
TEST_P(ScriptFileRefused, WithOneLineAndNoEvents) {
    const std::string path = GetParam().make(scratchDir());
    if (path.empty()) {
        GTEST_SKIP() << "not on this system or in this build";
    }
    std::string expected = GetParam().error;
    // The table cannot know the path, so $ is replaced once the file is made; every row has one,
    // and the replacement relies on that.
    expected.replace(expected.find('$'), 1, path);
    // The child starts with three events in the list, so finding it empty shows that the loader
    // cleared it. It exits with 0 only if the load was refused, the list is empty and the error
    // matches whole; any other outcome gives 3, and the alarm ends it by a signal. The error is
    // printed to stderr so that a failure shows it. The alarm and the memory limit go away with
    // the child and do not touch the tests after it.
    EXPECT_EXIT(
        {
            alarm(10);
#ifdef SCRIPT_CAN_LIMIT_MEMORY
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = 1ull << 30;
            setrlimit(RLIMIT_AS, &limit);
#endif
            std::vector<InputEvent> events(3);
            std::string error;
            const bool loaded = headless::loadScript(path, events, error);
            std::fprintf(stderr, "[%s]", error.c_str());
            std::_Exit(!loaded && events.empty() && error == expected ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Files, ScriptFileRefused, ::testing::ValuesIn(REFUSED_SCRIPTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptFile, ALineAndAScriptAtTheirLimitsAreRead) {
    const std::string dir = scratchDir();
    // Exactly as long as a line may be. It is closed with CR LF below, so the line is read only if
    // neither of those two bytes counts towards the limit.
    const std::string comment = "# " + std::string(headless::SCRIPT_LINE_MAX_BYTES - 2, 'x');
    const std::string event = "7 key a down\n";
    std::string text = comment + "\r\n" + event;
    // Filled up with empty lines to the exact size of a script, with one more event at the very
    // end: a loader that cut off the last bytes would lose it.
    text += std::string(headless::SCRIPT_MAX_BYTES - text.size() - event.size(), '\n') + event;
    ASSERT_EQ(text.size(), headless::SCRIPT_MAX_BYTES);
    const std::string path = writeScript("limits.txt", text);
    std::vector<InputEvent> events;
    std::string error;
    // The error is cut to 200 characters, as the text at fault may be thousands of bytes long.
    ASSERT_TRUE(headless::loadScript(path, events, error)) << error.substr(0, 200);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].line, 2u);
    EXPECT_EQ(events[1].line, headless::SCRIPT_MAX_BYTES - comment.size() - 2 * event.size() + 1);
}

// In a row with a count of 0 the two fields after it are not looked at.
struct LateCase {
    uint32_t lastFrame;
    size_t count;
    uint32_t firstFrame;  // of the first late event
    uint32_t firstLine;
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << "run ended at frame " << c.lastFrame; }

class ScriptLateEvents : public ::testing::TestWithParam<LateCase> {};

TEST_P(ScriptLateEvents, AreTheOnesAfterTheLastFrame) {
    const std::string path = writeScript("late.txt", "10 key a down\n3 key a up\n10 mouse 1 1\n250 buttons 1\n");
    std::vector<InputEvent> events;
    std::string error;
    ASSERT_TRUE(headless::loadScript(path, events, error)) << error;
    EXPECT_EQ(headless::lastEventFrame(events), 250u);
    const LateCase& c = GetParam();
    // Takes the events of frames greater than the last one run. Those of the last frame itself
    // count as delivered: a run that ended at 10 leaves only the event for 250.
    const headless::LateEvents late = headless::eventsAfter(events, c.lastFrame);
    ASSERT_EQ(late.count, c.count);
    if (c.count == 0) {
        // With nothing late there is no message, and the test stops here because there is no first
        // event to compare.
        EXPECT_EQ(headless::describeEventsAfter(path, late, c.lastFrame), "");
        return;
    }
    EXPECT_EQ(late.first.frame, c.firstFrame);
    EXPECT_EQ(late.first.line, c.firstLine);
    EXPECT_EQ(headless::describeEventsAfter(path, late, c.lastFrame),
              path + ":" + std::to_string(c.firstLine) + ": " + std::to_string(c.count) +
                  (c.count == 1 ? " event" : " events") + " after frame " + std::to_string(c.lastFrame) +
                  ", where the run ended, never delivered (the first for frame " + std::to_string(c.firstFrame) +
                  ")");
}

// The rows stand on both sides of the frames with events: 9 leaves both events of frame 10 and the
// one of 250, 10 leaves one, 249 still one and 250 none. At UINT32_MAX no later frame exists, so
// adding one to it to find the first late frame would wrap.
INSTANTIATE_TEST_SUITE_P(Runs, ScriptLateEvents,
                         ::testing::Values(LateCase{0, 4, 3, 2}, LateCase{3, 3, 10, 1}, LateCase{9, 3, 10, 1},
                                           LateCase{10, 1, 250, 4}, LateCase{249, 1, 250, 4},
                                           LateCase{250, 0, 0, 0}, LateCase{UINT32_MAX, 0, 0, 0}));

TEST(ScriptFile, NoEventsEndAtFrameZero) {
    // An empty list gives 0, the same as a script whose events are all for frame 0, so a caller
    // that must tell them apart has to look at the list.
    EXPECT_EQ(headless::lastEventFrame({}), 0u);
    EXPECT_EQ(headless::eventsAfter({}, 0).count, 0u);
}

// Puts the keyboard handler in place around each test, on top of the machine the base sets up, so
// that bytes sent by deliverEvent can be looked at in the queue or carried on into keyDown.
class ScriptDelivery : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // Comes after the base's set-up, as the handler is part of the machine's state.
        setKeyboardHandler(1);
    }
    void TearDown() override { setKeyboardHandler(0); }
    // The bytes interrupt 9 will see, in order.
    std::vector<uint8_t> queued() const {
        std::vector<uint8_t> bytes;
        // Looks without taking anything out. Head and tail run on past the size of the queue and
        // are brought to a slot only by the remainder, so the loop compares for unequal and not
        // for less, which would fail once the tail had wrapped.
        for (uint32_t i = pc::kbc.head; i != pc::kbc.tail; ++i) {
            bytes.push_back(pc::kbc.queue[i % pc::KbcDevice::QUEUE]);
        }
        return bytes;
    }
    static InputEvent parse(const char* text) {
        InputEvent e;
        bool hasEvent = false;
        std::string fault;
        // EXPECT and not ASSERT, which returns without a value and so cannot stand in a function
        // that returns an event.
        EXPECT_TRUE(headless::parseScriptLine(text, e, hasEvent, fault)) << fault;
        return e;
    }
};

TEST_F(ScriptDelivery, GreyKeysSendTheirE0Prefix) {
    headless::deliverEvent(parse("0 key grey_up down"));
    headless::deliverEvent(parse("0 key grey_up up"));
    // A break is the make with 80h added, 48h becoming C8h, and the prefix comes before each of
    // the two and not once for the pair.
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));
}

TEST_F(ScriptDelivery, PlainKeysSendMakeAndBreak) {
    headless::deliverEvent(parse("0 key up down"));
    headless::deliverEvent(parse("0 key 0x4e down"));
    headless::deliverEvent(parse("0 key up up"));
    // The key named by its hex code is sent like a named one. It is never released in this script,
    // and no break is made up for it.
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0x48, 0x4E, 0xC8}));
}

TEST_F(ScriptDelivery, KeysReachKeyDownThroughInterrupt9) {
    headless::deliverEvent(parse("0 key grey_down down"));
    // deliverEvent only puts bytes in the queue; keyDown changes when the interrupts are serviced,
    // so this call has to come before the checks.
    pc::serviceInterrupts();
    EXPECT_EQ(keyDown[0x50], 1);
    // E0h has the release bit 80h set, and its low seven bits are 60h, which is 96.
    EXPECT_EQ(keyDown[0x60], 0);  // the E0h prefix counts as a release of entry 96
    headless::deliverEvent(parse("0 key grey_down up"));
    pc::serviceInterrupts();
    EXPECT_EQ(keyDown[0x50], 0);
}

TEST_F(ScriptDelivery, MouseMotionAddsToTheCountersAndButtonsAreSet) {
    headless::deliverEvent(parse("0 mouse 10 -4"));
    headless::deliverEvent(parse("0 mouse -3 1"));
    headless::deliverEvent(parse("0 buttons 6"));
    // Motion adds up between reads, 10 - 3 = 7 and -4 + 1 = -3, while a buttons event gives the
    // whole mask: 6 is bits 1 and 2 held and bit 0 up.
    EXPECT_EQ(pc::mouse.mickeyX, 7);
    EXPECT_EQ(pc::mouse.mickeyY, -3);
    EXPECT_EQ(pc::mouse.buttons, 6);
}

}  // namespace
