// The POSIX forms of the platform pieces and of the stop request.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/stop_signal.h"

// Passed to posix_spawn so that the child gets this process's environment, including any changes
// made through plat_setenv.
extern char **environ;

const ModuleId plat_module = {"PLAT", "20261213", "KV"};
const ModuleId stop_module = {"STOP", "20261213", "KV"};

namespace {

// The requests that are caught; actions_before is indexed in step with this list.
const int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int signal_count = 3;
struct sigaction actions_before[signal_count]; // what the three did before the first catch
// Set from the first stop_catch until stop_release, so the earlier actions are saved only once and
// a second catch does not record our own handler as the one from before.
bool caught;

// A handler can only leave a mark.
volatile sig_atomic_t requested;

// The first request stores its signal number, which stop_requested reports; 0 means none, since no
// signal has that number.
void on_stop_signal(int sig) {
    if (requested) {
        // A second request does not wait for the work to end.
        signal(sig, SIG_DFL);
        // With the default action back, the raised signal normally ends the process at once.
        raise(sig);
        return;
    }
    requested = sig;
}

} // namespace

void stop_catch() {
    for (int i = 0; i < signal_count; i++) {
        if (!caught) sigaction(stop_signals[i], nullptr, &actions_before[i]);
        // A hang-up ignored on purpose (nohup) stays ignored. SIGINT and SIGTERM are caught
        // even when ignored: a shell starts its background jobs with SIGINT ignored, and
        // they must still stop when asked.
        if (stop_signals[i] == SIGHUP && actions_before[i].sa_handler == SIG_IGN) continue;
        struct sigaction a = {};
        a.sa_handler = on_stop_signal;
        sigemptyset(&a.sa_mask);
        // A system call interrupted by the handler is restarted instead of failing with EINTR.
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
    // Each signal gets back the action saved by the first catch; a skipped SIGHUP still holds the
    // ignore it had.
    for (int i = 0; i < signal_count; i++) sigaction(stop_signals[i], &actions_before[i], nullptr);
    caught = false;
}

// Ends the way the signal would have ended the process, so a parent sees death by that signal
// rather than an exit status.
int stop_exit(int status) {
    fflush(stdout);
    const int sig = requested;
    if (!sig) return status;
    stop_release();
    // Caught over an ignore, the signal ends the process all the same.
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) signal(sig, SIG_DFL);
    raise(sig);
    // For example SIGINT, number 2, whose earlier handler returned, gives 130.
    return 128 + sig; // the action of before let the process live on
}

bool plat_self_path(char *buf, size_t size) {
    if (!buf || size < 2) return false;
    const ssize_t n = readlink("/proc/self/exe", buf, size - 1);
    // readlink does not end the text; a result that fills all size - 1 bytes may be cut short, so
    // it counts as a failure.
    if (n <= 0 || size_t(n) >= size - 1) return false;
    buf[n] = '\0';
    return true;
}

const char *plat_program_name(char *arg0) {
    const char *slash = strrchr(arg0, '/');
    // Nothing is cut off here: arg0 is left unchanged.
    return slash ? slash + 1 : arg0;
}

bool plat_setenv(const char *name, const char *value, bool overwrite) {
    return setenv(name, value, overwrite) == 0;
}

bool plat_exists(const char *path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

FILE *plat_create(const char *path, bool exclusive) {
    const int fd =
        open(path, O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC), 0644);
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, "wb");
    if (!f) close(fd);
    return f;
}

bool plat_remove(const char *path) {
    // errno is read only when unlink failed, so a missing file counts as success.
    return unlink(path) == 0 || errno == ENOENT;
}

bool plat_sync(FILE *f) {
    return fsync(fileno(f)) == 0;
}

bool plat_rename_over(const char *from, const char *to) {
    return rename(from, to) == 0;
}

// A hard link fails on an existing name. Where the file system has no hard links, the name
// is checked first.
bool plat_take_name(const char *from, const char *to) {
    if (link(from, to) == 0) {
        // Both names now lead to the same file, so dropping the old one completes the move.
        unlink(from); // the new file has its name either way
        return true;
    }
    if (errno == EEXIST) return false;
    struct stat st;
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from, to) == 0;
}

