/*
 * Runs the softbody executable through the shell and returns its exit status and both output
 * streams, with helpers that read and write whole files. runSoftbody quotes the variable parts of
 * its command, sends the output to two files in the run's directory, then reads and removes them.
 */
#include "run_support.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        // A single quote cannot stand inside single quotes, so the string is closed, an escaped
        // quote added and the string reopened: a'b becomes 'a'\''b'.
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

}  // namespace

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeWholeFileOrFail(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

ChildRun runSoftbody(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::filesystem::create_directories(dir);
    const std::string outPath = dir + "/.stdout";
    const std::string errPath = dir + "/.stderr";
    std::string command = "cd " + quote(dir) + " && env";
    for (const std::string& e : env) {
        // Entries follow env directly, so they may also be its options or a command that wraps
        // softbody.
        command += " " + quote(e);
    }
    command += " " + quote(SOFTBODY_EXE);
    for (const std::string& a : args) {
        command += " " + quote(a);
    }
    command += " >" + quote(outPath) + " 2>" + quote(errPath) + " </dev/null";
    const int raw = std::system(command.c_str());
    ChildRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readWholeFile(outPath);
    run.err = readWholeFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}
