// The music's output drivers on Linux and other POSIX systems.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "intro/intro_music.h"

// Tried in this order when nobody chose one before the start. The library's own choice
// tries SDL's sound second, and when that is absent (SDL_AUDIODRIVER naming a driver that
// does not exist) goes on to ALSA, which then aborts the process. Here ALSA is tried only
// when its device opens, and SDL's sound comes last, so that neither SDL's settings nor
// what the program started before decide the choice.
const char *const intro_music_drivers[] = {"pulseaudio", "alsa", "oss", "sdl", nullptr};

namespace {

// The library's mixer draws from the C library's random generator (its random waveforms).
// The picture draws from a generator of its own (intro_random); the mixer gets a state of
// its own too, started afresh with each tune, so that the sound does not depend on what
// else in the process drew random numbers. (The browser build gives the library the same
// C library sequence through base/rng.)
char mixer_random[128];
bool mixer_random_made;

void alsa_quiet(const char *, int, const char *, int, const char *, ...) {}

using AlsaErrorHandler = void (*)(const char *, int, const char *, int, const char *, ...);

// The ALSA library tells a missing sound card on standard error, a line at a time, to any
// caller: to the music library's ALSA driver and to SDL's sound, which the last driver goes
// through. While the drivers are tried it is held loaded here, the same instance they load,
// with a handler that keeps quiet.
void *alsa_lib;
int (*alsa_set_handler)(AlsaErrorHandler);

// The library's ALSA driver closes a device it failed to open, which the ALSA library
// answers with an abort: so ALSA is tried only once its default device has been seen to
// open.
bool alsa_device_opens() {
    const bool held = alsa_lib != nullptr;
    if (!held) intro_music_quiet(true);
    bool opens = false;
    using Open = int (*)(void **, const char *, int, int);
    using Close = int (*)(void *);
    const auto open_pcm =
        alsa_lib ? reinterpret_cast<Open>(dlsym(alsa_lib, "snd_pcm_open")) : nullptr;
    const auto close_pcm =
        alsa_lib ? reinterpret_cast<Close>(dlsym(alsa_lib, "snd_pcm_close")) : nullptr;
    void *pcm = nullptr;
    const int playback = 0, non_blocking = 1;
    if (open_pcm && close_pcm && open_pcm(&pcm, "default", playback, non_blocking) == 0 && pcm) {
        opens = true;
        close_pcm(pcm);
    }
    if (!held) intro_music_quiet(false);
    return opens;
}

} // namespace

void intro_music_quiet(bool on) {
    if (on && !alsa_lib) {
        alsa_lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa_lib) return;
        alsa_set_handler = reinterpret_cast<int (*)(AlsaErrorHandler)>(
            dlsym(alsa_lib, "snd_lib_error_set_handler"));
        if (alsa_set_handler) alsa_set_handler(alsa_quiet);
    } else if (!on && alsa_lib) {
        if (alsa_set_handler) alsa_set_handler(nullptr);
        dlclose(alsa_lib);
        alsa_lib = nullptr;
        alsa_set_handler = nullptr;
    }
}

bool intro_music_driver_safe(const char *alias) {
    return strcmp(alias, "alsa") != 0 || alsa_device_opens();
}

void intro_music_random_reset() {
    mixer_random_made = false;
}

char *intro_music_random_begin() {
    if (mixer_random_made) return setstate(mixer_random);
    mixer_random_made = true;
    return initstate(1, mixer_random, sizeof mixer_random);
}

void intro_music_random_end(char *picture_random) {
    setstate(picture_random);
}
