/*
 * Feeds argument lists to the option parser and compares the result code, the one-line message and
 * the filled AppOptions with what is expected. Calls go through parse(), which builds an argv and
 * passes the message back by reference. Two parameterised suites hold the refusals, one checking
 * just the option named and one the exact text. The OptionTable tests walk app::optionTable() and
 * judge each row by its own fields, so a new row is covered without a new test. The Options tests
 * look at the values that land in AppOptions, and nothing here starts the program itself.
 */
#include "frontend/app/options.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "util/extended.h"

namespace {

using app::AppOptions;
using app::ParseResult;

// Takes args by value because it puts the program name in front, so a case lists just what a user
// types after the command. "/built/data" is the built-in data directory, which HeadlessDefaults
// expects back in dataDir.
ParseResult parse(std::vector<std::string> args, AppOptions& o, std::string& message) {
    args.insert(args.begin(), "softbody");
    std::vector<const char*> argv;
    // The loop variable has to be a reference: c_str() of a copy would dangle once the iteration
    // ended. The pointers are also collected after the insertion above, which moves the strings.
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    return app::parseOptions(static_cast<int>(argv.size()), argv.data(), "/built/data", o, message);
}

struct BadCase {
    std::vector<std::string> args;
    const char* named;  // what the message must name
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a failing case would be shown as raw bytes.
void PrintTo(const BadCase& b, std::ostream* os) {
    for (const std::string& a : b.args) {
        *os << a << ' ';
    }
}

class BadOptions : public ::testing::TestWithParam<BadCase> {};

// Matches the message by the option it names and by the absence of a newline, so the wording may
// change without touching these cases. The exact texts are held by Refusals below.
TEST_P(BadOptions, AreRefusedWithOneLineNamingTheOption) {
    AppOptions o;
    std::string message;
    EXPECT_EQ(parse(GetParam().args, o, message), ParseResult::Error);
    EXPECT_NE(message.find(GetParam().named), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

// Many cases sit just past a limit: 4294967296 is one more than 32 bits hold, and 17 is one over
// the largest scale. Frames count from 0, so "5:d.txt" with --frames 5 asks for a frame after the
// last one, 4; "700:a.png" does the same for the headless default of 700 frames. Options that
// clash are given in both orders, as in "--aspect --headless", since the order must not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadOptions,
    ::testing::Values(BadCase{{"--bogus"}, "--bogus"}, BadCase{{"-x"}, "-x"}, BadCase{{"frames"}, "frames"},
                      BadCase{{"--frames"}, "--frames"}, BadCase{{"--frames", "ten"}, "--frames"},
                      BadCase{{"--frames", "-1"}, "--frames"}, BadCase{{"--frames", "4294967296"}, "--frames"},
                      BadCase{{"--frames", "1.5"}, "--frames"}, BadCase{{"--fps", ""}, "--fps"},
                      BadCase{{"--fps", "2000000"}, "--fps"}, BadCase{{"--headless", "--fps", "0"}, "--fps"},
                      BadCase{{"--start-ticks", "x"}, "--start-ticks"}, BadCase{{"--scale", "0"}, "--scale"},
                      BadCase{{"--scale", "17"}, "--scale"}, BadCase{{"--screenshot-scale", "0"}, "--screenshot-scale"},
                      BadCase{{"--screenshot-scale", "x"}, "--screenshot-scale"},
                      BadCase{{"--screenshot-scale", "2", "--screenshot-scale", "3"}, "--screenshot-scale"},
                      BadCase{{"--screenshot", "a.png"}, "--screenshot"},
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

// The refusals word for word: scripts and people match on them.
struct Refusal {
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const Refusal& r, std::ostream* os) {
    for (const std::string& a : r.args) {
        *os << a << ' ';
    }
}

class Refusals : public ::testing::TestWithParam<Refusal> {};

// Compares the whole message, so one changed character fails. The expected texts end without a
// newline: the parser returns the bare line.
TEST_P(Refusals, SayExactlyThis) {
    AppOptions o;
    std::string message;
    EXPECT_EQ(parse(GetParam().args, o, message), ParseResult::Error);
    EXPECT_EQ(message, GetParam().message);
}

// A repeated option is named by its second spelling: "-h --help" complains about --help,
// "--version -V" about -V. "--headless --fps 0" passes the range check, which starts at 0, and is
// refused later because the run has no window. With --frames 0 there is no last frame, so the
// range reads "0 to none".
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        Refusal{{"--bogus=3"}, "softbody: unknown option '--bogus=3' (try --help)"},
        Refusal{{"-h=1"}, "softbody: unknown option '-h=1' (try --help)"},
        Refusal{{"--headless", "run"}, "softbody: unknown option 'run' (try --help)"},
        Refusal{{"--frames"}, "softbody: --frames needs a value (try --help)"},
        Refusal{{"--aspect=yes"}, "softbody: --aspect takes no value"},
        Refusal{{"--help="}, "softbody: --help takes no value"},
        Refusal{{"--frames", "ten"}, "softbody: --frames 'ten': expected a whole number from 0 to 4294967295"},
        Refusal{{"--scale=0"}, "softbody: --scale '0': expected a whole number from 1 to 16"},
        Refusal{{"--fps", "1000001"}, "softbody: --fps '1000001': expected a whole number from 0 to 1000000"},
        Refusal{{"--input="}, "softbody: --input needs a file"},
        Refusal{{"--data", ""}, "softbody: --data needs a directory"},
        Refusal{{"--dump", "x"}, "softbody: --dump 'x': expected N:FILE, N a frame number from 0"},
        Refusal{{"-h", "--help"}, "softbody: --help given twice"},
        Refusal{{"--version", "-V"}, "softbody: -V given twice"},
        // Refused before its value is looked at.
        Refusal{{"--frames=5", "--frames"}, "softbody: --frames given twice"},
        Refusal{{"--record", "a", "--record", ""}, "softbody: --record given twice"},
        // The first window option given is the one named.
        Refusal{{"--fullscreen", "--scale", "2", "--headless"},
                "softbody: --fullscreen is for the window; --headless has none"},
        Refusal{{"--headless", "--fps", "0"},
                "softbody: --fps 0 (unpaced) needs the window; headless runs need 1 to 1000000"},
        Refusal{{"--frames", "5", "--screenshot", "5:/a.png"},
                "softbody: --screenshot 5:/a.png: the run has 5 frames (0 to 4)"},
        Refusal{{"--frames", "0", "--dump", "0:/d"}, "softbody: --dump 0:/d: the run has 0 frames (0 to none)"},
        Refusal{{"--headless", "--aspect"},
                "softbody: --aspect is for the window, a --video capture or a --screenshot; this headless run has none"},
        Refusal{{"--headless", "--scale", "2", "--screenshot", "1:a.png"},
                "softbody: --scale is for the window or a --video capture; this headless run has neither"},
        Refusal{{"--headless", "--screenshot-scale", "2"},
                "softbody: --screenshot-scale is for the window's F12 or a --screenshot; this headless run has neither"},
        Refusal{{"--screenshot-scale=17"}, "softbody: --screenshot-scale '17': expected a whole number from 1 to 16"},
        Refusal{{"--from", "5", "--to", "5"}, "softbody: --from 5 is not before --to 5: the capture would hold no frame"},
        Refusal{{"--to", "0"}, "softbody: --to '0': expected a whole number from 1 to 4294967295"},
        Refusal{{"--capture-format", "avi"}, "softbody: --capture-format 'avi': expected apng, mp4, webm or gif"}));

// A value each kind of placeholder takes.
std::string goodValue(const app::OptionSpec& option) {
    // The row must have a placeholder, since building a string from a null pointer is undefined;
    // the caller tests for it first.
    const std::string p = option.placeholder;
    // "1" lies inside the number ranges tested above, including those that start at 1, and frame 0
    // exists in a run of at least one frame. Other placeholders are taken for paths and get "f",
    // so a new kind with a stricter form needs its own branch here.
    return p == "N" ? "1" : p == "N:FILE" ? "0:f" : p == "FORMAT" ? "mp4" : "f";
}

// Every option of the table: parsed, refused and listed as its row says.
TEST(OptionTable, EveryRowIsReadAndListedAsItSays) {
    const std::string usage = app::usageText();
    for (const app::OptionSpec& option : app::optionTable()) {
        // Adds the row's name to the failures reported below; without it a failed check in this
        // loop would not say which option it was about.
        SCOPED_TRACE(option.name);
        const std::string name = option.name;
        const std::string value = option.placeholder != nullptr ? goodValue(option) : "";
        const std::vector<std::string> once =
            option.placeholder != nullptr ? std::vector<std::string>{name, value} : std::vector<std::string>{name};
        AppOptions o;
        std::string message;
        // Without --headless: a window run.
        const ParseResult alone = parse(once, o, message);
        if (option.scope == app::Scope::Headless) {
            EXPECT_EQ(alone, ParseResult::Error);
            EXPECT_EQ(message, "softbody: " + name + " is for --headless runs; the window has none");
        } else {
            // Asks for "not Error" rather than Run, because --help and --version alone give Help
            // and Version.
            EXPECT_NE(alone, ParseResult::Error) << message;
        }

        // A second time: kept when repeatable, else refused naming it.
        std::vector<std::string> twice = once;
        // Doubles the whole list, value included: "--frames 1" becomes "--frames 1 --frames 1".
        // The same value given twice is still a repeat.
        twice.insert(twice.end(), once.begin(), once.end());
        if (option.repeatable) {
            // Compared with the single use rather than with Run, so that a row refused in a window
            // run for its scope may be repeatable too.
            EXPECT_EQ(parse(twice, o, message), alone) << message;
        } else {
            EXPECT_EQ(parse(twice, o, message), ParseResult::Error);
            EXPECT_EQ(message, "softbody: " + name + " given twice");
        }
        if (option.alias != nullptr) {
            // No value stands between the two, so this form suits an alias of an option that takes
            // none. The long name comes second and is the one the message must give.
            EXPECT_EQ(parse({option.alias, name}, o, message), ParseResult::Error);
            EXPECT_EQ(message, "softbody: " + name + " given twice");
        }

        // A value where it takes none, none where it needs one.
        if (option.placeholder == nullptr) {
            EXPECT_EQ(parse({name + "=x"}, o, message), ParseResult::Error);
            EXPECT_EQ(message, "softbody: " + name + " takes no value");
        } else {
            EXPECT_EQ(parse({name}, o, message), ParseResult::Error);
            EXPECT_EQ(message, "softbody: " + name + " needs a value (try --help)");
            // The joined form, name=value, must end as the form with two arguments did.
            EXPECT_EQ(parse({name + "=" + value}, o, message), alone) << message;
        }

        // In a headless run.
        std::vector<std::string> headless = once;
        // --headless goes last, so a parser that judged an option's scope while still reading the
        // arguments would fail here.
        headless.push_back("--headless");
        // What these change is a capture's, which a headless run has only
        // with --video (refused without: see the refusals above).
        if (name == "--scale" || name == "--aspect" || name == "--video-lossless") {
            headless.insert(headless.end(), {"--video", "f.mp4"});
        }
        // And the screenshots' scale is a --screenshot's.
        if (name == "--screenshot-scale") {
            headless.insert(headless.end(), {"--screenshot", "0:g.png"});
        }
        // A second --headless would be refused as a repeat, and the other two do not give Run.
        // Leaving here also passes over the listing check below; the place of these rows in the
        // help is checked by the heading test further down.
        if (name == "--headless" || name == "--help" || name == "--version") {
            continue;
        }
        const ParseResult inHeadless = parse(headless, o, message);
        if (option.scope == app::Scope::Window) {
            EXPECT_EQ(inHeadless, ParseResult::Error);
            EXPECT_EQ(message, "softbody: " + name + " is for the window; --headless has none");
        } else {
            EXPECT_EQ(inHeadless, ParseResult::Run) << message;
        }

        // Listed in --help: "  --name, -a PLACEHOLDER" at the start of a line.
        std::string label = "\n  " + name;
        if (option.alias != nullptr) {
            label += std::string(", ") + option.alias;
        }
        if (option.placeholder != nullptr) {
            label += std::string(" ") + option.placeholder;
        }
        // The space after the label marks its end, as in "\n  --start-ticks N ". Without it an
        // option that takes no value could be matched by a longer name with the same beginning.
        EXPECT_NE(usage.find(label + " "), std::string::npos) << usage;
    }
}

// Long names and aliases go into one list, so an alias that two rows share is found as well as a
// repeated long name.
TEST(OptionTable, NamesAreOneOptionEach) {
    std::vector<std::string> names;
    for (const app::OptionSpec& option : app::optionTable()) {
        // rfind with position 0 can match at the very start only, which makes it a "starts with"
        // test.
        EXPECT_EQ(std::string(option.name).rfind("--", 0), 0u) << option.name;
        names.push_back(option.name);
        if (option.alias != nullptr) {
            EXPECT_EQ(std::string(option.alias).size(), 2u) << option.alias;
            names.push_back(option.alias);
        }
        EXPECT_NE(option.take, nullptr) << option.name;
        EXPECT_NE(std::string(option.help), "") << option.name;
    }
    // adjacent_find compares neighbours only, so the names are sorted first to bring equal ones
    // together.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST(OptionTable, HelpListsTheWindowOptionsAndKeysUnderTheirHeadings) {
    const std::string usage = app::usageText();
    EXPECT_EQ(usage.rfind("Usage: softbody [options]\n", 0), 0u);
    EXPECT_EQ(usage.back(), '\n');
    const size_t windowOnly = usage.find("\nWindow only:\n");
    const size_t keys = usage.find("\nThe window keeps these keys for itself");
    // The positions are compared as numbers below, and npos is the largest of them, so a missing
    // heading has to stop the test here.
    ASSERT_NE(windowOnly, std::string::npos) << usage;
    ASSERT_NE(keys, std::string::npos) << usage;
    EXPECT_LT(windowOnly, keys);
    // The headless options' heading, if any option has it, comes between.
    const size_t headlessOnly = std::min(usage.find("\nHeadless only:\n"), keys);
    // When no option is headless only, the min above turns npos into the position of the keys. The
    // headless part is then empty and no row can fall into it.
    EXPECT_LT(windowOnly, headlessOnly);
    for (const app::OptionSpec& option : app::optionTable()) {
        const size_t at = usage.find(std::string("\n  ") + option.name);
        const app::Scope under = at < windowOnly     ? app::Scope::Both
                                 : at < headlessOnly ? app::Scope::Window
                                 : at < keys         ? app::Scope::Headless
                                                     : app::Scope::Both;
        // Also catches a row that is not listed at all, since npos is greater than keys.
        EXPECT_LT(at, keys) << option.name;
        EXPECT_EQ(under, option.scope) << option.name;
    }
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(app::windowKeys().empty());
    for (const app::WindowKey& k : app::windowKeys()) {
        const size_t at = usage.find(std::string("\n  ") + k.key + " ");
        // npos would satisfy this comparison, hence the second check.
        EXPECT_GT(at, keys) << k.key;
        EXPECT_NE(at, std::string::npos) << k.key;
    }
    // A help line's continuation goes under its first line.
    EXPECT_NE(usage.find("\n  --start-ticks N      BIOS tick count at start; seeds the random generator\n"
                         "                       (headless default 0, window default: ticks since midnight)\n"),
              std::string::npos)
        << usage;
}

// --headless alone already sets a frame limit: framesGiven is true with 700 frames, 10 seconds at
// 70 a second. startTicks is 0 while startTicksGiven stays false, which tells the default from a 0
// the user typed.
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

// framesGiven stays false, so the run has no frame limit. --fps 0, refused for headless runs, is a
// valid value here.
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
    // Mixes the joined and the two-argument forms, and uses the edges: 29 is the last of 30
    // frames, 4294967295 the largest 32-bit tick count.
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
    // The parser fills startDir itself; relative paths are expected to be joined to it, while the
    // absolute /abs/d.txt stays as given.
    const std::string here = o.startDir;
    EXPECT_EQ(o.inputPath, here + "/s.txt");
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[0].frame, 0u);
    EXPECT_EQ(o.screenshots[0].path, here + "/a.png");
    EXPECT_EQ(o.screenshots[1].frame, 29u);
    EXPECT_EQ(o.screenshots[1].path, here + "/sub/b.png");
    ASSERT_EQ(o.dumps.size(), 1u);
    EXPECT_EQ(o.dumps[0].path, "/abs/d.txt");
    // The expected path is normalised as text: from /a/b, "../r.gif" becomes /a/r.gif.
    EXPECT_EQ(o.gifPath, std::filesystem::path(here + "/../r.gif").lexically_normal().string());
    EXPECT_EQ(o.dataDir, here + "/mydata");
}

TEST(Options, HelpWinsOverEverythingElseThatParses) {
    AppOptions o;
    std::string message;
    EXPECT_EQ(parse({"--headless", "--help"}, o, message), ParseResult::Help);
    // Help does not hide a mistake: an unknown option after --help still makes the whole line an
    // error.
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
    // Ties the text to the EXTENDED_ARITHMETIC of this build, so the test holds for whichever
    // arithmetic was compiled in.
    EXPECT_NE(line.find(std::string("(extended arithmetic: ") + EXTENDED_ARITHMETIC + ")"), std::string::npos) << line;
#if defined(__x86_64__) && !defined(SOFTBODY_SOFT_EXTENDED)
    // On x86-64 the hardware arithmetic is expected unless the build asked for the software one.
    EXPECT_NE(line.find("x87"), std::string::npos) << line;
#endif
}

}  // namespace
