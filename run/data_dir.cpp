/*
 * Finds the folder that holds the intro's data files and builds paths into it. datadir_find checks
 * folders in turn with datadir_holds, appends each one to d->tried through note_tried, and records
 * the first that holds every needed file through choose; datadir_use records a folder without
 * looking into it. datadir_path then joins the recorded folder with a file name, and
 * datadir_report prints the tried list after a failed search. An empty d->folder stands for the
 * working folder, whose files are opened by their bare names.
 */
#include "run/data_dir.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/path.h"
#include "platform/platform.h"

const ModuleId datadir_module = {"DATADIR", "20261211", "KV"};

namespace {

// The font and the pictures the scene cannot show without.
const char *const needed[] = {"font8x8.pbm",   "K.ppm",           "L.ppm",
                              "O.ppm",         "V.ppm",           "klov-tamblor.ppm",
                              "klov-2008.ppm", "klov-rainbow.ppm"};

// Adds a slash only when the folder lacks one, and an empty folder gives the bare name: join("",
// "K.ppm") is "K.ppm", join("data", "K.ppm") is "data/K.ppm".
std::string join(const std::string &folder, const char *name) {
    return folder.empty() ? name : folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Entries after the first are separated by ", "; when tried is full, snprintf cuts the text, so
// the list stays terminated but may end short.
void note_tried(DataDir *d, const std::string &folder) {
    const size_t used = strlen(d->tried);
    snprintf(d->tried + used, sizeof d->tried - used, "%s%s", used ? ", " : "", folder.c_str());
}

// Refuses a name that would not fit with its terminator rather than keeping a cut path: 4095
// characters fit, 4096 do not.
int choose(DataDir *d, const std::string &folder) {
    if (folder.size() >= sizeof d->folder) return 0;
    snprintf(d->folder, sizeof d->folder, "%s", folder.c_str());
    return 1;
}

} // namespace

int datadir_holds(const char *folder) {
    if (!folder) return 0;
    for (const char *name : needed)
        if (access(join(folder, name).c_str(), R_OK) != 0) return 0;
    return 1;
}

int datadir_find(DataDir *d, const char *chosen, const char *exe) {
    if (!d) return 0;
    // Both strings are emptied first, so nothing from an earlier call remains and a failure
    // reports only this call's folders.
    d->folder[0] = d->tried[0] = '\0';
    if (chosen) {
        note_tried(d, chosen);
        // A chosen folder is the only one tried; the search below never runs for it, even when it
        // lacks the files.
        return datadir_holds(chosen) && choose(d, chosen);
    }
    char cwd[PATH_MAX];
    const char *here = getcwd(cwd, sizeof cwd);
    note_tried(d, here ? here : ".");
    // The working folder is checked as "." but recorded as "", so datadir_path later gives bare
    // names, while tried shows its full name when getcwd succeeds.
    if (datadir_holds(".")) return choose(d, "");

    char self[4096];
    if (!exe) {
        // When the program's own path cannot be read, the search ends with only the working folder
        // in tried.
        if (!plat_self_path(self, sizeof self)) return 0;
        exe = self;
    }
    const std::string bin = path_folder(exe);
    // When path_folder yields the containing folder, a program in /x/bin gives /x/bin, /x/bin/data
    // and, through the folder above, /x/share/klov.
    const std::string candidates[] = {bin, join(bin, "data"), join(path_folder(bin), "share/klov")};
    for (const std::string &folder : candidates) {
        if (here && folder == here) continue; // looked there already
        note_tried(d, folder);
        if (datadir_holds(folder.c_str())) return choose(d, folder);
    }
    return 0;
}

int datadir_use(DataDir *d, const char *folder) {
    if (!d) return 0;
    d->folder[0] = d->tried[0] = '\0';
    // A null folder succeeds at once and leaves folder empty, the working folder; "" reaches the
    // same state through choose.
    return !folder || choose(d, folder);
}

void datadir_report(const DataDir *d, const char *program, const char *chosen) {
    if (chosen)
        fprintf(stderr, "%s: the data files (font8x8.pbm and the pictures) are not in %s\n",
                program, chosen);
    else
        fprintf(stderr,
                "%s: cannot find the data files (font8x8.pbm and the pictures); looked in %s\n",
                program, d ? d->tried : "");
}

const char *datadir_path(const DataDir *d, const char *name, char *buf, size_t size) {
    // With no folder recorded, the name itself is returned and buf is not touched.
    if (!d || !d->folder[0]) return name;
    const std::string path = join(d->folder, name);
    // The copy includes the terminator, so size must exceed the path's length; datadir_path_size
    // leaves 64 bytes past the longest folder for the name.
    if (path.size() >= size) return nullptr;
    memcpy(buf, path.c_str(), path.size() + 1);
    return buf;
}
