// Where softbody looks for the demo's files when --data does not say.
#include "frontend/app/data_dir.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "driver/demo.h"
#include "support/machine.h"

namespace {

// Makes dir with a one-byte file under each name in DEMO_FILES. That is enough here, as the cases
// differ in which names are present and not in what the files hold.
std::string withDemoFiles(const std::string& dir) {
    std::filesystem::create_directories(dir);
    for (const char* name : DEMO_FILES) {
        // The stream is a temporary, closed at the end of the statement, so the file is there
        // before the search begins.
        std::ofstream(dir + "/" + name) << "x";
    }
    return dir;
}

TEST(DataDir, TheFirstPlaceThatHoldsTheFilesServes) {
    const std::string root = scratchDir();
    const std::string full = withDemoFiles(root + "/full");
    const std::string alsoFull = withDemoFiles(root + "/also");
    const std::string empty = root + "/empty";
    std::filesystem::create_directories(empty);
    const std::string partial = root + "/partial";
    std::filesystem::create_directories(partial);
    std::ofstream(partial + "/cubeh.ent") << "x";

    struct Case {
        const char* name;
        app::DataPlaces places;
        std::string found;  // "" when none serves
    };
    // The places are filled in by position, so reordering the fields of DataPlaces changes what
    // the cases mean. Later places often hold alsoFull, so that a search which skips the right one
    // returns a different path. In the first case the environment's folder wins although it lacks
    // the files.
    const Case cases[] = {
        {"the environment is taken as it is", {empty, full, full, full, full}, empty},
        {"the current folder when it holds them", {"", full, alsoFull, alsoFull, alsoFull}, full},
        {"a current folder without them is passed over", {"", empty, full, alsoFull, alsoFull}, full},
        {"one file is not enough", {"", partial, "", alsoFull, ""}, alsoFull},
        {"the installed folder", {"", empty, "", full, alsoFull}, full},
        {"the source tree last", {"", empty, empty, empty, full}, full},
        {"none", {"", empty, partial, root + "/missing", ""}, ""},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(app::findDataDir(c.places, message), c.found) << c.name;
        if (c.found.empty()) {
            // One line naming every place looked in.
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
            // These are the folders of the "none" case; another case that finds nothing would have
            // to use the same three.
            for (const std::string& dir : {empty, partial, root + "/missing"}) {
                EXPECT_NE(message.find(dir), std::string::npos) << message;
            }
        }
    }
}

TEST(DataDir, TheSourceTreeOnlyForAProgramInItsBuildTree) {
    const std::string root = scratchDir();
    // On Linux this link leads to the running test program, so here is a folder that really lies
    // in the build tree, while root stands for a program kept elsewhere.
    const std::string here = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(app::dataPlacesOf(nullptr, root, "/inst", here, "/src/data").sourceTree, "/src/data");
    EXPECT_EQ(app::dataPlacesOf(nullptr, root, "/inst", root, "/src/data").sourceTree, "");
    // With the program in /b/tests this is /b/share/softbody. The ".." is folded in the text
    // alone, so the folder need not exist.
    EXPECT_EQ(app::dataPlacesOf(nullptr, root, "/inst", here, "/src/data").besideProgram,
              (std::filesystem::path(here) / ".." / "share" / "softbody").lexically_normal().string());
}

}  // namespace
