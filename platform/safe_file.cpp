// What the file replacement does alike on every system (safe_file_posix.cpp and
// safe_file_windows.cpp open the files).
#include "platform/safe_file.h"

#include <cerrno>
#include <cstdlib>

#include "platform/platform.h"

bool file_replace_detach(FileReplace *out) {
    if (!out->file || !out->temp) return false;
    const bool ok = fclose(out->file) == 0;
    out->file = nullptr;
    return ok;
}

bool file_replace_close(FileReplace *out, bool ok) {
    if (!out->file && !out->temp) return false;
    // The bytes reach the disk before the name moves, so a crash leaves the old file or
    // the whole new one.
    if (out->file) {
        ok = ok && fflush(out->file) == 0 && ferror(out->file) == 0;
        if (ok && out->temp) ok = plat_sync(out->file);
        ok = fclose(out->file) == 0 && ok;
    } else if (ok) {
        ok = plat_sync_path(out->temp); // written by another program, by name
    }
    if (out->temp) {
        if (ok && out->keep_existing)
            ok = plat_take_name(out->temp, out->target);
        else if (ok)
            ok = plat_rename_over(out->temp, out->target);
        const int why = errno;
        if (!ok) plat_remove(out->temp);
        errno = why;
    }
    free(out->temp);
    free(out->target);
    *out = FileReplace{};
    return ok;
}