bool plat_sync_path(const char *path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

int plat_process_id() {
    return int(getpid());
}

bool plat_is_terminal(FILE *f) {
    return isatty(fileno(f));
}

bool plat_temp_file(const char *stem, char *buf, size_t size) {
    // mkstemp replaces the six X's; a stem "klov" gives "/tmp/klov-" and six generated characters.
    const int n = snprintf(buf, size, "/tmp/%s-XXXXXX", stem);
    if (n < 0 || size_t(n) >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    const int fd = mkstemp(buf);
    if (fd < 0) return false;
    // Only the name is handed back; the empty file stays on disk.
    close(fd);
    return true;
}

// PATH is split at each ':' and an empty element stands for the current folder; "/usr/bin::/bin"
// tries /usr/bin/name, ./name, /bin/name. The first regular executable file whose path fits in buf
// wins.
const char *plat_find_program(const char *name, char *buf, size_t size) {
    const char *path = getenv("PATH");
    if (!path) return nullptr;
    for (const char *p = path;;) {
        const char *end = strchr(p, ':');
        const size_t n = end ? size_t(end - p) : strlen(p);
        std::string dir = n ? std::string(p, n) : ".";
        const std::string full = dir + "/" + name;
        struct stat st;
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(full.c_str(), X_OK) == 0 && full.size() < size) {
            memcpy(buf, full.c_str(), full.size() + 1);
            return buf;
        }
        if (!end) return nullptr;
        p = end + 1;
    }
}

void plat_keep_on_broken_pipe() {
    signal(SIGPIPE, SIG_IGN);
}

FILE *plat_child_start(PlatChild *c, const char *const *argv, const char *log, char *why,
                       size_t why_size) {
    *c = PlatChild{};
    // Without O_CREAT the log must already exist; it is emptied here.
    const int log_fd = open(log, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (log_fd < 0) {
        snprintf(why, why_size, "cannot write \"%s\" (%s)", log, strerror(errno));
        return nullptr;
    }
    int fds[2];
    // Both ends are close-on-exec, so other children never inherit them; the dup2 action gives
    // this child its own copy as standard input.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        snprintf(why, why_size, "cannot make a pipe (%s)", strerror(errno));
        close(log_fd);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log_fd, 2);
    pid_t pid = 0;
    const int r = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copies of the read end and the log are closed, so the child holds the only reader and
    // its end makes our writes fail.
    close(fds[0]);
    close(log_fd);
    if (r != 0) {
        close(fds[1]);
        snprintf(why, why_size, "cannot start %s (%s)", argv[0], strerror(r));
        return nullptr;
    }
    // Stored before the stream is made, so a caller can still stop and wait for a child whose pipe
    // stream could not be opened.
    c->id = pid;
    FILE *in = fdopen(fds[1], "wb");
    if (!in) {
        snprintf(why, why_size, "cannot write to %s (%s)", argv[0], strerror(errno));
        close(fds[1]);
    }
    return in;
}

bool plat_child_wait(PlatChild *c, char *how, size_t how_size) {
    int status = 0;
    pid_t r;
    do r = waitpid(pid_t(c->id), &status, 0);
    while (r < 0 && errno == EINTR);
    // Cleared whatever happened, so plat_child_stop never sends a signal to a process already
    // waited for.
    c->id = 0;
    if (r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    // how reads, for example, "exit status 3" or "signal 15"; "lost" means waitpid itself failed.
    if (r > 0 && WIFEXITED(status))
        snprintf(how, how_size, "exit status %d", WEXITSTATUS(status));
    else if (r > 0 && WIFSIGNALED(status))
        snprintf(how, how_size, "signal %d", WTERMSIG(status));
    else
        snprintf(how, how_size, "lost");
    return false;
}

void plat_child_stop(PlatChild *c) {
    if (c->id) kill(pid_t(c->id), SIGTERM);
}
