#include "web/web.h"

#include <SDL/SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/img.h"
#include "intro/render.h"

const ModuleId web_module = {"WEB", "20261213", "KV"};

namespace {

// Where the page's file system holds the data files.
const char data_folder[] = "/data";
// The music's rate: the capture's, so that the page's sound is the capture's sample for sample.
constexpr int32_t mix_rate = 48000;
constexpr int32_t press_max = 16; // presses kept between two frames, as the native keyboard

struct Page {
    SDL_Surface *surface;   // the canvas, as SDL made it
    Image *frame;           // composed here, then presented
    uint32_t *canvas_words; // the frame in the canvas's byte order
    bool scene_on;
    bool audio_open;
    bool running;
    bool paused;
    bool recording; // the page's script collects the mixed sound
    int8_t held;    // the key code held at the end of the last frame, as the native keyboard
    int32_t fps;
    int32_t frame_limit;
    int32_t frames;
    double next_ms; // when the next frame is due
    double busy_ms; // composing and presenting, over all frames so far
};

Page page;

// Tells the page's script (the functions are the page's own).
void tell_page_failed() {
    EM_ASM({
        if (Module.klovFailed) Module.klovFailed();
    });
}
void tell_page_ready() {
    EM_ASM({
        if (Module.klovReady) Module.klovReady();
    });
}
void tell_page_ended() {
    EM_ASM({
        if (Module.klovEnded) Module.klovEnded();
    });
}

void mix(void *, Uint8 *stream, int bytes) {
    // SDL here still calls for sound for a moment after a pause (timers already set), and
    // drops what it gets: the music must not move on meanwhile.
    if (!page.running || page.paused) {
        memset(stream, 0, size_t(bytes));
        return;
    }
    int16_t *const out = reinterpret_cast<int16_t *>(stream);
    const int32_t n = bytes / 4;
    render_mix(out, n);
    if (page.recording)
        EM_ASM({ Module.klovSound(HEAP16.subarray($0 >> 1, ($0 >> 1) + 2 * $1)); }, out, n);
}

bool open_audio() {
    if (page.audio_open) return true;
    SDL_AudioSpec want{};
    want.freq = mix_rate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 2048;
    want.callback = mix;
    if (SDL_OpenAudio(&want, nullptr) < 0) {
        fprintf(stderr, "No sound: %s\n", SDL_GetError());
        return false;
    }
    page.audio_open = true;
    return true;
}

// The canvas takes its bytes as red, green, blue, alpha: a little-endian word 0xAABBGGRR,
// where the scene's pixels are 0x00RRGGBB. The words go to the canvas straight from the
// program's memory: SDL's own screen surface would copy them once more and set the alpha
// of every pixel in script, a millisecond a frame.
void present(const Image *img) {
    const int32_t count = img->width * img->height;
    const uint32_t *src = img->pixels;
    uint32_t *dst = page.canvas_words;
    for (int32_t i = 0; i < count; i++) {
        const uint32_t p = src[i];
        dst[i] = 0xFF000000u | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
    }
    EM_ASM(
        {
            var bytes = new Uint8ClampedArray(HEAPU8.buffer, $0, $1 * $2 * 4);
            Module.canvas.getContext("2d").putImageData(new ImageData(bytes, $1, $2), 0, 0);
        },
        dst, img->width, img->height);
}

// The keys since the frame before, as the native keyboard gives them: each press, and the
// code of the last key pressed, or 0 after any release.
void apply_keys() {
    uint8_t presses[press_max];
    int32_t count = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN) {
            page.held = int8_t(event.key.keysym.sym & 0xFF);
            if (count < press_max) presses[count++] = uint8_t(page.held);
        } else if (event.type == SDL_KEYUP) {
            page.held = 0;
        }
    }
    render_keys(presses, count, page.held);
}

void end_run() {
    page.running = false;
    if (page.audio_open) SDL_PauseAudio(1);
    tell_page_ended();
}

// One animation frame of the browser: a frame of the intro when one is due.
EM_BOOL on_animation_frame(double now_ms, void *) {
    if (!page.running) return EM_FALSE;
    if (page.paused) return EM_TRUE;
    if (page.fps > 0) {
        // Animation frames come at the display's rate, give or take a little: a frame due
        // within a millisecond is taken now rather than one display frame late.
        if (now_ms + 1.0 < page.next_ms) return EM_TRUE;
        page.next_ms += 1000.0 / page.fps;
        if (now_ms >= page.next_ms) page.next_ms = now_ms; // late: no burst to catch up
    }
    apply_keys();
    if (render_quit()) {
        end_run();
        return EM_FALSE;
    }
    const double start = emscripten_get_now();
    render_frame(page.frame);
    present(page.frame);
    page.busy_ms += emscripten_get_now() - start;
    page.frames++;
    if (page.frame_limit > 0 && page.frames >= page.frame_limit) {
        end_run();
        return EM_FALSE;
    }
    return EM_TRUE;
}

bool start_scene() {
    if (!render_start(data_folder)) return false;
    page.scene_on = true;
    if (!render_music_start(data_folder, mix_rate))
        fprintf(stderr, "Could not initialize sound\nReason: %s\n", render_music_error());
    return true;
}

} // namespace

int web_main(int, char **) {
    // Keys reach SDL only once it has started.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) < 0) {
        fprintf(stderr, "SDL: %s\n", SDL_GetError());
        tell_page_failed();
        return 1;
    }
    page.surface = SDL_SetVideoMode(render_width, render_height, 32, SDL_SWSURFACE);
    page.frame = img_new();
    if (page.frame) img_resize(page.frame, render_width, render_height);
    page.canvas_words =
        static_cast<uint32_t *>(calloc(size_t{render_width} * render_height, sizeof(uint32_t)));
    if (!page.surface || !page.frame || !page.frame->pixels || !page.canvas_words) {
        fprintf(stderr, "No 640 x 480 screen: %s\n", SDL_GetError());
        tell_page_failed();
        return 1;
    }
    if (!start_scene()) {
        tell_page_failed();
        return 1;
    }
    tell_page_ready();
    return 0;
}

void web_begin(int32_t fps, int32_t frames) {
    // Once: the intro is a fresh process's, so watching it again is loading the page again.
    if (page.running || !page.scene_on || page.frames > 0) return;
    page.fps = fps;
    page.frame_limit = frames;
    page.recording = EM_ASM_INT({ return Module.klovSound ? 1 : 0; });
    // Keys pressed before the start are not the intro's.
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    page.running = true;
    page.paused = false;
    if (open_audio()) SDL_PauseAudio(0);
    page.next_ms = emscripten_get_now();
    emscripten_request_animation_frame_loop(on_animation_frame, nullptr);
}

void web_pause(int32_t hidden) {
    if (!page.running) return;
    page.paused = hidden != 0;
    if (page.audio_open) SDL_PauseAudio(page.paused ? 1 : 0);
    if (!page.paused) page.next_ms = emscripten_get_now();
}

int32_t web_frame_count() {
    return page.frames;
}

double web_busy_ms() {
    return page.busy_ms;
}
