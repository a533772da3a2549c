#include "frontend/app/data_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "driver/demo.h"

namespace app {

namespace fs = std::filesystem;

namespace {

std::string canonicalOrEmpty(const fs::path& p) {
    std::error_code ec;
    const fs::path c = fs::weakly_canonical(p, ec);
    return ec ? std::string() : c.string();
}

fs::path programPath(const char* argv0) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        return self;
    }
    if (argv0 != nullptr && fs::path(argv0).has_parent_path()) {
        return fs::absolute(argv0, ec);
    }
    return {};
}

}  // namespace

DataPlaces dataPlacesOf(const char* argv0, const std::string& currentDir, const std::string& installedDir,
                        const std::string& buildDir, const std::string& sourceDataDir) {
    DataPlaces p;
    if (const char* env = std::getenv("SOFTBODY_DATA"); env != nullptr && *env != '\0') {
        p.environment = fs::absolute(env).lexically_normal().string();
    }
    p.currentDir = currentDir;
    p.installed = installedDir;
    const fs::path program = programPath(argv0);
    if (!program.empty()) {
        const fs::path folder = program.parent_path();
        p.besideProgram = (folder / ".." / "share" / "softbody").lexically_normal().string();
        const std::string here = canonicalOrEmpty(folder);
        if (!buildDir.empty() && !here.empty() && here == canonicalOrEmpty(buildDir)) {
            p.sourceTree = sourceDataDir;
        }
    }
    return p;
}

bool holdsDemoFiles(const std::string& dir) {
    if (dir.empty()) {
        return false;
    }
    std::error_code ec;
    for (const char* name : DEMO_FILES) {
        if (!fs::is_regular_file(fs::path(dir) / name, ec)) {
            return false;
        }
    }
    return true;
}

std::string dataDirFault(const std::string& dir) {
    std::error_code ec;
    std::string missing;
    for (const char* name : DEMO_FILES) {
        if (!fs::is_regular_file(fs::path(dir) / name, ec)) {
            missing += (missing.empty() ? "" : ", ") + std::string(name);
        }
    }
    return missing.empty() ? std::string() : "softbody: " + dir + " lacks the demo's " + missing;
}

std::string findDataDir(const DataPlaces& places, std::string& message) {
    if (!places.environment.empty()) {
        return places.environment;
    }
    std::string looked;
    for (const std::string* dir : {&places.currentDir, &places.besideProgram, &places.installed, &places.sourceTree}) {
        if (dir->empty()) {
            continue;
        }
        if (holdsDemoFiles(*dir)) {
            return *dir;
        }
        looked += (looked.empty() ? "" : ", ") + *dir;
    }
    std::string names;
    for (const char* name : DEMO_FILES) {
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    message = "softbody: the demo's files (" + names + ") are in none of: " + looked +
              " (give --data DIR or set SOFTBODY_DATA)";
    return {};
}

}  // namespace app
