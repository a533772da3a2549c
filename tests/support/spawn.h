// Running a program as a child the test can watch: its standard output and
// error into files in its folder (or its standard output into a FIFO the
// test holds), its end waited for with a limit, and, when the test runs as
// root, the same program run as the user nobody (setpriv), so that
// permissions are tried as a normal user meets them.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct Spawned {
    pid_t pid = -1;
};

// What a child came to: its exit status, or the signal that ended it, or
// neither when it was still running at the limit (it is then killed).
struct Ended {
    bool exited = false;
    int status = -1;  // exit status when exited
    int signal = 0;   // the signal that ended it, 0 if none
    bool timedOut = false;
};

// True when the tests run as root: permissions are then tried as nobody.
inline bool runningAsRoot() { return ::geteuid() == 0; }

// The words in front of a command that run it as a normal user: setpriv to
// nobody when root, nothing otherwise.
inline std::vector<std::string> asNormalUser() {
    if (!runningAsRoot()) {
        return {};
    }
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

// Whether a normal user (not the owner, not of the group) may pass through
// every folder above path: a tree cloned into a folder only its owner may
// enter (mktemp -d's) keeps the program and its data from nobody.
inline bool normalUserReaches(const std::string& path) {
    std::string at = path;
    while (!at.empty() && at != "/") {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0 || (S_ISDIR(st.st_mode) && (st.st_mode & S_IXOTH) == 0)) {
            return false;
        }
        const size_t slash = at.find_last_of('/');
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
    return true;
}

// Starts argv in dir, standard input from /dev/null, standard output into
// outPath (a file made or a FIFO's name), standard error into errPath.
inline Spawned spawnIn(const std::string& dir, const std::vector<std::string>& argv, const std::string& outPath,
                       const std::string& errPath) {
    std::string script = "cd \"$0\" && exec \"$@\" </dev/null >\"$OUT\" 2>\"$ERR\"";
    std::vector<std::string> words = {"/bin/sh", "-c", script, dir};
    words.insert(words.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (std::string& w : words) {
        args.push_back(w.data());
    }
    args.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v(*e);
        if (v.rfind("OUT=", 0) != 0 && v.rfind("ERR=", 0) != 0) {
            envText.push_back(v);
        }
    }
    envText.push_back("OUT=" + outPath);
    envText.push_back("ERR=" + errPath);
    std::vector<char*> env;
    for (std::string& e : envText) {
        env.push_back(e.data());
    }
    env.push_back(nullptr);
    Spawned s;
    if (::posix_spawn(&s.pid, "/bin/sh", nullptr, nullptr, args.data(), env.data()) != 0) {
        s.pid = -1;
    }
    return s;
}

// Waits for the child at most `seconds`; one still running then is killed.
inline Ended waitEnded(const Spawned& s, double seconds) {
    Ended e;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int raw = 0;
    for (;;) {
        const pid_t got = ::waitpid(s.pid, &raw, WNOHANG);
        if (got == s.pid) {
            break;
        }
        if (got < 0) {
            return e;
        }
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(s.pid, SIGKILL);
            ::waitpid(s.pid, &raw, 0);
            e.timedOut = true;
            return e;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(raw)) {
        e.exited = true;
        e.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        e.signal = WTERMSIG(raw);
    }
    return e;
}
