// PLAT: what differs between POSIX systems and Windows, beside the file opener
// (safe_file.h) and the stop request (stop_signal.h): the program's own path and name, the
// environment, temporary files, finding and running a program through a pipe. Paths are
// UTF-8 everywhere; on Windows either separator works.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/module_id.h"

extern const ModuleId plat_module;

// The running program's own file, absolute (with '/' separators on every system). False
// when it cannot be told or does not fit.
bool plat_self_path(char *buf, size_t size);
// The program's name as a user calls it: argv[0] without its folder (and, on Windows,
// without ".exe", cut off in place).
const char *plat_program_name(char *arg0);
// setenv(name, value, overwrite).
bool plat_setenv(const char *name, const char *value, bool overwrite);
// Whether anything (a file, a folder, a link, even a dangling one) has this name.
bool plat_exists(const char *path);
// A new file for writing in binary, created with the usual permissions; with `exclusive`,
// an existing file is an error instead of being emptied. Null with errno set.
FILE *plat_create(const char *path, bool exclusive);
// Removes a file; false when it is not there any more either way.
bool plat_remove(const char *path);
// The stream's bytes written through to the disk.
bool plat_sync(FILE *f);
// Gives `from` the name `to`, replacing a file of that name.
bool plat_rename_over(const char *from, const char *to);
// Gives `from` the name `to` only while no file has that name (false, errno EEXIST, when
// one has).
bool plat_take_name(const char *from, const char *to);
// The file at path, written by another program, flushed to the disk.
bool plat_sync_path(const char *path);
// The process's id, for names of its own.
int plat_process_id();
// Whether the stream is a terminal (progress lines are drawn only there).
bool plat_is_terminal(FILE *f);
// A new empty file in the system's temporary folder, its name starting with `stem`; its
// path goes to buf. False with errno set.
bool plat_temp_file(const char *stem, char *buf, size_t size);
// Where a program is found on PATH (buf), or null. On Windows the names of PATHEXT
// (.exe, ...) are tried as well.
const char *plat_find_program(const char *name, char *buf, size_t size);
// From now on a write to a pipe whose reader has gone fails (EPIPE) instead of ending the
// process.
void plat_keep_on_broken_pipe();

// A child process whose standard input is a pipe from us.
struct PlatChild {
    intptr_t id; // 0: none running
};
// Starts argv[0] (a path, as plat_find_program gives) with arguments argv[1..] (ending with
// null); its standard output goes nowhere, its standard error to the file `log`. Returns
// the stream into its standard input, or null with a reason in why.
FILE *plat_child_start(PlatChild *c, const char *const *argv, const char *log, char *why,
                       size_t why_size);
// Waits for the child's end: true when it ended with status 0, else how it ended in how.
bool plat_child_wait(PlatChild *c, char *how, size_t how_size);
// Asks the child to end now (it may still be finishing: close its pipe, then wait for it
// with plat_child_wait).
void plat_child_stop(PlatChild *c);
