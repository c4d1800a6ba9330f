// The one rule every program ends by on SIGINT, SIGTERM and SIGHUP, in child processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/stop_signal.h"
#include "tests/temp_dir.h"

namespace {

struct Ending {
    int status;      // as waitpid gives it
    std::string out; // what the child left on standard output
};

// Runs body in a child whose standard output goes to a file; the three signals start with
// their default actions, or ignored where asked.
template <typename Body> Ending in_child(bool ignore_first, int first, Body body) {
    TempDir dir;
    const std::string out = dir.file("out");
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(out.c_str(), "w", stdout)) _exit(120);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
        if (ignore_first) signal(first, SIG_IGN);
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    return {status, text.str()};
}

// The first signal only asks; the clean-up's output reaches the file, then the process ends
// by the same signal. Interrupt and terminate are caught even when ignored before (a
// shell's background job); an ignored hang-up (nohup) stays ignored and the work goes on.
TEST(StopSignal, TheFirstAsksAndTheProcessEndsByItAfterTheCleanUp) {
    const struct {
        int sig;
        bool ignored;
        bool stops;
    } cases[] = {
        {SIGINT, false, true}, {SIGTERM, false, true}, {SIGHUP, false, true},
        {SIGINT, true, true},  {SIGTERM, true, true},  {SIGHUP, true, false},
    };
    for (const auto &c : cases) {
        const Ending e = in_child(c.ignored, c.sig, [&] {
            stop_catch();
            raise(c.sig);
            if (stop_requested() != (c.stops ? c.sig : 0)) _exit(3);
            printf("cleaned up"); // no newline: only a flush brings it out
            stop_exit(0);
            _exit(stop_requested() ? 4 : 0);
        });
        if (c.stops) {
            EXPECT_TRUE(WIFSIGNALED(e.status) && WTERMSIG(e.status) == c.sig)
                << c.sig << (c.ignored ? " ignored" : "") << ": status " << e.status;
        } else {
            EXPECT_TRUE(WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0)
                << c.sig << " ignored: status " << e.status;
        }
        EXPECT_EQ(e.out, "cleaned up") << c.sig;
    }
}

TEST(StopSignal, ASecondEndsTheProcessAtOnce) {
    const Ending e = in_child(false, 0, [] {
        stop_catch();
        raise(SIGTERM);
        if (stop_requested() != SIGTERM) _exit(3);
        raise(SIGINT);
        _exit(4);
    });
    EXPECT_TRUE(WIFSIGNALED(e.status) && WTERMSIG(e.status) == SIGINT) << e.status;
}

// Without a signal the status is the program's own, and the actions are given back.
TEST(StopSignal, WithoutASignalTheStatusStandsAndTheActionsComeBack) {
    const Ending e = in_child(true, SIGHUP, [] {
        stop_catch();
        stop_release();
        struct sigaction now;
        sigaction(SIGTERM, nullptr, &now);
        if (now.sa_handler != SIG_DFL) _exit(3);
        sigaction(SIGHUP, nullptr, &now);
        if (now.sa_handler != SIG_IGN) _exit(4);
        _exit(stop_exit(7));
    });
    EXPECT_TRUE(WIFEXITED(e.status) && WEXITSTATUS(e.status) == 7) << e.status;
}

} // namespace
