#include "frontend/app/options.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "util/extended.h"

namespace {

using app::AppOptions;
using app::ParseResult;

ParseResult parse(std::vector<std::string> args, AppOptions& o, std::string& message) {
    args.insert(args.begin(), "softbody");
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    return app::parseOptions(static_cast<int>(argv.size()), argv.data(), "/built/data", o, message);
}

struct BadCase {
    std::vector<std::string> args;
    const char* named;  // what the message must name
};

void PrintTo(const BadCase& b, std::ostream* os) {
    for (const std::string& a : b.args) {
        *os << a << ' ';
    }
}

class BadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, AreRefusedWithOneLineNamingTheOption) {
    AppOptions o;
    std::string message;
    EXPECT_EQ(parse(GetParam().args, o, message), ParseResult::Error);
    EXPECT_NE(message.find(GetParam().named), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadOptions,
    ::testing::Values(BadCase{{"--bogus"}, "--bogus"}, BadCase{{"-x"}, "-x"}, BadCase{{"frames"}, "frames"},
                      BadCase{{"--frames"}, "--frames"}, BadCase{{"--frames", "ten"}, "--frames"},
                      BadCase{{"--frames", "-1"}, "--frames"}, BadCase{{"--frames", "4294967296"}, "--frames"},
                      BadCase{{"--frames", "1.5"}, "--frames"}, BadCase{{"--fps", ""}, "--fps"},
                      BadCase{{"--fps", "2000000"}, "--fps"}, BadCase{{"--headless", "--fps", "0"}, "--fps"},
                      BadCase{{"--start-ticks", "x"}, "--start-ticks"}, BadCase{{"--scale", "0"}, "--scale"},
                      BadCase{{"--scale", "17"}, "--scale"}, BadCase{{"--screenshot", "a.png"}, "--screenshot"},
                      BadCase{{"--screenshot", "3:"}, "--screenshot"}, BadCase{{"--screenshot", "x:a.png"}, "--screenshot"},
                      BadCase{{"--dump", "-1:d.txt"}, "--dump"}, BadCase{{"--input"}, "--input"},
                      BadCase{{"--data", ""}, "--data"}, BadCase{{"--gif"}, "--gif"},
                      BadCase{{"--headless=yes"}, "--headless"},
                      BadCase{{"--headless", "--screenshot", "700:a.png"}, "--screenshot"},
                      BadCase{{"--frames", "5", "--dump", "5:d.txt"}, "--dump"},
                      // The window's own options mean nothing headless.
                      BadCase{{"--headless", "--scale", "2"}, "--scale"}, BadCase{{"--aspect", "--headless"}, "--aspect"},
                      BadCase{{"--headless", "--fullscreen"}, "--fullscreen"},
                      // A second value would silently win over the first.
                      BadCase{{"--frames", "5", "--frames", "6"}, "--frames"},
                      BadCase{{"--gif", "a.gif", "--gif=b.gif"}, "--gif"}, BadCase{{"--headless", "--headless"}, "--headless"},
                      BadCase{{"-V", "--version"}, "--version"}));

TEST(Options, HeadlessDefaults) {
    AppOptions o;
    std::string message;
    ASSERT_EQ(parse({"--headless"}, o, message), ParseResult::Run) << message;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.framesGiven);
    EXPECT_EQ(o.frames, 700u);
    EXPECT_EQ(o.fps, 70u);
    EXPECT_EQ(o.startTicks, 0u);
    EXPECT_FALSE(o.startTicksGiven);
    EXPECT_EQ(o.dataDir, "/built/data");
    EXPECT_TRUE(o.inputPath.empty());
    EXPECT_TRUE(o.gifPath.empty());
}

TEST(Options, TheWindowRunsUntilEscUnlessToldOtherwise) {
    AppOptions o;
    std::string message;
    ASSERT_EQ(parse({"--fps", "0", "--scale", "3", "--aspect", "--fullscreen"}, o, message), ParseResult::Run)
        << message;
    EXPECT_FALSE(o.headless);
    EXPECT_FALSE(o.framesGiven);
    EXPECT_EQ(o.fps, 0u);
    EXPECT_EQ(o.scale, 3u);
    EXPECT_TRUE(o.aspect);
    EXPECT_TRUE(o.fullscreen);
}

TEST(Options, ValuesAndRepeatedFilesRelativeToTheStartingDirectory) {
    AppOptions o;
    std::string message;
    ASSERT_EQ(parse({"--headless", "--frames=30", "--fps", "35", "--start-ticks", "4294967295", "--input", "s.txt",
                     "--screenshot", "0:a.png", "--screenshot", "29:sub/b.png", "--dump", "3:/abs/d.txt", "--gif",
                     "../r.gif", "--data", "mydata"},
                    o, message),
              ParseResult::Run)
        << message;
    EXPECT_EQ(o.frames, 30u);
    EXPECT_EQ(o.fps, 35u);
    EXPECT_EQ(o.startTicks, 4294967295u);
    EXPECT_TRUE(o.startTicksGiven);
    const std::string here = o.startDir;
    EXPECT_EQ(o.inputPath, here + "/s.txt");
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[0].frame, 0u);
    EXPECT_EQ(o.screenshots[0].path, here + "/a.png");
    EXPECT_EQ(o.screenshots[1].frame, 29u);
    EXPECT_EQ(o.screenshots[1].path, here + "/sub/b.png");
    ASSERT_EQ(o.dumps.size(), 1u);
    EXPECT_EQ(o.dumps[0].path, "/abs/d.txt");
    EXPECT_EQ(o.gifPath, std::filesystem::path(here + "/../r.gif").lexically_normal().string());
    EXPECT_EQ(o.dataDir, here + "/mydata");
}

TEST(Options, HelpWinsOverEverythingElseThatParses) {
    AppOptions o;
    std::string message;
    EXPECT_EQ(parse({"--headless", "--help"}, o, message), ParseResult::Help);
    EXPECT_EQ(parse({"--help", "--bogus"}, o, message), ParseResult::Error);
    // Repeatable: one file a frame.
    EXPECT_EQ(parse({"--headless", "--dump", "1:a", "--dump", "2:b", "--screenshot", "1:c", "--screenshot", "3:d"}, o,
                    message),
              ParseResult::Run)
        << message;
    EXPECT_EQ(o.dumps.size(), 2u);
}

TEST(Options, VersionNamesTheArithmetic) {
    AppOptions o;
    std::string message;
    for (const char* flag : {"--version", "-V"}) {
        EXPECT_EQ(parse({"--headless", flag}, o, message), ParseResult::Version) << flag;
    }
    EXPECT_EQ(parse({"-h"}, o, message), ParseResult::Help);
    EXPECT_EQ(parse({"--version=1"}, o, message), ParseResult::Error);
    const std::string line = app::versionText();
    EXPECT_EQ(line.rfind("softbody ", 0), 0u) << line;
    EXPECT_NE(line.find(std::string("(extended arithmetic: ") + EXTENDED_ARITHMETIC + ")"), std::string::npos) << line;
#if defined(__x86_64__) && !defined(SOFTBODY_SOFT_EXTENDED)
    EXPECT_NE(line.find("x87"), std::string::npos) << line;
#endif
}

}  // namespace
