// wrap_figures [data folder] [last frame]: composes frames 0 .. last (600 by default) with
// the intro's own code (the render calls, without keys), and prints for each frame how many
// of the drawn logo and year pixels wrap where the rainbow columns are added onto them
// (a channel passing 255), then the worst frame and the average.
#include <cstdio>
#include <cstdlib>

#include "intro/intro_scene.h"
#include "intro/render.h"
#include "tools/frame_wraps.h"

namespace {

double percent(int64_t part, int64_t all) {
    return all ? 100.0 * static_cast<double>(part) / static_cast<double>(all) : 0.0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 3) {
        fprintf(stderr, "usage: wrap_figures [data folder] [last frame]\n");
        return 2;
    }
    const char *dir = argc >= 2 ? argv[1] : "data";
    const long last = argc == 3 ? strtol(argv[2], nullptr, 10) : 600;
    if (last < 0) {
        fprintf(stderr, "wrap_figures: the last frame is a count from 0\n");
        return 2;
    }
    Image *frame = img_new();
    if (frame) img_resize(frame, render_width, render_height);
    if (!frame || !frame->pixels || !render_start(dir)) {
        img_free(&frame);
        return 1;
    }
    printf("frame  logo wrapped  year wrapped  both\n");
    double worst = -1, sum = 0;
    long worst_frame = 0;
    int64_t mismatched = 0;
    for (long i = 0; i <= last; i++) {
        const int32_t a = swing_a.phase, b = swing_b.phase;
        render_frame(frame);
        const FrameWraps f = frame_wraps_count(frame, a, b);
        mismatched += f.mismatched;
        const double both = percent(f.logo_wrapped + f.year_wrapped, f.logo_drawn + f.year_drawn);
        printf("%5ld  %6.2f %%      %6.2f %%      %6.2f %%\n", i,
               percent(f.logo_wrapped, f.logo_drawn), percent(f.year_wrapped, f.year_drawn), both);
        sum += both;
        if (both > worst) worst = both, worst_frame = i;
    }
    printf("worst frame %ld: %.2f %% of the drawn logo and year pixels wrap; average %.2f %%\n",
           worst_frame, worst, sum / static_cast<double>(last + 1));
    render_stop();
    img_free(&frame);
    if (mismatched) {
        fprintf(stderr,
                "wrap_figures: %lld pixels are not picture + rainbow + rainbow: the figures "
                "above do not describe these frames\n",
                static_cast<long long>(mismatched));
        return 1;
    }
    return 0;
}
