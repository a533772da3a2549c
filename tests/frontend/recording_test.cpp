// A recording's own lines: the header, the checks and the end are read
// into the recording's description, and a recording out of order, with a
// malformed hash, beyond its end or of a newer format is refused at the
// line that says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/headless/recording.h"
#include "frontend/headless/script.h"

namespace {

const std::string HEADER =
    "softbody-recording 1\n"
    "program softbody 0.1.0\n"
    "arithmetic software\n"
    "start-ticks 12345\n"
    "data cubeh.ent 0123456789abcdef\n"
    "data da.PAL FEDCBA9876543210\n";

TEST(Recording, HeaderChecksAndEndAreRead) {
    const std::string text = HEADER +
                             "3 mouse 1 2\n"
                             "check 70 00000000000000ff\n"
                             "70 key esc down\n"
                             "check 71 ffffffffffffffff\n"
                             "end 71\n";
    std::vector<headless::InputEvent> events;
    std::string error;
    headless::RecordingInfo info;
    ASSERT_TRUE(headless::parseScript(text, "r", events, error, &info)) << error;
    EXPECT_EQ(info.version, 1u);
    EXPECT_EQ(info.program, "softbody 0.1.0");
    EXPECT_EQ(info.arithmetic, "software");
    // The ticks come from the header's fourth line; the order of the header's lines here is the
    // one a recording is read in.
    EXPECT_EQ(info.startTicks, 12345);
    ASSERT_EQ(info.data.size(), 2u);
    EXPECT_EQ(info.data[0].name, "cubeh.ent");
    EXPECT_EQ(info.data[0].hash, 0x0123456789abcdefull);
    // The text has this hash in capitals and the one before in small letters: hex digits of either
    // case are read.
    EXPECT_EQ(info.data[1].hash, 0xfedcba9876543210ull);
    ASSERT_EQ(info.checks.size(), 2u);
    EXPECT_EQ(info.checks[0].frame, 70u);
    EXPECT_EQ(info.checks[0].hash, 0xffull);
    EXPECT_EQ(info.checks[0].line, 8u);
    EXPECT_EQ(info.checks[1].frame, 71u);
    // Whether an end line was read is kept apart from its frame, so a recording that breaks off
    // can be told from one that ends.
    EXPECT_TRUE(info.ended);
    EXPECT_EQ(info.end, 71u);
    // Of the five lines after the header only the mouse and the key line become events; the checks
    // and the end go to info alone.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].frame, 70u);
}

TEST(Recording, OlderRecordingsAndPlainScriptsStillRead) {
    const struct {
        const char* text;
        int64_t ticks;
        size_t events;
    } cases[] = {
        {"start-ticks 9\n1 key a down\n", 9, 1},
        {"# a plain script\n1 key a down\n2 key a up\n", -1, 2},
    };
    for (const auto& c : cases) {
        std::vector<headless::InputEvent> events;
        std::string error;
        headless::RecordingInfo info;
        ASSERT_TRUE(headless::parseScript(c.text, "r", events, error, &info)) << c.text << error;
        // Version 0 means that no softbody-recording line was read, as start ticks of -1 mean no
        // start-ticks line.
        EXPECT_EQ(info.version, 0u);
        EXPECT_EQ(info.startTicks, c.ticks);
        EXPECT_TRUE(info.checks.empty());
        EXPECT_FALSE(info.ended);
        EXPECT_EQ(events.size(), c.events);
    }
}

TEST(Recording, MalformedOnesAreRefusedAtTheirLine) {
    // The order the rows hold to: the frames of checks rise strictly, so a second check of frame
    // 70 is refused. A check of 70 is of the state after 70 frames, so neither an event for 69 may
    // follow it nor one for 90 come before it, while the event for 70 after its check in the first
    // test is read. No event may follow the end, and the end may not lie before a frame already
    // named.
    const struct {
        std::string text;
        const char* error;  // the start of the one line
    } cases[] = {
        {"softbody-recording 2\n", "r:1: the recording is of format version 2, newer than this program reads (1)"},
        {"softbody-recording x\n", "r:1: expected softbody-recording VERSION"},
        {"1 key a down\nsoftbody-recording 1\n", "r:2: softbody-recording is the first line of a recording"},
        {HEADER + "check 70 0123\n", "r:7: expected check FRAME HASH, HASH 16 hex digits"},
        {HEADER + "check 70 0123456789abcdeg\n", "r:7: expected check FRAME HASH, HASH 16 hex digits"},
        {HEADER + "check 140 0123456789abcdef\ncheck 70 0123456789abcdef\n",
         "r:8: check out of order: after the check of frame 140 (line 7)"},
        {HEADER + "check 70 0123456789abcdef\ncheck 70 0123456789abcdef\n",
         "r:8: check out of order: after the check of frame 70 (line 7)"},
        {HEADER + "90 key a down\ncheck 70 0123456789abcdef\n",
         "r:8: check out of order: the state after 70 frames, after an event of frame 90 (line 7)"},
        {HEADER + "check 70 0123456789abcdef\n69 key a down\n",
         "r:8: event out of order: for frame 69, after the check of frame 70 (line 7)"},
        {HEADER + "90 key a down\nend 80\n", "r:8: the recording ends at frame 80, but line 7 is for frame 90"},
        {HEADER + "check 90 0123456789abcdef\nend 80\n",
         "r:8: the recording ends at frame 80, but line 7 is for frame 90"},
        {HEADER + "end 80\n81 key a down\n", "r:8: a line after the recording's end"},
        {HEADER + "1 key a down\ndata world.dat 0123456789abcdef\n",
         "r:8: data belongs to the recording's header, before its first event"},
        {"program softbody\n", "r:1: program belongs to the recording's header, before its first event"},
        {HEADER + "data world.dat 0123\n", "r:7: expected data NAME HASH, HASH 16 hex digits"},
    };
    for (const auto& c : cases) {
        std::vector<headless::InputEvent> events;
        std::string error;
        headless::RecordingInfo info;
        EXPECT_FALSE(headless::parseScript(c.text, "r", events, error, &info)) << c.text;
        // Searching backwards from position 0 can match only at the start, so the row gives the
        // beginning of the error and any text after it is left open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\ngave: " << error;
        // Some rows have a good event ahead of the faulty line, such as 1 key a down before
        // softbody-recording 1. A refusal must not hand back the events read so far.
        EXPECT_TRUE(events.empty());
    }
}

TEST(Recording, ItsLinesAreFaultsInAPlainScript) {
    // Without a recording to read them into (a reader of plain scripts),
    // the recording's lines are not events.
    for (const char* text : {"softbody-recording 1\n", "check 70 0123456789abcdef\n", "end 5\n"}) {
        std::vector<headless::InputEvent> events;
        std::string error;
        // The check line here is well formed, and only the missing last argument makes it a fault.
        EXPECT_FALSE(headless::parseScript(text, "r", events, error)) << text;
    }
}

}  // namespace
