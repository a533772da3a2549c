/*
 * Collects the folders that may hold the demo's data and settles on one. dataPlacesOf fills a
 * DataPlaces from the environment, the caller's paths and the running program's location;
 * findDataDir then tries them in order. A folder from the environment is final: it only has to
 * pass unusableDataDir, and the other places are not tried, while those must pass holdsDemoFiles.
 */
#include "frontend/app/data_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "driver/demo.h"
#include "util/input_file.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Resolves links in the part of p that exists, so two spellings of one folder compare equal; "" on
// failure.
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
    // A bare name such as "softbody" was found through PATH; made absolute, it would wrongly point
    // into the current folder.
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
        std::error_code ec;
        const fs::path whole = fs::absolute(env, ec);
        p.environment = (ec ? fs::path(env) : whole).lexically_normal().string();
    }
    p.currentDir = currentDir;
    p.installed = installedDir;
    const fs::path program = programPath(argv0);
    if (!program.empty()) {
        const fs::path folder = program.parent_path();
        // /opt/bin/softbody gives /opt/share/softbody; the ".." is removed as text, with no link
        // followed.
        p.besideProgram = (folder / ".." / "share" / "softbody").lexically_normal().string();
        const std::string here = canonicalOrEmpty(folder);
        // Two failed lookups would both be "" and compare equal, hence the test of here.
        if (!buildDir.empty() && !here.empty() && here == canonicalOrEmpty(buildDir)) {
            p.sourceTree = sourceDataDir;
        }
    }
    return p;
}

bool holdsDemoFiles(const std::string& dir) {
    // An empty dir would make the names relative to the current folder.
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
    // Goes on past the first missing file, unlike holdsDemoFiles, to name them together.
    for (const char* name : DEMO_FILES) {
        if (!fs::is_regular_file(fs::path(dir) / name, ec)) {
            missing += (missing.empty() ? "" : ", ") + std::string(name);
        }
    }
    return missing.empty() ? std::string() : "softbody: " + dir + " lacks the demo's " + missing;
}

std::string findDataDir(const DataPlaces& places, std::string& message) {
    if (!places.environment.empty()) {
        // An empty message means the folder serves, even if it lacks the demo's files.
        message = unusableDataDir(places.environment, "SOFTBODY_DATA " + places.environment);
        return message.empty() ? places.environment : std::string();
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

std::string unusableDataDir(const std::string& dir, const std::string& named) {
    std::error_code ec;
    // Follows links, so a link to a folder passes as a folder.
    const fs::file_status st = fs::status(dir, ec);
    if (st.type() == fs::file_type::not_found) {
        return "softbody: " + named + ": " + std::strerror(ec ? ec.value() : ENOENT);
    }
    if (ec || st.type() == fs::file_type::none) {
        // A loop of links, a folder on the way that may not be searched.
        return "softbody: " + named + ": " + std::strerror(ec ? ec.value() : EIO);
    }
    if (st.type() != fs::file_type::directory) {
        return "softbody: " + named + ": not a directory (" + describeFileType(st.type()) + ")";
    }
    // For a folder, X_OK asks for permission to enter it, not to list it.
    if (::access(dir.c_str(), X_OK) != 0) {
        return "softbody: " + named + ": " + std::strerror(errno);
    }
    return {};
}

}  // namespace app
