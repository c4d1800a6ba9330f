/*
 * Scales a picture into a video frame of another size and centres it on black. fit_plan works out
 * the placement and the per-axis tables once, fit_draw uses them on every frame, and fit_free
 * releases them. Whole takes the largest integer multiple of the picture that fits, while nearest
 * and sharp fill the largest 4:3 area. Whole and nearest take one source pixel for each output
 * pixel through the columns and rows tables. Sharp weighs each source pixel by how much of the
 * output pixel it covers, first across each source row into the spread buffer and then down.
 * fit_draw draws nothing unless the Fit was planned for exactly the source and frame sizes it is
 * given.
 */
#include "capture/frame_fit.h"

#include <cstdlib>
#include <cstring>

const ModuleId fit_module = {"FIT", "20261213", "KV"};

namespace {

// The names that fit_scale_from_name and fit_scale_name translate between, one entry each; a name
// not listed has no scale, and a scale not listed has the empty name.
const struct {
    const char *name;
    FitScale scale;
} scale_names[] = {{"sharp", FIT_SHARP}, {"nearest", FIT_NEAREST}, {"whole", FIT_WHOLE}};

// Allocates n uninitialised elements of T, and at least one, so that n of 0 never asks malloc for
// 0 bytes, which may return null and would read as running out of memory.
template <typename T> T *take(size_t n) {
    return static_cast<T *>(malloc(sizeof(T) * (n ? n : 1)));
}

// Frees the four tables and zeroes the axis, so a second call, or a call after a failed plan,
// frees only null pointers.
void axis_free(FitAxis *a) {
    free(a->first);
    free(a->count);
    free(a->offset);
    free(a->weights);
    *a = FitAxis{};
}

// Output pixel j covers [j * n_src, (j + 1) * n_src) and source pixel i covers
// [i * n_out, (i + 1) * n_out), in units of 1 / (n_src * n_out) of the picture. Each source
// pixel's share of the output pixel, rounded so that the shares always add up to
// fit_weight_one exactly: an output pixel inside one source pixel is that pixel.
int axis_plan(FitAxis *a, int32_t n_src, int32_t n_out) {
    *a = FitAxis{};
    // Output pixel j takes the source pixels from lo / n_out to (hi - 1) / n_out, and each one's
    // last is at most the next one's first, so the counts add up to at most n_src + n_out - 1,
    // which bounds the weights table.
    const size_t most_taps = size_t(n_src) + size_t(n_out);
    a->first = take<int32_t>(size_t(n_out));
    a->count = take<int32_t>(size_t(n_out));
    a->offset = take<int32_t>(size_t(n_out));
    a->weights = take<uint16_t>(most_taps);
    // On failure, whatever was allocated stays in the axis, and fit_free releases it through
    // axis_free.
    if (!a->first || !a->count || !a->offset || !a->weights) return 0;
    int32_t at = 0;
    for (int32_t j = 0; j < n_out; j++) {
        const int64_t lo = int64_t{j} * n_src, hi = lo + n_src;
        // For 4 source pixels into 6 (enlarging by 1.5), j = 1 spans 4 to 8: first = 4 / 6 = 0 and
        // last = 7 / 6 = 1, so it blends source pixels 0 and 1.
        const int32_t first = int32_t(lo / n_out), last = int32_t((hi - 1) / n_out);
        a->first[j] = first;
        a->count[j] = last - first + 1;
        // offset indexes j's taps in the one shared weights array, where the taps of successive
        // outputs follow each other with no gap.
        a->offset[j] = at;
        int64_t covered = 0, given = 0;
        for (int32_t i = first; i <= last; i++) {
            // The overlap of source pixel i with the output pixel, clamped to both: in the
            // example, i = 0 overlaps from 4 to 6 and i = 1 from 6 to 8.
            const int64_t from = int64_t{i} * n_out > lo ? int64_t{i} * n_out : lo;
            const int64_t to = int64_t{i + 1} * n_out < hi ? int64_t{i + 1} * n_out : hi;
            covered += to - from;
            // The running total is rounded rather than each share, so the sum is exact: after the
            // last tap, covered is n_src and upto is fit_weight_one. In the example, covered 2 of
            // 4 gives about half and covered 4 gives all, so each tap weighs about half.
            const int64_t upto = (covered * fit_weight_one + n_src / 2) / n_src;
            a->weights[at++] = uint16_t(upto - given);
            given = upto;
        }
    }
    return 1;
}

// Blackens whole-width rows from `from` up to, but not including, `to`; when from >= to, as for a
// frame with no top or bottom bar, it does nothing.
void black_rows(uint32_t *out, int32_t width, int32_t from, int32_t to) {
    for (int32_t y = from; y < to; y++)
        memset(out + size_t(y) * size_t(width), 0, sizeof(uint32_t) * size_t(width));
}

// Writes rows f->y to f->y + inner_height - 1, each with its left bar, the picture and its right
// bar; fit_draw fills the rows above and below.
void draw_nearest(const Fit *f, const Image *src, uint32_t *out) {
    const size_t row_bytes = sizeof(uint32_t) * size_t(f->width);
    // right is the remainder after the left bar and the picture, one pixel wider than left when
    // the difference is odd.
    const int32_t left = f->x, right = f->width - f->x - f->inner_width;
    for (int32_t y = 0; y < f->inner_height; y++) {
        uint32_t *row = out + size_t(f->y + y) * size_t(f->width);
        // The same source row as the one above: copy it rather than scale again.
        if (y > 0 && f->rows[y] == f->rows[y - 1]) {
            // The row above is already complete with its bars, so the whole frame row is copied.
            memcpy(row, row - f->width, row_bytes);
            continue;
        }
        const uint32_t *in = src->pixels + size_t(f->rows[y]) * size_t(src->width);
        memset(row, 0, sizeof(uint32_t) * size_t(left));
        uint32_t *p = row + left;
        // At the picture's own width, columns[x] is x * src_width / src_width = x, so the row is
        // copied whole.
        if (f->inner_width == f->src_width)
            memcpy(p, in, sizeof(uint32_t) * size_t(f->inner_width)); // the picture's own size
        else
            for (int32_t x = 0; x < f->inner_width; x++) p[x] = in[f->columns[x]];
        memset(p + f->inner_width, 0, sizeof(uint32_t) * size_t(right));
    }
}

// The three channels of a pixel in lanes 21 bits apart, so that one 64-bit multiply weighs
// all three: a lane holds up to 255 x 256 across, then (cut by 3 bits) up to 8160 x 256 down,
// below 2^21 either way.
constexpr int lane = 21, cut = 3, shift = 16 - cut;
// Keeps the low 13 bits of each lane, the room left after the cut; this also clears the three bits
// that the shift brings down from the bottom of the lane above.
constexpr uint64_t lanes_13 = 0x1FFFull | 0x1FFFull << lane | 0x1FFFull << 2 * lane;
// Half of 1 << shift in each lane, added before the final shift so that each channel rounds to
// nearest rather than down.
constexpr uint64_t lanes_half = (1ull << (shift - 1)) * (1 | 1ull << lane | 1ull << 2 * lane);

// Spreads 0x00RRGGBB with red in the top lane, green in the middle lane and blue in the bottom
// lane, each as 8 bits at the foot of its 21.
inline uint64_t spread_of(uint32_t p) {
    return uint64_t(p >> 16 & 0xFF) << 2 * lane | uint64_t(p >> 8 & 0xFF) << lane | (p & 0xFF);
}

// Across first, every source row into spread, then down into the frame; a row that takes one
// source row alone, like the row above, is a copy.
void draw_sharp(const Fit *f, const Image *src, uint32_t *out) {
    const int32_t w = f->inner_width;
    const FitAxis &ax = f->across, &dn = f->down;
    // Pass one fills spread with w packed values for every source row, so that pass two can blend
    // rows without scaling them across again.
    for (int32_t r = 0; r < f->src_height; r++) {
        const uint32_t *in = src->pixels + size_t(r) * size_t(src->width);
        uint64_t *s = f->spread + size_t(r) * size_t(w);
        for (int32_t x = 0; x < w; x++) {
            const uint32_t *p = in + ax.first[x];
            const uint16_t *wt = ax.weights + ax.offset[x];
            // Enlarging, a column takes one source pixel or blends two.
            uint64_t sum = spread_of(p[0]) * wt[0];
            // count is at least 1, since last >= first. The two-tap case is written out, and other
            // counts loop from the second tap.
            if (ax.count[x] == 2)
                sum += spread_of(p[1]) * wt[1];
            else
                for (int32_t k = 1; k < ax.count[x]; k++) sum += spread_of(p[k]) * wt[k];
            // The across weights add up to fit_weight_one, so each lane holds a weighted sum;
            // cutting 3 bits and masking leaves 13 bits per lane, as the lane comment sets out.
            s[x] = sum >> cut & lanes_13;
        }
    }
    const size_t row_bytes = sizeof(uint32_t) * size_t(f->width);
    const int32_t right = f->width - f->x - w;
    for (int32_t y = 0; y < f->inner_height; y++) {
        uint32_t *row = out + size_t(f->y + y) * size_t(f->width);
        // A row gives the same result as the row above only when both take the same single source
        // row at full weight; the row above has already been drawn in full.
        if (y > 0 && dn.count[y] == 1 && dn.count[y - 1] == 1 && dn.first[y] == dn.first[y - 1]) {
            memcpy(row, row - f->width, row_bytes);
            continue;
        }
        memset(row, 0, sizeof(uint32_t) * size_t(f->x));
        uint32_t *p = row + f->x;
        const uint16_t *wt = dn.weights + dn.offset[y];
        // The taps of a row are consecutive source rows, so tap k lies k * w values past first in
        // spread.
        const uint64_t *first = f->spread + size_t(dn.first[y]) * size_t(w);
        const int32_t taps = dn.count[y];
        // After the cut and the shift, each lane has dropped 16 bits in all, matching the two
        // factors of 256 in the lane comment; the 8 bits left are the channel, put back in
        // 0x00RRGGBB order.
        auto put = [](uint64_t sum) {
            return uint32_t(sum >> (2 * lane + shift) & 0xFF) << 16 |
                   uint32_t(sum >> (lane + shift) & 0xFF) << 8 | uint32_t(sum >> shift & 0xFF);
        };
        if (taps == 1) {
            for (int32_t x = 0; x < w; x++) p[x] = put(lanes_half + first[x] * wt[0]);
        } else if (taps == 2) {
            const uint64_t *second = first + w;
            for (int32_t x = 0; x < w; x++)
                p[x] = put(lanes_half + first[x] * wt[0] + second[x] * wt[1]);
        } else {
            for (int32_t x = 0; x < w; x++) {
                uint64_t sum = lanes_half;
                const uint64_t *s = first + x;
                // With more than two taps, the loop walks down the spread column, one row of w
                // values for each tap.
                for (int32_t k = 0; k < taps; k++, s += w) sum += *s * wt[k];
                p[x] = put(sum);
            }
        }
        memset(p + w, 0, sizeof(uint32_t) * size_t(right));
    }
}

} // namespace

