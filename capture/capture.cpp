#include "capture/capture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "capture/media_out.h"
#include "intro/render.h"
#include "platform/platform.h"
#include "platform/stop_signal.h"
#include "run/data_dir.h"
#include "run/options.h"
#include "run/pace.h"

const ModuleId cap_module = {"CAP", "20261211", "KV"};

namespace {

// A tune that has not ended within an hour is taken never to end.
constexpr int64_t longest_play_milli = int64_t{3600} * 1000;

double now() {
    return double(pace_clock()) / 1e9;
}

// One line on a terminal, rewritten a few times a second.
struct Progress {
    bool on;
    double start;
    double shown;
    int width; // of the last line, to clear it
};

void progress_show(Progress *p, int64_t done, int64_t all) {
    if (!p->on) return;
    const double t = now();
    if (done < all && t - p->shown < 0.25) return;
    p->shown = t;
    const double rate = t > p->start ? double(done) / (t - p->start) : 0;
    const long left = rate > 0 ? long(double(all - done) / rate + 0.5) : 0;
    char line[160];
    const int n =
        snprintf(line, sizeof line, "frame %lld of %lld (%d%%), %.0f frames/s, %ld:%02ld left",
                 static_cast<long long>(done), static_cast<long long>(all),
                 int(all ? done * 100 / all : 100), rate, left / 60, left % 60);
    fprintf(stderr, "\r%s%*s", line, p->width > n ? p->width - n : 0, "");
    p->width = n;
}

void progress_clear(Progress *p) {
    if (p->on && p->width) fprintf(stderr, "\r%*s\r", p->width, "");
    p->width = 0;
}

// After a stop signal: the temporary files go (the output was never touched), and the
// process ends by the signal.
int stopped(MediaOut *out, const char *name) {
    media_abort(out);
    fprintf(stderr, "%s: stopped\n", name);
    return stop_exit(1);
}

// floor((a * b + add) / c) for c below 2^63, exactly, for a result that fits in 64 bits,
// without a 128-bit type (not every target has one): the sum in two 64-bit halves, then
// long division a bit at a time.
uint64_t mul_div(uint64_t a, uint64_t b, uint64_t add, uint64_t c) {
    const uint64_t a_lo = a & 0xFFFFFFFF, a_hi = a >> 32, b_lo = b & 0xFFFFFFFF, b_hi = b >> 32;
    const uint64_t ll = a_lo * b_lo, lh = a_lo * b_hi, hl = a_hi * b_lo;
    const uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFF) + (hl & 0xFFFFFFFF);
    uint64_t lo = (ll & 0xFFFFFFFF) | (mid << 32);
    uint64_t hi = a_hi * b_hi + (lh >> 32) + (hl >> 32) + (mid >> 32);
    lo += add;
    hi += lo < add; // the carry
    uint64_t q = 0, r = 0;
    for (int bit = 127; bit >= 0; bit--) {
        r = r << 1 | ((bit >= 64 ? hi >> (bit - 64) : lo >> bit) & 1);
        q <<= 1;
        if (r >= c) {
            r -= c;
            q |= 1;
        }
    }
    return q;
}

} // namespace

int32_t cap_samples_in_frame(int32_t fps_num, int32_t fps_den, int64_t i) {
    const uint64_t per = uint64_t(media_rate) * uint64_t(fps_den);
    return int32_t(mul_div(uint64_t(i + 1), per, 0, uint64_t(fps_num)) -
                   mul_div(uint64_t(i), per, 0, uint64_t(fps_num)));
}

int64_t cap_frames_in(int64_t milli, int32_t fps_num, int32_t fps_den) {
    if (milli <= 0) return 1;
    const uint64_t scale = uint64_t{1000} * uint64_t(fps_den);
    const int64_t n = int64_t(mul_div(uint64_t(milli), uint64_t(fps_num), scale / 2, scale));
    return n > 0 ? n : 1;
}

int64_t cap_frames_for_samples(int64_t samples, int32_t fps_num, int32_t fps_den) {
    // Frames 0 .. f - 1 take floor(f * rate * den / num) sample frames in all.
    using Wide = __int128;
    return int64_t(((Wide{samples} + 1) * fps_num - 1) / (Wide{media_rate} * fps_den));
}

int64_t cap_quit_frame(const KeyScript *keys) {
    // The key held changes only where a hold begins or just after one ends.
    int64_t first = -1;
    for (int h = 0; h < keys->count; h++)
        for (int64_t f : {keys->holds[h].first, keys->holds[h].last + 1})
            if (render_is_quit_key(keys_code_at(keys, f)) && (first < 0 || f < first)) first = f;
    return first;
}

