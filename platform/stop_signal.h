// STOP: how every program ends on a stop request: SIGINT (Ctrl+C), SIGTERM and SIGHUP on
// POSIX systems; Ctrl+C, Ctrl+Break and the console's close, log-off and shut-down events
// on Windows.
//
// The first request asks the work to end: stop_requested turns non-zero, and the program
// ends after the frame under way, cleans up (partial outputs removed, the screen mode and
// the terminal given back) and calls stop_exit, which flushes standard output, gives the
// signals their actions of before back and raises the signal again, so that the process
// ends by that same signal and a calling shell or loop sees it. A second request ends the
// process at once. A hang-up that was ignored before stop_catch (as under nohup) stays
// ignored; SIGINT and SIGTERM are caught even when ignored (as in a shell's background job).
#pragma once

#include "base/module_id.h"

extern const ModuleId stop_module;

// Catches the requests, keeping the actions they had before the first call. May be called
// again (a library may have taken them meanwhile); a request already seen stays.
void stop_catch();
int stop_requested(); // the signal that asked the work to end, or 0
void stop_clear();    // forgets a request: a new start
void stop_release();  // the actions of before stop_catch; the request stays for stop_exit
// After the clean-up: flushes standard output and, when a request asked the work to end,
// gives the actions of before back and raises it (with the default action where the one
// of before was to ignore it). Returns status when none came, or 128 + the signal when its
// action of before lets the process live on. On Windows the process ends as Ctrl+C ends it.
int stop_exit(int status);
