// What the file replacement does alike on every system (safe_file_posix.cpp and
// safe_file_windows.cpp open the files).
#include "platform/safe_file.h"

#include <cstdlib>

#include "platform/platform.h"

bool file_replace_close(FileReplace *out, bool ok) {
    if (!out->file) return false;
    ok = ok && fflush(out->file) == 0 && ferror(out->file) == 0;
    // The bytes reach the disk before the name moves, so a crash leaves the old file or
    // the whole new one.
    if (ok && out->temp) ok = plat_sync(out->file);
    ok = fclose(out->file) == 0 && ok;
    if (out->temp) {
        if (ok) ok = plat_rename_over(out->temp, out->target);
        if (!ok) plat_remove(out->temp);
    }
    free(out->temp);
    free(out->target);
    *out = FileReplace{};
    return ok;
}
