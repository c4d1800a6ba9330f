// The Windows forms of the platform pieces and of the stop request. Paths are UTF-8 on our
// side and wide on the system's.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/stop_signal.h"

const ModuleId plat_module = {"PLAT", "20261213", "KV"};
const ModuleId stop_module = {"STOP", "20261213", "KV"};

// Shared with safe_file_windows.cpp.
std::wstring plat_wide(const char *utf8);
std::string plat_utf8(const wchar_t *wide);

// The first call measures the text including its terminator (length -1), the second converts, and
// the resize drops the terminator: "abc" gives n = 4 and three characters. A failed measure gives
// an empty string.
std::wstring plat_wide(const char *utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
    w.resize(size_t(n - 1));
    return w;
}

// The same two-step conversion in the other direction.
std::string plat_utf8(const wchar_t *wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, s.data(), n, nullptr, nullptr);
    s.resize(size_t(n - 1));
    return s;
}

namespace {

// The console's events, as the signal each stands for: Ctrl+C, Ctrl+Break, and the
// console's close, log-off and shut-down, which end a program as SIGTERM would.
volatile LONG requested;
bool caught;

// The system calls this on its own thread, hence the interlocked store. The value is stored only
// while requested is 0; returning TRUE marks the event handled, returning FALSE passes it to the
// next handler.
BOOL WINAPI on_console_event(DWORD event) {
    const LONG sig = event == CTRL_C_EVENT       ? SIGINT
                     : event == CTRL_BREAK_EVENT ? SIGBREAK
                                                 : SIGTERM;
    // A second request is left to the system, which ends the process at once.
    return InterlockedCompareExchange(&requested, sig, 0) == 0;
}

// Copies s with its terminator when it fits: with size 10, at most 9 characters. An empty string
// counts as a failure.
bool set_length(char *buf, size_t size, const std::string &s) {
    if (s.empty() || s.size() >= size) return false;
    memcpy(buf, s.c_str(), s.size() + 1);
    return true;
}

// One argument on a command line, quoted so that the C runtime's parser gives it back.
void quote_argument(std::wstring *line, const std::wstring &arg) {
    // An empty argument needs quotes as well, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        *line += arg;
        return;
    }
    *line += L'"';
    for (size_t i = 0;; i++) {
        size_t slashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            i++;
            slashes++;
        }
        if (i == arg.size()) {
            line->append(slashes * 2, L'\\');
            break;
        }
        line->append(arg[i] == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        *line += arg[i];
    }
    *line += L'"';
}

