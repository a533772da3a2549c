// A fresh machine for each test: every device at power-on and the
// program's shared tables back to their start-of-run values.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "display/graphics.h"
#include "driver/demo.h"
#include "frontend/headless/headless_host.h"
#include "input/keyboard.h"
#include "platform/devices.h"

inline void freshMachine(uint32_t startTicks = 0) {
    headless::start(startTicks);
    resetProgramGlobals();
}

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { freshMachine(); }
};

// Everything the code under test prints to standard output.
class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        ::testing::internal::CaptureStdout();
    }
    ~StdoutCapture() {
        if (!taken_) {
            take();
        }
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    std::string take() {
        std::fflush(stdout);
        taken_ = true;
        return ::testing::internal::GetCapturedStdout();
    }

private:
    bool taken_ = false;
};

// A scratch directory of its own for each test, made empty.
inline std::string scratchDir() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    const std::string dir = std::string(SOFTBODY_BINARY_DIR) + "/test-scratch/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
