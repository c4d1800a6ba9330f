// The regular-file opener and the start of a file replacement on Windows: binary modes,
// wide paths.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/safe_file.h"

std::wstring plat_wide(const char *utf8); // platform_windows.cpp

namespace {

FILE *stream_of(int fd, const char *mode) {
    FILE *f = _fdopen(fd, mode);
    if (!f) _close(fd);
    return f;
}

// A new file beside `target`, created exclusively; the name is stored in *temp.
int create_beside(const std::string &target, char **temp) {
    const size_t slash = target.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        const std::string name = dir + ".klov-" + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(attempt) + ".tmp";
        const int fd =
            _wopen(plat_wide(name.c_str()).c_str(),
                   _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        *temp = _strdup(name.c_str());
        if (!*temp) {
            _close(fd);
            _wunlink(plat_wide(name.c_str()).c_str());
            return -1;
        }
        return fd;
    }
    return -1;
}

} // namespace

FILE *file_open_regular(const char *path) {
    if (!path) return nullptr;
    const int fd = _wopen(plat_wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return nullptr;
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        return nullptr;
    }
    return stream_of(fd, "rb");
}

bool file_replace_open(FileReplace *out, const char *path) {
    *out = FileReplace{};
    if (!path || !*path) return false;
    const std::wstring wpath = plat_wide(path);
    struct _stat64 st;
    const bool exists = _wstat64(wpath.c_str(), &st) == 0;
    if (exists && (st.st_mode & _S_IFMT) != _S_IFREG) {
        // A device: written in place.
        const int fd = _wopen(wpath.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
        if (fd < 0) return false;
        out->file = stream_of(fd, "wb");
        return out->file != nullptr;
    }
    // A file that could not be opened for writing is not replaced either.
    if (exists && _waccess(wpath.c_str(), 2) != 0) return false;
    char *target = _strdup(path);
    if (!target) return false;
    const int fd = create_beside(target, &out->temp);
    if (fd < 0) {
        free(target);
        return false;
    }
    out->target = target;
    out->file = stream_of(fd, "wb");
    if (!out->file) file_replace_close(out, false); // the temporary file goes again
    return out->file != nullptr;
}
