// Runs the demo in-process on the headless machine from a data directory
// of its own: the demo's files copied from data/, any of them replaced.
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include "driver/demo.h"
#include "frontend/headless/headless_host.h"
#include "input/ticks.h"
#include "platform/devices.h"
#include "sim/test_bodies.h"
#include "support/machine.h"

class DemoTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        resetSimulation();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        savedDir = here;
        dir = scratchDir();
        for (const char* name : {"cubeh.ent", "flagpole.ent", "world.dat", "da.PAL"}) {
            std::filesystem::copy_file(std::string(SOFTBODY_SOURCE_DIR) + "/data/" + name, dir + "/" + name);
        }
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(savedDir.c_str()), 0);
        resetSimulation();
    }

    void replace(const std::string& name, const std::string& text) { writeText(dir + "/" + name, text); }

    // A scene of one resting point for slot 0, nothing in slot 1, and a
    // still world: what the driver itself does is all that happens.
    void stillScene() {
        replace("cubeh.ent", "1 0 0 1 0 0\n0 0 0 1\n");
        replace("flagpole.ent", "");
        replace("world.dat", "0 0 0\n-1000 1000\n0 0 0 0\n");
    }

    // Moves the virtual clock on until the low tick count has advanced by
    // ticks from start.
    static void runClockTo(uint16_t start, uint16_t ticks) {
        while (static_cast<uint16_t>(readTicksLow() - start) < ticks) {
            headless::advance(1000000);
        }
    }

    std::string dir;
    std::string savedDir;
};