void cap_init(Capture *c, int32_t fps_num, int32_t fps_den, const char *keys) {
    *c = Capture{};
    c->fps_num = fps_num;
    c->fps_den = fps_den;
    c->scale = FIT_SHARP;
    if (keys) {
        char why[120];
        c->has_keys = keys_parse(&c->keys, keys, why, sizeof why);
    }
}

int cap_music_start(Capture *c) {
    c->audio_capacity = cap_samples_in_frame(c->fps_num, c->fps_den, 0) + 1;
    c->audio = static_cast<int16_t *>(calloc(size_t(c->audio_capacity), 2 * sizeof(int16_t)));
    if (!c->audio) {
        fprintf(stderr, "klov-capture: out of memory for the sound\n");
        return 0;
    }
    if (!render_music_start(c->folder, media_rate)) {
        fprintf(stderr, "klov-capture: cannot set up the music mixer (%s)\n", render_music_error());
        return 0;
    }
    c->music_on = 1;
    return 1;
}

int cap_mix(Capture *c, int64_t i) {
    int32_t n = cap_samples_in_frame(c->fps_num, c->fps_den, i);
    if (n > c->audio_capacity) n = c->audio_capacity;
    c->audio_count = n;
    return render_mix(c->audio, n);
}

void cap_music_stop(Capture *c) {
    if (c->music_on) {
        render_music_stop();
        c->music_on = 0;
    }
    free(c->audio);
    c->audio = nullptr;
    c->audio_count = c->audio_capacity = 0;
}

int cap_scene_start(Capture *c, int32_t width, int32_t height) {
    c->screen = img_new();
    if (c->screen) img_resize(c->screen, render_width, render_height);
    // At the intro's own size the screen itself is the frame: no copy.
    const bool own_size = width == render_width && height == render_height;
    if (!own_size) {
        c->picture = img_new();
        if (c->picture) img_resize(c->picture, width, height);
    }
    c->frame = own_size ? c->screen : c->picture;
    if (!c->screen || c->screen->width != render_width || !c->frame || c->frame->width != width ||
        c->frame->height != height ||
        !fit_plan(&c->fit, render_width, render_height, width, height, c->scale)) {
        fprintf(stderr, "klov-capture: out of memory for %d x %d frames\n", int(width),
                int(height));
        cap_release(c);
        return 0;
    }
    if (!render_start(c->folder)) {
        cap_release(c);
        return 0;
    }
    c->scene_on = 1;
    return 1;
}

void cap_compose(Capture *c, int64_t i) {
    render_key(c->has_keys ? keys_code_at(&c->keys, i) : 0);
    render_frame(c->screen);
    if (c->picture) fit_draw(&c->fit, c->screen, c->picture);
}

void cap_release(Capture *c) {
    cap_music_stop(c);
    if (c->scene_on) {
        render_stop();
        c->scene_on = 0;
    }
    if (c->screen) img_free(&c->screen);
    if (c->picture) img_free(&c->picture);
    c->frame = nullptr;
    fit_free(&c->fit);
}

