#include "frontend/common/finish.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/safe_file.h"

namespace common {

namespace {

Finisher finisher = nullptr;
bool unwrittenFiles = false;

volatile std::sig_atomic_t stopSignalSeen = 0;

// WASI has no sigaction (the web page's module): no signal can stop a run
// or end the process there, so none is caught.
#if !defined(__wasi__)

// The disposition each signal had before ours, restored before the signal
// is raised again (the default, or a sanitizer's own handler).
struct sigaction previous[NSIG];

// Signals whose default ends the process, besides the stop signals.
const int TERMINATING[] = {SIGQUIT, SIGILL,  SIGABRT,   SIGFPE,  SIGSEGV, SIGBUS, SIGALRM, SIGUSR1,
                           SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGSYS,  SIGIO,
#ifdef SIGPWR
                           SIGPWR,
#endif
#ifdef SIGSTKFLT
                           SIGSTKFLT,
#endif
};

void removeTemporaries() {
    for (int i = 0; i < TEMPORARY_SLOTS; ++i) {
        if (const char* path = temporaryFileAt(i)) {
            ::unlink(path);
        }
    }
}

// How long the run has, after a stop signal, to end itself before it is
// ended as a second signal would end it.  A run that is not blocked ends
// within a frame or two; this is for one that is: a write to a FIFO or a
// pipe whose reader has stopped reading (the signal interrupts the call it
// is blocked in, but the end of the run writes again, and would block
// again with no signal left to come).
constexpr unsigned STOP_GRACE_SECONDS = 2;

// Removes the temporary files and puts the old disposition back.  A fault
// the processor raised (a bad address, a bad instruction) happens again as
// the handler returns and meets that disposition; any other signal is
// raised again, to be delivered as the handler returns.  The alarm a stop
// signal set ends the process by that stop signal.
void endBySignal(int sig, siginfo_t* info, void*) {
    removeTemporaries();
    if (sig == SIGALRM && stopSignalSeen != 0) {
        sig = stopSignalSeen;
    }
    ::sigaction(sig, &previous[sig], nullptr);
    const bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
    if (!(fault && info != nullptr && info->si_code > 0)) {
        ::raise(sig);
    }
}

void onStopSignal(int sig, siginfo_t* info, void* context) {
    if (stopSignalSeen != 0) {
        endBySignal(sig, info, context);
        return;
    }
    stopSignalSeen = sig;
    ::alarm(STOP_GRACE_SECONDS);
}

// Installs handler for sig unless the process was started with it ignored.
// A call the signal interrupts is restarted, but for the stop signals: a
// write blocked on a FIFO or a pipe fails (EINTR), so that the run goes on
// to its end.
void take(int sig, void (*handler)(int, siginfo_t*, void*)) {
    // Static, not on the stack: GCC 12 at -O3 takes the copy into previous[]
    // for a use of a dangling pointer to a local (a false
    // -Wdangling-pointer).  take runs only at start, never in a handler.
    static struct sigaction now;
    now = {};
    if (::sigaction(sig, nullptr, &now) != 0 || ((now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN)) {
        return;
    }
    const bool ours = (now.sa_flags & SA_SIGINFO) != 0 &&
                      (now.sa_sigaction == endBySignal || now.sa_sigaction == onStopSignal);
    if (!ours) {
        previous[sig] = now;
    }
    struct sigaction mine {};
    mine.sa_sigaction = handler;
    sigemptyset(&mine.sa_mask);
    mine.sa_flags = handler == onStopSignal ? SA_SIGINFO : SA_RESTART | SA_SIGINFO;
    ::sigaction(sig, &mine, nullptr);
}

void ignore(int sig) {
    struct sigaction mine {};
    mine.sa_handler = SIG_IGN;
    sigemptyset(&mine.sa_mask);
    ::sigaction(sig, &mine, nullptr);
}

void takeTerminating() {
    for (int sig : TERMINATING) {
        take(sig, endBySignal);
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        take(sig, endBySignal);
    }
    ignore(SIGXFSZ);
}

#endif  // !defined(__wasi__)

}  // namespace

void setFinisher(Finisher f) { finisher = f; }

void noteUnwrittenFiles() { unwrittenFiles = true; }

void finishAndExit(int status) {
    if (finisher != nullptr) {
        // Cleared first: a finisher that itself ends the program runs once.
        Finisher f = finisher;
        finisher = nullptr;
        f();
    }
    std::fflush(stdout);
    std::exit(status == 0 && unwrittenFiles ? 1 : status);
}

#if defined(__wasi__)

void catchStopSignals(bool) { stopSignalSeen = 0; }

void removeTemporariesOnSignals() {}

#else

void catchStopSignals(bool withInterrupt) {
    stopSignalSeen = 0;
    take(SIGHUP, onStopSignal);
    if (withInterrupt) {
        take(SIGINT, onStopSignal);
        take(SIGTERM, onStopSignal);
    }
    takeTerminating();
    ignore(SIGPIPE);
}

void removeTemporariesOnSignals() {
    for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) {
        take(sig, endBySignal);
    }
    takeTerminating();
}

#endif  // defined(__wasi__)

int stopSignal() { return stopSignalSeen; }

bool standardOutputGone() {
    if (std::ferror(stdout) != 0) {
        return true;
    }
#if defined(__wasi__)
    // The module's standard output is its host's text screen: there is no
    // reader to go away.
    return false;
#else
    // Nothing may be waiting to be written: the question is whether anyone
    // still reads.  A pipe's writing end reports POLLERR once its reader
    // has closed; a socket reports POLLHUP.
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        return false;
    }
    struct pollfd p {};
    p.fd = STDOUT_FILENO;
    p.events = 0;
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
#endif
}

}  // namespace common
