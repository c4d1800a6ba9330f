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

// The library's mixer draws from the C library's random generator. The picture's sequence
// must not depend on when, or whether, sound was mixed, so the mixer gets a state of its own.
char mixer_random[128];
bool mixer_random_made;

void alsa_quiet(const char *, int, const char *, int, const char *, ...) {}

// The library's ALSA driver closes a device it failed to open, which the ALSA library
// answers with an abort: so ALSA is tried only once its default device has been seen to
// open. The ALSA library is the one the music library loads itself; its complaints are
// kept quiet meanwhile.
bool alsa_device_opens() {
    void *lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    using ErrorHandler = void (*)(const char *, int, const char *, int, const char *, ...);
    using SetHandler = int (*)(ErrorHandler);
    using Open = int (*)(void **, const char *, int, int);
    using Close = int (*)(void *);
    const auto set_handler = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
    const auto open_pcm = reinterpret_cast<Open>(dlsym(lib, "snd_pcm_open"));
    const auto close_pcm = reinterpret_cast<Close>(dlsym(lib, "snd_pcm_close"));
    bool opens = false;
    if (open_pcm && close_pcm) {
        if (set_handler) set_handler(alsa_quiet);
        void *pcm = nullptr;
        const int playback = 0, non_blocking = 1;
        if (open_pcm(&pcm, "default", playback, non_blocking) == 0 && pcm) {
            opens = true;
            close_pcm(pcm);
        }
        if (set_handler) set_handler(nullptr);
    }
    dlclose(lib);
    return opens;
}

} // namespace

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
