// Running build/softbody as a child process from a test.  SOFTBODY_EXE is
// its path, defined for the test programs that need it.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct ChildRun {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

namespace child_detail {

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

}  // namespace child_detail

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeWholeFileOrFail(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// Runs softbody with the arguments in directory dir (created if needed),
// through env(1) with the given settings in front ("NAME=value", "-u NAME").
inline ChildRun runSoftbody(const std::string& dir, const std::vector<std::string>& args,
                            const std::vector<std::string>& env = {}) {
    std::filesystem::create_directories(dir);
    const std::string outPath = dir + "/.stdout";
    const std::string errPath = dir + "/.stderr";
    std::string command = "cd " + child_detail::quote(dir) + " && env";
    for (const std::string& e : env) {
        command += " " + child_detail::quote(e);
    }
    command += " " + child_detail::quote(SOFTBODY_EXE);
    for (const std::string& a : args) {
        command += " " + child_detail::quote(a);
    }
    command += " >" + child_detail::quote(outPath) + " 2>" + child_detail::quote(errPath) + " </dev/null";
    const int raw = std::system(command.c_str());
    ChildRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readWholeFile(outPath);
    run.err = readWholeFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}
