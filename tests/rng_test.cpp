// The generator against the C library's own rand, srand, initstate and setstate: the same
// numbers and the same bytes in the state buffers, for every state size and a range of
// seeds. (Native only: it is the GNU C library's sequence that the generator reproduces.)
#include "base/rng.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int draws = 2000;

// The buffers live as long as the process: the C library keeps pointing at the last one.
alignas(8) char libc_buffer[3][260];
alignas(8) char our_buffer[3][260];

struct Case {
    uint32_t seed;
    size_t size;
};

// Every kind (8, 32, 64, 128, 256 bytes), sizes between and beyond the steps, and seeds at
// the edges of the signed and unsigned ranges (0 counts as 1).
const Case cases[] = {
    {1, 8},           {0, 8},         {12345, 8},     {0xffffffffu, 8},  {1, 31},
    {1, 32},          {7, 32},        {0x80000000u, 32}, {1, 64},        {99, 100},
    {0, 128},         {1, 128},       {42, 128},      {0x7fffffffu, 128}, {0x80000000u, 128},
    {0xffffffffu, 128}, {123456789, 200}, {1, 256},   {31337, 256},      {0xdeadbeefu, 260},
};

TEST(Rng, UnseededIsTheCLibrarysStart) {
    // Each case runs in a process of its own: this one draws a fresh process's sequence.
    Rng r{};
    for (int i = 0; i < draws; i++) ASSERT_EQ(rng_rand(&r), rand()) << "draw " << i;
    srand(77);
    rng_srand(&r, 77);
    for (int i = 0; i < draws; i++) ASSERT_EQ(rng_rand(&r), rand()) << "draw " << i;
}

TEST(Rng, InitstateMatchesForEverySizeAndSeed) {
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.size << " bytes");
        Rng r{};
        memset(libc_buffer[0], 0x5a, sizeof libc_buffer[0]);
        memset(our_buffer[0], 0x5a, sizeof our_buffer[0]);
        ASSERT_NE(initstate(c.seed, libc_buffer[0], c.size), nullptr);
        ASSERT_NE(rng_initstate(&r, c.seed, our_buffer[0], c.size), nullptr);
        ASSERT_EQ(memcmp(libc_buffer[0], our_buffer[0], sizeof our_buffer[0]), 0);
        for (int i = 0; i < draws; i++) ASSERT_EQ(rng_rand(&r), rand()) << "draw " << i;
        // srand restarts the buffer in use with its own kind.
        srand(c.seed + 3);
        rng_srand(&r, c.seed + 3);
        for (int i = 0; i < 100; i++) ASSERT_EQ(rng_rand(&r), rand()) << "draw " << i;
    }
}

// Two states taken in turns, as the music's mixer takes its own around each mix: each goes
// on where it stopped, and the buffers record the same positions as the C library's.
TEST(Rng, SetstateSwitchesBetweenStates) {
    const size_t sizes[][2] = {{128, 128}, {8, 256}, {32, 64}, {256, 31}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << " and " << s[1] << " bytes");
        Rng r{};
        initstate(3, libc_buffer[2], 128);
        rng_initstate(&r, 3, our_buffer[2], 128);
        char *libc_first = initstate(5, libc_buffer[0], s[0]);
        char *our_first = rng_initstate(&r, 5, our_buffer[0], s[0]);
        ASSERT_NE(libc_first, nullptr);
        ASSERT_NE(our_first, nullptr);
        initstate(9, libc_buffer[1], s[1]);
        rng_initstate(&r, 9, our_buffer[1], s[1]);
        for (int round = 0; round < 50; round++) {
            const int which = round % 2;
            EXPECT_EQ(setstate(libc_buffer[which]), libc_buffer[1 - which]);
            EXPECT_EQ(rng_setstate(&r, our_buffer[which]), our_buffer[1 - which]);
            for (int i = 0; i < 7 + round; i++) ASSERT_EQ(rng_rand(&r), rand());
        }
        setstate(libc_buffer[0]);
        rng_setstate(&r, our_buffer[0]);
        EXPECT_EQ(memcmp(libc_buffer[0], our_buffer[0], s[0]), 0);
        EXPECT_EQ(memcmp(libc_buffer[1], our_buffer[1], s[1]), 0);
        // Back to the state each had before.
        EXPECT_EQ(our_first, our_buffer[2]);
        EXPECT_EQ(libc_first, libc_buffer[2]);
        rng_setstate(&r, our_first);
        setstate(libc_first);
        for (int i = 0; i < 100; i++) ASSERT_EQ(rng_rand(&r), rand());
    }
}

TEST(Rng, RefusesWhatIsNoState) {
    Rng r{};
    rng_rand(&r);
    EXPECT_EQ(rng_initstate(&r, 1, our_buffer[0], 7), nullptr);
    EXPECT_EQ(initstate(1, libc_buffer[0], 7), nullptr);
    // A first word naming no kind.
    const int32_t bad = -1;
    memcpy(our_buffer[1], &bad, sizeof bad);
    EXPECT_EQ(rng_setstate(&r, our_buffer[1]), nullptr);
    // A rear position past the state's words would read outside the buffer.
    const int32_t past = 5 * 40 + 3;
    memcpy(our_buffer[1], &past, sizeof past);
    EXPECT_EQ(rng_setstate(&r, our_buffer[1]), nullptr);
    EXPECT_EQ(rng_setstate(&r, nullptr), nullptr);
    // Nothing changed: the sequence goes on.
    Rng fresh{};
    rng_rand(&fresh);
    EXPECT_EQ(rng_rand(&r), rng_rand(&fresh));
}

} // namespace
