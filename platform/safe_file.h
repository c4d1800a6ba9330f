// Opening data files safely, shared by the picture, sample and tune readers and writers
// (safe_file_posix.cpp, safe_file_windows.cpp).
//
// Readers take only regular files: a named pipe, a device such as /dev/zero or a folder
// is refused at once instead of blocking the open or streaming bytes for ever.
// Writers never truncate a good file before the new one is complete: they write a
// temporary file beside it and rename it over the old one only when every byte, the
// flush to disk and the close succeeded. Only where the folder takes no new file is a
// writable file written in place.
#pragma once

#include <cstdio>

// A regular file opened for reading, or null (no file, not regular, not readable). The open
// never blocks.
FILE *file_open_regular(const char *path);

// One replacement of a file in progress.
struct FileReplace {
    FILE *file;   // where the bytes go
    char *temp;   // the temporary file beside the target; null when writing in place
    char *target; // the file that the temporary replaces
    // Set after the open: the new file takes the target's name only if nothing has it.
    int keep_existing;
};

// Starts writing `path`. An existing target that is not a regular file (a device) is
// written in place, since it can't be renamed over; so is a writable file in a folder that
// takes no temporary file. A link to a regular file stays a link, and a dangling link gets
// the file it names.
// False when nothing could be opened; `out` is then empty.
bool file_replace_open(FileReplace *out, const char *path);
// Closes the stream so that another program writes the temporary file by its name (it may
// also delete it); false, with nothing changed, when there is no temporary file.
bool file_replace_detach(FileReplace *out);
// Ends the replacement: with `ok` and no write, flush or close error the new file takes the
// target's place; otherwise the temporary file is removed and the target is untouched.
// True when the target now holds every byte (errno tells why not).
bool file_replace_close(FileReplace *out, bool ok);