// Matches against scale_names with case; for a null or unknown name it returns 0 and leaves *out
// as it was.
int fit_scale_from_name(const char *name, FitScale *out) {
    for (const auto &s : scale_names)
        if (name && !strcmp(name, s.name)) {
            *out = s.scale;
            return 1;
        }
    return 0;
}

const char *fit_scale_name(FitScale scale) {
    for (const auto &s : scale_names)
        if (s.scale == scale) return s.name;
    return "";
}

// Resets f first, so fit_free can follow any return, including a failure part-way through.
int fit_plan(Fit *f, int32_t src_width, int32_t src_height, int32_t width, int32_t height,
             FitScale scale) {
    *f = Fit{};
    f->scale = scale;
    f->src_width = src_width;
    f->src_height = src_height;
    f->width = width;
    f->height = height;
    if (scale == FIT_WHOLE) {
        // Whole uses the largest integer k that fits both ways. 640 x 480 into 1920 x 1080 gives
        // kx 3 and ky 2, so k is 2 and the picture is 1280 x 960. A frame smaller than the picture
        // on either side gives k 0 and a failed plan.
        const int32_t kx = width / src_width, ky = height / src_height;
        const int32_t k = kx < ky ? kx : ky;
        if (k < 1) return 0;
        f->inner_width = src_width * k;
        f->inner_height = src_height * k;
    } else if (int64_t{width} * 3 <= int64_t{height} * 4) {
        // 4:3 from whichever side is the tighter one.
        f->inner_width = width;
        // The frame is no wider than 4:3 here, so the width binds: 1024 x 1024 gives 1024 x 768.
        // Otherwise the height binds: 1920 x 1080 gives 1080 * 4 / 3 = 1440 wide. Both round down,
        // so the picture never exceeds the frame.
        f->inner_height = int32_t(int64_t{width} * 3 / 4);
    } else {
        f->inner_height = height;
        f->inner_width = int32_t(int64_t{height} * 4 / 3);
    }
    // Centred, with any odd pixel going to the right or bottom bar; 1920 - 1440 = 480 gives x =
    // 240.
    f->x = (width - f->inner_width) / 2;
    f->y = (height - f->inner_height) / 2;
    if (scale == FIT_SHARP) {
        // The && stops at the first failure, so the weight tables are planned only once the spread
        // allocation has succeeded.
        f->spread = take<uint64_t>(size_t(f->inner_width) * size_t(src_height));
        return f->spread && axis_plan(&f->across, src_width, f->inner_width) &&
               axis_plan(&f->down, src_height, f->inner_height);
    }
    f->columns = take<int32_t>(size_t(f->inner_width));
    f->rows = take<int32_t>(size_t(f->inner_height));
    if (!f->columns || !f->rows) return 0;
    // Each output pixel takes the source pixel under its left or top edge, rounding down: 640 into
    // 1280 gives columns 0, 0, 1, 1 and so on, and because i < inner, the index stays below src.
    for (int32_t i = 0; i < f->inner_width; i++)
        f->columns[i] = int32_t(int64_t{i} * src_width / f->inner_width);
    for (int32_t i = 0; i < f->inner_height; i++)
        f->rows[i] = int32_t(int64_t{i} * src_height / f->inner_height);
    return 1;
}

// Frees every table and nulls the pointers, so a second call, or a call after a failed plan, does
// nothing more.
void fit_free(Fit *f) {
    free(f->columns);
    free(f->rows);
    free(f->spread);
    f->columns = f->rows = nullptr;
    f->spread = nullptr;
    axis_free(&f->across);
    axis_free(&f->down);
}

void fit_draw(const Fit *f, const Image *src, Image *dst) {
    // A null image, a size other than the planned one, or a missing table that the chosen drawing
    // reads makes the call return with dst untouched.
    const bool planned =
        f->scale == FIT_SHARP ? f->spread && f->down.weights : f->columns && f->rows;
    if (!src || !dst || !planned || src->width != f->src_width || src->height != f->src_height ||
        dst->width != f->width || dst->height != f->height)
        return;
    // Draws the top bar, then the picture rows with their side bars, then the bottom bar; each
    // frame row is written, so dst needs no clearing beforehand.
    black_rows(dst->pixels, f->width, 0, f->y);
    if (f->scale == FIT_SHARP)
        draw_sharp(f, src, dst->pixels);
    else
        draw_nearest(f, src, dst->pixels);
    black_rows(dst->pixels, f->width, f->y + f->inner_height, f->height);
}
