// The render calls as a program without a display uses them: frames into an image of its
// own, keys as a script or a keyboard gives them, sound into its own buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "intro/render.h"
#include "tests/golden_frames.h"
#include "tests/intro_fixture.h"

namespace {

using RenderTest = RenderFrameTest;

// The golden run, once with the keys held frame by frame and once as a keyboard gives
// them (presses, and the code held at the end), both applied before the frame they show in.
TEST_F(RenderTest, TheGoldenFramesComeFromEitherFormOfKeys) {
    const struct {
        int64_t first, last;
        int8_t code;
    } held[] = {{6, 6, ' '}, {11, 15, 'p'}, {101, 101, '7'}, {201, 202, 'o'}};
    auto code_at = [&](int64_t f) -> int8_t {
        for (const auto &h : held)
            if (f >= h.first && f <= h.last) return h.code;
        return 0;
    };
    for (bool keyboard : {false, true}) {
        reset_intro_state();
        ASSERT_TRUE(render_start(nullptr)) << keyboard;
        int8_t before = 0;
        for (int64_t f = 0; f <= 300; f++) {
            const int8_t code = code_at(f);
            if (keyboard) {
                const uint8_t press = uint8_t(code);
                render_keys(&press, code && code != before ? 1 : 0, code);
            } else {
                render_key(code);
            }
            before = code;
            ASSERT_EQ(render_frame(frame), f);
            const uint64_t want = f == 0   ? golden_frame_0
                                  : f == 1 ? golden_frame_1
                                           : golden_frame_300;
            if (f == 0 || f == 1 || f == 300) {
                EXPECT_EQ(fnv1a(frame), want) << "frame " << f << (keyboard ? ", keyboard" : "");
            }
        }
        EXPECT_FALSE(render_quit());
        render_stop();
    }
}

TEST_F(RenderTest, AFrameOfAnotherSizeIsRefusedAndTheCountStays) {
    ASSERT_TRUE(render_start(""));
    Image *small = img_new();
    img_resize(small, 320, 240);
    EXPECT_EQ(render_frame(small), -1);
    EXPECT_EQ(render_frame(nullptr), -1);
    EXPECT_EQ(render_frame(frame), 0);
    EXPECT_EQ(render_frame(frame), 1);
    img_free(&small);
    // A new start begins at frame 0 again.
    ASSERT_TRUE(render_start(""));
    EXPECT_EQ(render_frame(frame), 0);
}

TEST_F(RenderTest, AMissingPictureStopsTheStart) {
    folder.remove("klov-rainbow.ppm");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(render_start(""));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("klov-rainbow.ppm"), std::string::npos);
}

TEST_F(RenderTest, AQuitKeyIsSeenOnceApplied) {
    ASSERT_TRUE(render_start(""));
    render_key('p');
    EXPECT_FALSE(render_quit());
    render_key('q');
    EXPECT_TRUE(render_quit());
    EXPECT_TRUE(render_is_quit_key(27));
    EXPECT_FALSE(render_is_quit_key(' '));
}

// The music alone, before any scene: its sound, and silence once stopped or without it.
// Mixing leaves the picture's random sequence where it was.
TEST_F(RenderTest, TheMusicMixesIntoTheCallersBufferAndLeavesTheRandomSequence) {
    folder.copy("vemlotra.xm");
    std::vector<int16_t> out(2 * 800, 1);
    EXPECT_EQ(render_mix(out.data(), 800), 0); // no music started
    EXPECT_EQ(out, std::vector<int16_t>(2 * 800, 0));

    srand(7);
    const int expected = rand();
    srand(7);
    ASSERT_TRUE(render_music_start("", 48000));
    ASSERT_TRUE(render_music_loaded());
    int peak = 0;
    for (int i = 0; i < 120; i++) {
        EXPECT_EQ(render_mix(out.data(), 800), 1);
        for (int16_t s : out) peak = std::max(peak, std::abs(int{s}));
    }
    EXPECT_GT(peak, 1000);
#ifndef _WIN32 // the C library there has one random state, which the mixer's start reseeds
    EXPECT_EQ(rand(), expected);
#else
    (void)expected;
#endif
    render_music_stop();
    EXPECT_FALSE(render_music_loaded());
    std::fill(out.begin(), out.end(), 1);
    EXPECT_EQ(render_mix(out.data(), 800), 0);
    EXPECT_EQ(out, std::vector<int16_t>(2 * 800, 0));
}

} // namespace
