// The C library's random functions for the browser build, drawing the GNU C library's
// sequence through our generator: the music library's mixer draws from them (its random
// waveforms), so that the page's sound is the native programs' sample for sample. They
// replace the browser C library's own, which give another sequence.
#include <cstddef>
#include <cstdlib>

#include "base/rng.h"

namespace {
Rng libc_random;
} // namespace

extern "C" {

int rand(void) {
    return rng_rand(&libc_random);
}

void srand(unsigned seed) {
    rng_srand(&libc_random, seed);
}

long random(void) {
    return rng_rand(&libc_random);
}

void srandom(unsigned seed) {
    rng_srand(&libc_random, seed);
}

char *initstate(unsigned seed, char *state, size_t size) {
    return rng_initstate(&libc_random, seed, state, size);
}

char *setstate(char *state) {
    return rng_setstate(&libc_random, state);
}
}
