// The rainbow is added onto the logo and the year word by word: where a channel passes 255
// it wraps into a dark band of another colour, which reads as a fault. The data files keep
// that rare in the frames the intro really composes.
#include <gtest/gtest.h>

#include <cstdint>

#include "intro/intro_scene.h"
#include "intro/render.h"
#include "tests/intro_fixture.h"
#include "tools/frame_wraps.h"

namespace {

using FrameWraps_ = RenderFrameTest;

// Frames 0 to 600, the first ten seconds at 60 frames a second: from the logo whole to
// well scattered, with the columns crossing each other over the logo and over the year.
TEST_F(FrameWraps_, AtMostTwoPercentOfTheLogoAndYearPixelsWrapInAnyFrame) {
    ASSERT_TRUE(render_start(""));
    int64_t year_under_rainbow = 0;
    for (int i = 0; i <= 600; i++) {
        const int32_t a = swing_a.phase, b = swing_b.phase;
        render_frame(frame);
        const FrameWraps f = frame_wraps_count(frame, a, b);
        // The frame is what the figures take it apart into.
        ASSERT_EQ(f.mismatched, 0) << "frame " << i;
        ASSERT_GT(f.logo_drawn, 10000) << "frame " << i;
        ASSERT_GT(f.year_drawn, 1000) << "frame " << i;
        const int64_t drawn = f.logo_drawn + f.year_drawn;
        const int64_t wrapped = f.logo_wrapped + f.year_wrapped;
        EXPECT_LE(wrapped * 50, drawn) << "frame " << i << ": " << wrapped << " of " << drawn;
        // The year is small beside the logo: it keeps to the limit on its own too.
        EXPECT_LE(f.year_wrapped * 50, f.year_drawn)
            << "frame " << i << ": " << f.year_wrapped << " of " << f.year_drawn;
        const int32_t year_x = 640 * 3 / 4;
        for (int32_t ax : {frame_wraps_column_x(a, swing_a.amplitude, 640, 320),
                           frame_wraps_column_x(b, swing_b.amplitude, 640, 320)})
            year_under_rainbow += ax < year_x + 106 && ax + 320 > year_x;
    }
    // The frames did put the columns over the year, so the year was tried.
    EXPECT_GT(year_under_rainbow, 100);
}

} // namespace
