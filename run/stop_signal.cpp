#include "run/stop_signal.h"

#include <csignal>
#include <cstdio>

const ModuleId stop_module = {"STOP", "20261213", "KV"};

namespace {

const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int signal_count = 3;
struct sigaction actions_before[signal_count]; // what the three did before the first catch
bool caught;

// A handler can only leave a mark.
volatile sig_atomic_t requested;

void on_stop_signal(int sig) {
    if (requested) {
        // A second request does not wait for the work to end.
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    requested = sig;
}

} // namespace

void stop_catch() {
    for (int i = 0; i < signal_count; i++) {
        if (!caught) sigaction(stop_signals[i], nullptr, &actions_before[i]);
        // A hang-up ignored (as under nohup) stays ignored. Interrupt and terminate are
        // caught even so: a shell starts a background job with them ignored, and a kill
        // sent to it by name must still end it cleanly.
        if (stop_signals[i] == SIGHUP && actions_before[i].sa_handler == SIG_IGN) continue;
        struct sigaction a = {};
        a.sa_handler = on_stop_signal;
        sigemptyset(&a.sa_mask);
        a.sa_flags = SA_RESTART;
        sigaction(stop_signals[i], &a, nullptr);
    }
    caught = true;
}

int stop_requested() {
    return requested;
}

void stop_clear() {
    requested = 0;
}

void stop_release() {
    if (!caught) return;
    for (int i = 0; i < signal_count; i++) sigaction(stop_signals[i], &actions_before[i], nullptr);
    caught = false;
}

int stop_exit(int status) {
    fflush(stdout);
    const int sig = requested;
    if (!sig) return status;
    stop_release();
    // Caught over an ignore, the signal ends the process all the same.
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) signal(sig, SIG_DFL);
    raise(sig);
    return 128 + sig; // the action of before let the process live on
}
