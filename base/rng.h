// RNG: a random generator of our own that draws exactly the sequence of the GNU C library's
// rand, srand, initstate and setstate, on every platform, so that a frame's random draws
// (and with them the picture) are the same wherever the intro runs. It is the additive
// feedback generator of random(3) with its five state sizes (8 bytes: a linear
// congruential generator; 32, 64, 128 and 256 bytes: feedback over 7, 15, 31 and 63 words).
// Like the C library, an Rng keeps its words either in a table of its own (the 128-byte
// state a fresh process starts with) or in a buffer the caller gives to rng_initstate,
// whose first word records the kind and position, so that rng_setstate can return to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/module_id.h"

struct Rng {
    bool made;       // false: not drawn from yet, the unseeded start (the same as seed 1)
    int32_t kind;    // 0 to 4: the state size chosen by rng_initstate
    int32_t degree;  // words of feedback state (0 for kind 0)
    int32_t sep;     // distance from the rear word to the front word
    int32_t front;   // indices into the state's words
    int32_t rear;
    int32_t *buffer; // the caller's state buffer, or none: own_words
    int32_t own_words[32];
};

extern const ModuleId rng_module;

// rand(): the next number, 0 to 2^31 - 1. A zero-filled Rng starts as a fresh process does.
int32_t rng_rand(Rng *r);
// srand(seed): restarts the current state's sequence (seed 0 counts as 1).
void rng_srand(Rng *r, uint32_t seed);
// initstate(seed, state, size): from now on the words live in the caller's buffer (at
// least 8 bytes; its size chooses the kind), seeded with seed. Returns the state in use
// before, for rng_setstate, or none (and nothing changes) when size is below 8.
char *rng_initstate(Rng *r, uint32_t seed, char *state, size_t size);
// setstate(state): goes on from a state that rng_initstate set up (and rng_setstate or
// rng_initstate left). Returns the state in use before, or none (and nothing changes) when
// the buffer does not hold a state.
char *rng_setstate(Rng *r, char *state);
