// wrap_figures [data folder] [last frame]: composes frames 0 .. last (600 by default) with
// the intro's own code, as a capture does without keys, and prints for each frame how many
// of the drawn logo and year pixels wrap where the rainbow columns are added onto them
// (a channel passing 255), then the worst frame and the average.
#include <cstdio>
#include <cstdlib>

#include "intro/capture.h"
#include "intro/data_dir.h"
#include "intro/intro_scene.h"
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
    if (!datadir_find(&data_dir, dir, nullptr)) {
        datadir_report(&data_dir, "wrap_figures", dir);
        return 1;
    }
    Capture c;
    cap_init(&c, 60, 1, nullptr);
    if (!cap_scene_start(&c, 640, 480)) return 1;
    printf("frame  logo wrapped  year wrapped  both\n");
    double worst = -1, sum = 0;
    long worst_frame = 0;
    int64_t mismatched = 0;
    for (long i = 0; i <= last; i++) {
        const int32_t a = swing_a.phase, b = swing_b.phase;
        cap_compose(&c, i);
        const FrameWraps f = frame_wraps_count(a, b);
        mismatched += f.mismatched;
        const double both = percent(f.logo_wrapped + f.year_wrapped, f.logo_drawn + f.year_drawn);
        printf("%5ld  %6.2f %%      %6.2f %%      %6.2f %%\n", i,
               percent(f.logo_wrapped, f.logo_drawn), percent(f.year_wrapped, f.year_drawn), both);
        sum += both;
        if (both > worst) worst = both, worst_frame = i;
    }
    printf("worst frame %ld: %.2f %% of the drawn logo and year pixels wrap; average %.2f %%\n",
           worst_frame, worst, sum / static_cast<double>(last + 1));
    cap_release(&c);
    if (mismatched) {
        fprintf(stderr,
                "wrap_figures: %lld pixels are not picture + rainbow + rainbow: the figures "
                "above do not describe these frames\n",
                static_cast<long long>(mismatched));
        return 1;
    }
    return 0;
}
