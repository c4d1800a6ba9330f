// The music's output drivers on Windows: DirectSound, then the waveout driver.
#include "intro/intro_music.h"

#include <cstdlib>

const char *const intro_music_drivers[] = {"ds", "winmm", nullptr};

bool intro_music_driver_safe(const char *) {
    return true;
}

void intro_music_quiet(bool) {}

// The C library here has one random state and no way to swap it; the picture draws from a
// generator of its own (base/rng.h), so the mixer's draws reach nothing else. Each start
// begins the mixer's sequence afresh, as the swapped state does elsewhere.
void intro_music_random_reset() {
    srand(1);
}

char *intro_music_random_begin() {
    return nullptr;
}

void intro_music_random_end(char *) {}
