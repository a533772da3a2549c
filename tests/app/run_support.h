// Running build/softbody as a child process from a test.
#pragma once

#include <string>
#include <vector>

struct ChildRun {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs softbody with the arguments in directory dir (created if needed),
// with extra environment settings ("NAME=value") in front.
ChildRun runSoftbody(const std::string& dir, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {});

std::string readWholeFile(const std::string& path);
void writeWholeFileOrFail(const std::string& path, const std::string& text);
