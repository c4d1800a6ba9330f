// FIT: a picture scaled to a video frame and centred on black (1920 x 1080 holds the 4:3
// picture as 1440 x 1080 with bars left and right).
//
// Three ways to scale:
// - sharp: every source pixel covers the same area, W / S by H / T output pixels; where a
//   pixel's edge falls inside an output pixel that one pixel is blended from the two. It is
//   what a nearest-neighbour scale by the next whole multiple, reduced to the target by
//   area, gives, computed in one step with integer weights.
// - nearest: each output pixel is its nearest source pixel (at 2.25 times, source pixels
//   come out 2 or 3 pixels wide in turn).
// - whole: the largest whole multiple that fits, nearest neighbour, centred on black.
#pragma once

#include <cstdint>

#include "base/module_id.h"
#include "image/img.h"

enum FitScale { FIT_SHARP, FIT_NEAREST, FIT_WHOLE };

// The weights of one output column (or row): taps source pixels from first on, weighing
// them out of fit_weight_one.
struct FitAxis {
    int32_t *first;  // for each output pixel, its first source pixel
    int32_t *count;  // how many source pixels it takes
    int32_t *offset; // where its weights start in weights
    uint16_t *weights;
};

constexpr int32_t fit_weight_one = 256;

struct Fit {
    FitScale scale;
    int32_t src_width; // the picture
    int32_t src_height;
    int32_t width; // the video frame
    int32_t height;
    int32_t x; // where the scaled picture goes in it, and its size
    int32_t y;
    int32_t inner_width;
    int32_t inner_height;
    int32_t *columns; // nearest and whole: for each column of the scaled picture, its source column
    int32_t *rows;
    FitAxis across; // sharp: the weights of the columns and of the rows
    FitAxis down;
    uint64_t *spread; // sharp: each source row scaled across, its channels in lanes of a word
};

extern const ModuleId fit_module;

// The parse of a --scale value; 0 for an unknown name.
int fit_scale_from_name(const char *name, FitScale *out);
const char *fit_scale_name(FitScale scale);
// Plans the fit of a picture into width x height (both at least 4 x 3). Returns 0 when
// memory runs out, or for FIT_WHOLE when not even one whole multiple fits; fit_free
// releases what it made either way.
int fit_plan(Fit *f, int32_t src_width, int32_t src_height, int32_t width, int32_t height,
             FitScale scale);
void fit_free(Fit *f);
// Draws src (of the planned size) into dst (of the frame size), bars included. Allocates
// nothing.
void fit_draw(const Fit *f, const Image *src, Image *dst);