namespace {

// The capture's output and its size: --size, else the format's default.
struct Target {
    MediaKind kind;
    int32_t width;
    int32_t height;
    FitScale scale;
};

Target target_of(const Options &o) {
    Target t{media_kind(o.output), o.width, o.height, FIT_SHARP};
    if (!t.width) {
        t.width = t.kind == MEDIA_MP4 ? 1920 : render_width;
        t.height = t.kind == MEDIA_MP4 ? 1080 : render_height;
    }
    if (o.scale) fit_scale_from_name(o.scale, &t.scale);
    return t;
}

// A capture that cannot be made as asked, refused in one line before anything is made: a
// whole multiple that does not fit, or more sound than a WAV file holds (one play is at
// most an hour, far below). Returns the exit status, or 0 to go on.
int refused(const Options &o, const Target &t, int64_t frames, const char *name) {
    if (t.scale == FIT_WHOLE && (t.width < render_width || t.height < render_height)) {
        fprintf(stderr, "%s: --scale whole needs a size of at least %dx%d, not %dx%d\n", name,
                int(render_width), int(render_height), int(t.width), int(t.height));
        return 2;
    }
    const int64_t most = cap_frames_for_samples(media_most_sound, o.fps_num, o.fps_den);
    if (t.kind != MEDIA_PNG && frames > most) {
        fprintf(stderr,
                "%s: the sound of %lld frames is more than a WAV file can hold; the longest "
                "capture at this rate is %lld frames (%lld seconds)\n",
                name, static_cast<long long>(frames), static_cast<long long>(most),
                static_cast<long long>(most * o.fps_den / o.fps_num));
        return 1;
    }
    return 0;
}

// Frames as the options give them (--frames or --seconds, ended early by the key script's
// first quit key); 0: one play of the tune.
int64_t frames_asked(const Options &o, const Capture &c) {
    int64_t frames = o.frames;
    if (o.seconds_milli) frames = cap_frames_in(o.seconds_milli, o.fps_num, o.fps_den);
    const int64_t quit = c.has_keys ? cap_quit_frame(&c.keys) : -1;
    if (quit >= 0 && (!frames || quit + 1 < frames)) frames = quit + 1;
    return frames;
}

// The sound first, frame by frame: it gives the length of one play of the tune (set in
// *frames when none was asked for), and ffmpeg then reads it from a finished file while the
// frames come through the pipe. Returns false on a failure, its line printed or left in
// out->error, or on a stop.
bool sound_pass(Capture *c, MediaOut *out, const char *name, int64_t *frames) {
    if (!cap_music_start(c)) return false;
    if (!*frames && !render_music_loaded()) {
        fprintf(stderr,
                "%s: the tune could not be read, so the capture has no length of its own; give "
                "--frames or --seconds\n",
                name);
        return false;
    }
    if (!media_audio_open(out)) return false;
    const bool sound_wanted = out->kind != MEDIA_PNG;
    if (!sound_wanted && *frames) return true; // a picture alone needs no sound
    const int64_t longest = cap_frames_in(longest_play_milli, c->fps_num, c->fps_den);
    const int64_t mixed_frames = *frames ? *frames : longest;
    int64_t i = 0;
    for (; i < mixed_frames && !stop_requested(); i++) {
        const int playing = cap_mix(c, i);
        if (sound_wanted && !media_audio(out, c->audio, c->audio_count)) return false;
        if (!*frames && !playing) break;
    }
    if (stop_requested()) return false;
    if (!*frames) {
        if (i == longest) {
            fprintf(stderr,
                    "%s: the tune plays for more than an hour; give --frames or --seconds\n", name);
            return false;
        }
        *frames = i + 1;
    }
    return true;
}

// The frames, composed one after another into the output, with a progress line on a
// terminal. Returns false on a failure (its line in out->error) or a stop.
bool video_pass(Capture *c, MediaOut *out, int64_t frames, bool progress_on) {
    bool ok = media_video_open(out);
    Progress progress{progress_on, now(), 0, 0};
    for (int64_t i = 0; ok && !stop_requested() && i < frames; i++) {
        cap_compose(c, i);
        if (out->kind != MEDIA_PNG || i == frames - 1) ok = media_frame(out, c->frame);
        progress_show(&progress, i + 1, frames);
    }
    progress_clear(&progress);
    return ok && !stop_requested() && media_finish(out);
}

} // namespace

int cap_main(int argc, char **argv) {
    Options o;
    int status = 0;
    if (!opt_handle(&o, OPT_CAPTURE, argc, argv, &status)) return status;
    const char *name = opt_program_name(argc, argv, "klov-capture");
    const Target t = target_of(o);
    MediaOut out;
    if (!media_check(&out, o.output, t.width, t.height, o.fps_num, o.fps_den, o.force)) {
        fprintf(stderr, "%s: %s\n", name, out.error);
        return t.kind == MEDIA_NONE ? 2 : 1;
    }
    media_set_quality(&out, o.preset, o.crf);
    DataDir data;
    if (!datadir_find(&data, o.data, nullptr)) {
        datadir_report(&data, name, o.data);
        return 1;
    }
    // A pipe ffmpeg has left is a failed write, told in one line, not a silent end.
    plat_keep_on_broken_pipe();
    // Ctrl+C, a hang-up or a kill stops between two frames, so that the partial file can be
    // removed.
    stop_catch();

    Capture c;
    cap_init(&c, o.fps_num, o.fps_den, o.keys);
    c.folder = data.folder;
    c.scale = t.scale;
    int64_t frames = frames_asked(o, c);
    if (const int refusal = refused(o, t, frames, name)) return stop_exit(refusal);
    bool ok = sound_pass(&c, &out, name, &frames);
    cap_music_stop(&c);
    if (stop_requested()) {
        cap_release(&c);
        return stopped(&out, name);
    }
    if (ok && !media_audio_close(&out)) ok = false;
    if (!ok) {
        if (out.error[0]) fprintf(stderr, "%s: %s\n", name, out.error);
        media_abort(&out);
        cap_release(&c);
        return stop_exit(1);
    }

    if (!cap_scene_start(&c, t.width, t.height)) {
        media_abort(&out);
        return stop_exit(1);
    }
    ok = video_pass(&c, &out, frames, plat_is_terminal(stderr) && !o.quiet);
    cap_release(&c);
    if (stop_requested()) return stopped(&out, name);
    if (!ok) {
        media_abort(&out);
        fprintf(stderr, "%s: %s\n", name, out.error);
        return stop_exit(1);
    }
    return stop_exit(0);
}
