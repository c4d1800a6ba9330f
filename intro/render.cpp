#include "intro/render.h"

#include <mikmod.h>

#include <cstdio>

#include "intro/intro.h"
#include "intro/intro_music.h"
#include "intro/intro_scene.h"

namespace {

bool scene_on;
int64_t next_frame;
bool music_on;

} // namespace

static void release_scene() {
    if (!scene_on) return;
    intro_scene_release_frame();
    intro_scene_release();
    scene_on = false;
}

// The folder the scene and the tune are read from.
static bool use_folder(const char *folder) {
    if (datadir_use(&data_dir, folder)) return true;
    fprintf(stderr, "The data folder's name is too long: %s\n", folder);
    return false;
}

int render_start(const char *folder) {
    release_scene();
    if (!use_folder(folder)) return 0;
    if (!intro_scene_start()) {
        intro_scene_release(); // the scene has said why
        return 0;
    }
    intro_scene_setup_for(render_width, render_height);
    scene_on = true;
    next_frame = 0;
    return 1;
}

int64_t render_frame(Image *into) {
    if (!into || !into->pixels || into->width != render_width || into->height != render_height)
        return -1;
    // The scene composes into the intro's screen; the caller's image stands in for it
    // during the frame, so that a program showing the intro composes straight into the
    // image it presents.
    Image *const shown = screen;
    screen = into;
    intro_scene_compose();
    intro_scene_after_present();
    screen = shown;
    return next_frame++;
}

void render_key(int8_t code) {
    intro_key(code);
}

void render_keys(const uint8_t *presses, int32_t count, int8_t held) {
    intro_keys(presses, count, held);
}

int render_quit() {
    return quit_flag != 0;
}

int render_is_quit_key(int8_t code) {
    return intro_is_quit_key(code);
}

int render_music_start(const char *folder, int32_t rate) {
    render_music_stop();
    if (!use_folder(folder)) return 0;
    if (rate <= 0 || rate > 0xFFFF || !intro_music_open_mixer(rate)) return 0;
    music_on = true;
    intro_music_random_reset();
    bool refused; // a refused tune has had its line; the capture goes on silent
    music = intro_music_load(4, &refused);
    if (music) Player_Start(music);
    return 1;
}

const char *render_music_error() {
    return MikMod_strerror(MikMod_errno);
}

int render_music_loaded() {
    return music != nullptr;
}

int render_mix(int16_t *out, int32_t n) {
    char *picture_random = intro_music_random_begin();
    // The intro restarts an ended tune in the update after the frame it ended in.
    if (music && !Player_Active()) intro_music_restart();
    intro_music_mix(out, n);
    intro_music_random_end(picture_random);
    return music && Player_Active();
}

void render_music_stop() {
    if (!music_on) return;
    intro_music_stop();
    music_on = false;
}

void render_stop() {
    render_music_stop();
    release_scene();
}
