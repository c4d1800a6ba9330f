#include "base/rng.h"

const ModuleId rng_module = {"RNG", "20261213", "KV"};

namespace {

constexpr int32_t kinds = 5;
// Per kind: the smallest state in bytes, the feedback degree and the separation.
constexpr size_t least_bytes[kinds] = {8, 32, 64, 128, 256};
constexpr int32_t degrees[kinds] = {0, 7, 15, 31, 63};
constexpr int32_t seps[kinds] = {0, 3, 1, 3, 1};

// The state's words: the caller's buffer past its first word, or the Rng's own table past
// its first word (own_words[0] plays the buffer's first word).
int32_t *words(Rng *r) {
    return (r->buffer ? r->buffer : r->own_words) + 1;
}

char *buffer_of(Rng *r) {
    return reinterpret_cast<char *>(r->buffer ? r->buffer : r->own_words);
}

// The first word of a buffer tells its kind and where the rear index stood.
void save_position(Rng *r) {
    words(r)[-1] = r->kind == 0 ? 0 : kinds * r->rear + r->kind;
}

void set_kind(Rng *r, int32_t kind) {
    r->kind = kind;
    r->degree = degrees[kind];
    r->sep = seps[kind];
}

int32_t draw(Rng *r) {
    int32_t *s = words(r);
    if (r->kind == 0) {
        const int32_t v = int32_t((uint32_t(s[0]) * 1103515245u + 12345u) & 0x7fffffff);
        s[0] = v;
        return v;
    }
    const uint32_t v = uint32_t(s[r->front]) + uint32_t(s[r->rear]);
    s[r->front] = int32_t(v);
    if (++r->front >= r->degree) {
        r->front = 0;
        ++r->rear;
    } else if (++r->rear >= r->degree) {
        r->rear = 0;
    }
    // The lowest bit is the least random.
    return int32_t(v >> 1);
}

void seed(Rng *r, uint32_t value) {
    int32_t *s = words(r);
    if (value == 0) value = 1;
    s[0] = int32_t(value);
    if (r->kind == 0) return;
    // s[i] = 16807 * s[i - 1] mod (2^31 - 1), without overflow (Schrage's method), from the
    // seed taken as a signed word, as the C library does.
    int32_t word = int32_t(value);
    for (int32_t i = 1; i < r->degree; i++) {
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        int64_t next = 16807 * lo - 2836 * hi;
        if (next < 0) next += 2147483647;
        word = int32_t(next);
        s[i] = word;
    }
    r->front = r->sep;
    r->rear = 0;
    // The first numbers are stirred away.
    for (int32_t i = 0; i < 10 * r->degree; i++) draw(r);
}

// The unseeded start: the own 128-byte table seeded with 1.
void make(Rng *r) {
    if (r->made) return;
    r->made = true;
    r->buffer = nullptr;
    set_kind(r, 3);
    seed(r, 1);
}

} // namespace

int32_t rng_rand(Rng *r) {
    make(r);
    return draw(r);
}

void rng_srand(Rng *r, uint32_t value) {
    make(r);
    seed(r, value);
}

char *rng_initstate(Rng *r, uint32_t value, char *state, size_t size) {
    if (!state || size < least_bytes[0]) return nullptr;
    make(r);
    char *const before = buffer_of(r);
    save_position(r);
    int32_t kind = kinds - 1;
    while (size < least_bytes[kind]) kind--;
    set_kind(r, kind);
    r->buffer = reinterpret_cast<int32_t *>(state);
    seed(r, value);
    save_position(r);
    return before;
}

char *rng_setstate(Rng *r, char *state) {
    if (!state) return nullptr;
    const int32_t head = *reinterpret_cast<int32_t *>(state);
    const int32_t kind = head % kinds;
    if (kind < 0) return nullptr;
    const int32_t rear = head / kinds;
    if (kind != 0 && rear >= degrees[kind]) return nullptr;
    make(r);
    char *const before = buffer_of(r);
    save_position(r);
    set_kind(r, kind);
    r->buffer = reinterpret_cast<int32_t *>(state);
    if (kind != 0) {
        r->rear = rear;
        r->front = (rear + r->sep) % r->degree;
    }
    return before;
}
