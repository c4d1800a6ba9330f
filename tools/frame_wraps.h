// How many of a composed frame's logo and year pixels wrap under the rainbow columns.
//
// The rainbow is added word by word, so a channel whose sum passes 255 wraps round to a
// dark value and carries into the next channel. Read from a frame the intro's own code has
// just composed into a frame, with the swing phases it was composed with: every logo or
// year pixel is taken apart into its picture pixel and the two rainbow words that went onto
// it, and the frame itself must equal their word sum (else `mismatched` counts it).
#pragma once

#include <cstdint>

#include "image/img.h"
#include "intro/intro_scene.h"
#include "intro/sine_table.h"

struct FrameWraps {
    int64_t logo_drawn, logo_wrapped;
    int64_t year_drawn, year_wrapped;
    int64_t mismatched; // pixels where the frame is not picture + rainbow + rainbow
};

// Where a rainbow column stood in the frame, for the swing as it was while composing.
inline int32_t frame_wraps_column_x(int32_t phase, int32_t amplitude, int32_t screen_w,
                                    int32_t rainbow_w) {
    const int64_t s = sine_table[phase & (sine_length - 1)];
    return static_cast<int32_t>((int64_t{screen_w} - rainbow_w) / 2 + ((s * amplitude) >> 16));
}

// The figures of frame, composed with the swing phases phase_a, phase_b. Only the rows
// above the scroll text count, and the sprites must be off.
inline FrameWraps frame_wraps_count(const Image *frame, int32_t phase_a, int32_t phase_b) {
    FrameWraps f{0, 0, 0, 0, 0};
    const int32_t w = frame->width, h = frame->height;
    const int32_t xs[2] = {
        frame_wraps_column_x(phase_a, swing_a.amplitude, w, scaled_rainbow->width),
        frame_wraps_column_x(phase_b, swing_b.amplitude, w, scaled_rainbow->width)};
    const int32_t logo_y = h / 5, year_x = w * 3 / 4, year_y = h * 2 / 3;
    for (int32_t y = 0; y < h - 8; y++) {
        for (int32_t x = 0; x < w; x++) {
            uint32_t base = img_get(scaled_year, x - year_x, y - year_y);
            const bool year = base != 0;
            if (!year) base = img_get(scaled_logo, x, y - logo_y);
            if (!base) continue;
            int sum[3] = {static_cast<int>(base >> 16 & 0xFF), static_cast<int>(base >> 8 & 0xFF),
                          static_cast<int>(base & 0xFF)};
            uint32_t word = base;
            for (int32_t cx : xs) {
                const uint32_t r = img_get(scaled_rainbow, x - cx, y);
                word += r;
                sum[0] += r >> 16 & 0xFF;
                sum[1] += r >> 8 & 0xFF;
                sum[2] += r & 0xFF;
            }
            const bool wrapped = sum[0] > 255 || sum[1] > 255 || sum[2] > 255;
            (year ? f.year_drawn : f.logo_drawn)++;
            if (wrapped) (year ? f.year_wrapped : f.logo_wrapped)++;
            f.mismatched += img_get(frame, x, y) != word;
        }
    }
    return f;
}
