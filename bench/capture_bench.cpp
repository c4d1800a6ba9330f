// The capture's own speed at 640 x 480, without encoding: frames composed and fitted, and
// frames of sound mixed, a second; and one frame fitted into 1920 x 1080 by each way of
// scaling.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "capture/capture.h"
#include "capture/frame_fit.h"
#include "intro/render.h"
#include "run/data_dir.h"

namespace {

// The data folder of the source tree, if it holds the files.
const std::filesystem::path data_folder =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "data";

bool choose_data_folder(Capture *c) {
    c->folder = data_folder.c_str();
    return datadir_holds(c->folder) != 0;
}

void BM_CaptureFrame(benchmark::State &state) {
    Capture c;
    cap_init(&c, 60, 1, nullptr);
    if (!choose_data_folder(&c) || !cap_music_start(&c) || !render_music_loaded() ||
        !cap_scene_start(&c, 640, 480)) {
        state.SkipWithError("the data files cannot be read");
        cap_release(&c);
        return;
    }
    int64_t i = 0;
    for (auto _ : state) {
        cap_compose(&c, i);
        cap_mix(&c, i);
        benchmark::DoNotOptimize(c.frame->pixels);
        benchmark::DoNotOptimize(c.audio);
        i++;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    cap_release(&c);
}
BENCHMARK(BM_CaptureFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sound alone: what the measuring pass before the frames costs.
void BM_CaptureSound(benchmark::State &state) {
    Capture c;
    cap_init(&c, 60, 1, nullptr);
    if (!choose_data_folder(&c) || !cap_music_start(&c) || !render_music_loaded()) {
        state.SkipWithError("the tune cannot be read");
        cap_release(&c);
        return;
    }
    int64_t i = 0;
    for (auto _ : state) {
        cap_mix(&c, i++);
        benchmark::DoNotOptimize(c.audio);
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    cap_release(&c);
}
BENCHMARK(BM_CaptureSound)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A frame of the intro's size with every pixel different, fitted into 1080p.
void BM_FitInto1080p(benchmark::State &state) {
    const FitScale scale = FitScale(state.range(0));
    Image *src = img_new(), *dst = img_new();
    img_resize(src, 640, 480);
    img_resize(dst, 1920, 1080);
    for (int32_t i = 0; i < 640 * 480; i++) src->pixels[i] = uint32_t(i) * 2654435761u >> 8;
    Fit f;
    if (!fit_plan(&f, 640, 480, 1920, 1080, scale)) state.SkipWithError("no plan");
    for (auto _ : state) {
        fit_draw(&f, src, dst);
        benchmark::DoNotOptimize(dst->pixels);
    }
    state.SetLabel(fit_scale_name(scale));
    fit_free(&f);
    img_free(&src);
    img_free(&dst);
}
BENCHMARK(BM_FitInto1080p)
    ->Arg(FIT_SHARP)
    ->Arg(FIT_NEAREST)
    ->Arg(FIT_WHOLE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
