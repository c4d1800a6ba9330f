#include "intro/intro_music.h"

#include <mikmod.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "intro/intro_scene.h"
#include "sound/xmc.h"

MODULE *music;

namespace {

const char tune_file[] = "vemlotra.xm";

// The library links its loaders into one list and does not look for one already there: a
// second registration makes the list a loop, and loading then never returns. Its drivers
// it does check, and both lists outlive MikMod_Exit, so a later start finds them ready.
bool loaders_registered;

// Set when the start chose the driver, so that the stop gives the choice back.
bool driver_chosen_here;

} // namespace

namespace {

int present() {
    return 1;
}
int reset() {
    VC_Exit();
    return VC_Init();
}
void nothing() {}

// A driver with no device: the sound exists only where intro_music_mix asks the mixer for
// it, so the player advances by exactly the samples mixed.
MDRIVER mixer_driver = {
    nullptr,
    "Frame capture",
    "Frame capture 1.0",
    0,
    255,
    "klovcapture",
    "",
    nullptr,
    present,
    VC_SampleLoad,
    VC_SampleUnload,
    VC_SampleSpace,
    VC_SampleLength,
    VC_Init,
    VC_Exit,
    reset,
    VC_SetNumVoices,
    VC_PlayStart,
    VC_PlayStop,
    nothing,
    nothing,
    VC_VoiceSetVolume,
    VC_VoiceGetVolume,
    VC_VoiceSetFrequency,
    VC_VoiceGetFrequency,
    VC_VoiceSetPanning,
    VC_VoiceGetPanning,
    VC_VoicePlay,
    VC_VoiceStop,
    VC_VoiceStopped,
    VC_VoiceGetPosition,
    VC_VoiceRealVolume,
};

bool mixer_open;

} // namespace

int intro_music_open_mixer(int32_t rate) {
    MikMod_RegisterDriver(&mixer_driver);
    intro_music_register_loaders();
    md_device = UWORD(MikMod_DriverFromAlias(const_cast<char *>("klovcapture")));
    md_mixfreq = UWORD(rate);
    md_mode = DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_MUSIC;
    if (MikMod_Init("")) {
        md_device = 0;
        return 0;
    }
    driver_chosen_here = true; // the stop gives md_device back
    mixer_open = true;
    return 1;
}

void intro_music_mix(int16_t *out, int32_t n) {
    if (!out || n <= 0) return;
    const ULONG bytes = ULONG(n) * 4;
    ULONG mixed = 0;
    if (music && mixer_open) mixed = VC_WriteBytes(reinterpret_cast<SBYTE *>(out), bytes);
    if (mixed < bytes) memset(reinterpret_cast<char *>(out) + mixed, 0, bytes - mixed);
}

void intro_music_register_loaders() {
    if (!loaders_registered) {
        MikMod_RegisterAllLoaders();
        loaders_registered = true;
    }
}

MODULE *intro_music_load_file(const char *path, int voices, bool *refused) {
    if (refused) *refused = false;
    XmcTune tune;
    const XmcStatus status = xmc_load(&tune, path);
    if (status == XMC_CANNOT_OPEN) {
        // As the library itself reports a file it cannot open.
        MikMod_errno = MMERR_OPENING_FILE;
        return nullptr;
    }
    if (status == XMC_REFUSED) {
        // A reload (refused null) fails quietly, as any failed reload does.
        if (refused) fprintf(stderr, "Error loading: %s: %s\n", path, tune.why);
        MikMod_errno = MMERR_NOT_A_MODULE;
        if (refused) *refused = true;
        return nullptr;
    }
    // The checked bytes themselves: the file is not opened a second time, so what plays is
    // what was checked.
    MODULE *m =
        Player_LoadMem(reinterpret_cast<const char *>(tune.bytes), int(tune.size), voices, 0);
    xmc_free(&tune);
    return m;
}

MODULE *intro_music_load(int voices, bool *refused) {
    if (refused) *refused = false;
    char path[datadir_path_size];
    const char *file = datadir_path(&data_dir, tune_file, path, sizeof path);
    if (!file) {
        MikMod_errno = MMERR_OPENING_FILE;
        return nullptr;
    }
    return intro_music_load_file(file, voices, refused);
}

void intro_music_restart() {
    Player_Stop();
    if (music) Player_Free(music);
    music = intro_music_load(8, nullptr);
    if (music) Player_Start(music);
}

int intro_music_open_driver() {
    if (md_device) return MikMod_Init("") == 0;
    intro_music_quiet(true);
    bool opened = false;
    for (const char *const *a = intro_music_drivers; *a && !opened; a++) {
        const char *alias = *a;
        const int device = MikMod_DriverFromAlias(const_cast<char *>(alias));
        if (device <= 0) continue;
        if (!intro_music_driver_safe(alias)) {
            MikMod_errno = MMERR_OPENING_AUDIO;
            continue;
        }
        md_device = UWORD(device);
        opened = MikMod_Init("") == 0;
    }
    intro_music_quiet(false);
    if (!opened) md_device = 0;
    driver_chosen_here = opened;
    return opened;
}

// The output driver is the first of a fixed list that opens, unless someone chose one
// before us (md_device not 0), whatever else the process has started or set.
void intro_music_start() {
    intro_music_random_reset();
    MikMod_RegisterAllDrivers();
    intro_music_register_loaders();
    md_mode |= DMODE_SOFT_MUSIC;
    if (!intro_music_open_driver()) {
        fprintf(stderr, "Could not initialize sound\n");
        fprintf(stderr, "Reason: %s\n", MikMod_strerror(MikMod_errno));
        // The library cannot load a module without a mixer (it crashes trying), so the
        // intro runs silently.
        return;
    }
    bool refused;
    music = intro_music_load(4, &refused);
    if (music)
        Player_Start(music);
    else if (!refused) // a refused tune has had its line
        fprintf(stderr, "Error loading: %s\n", MikMod_strerror(MikMod_errno));
}

void intro_music_update() {
    if (!music) return;
    char *picture_random = intro_music_random_begin();
    if (Player_Active())
        MikMod_Update();
    else
        intro_music_restart();
    intro_music_random_end(picture_random);
}

void intro_music_stop() {
    if (music) {
        Player_Stop();
        Player_Free(music);
        music = nullptr;
    }
    MikMod_Exit();
    if (driver_chosen_here) md_device = 0;
    driver_chosen_here = false;
    mixer_open = false;
}
