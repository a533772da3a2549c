// Where softbody finds the demo's files when --data does not say.
#pragma once

#include <string>
#include <vector>

namespace app {

// The places, in the order they are tried.  An empty string is a place
// this run does not have.
struct DataPlaces {
    std::string environment;    // $SOFTBODY_DATA: taken as it is, like --data
    std::string currentDir;     // taken when it holds the demo's files
    std::string besideProgram;  // <the program's folder>/../share/softbody
    std::string installed;      // <install prefix>/share/softbody
    std::string sourceTree;     // the source tree's data/, only for a program
                                //   run from its build tree
};

// The places of this process: the environment, the current folder, the
// program's own path (read from /proc/self/exe, else argv0).
DataPlaces dataPlacesOf(const char* argv0, const std::string& currentDir, const std::string& installedDir,
                        const std::string& buildDir, const std::string& sourceDataDir);

// True when dir holds every file the program reads at start-up.
bool holdsDemoFiles(const std::string& dir);

// The demo's files dir lacks, as one line for --where ("softbody: DIR
// lacks the demo's world.dat, da.PAL"); "" when it holds every one.
std::string dataDirFault(const std::string& dir);

// The first place that serves, absolute; "" when none does, with message
// one line naming the places looked in (or, for $SOFTBODY_DATA, what
// unusableDataDir says of it).
std::string findDataDir(const DataPlaces& places, std::string& message);

// Why dir cannot be the data folder at all, as one line naming it as the
// user did (named: "--data DIR", "SOFTBODY_DATA DIR"): nothing there
// ("softbody: --data DIR: No such file or directory"), a loop of links or a
// folder on the way that may not be searched (the system's words for it),
// something else than a folder ("not a directory (a regular file)"), a
// folder that may not be entered.  "" when it can be entered; whether it
// holds the demo's files is the loaders' to tell.
std::string unusableDataDir(const std::string& dir, const std::string& named);

}  // namespace app
