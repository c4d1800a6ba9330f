// The capture's own speed at 640 x 480, without encoding: frames composed and fitted, and
// frames of sound mixed, a second.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "capture/capture.h"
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

} // namespace