// True for anything that exists and is not a folder.
bool is_file(const std::wstring &path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

void stop_catch() {
    // Registered once, however often stop_catch is called.
    if (!caught) SetConsoleCtrlHandler(on_console_event, TRUE);
    caught = true;
}

int stop_requested() {
    return int(requested);
}

void stop_clear() {
    InterlockedExchange(&requested, 0);
}

void stop_release() {
    if (!caught) return;
    SetConsoleCtrlHandler(on_console_event, FALSE);
    caught = false;
}

int stop_exit(int status) {
    fflush(stdout);
    if (!requested) return status;
    // ExitProcess never returns, and it reports the same status whichever event came.
    stop_release();
    // What the system's own handling of Ctrl+C ends a program with.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool plat_self_path(char *buf, size_t size) {
    // 32768 wide characters; a result that fills the whole buffer may be cut short and counts as a
    // failure.
    std::wstring w(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, w.data(), DWORD(w.size()));
    if (n == 0 || n >= w.size()) return false;
    w.resize(n);
    std::string s = plat_utf8(w.c_str());
    for (char &c : s)
        if (c == '\\') c = '/';
    return set_length(buf, size, s);
}

const char *plat_program_name(char *arg0) {
    const char *name = arg0;
    for (const char *c = arg0; *c; c++)
        if (*c == '/' || *c == '\\') name = c + 1;
    const size_t n = strlen(name);
    // The terminator is written into arg0 itself, which shortens the name returned:
    // "C:\bin\Klov.EXE" gives "Klov". The comparison ignores case, and a name that is only ".exe"
    // is kept.
    if (n > 4 && !_stricmp(name + n - 4, ".exe")) arg0[name - arg0 + n - 4] = '\0';
    return name;
}

bool plat_setenv(const char *name, const char *value, bool overwrite) {
    const std::wstring wname = plat_wide(name);
    // Without overwrite an existing variable is left as it is and counts as success.
    if (!overwrite && _wgetenv(wname.c_str())) return true;
    return _wputenv_s(wname.c_str(), plat_wide(value).c_str()) == 0;
}

bool plat_exists(const char *path) {
    return GetFileAttributesW(plat_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

FILE *plat_create(const char *path, bool exclusive) {
    // _O_NOINHERIT keeps the file out of child processes; read and write permission are given.
    const int fd =
        _wopen(plat_wide(path).c_str(),
               _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (exclusive ? _O_EXCL : _O_TRUNC),
               _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    FILE *f = _fdopen(fd, "wb");
    if (!f) _close(fd);
    return f;
}

bool plat_remove(const char *path) {
    return _wunlink(plat_wide(path).c_str()) == 0 || errno == ENOENT;
}

bool plat_sync(FILE *f) {
    return _commit(_fileno(f)) == 0;
}

// A rename cannot replace a file here.
bool plat_rename_over(const char *from, const char *to) {
    return MoveFileExW(plat_wide(from).c_str(), plat_wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
bool plat_take_name(const char *from, const char *to) {
    if (MoveFileExW(plat_wide(from).c_str(), plat_wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD why = GetLastError();
    // Any other failure is reported as EACCES.
    errno = why == ERROR_ALREADY_EXISTS || why == ERROR_FILE_EXISTS ? EEXIST : EACCES;
    return false;
}

bool plat_sync_path(const char *path) {
    // Opened read-write because flushing a file's buffers through its handle needs write access.
    const int fd = _wopen(plat_wide(path).c_str(), _O_RDWR | _O_BINARY);
    const bool ok = fd >= 0 && _commit(fd) == 0;
    if (fd >= 0) _close(fd);
    return ok;
}

int plat_process_id() {
    return int(GetCurrentProcessId());
}

bool plat_is_terminal(FILE *f) {
    return _isatty(_fileno(f));
}

bool plat_temp_file(const char *stem, char *buf, size_t size) {
    wchar_t folder[MAX_PATH + 1];
    // A length above MAX_PATH means the buffer was too small. The folder returned ends with a
    // separator, so the stem is appended directly.
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH) {
        errno = ENOENT;
        return false;
    }
    const std::string dir = plat_utf8(folder);
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        // For example "klov-4120-0.tmp", then "klov-4120-1.tmp" while earlier names are taken, for
        // up to 100 tries.
        const std::string name = dir + stem + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(attempt) + ".tmp";
        FILE *f = plat_create(name.c_str(), true);
        if (!f) {
            if (errno == EEXIST) continue;
            return false;
        }
        fclose(f);
        // A name too long for buf is not handed back, so its file is removed again.
        if (!set_length(buf, size, name)) {
            plat_remove(name.c_str());
            errno = ENAMETOOLONG;
            return false;
        }
        return true;
    }
    errno = EEXIST;
    return false;
}

const char *plat_find_program(const char *name, char *buf, size_t size) {
    const wchar_t *path = _wgetenv(L"PATH");
    if (!path) return nullptr;
    // A name without an extension is tried with each of PATHEXT's.
    std::wstring exts = L"";
    // A name that already has a dot gets an empty list, so the inner loop tries it once, as it is.
    if (!strchr(name, '.')) {
        const wchar_t *pathext = _wgetenv(L"PATHEXT");
        exts = pathext ? pathext : L".COM;.EXE;.BAT;.CMD";
    }
    const std::wstring wname = plat_wide(name);
    for (const wchar_t *p = path;;) {
        const wchar_t *end = wcschr(p, L';');
        const std::wstring dir = end ? std::wstring(p, size_t(end - p)) : std::wstring(p);
        // Empty PATH elements are skipped; a separator is added unless the folder already ends
        // with one. With "C:\Tools" and "cc" the tries are C:\Tools\cc.COM, C:\Tools\cc.EXE and so
        // on.
        if (!dir.empty()) {
            const std::wstring base =
                dir + (dir.back() == L'\\' || dir.back() == L'/' ? L"" : L"\\") + wname;
            for (const wchar_t *e = exts.c_str();;) {
                const wchar_t *e_end = wcschr(e, L';');
                const std::wstring full =
                    base + (e_end ? std::wstring(e, size_t(e_end - e)) : std::wstring(e));
                if (is_file(full) && set_length(buf, size, plat_utf8(full.c_str()))) return buf;
                if (!e_end) break;
                e = e_end + 1;
            }
        }
        if (!end) return nullptr;
        p = end + 1;
    }
}

void plat_keep_on_broken_pipe() {
    // Nothing to do: a write to a pipe with no reader fails here anyway.
}

FILE *plat_child_start(PlatChild *c, const char *const *argv, const char *log, char *why,
                       size_t why_size) {
    *c = PlatChild{};
    // Handles made with these attributes are inheritable: the pipe's read end, the log and NUL.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        snprintf(why, why_size, "cannot make a pipe (error %lu)", GetLastError());
        return nullptr;
    }
    // The child must not inherit our write end, or its input would never reach end of file after
    // we close it.
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    // CREATE_ALWAYS creates the log or empties an existing one.
    const HANDLE err =
        CreateFileW(plat_wide(log).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
    std::wstring line;
    // The command line is built from every argument, argv[0] included, each quoted for the child's
    // parser.
    for (const char *const *a = argv; *a; a++) {
        if (a != argv) line += L' ';
        quote_argument(&line, plat_wide(*a));
    }
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = read_end;
    si.hStdOutput = nul;
    si.hStdError = err;
    PROCESS_INFORMATION pi = {};
    const bool started = err != INVALID_HANDLE_VALUE && nul != INVALID_HANDLE_VALUE &&
                         CreateProcessW(plat_wide(argv[0]).c_str(), line.data(), nullptr, nullptr,
                                        TRUE, 0, nullptr, nullptr, &si, &pi);
    // Taken at once, before the CloseHandle calls below can change it.
    const DWORD error = GetLastError();
    // Our copies are closed; the started child holds its own inherited ones.
    CloseHandle(read_end);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!started) {
        CloseHandle(write_end);
        snprintf(why, why_size, "cannot start %s (error %lu)", argv[0], error);
        return nullptr;
    }
    // Only the process handle is kept, in id, for plat_child_wait and plat_child_stop.
    CloseHandle(pi.hThread);
    c->id = intptr_t(pi.hProcess);
    // On success the descriptor owns write_end, so closing the descriptor closes the handle; only
    // when it failed is the handle closed directly.
    const int fd = _open_osfhandle(intptr_t(write_end), _O_WRONLY | _O_BINARY);
    FILE *in = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!in) {
        snprintf(why, why_size, "cannot write to %s", argv[0]);
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(write_end);
    }
    return in;
}

bool plat_child_wait(PlatChild *c, char *how, size_t how_size) {
    const HANDLE h = HANDLE(c->id);
    // Stays 1 when the wait or the exit-code query fails, so such a case never reads as success.
    DWORD code = 1;
    const bool waited =
        WaitForSingleObject(h, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(h, &code);
    // Closing the process handle and clearing id make the child's record empty again whatever the
    // outcome.
    CloseHandle(h);
    c->id = 0;
    if (waited && code == 0) return true;
    if (waited)
        snprintf(how, how_size, "exit status %lu", code);
    else
        snprintf(how, how_size, "lost");
    return false;
}

void plat_child_stop(PlatChild *c) {
    // Ends the child at once with exit code 1, which plat_child_wait then reports as "exit status
    // 1".
    if (c->id) TerminateProcess(HANDLE(c->id), 1);
}
