// RENDER: the intro without a device. Every program shows or records the intro through
// these calls: the windowed and full-screen programs, the capture and the browser build.
//
// The scene is composed into an Image the caller owns, the keys reach it as either a
// keyboard or a key script gives them, and the music is mixed into the caller's buffer by
// the music library's software mixer through one driver with no output, so that the tune
// advances by exactly the samples asked for. Nothing here opens a window or a sound device.
//
// The calls keep one scene and one tune per process; everything runs on one thread. A run:
//     render_start(folder);                       // 0: the scene cannot start
//     render_music_start(folder, 48000);          // optional
//     for (i = 0; ...; i++) {
//         render_key(code held in frame i);       // or render_keys(presses, count, held)
//         render_frame(image);                    // frame i into the 640 x 480 image
//         render_mix(samples, n);                 // frame i's share of the sound
//         if (render_quit()) break;
//     }
//     render_stop();
// A key applied before frame i is composed shows in frame i (the programs with a keyboard
// apply a frame's keys after it is shown, which is the same as before the next one).
#pragma once

#include <cstdint>

#include "image/img.h"

constexpr int32_t render_width = 640; // the size of every frame
constexpr int32_t render_height = 480;

// Reads the scene's files from folder (null or "": the working folder) and makes its
// working images and the scroller (a scene started before is released first); the next
// frame composed is frame 0. Returns 1, or 0 after naming what is missing on standard
// error, with no scene left started. The music is started apart. The random
// sequence is the caller's: a fresh process gives the intro's own frames.
int render_start(const char *folder);
// Composes the next frame into into, which must be render_width x render_height, and then
// moves the swings on as after a present. Returns the number of the frame composed (0 for
// the first after render_start), or -1 with nothing drawn when into has another size or no
// pixels. Before a start the scene draws what it has, as the image module does with a
// missing image.
int64_t render_frame(Image *into);
// Keys, applied to the next frame composed. A key code held in one frame, as a key script
// gives it (a code other than the frame before's is a press):
void render_key(int8_t code);
// The keys of one frame as a keyboard gives them: each press since the frame before,
// oldest first, and the code held at the end.
void render_keys(const uint8_t *presses, int32_t count, int8_t held);
int render_quit();                   // 1 once a quit key has been applied
int render_is_quit_key(int8_t code); // Escape, q, Q

// The music mixer at rate sample frames a second (1 to 65535; stereo, signed 16-bit), with
// the tune from folder (as render_start takes it), from its top. The music may be started
// before the scene, or alone. Returns 0 when the music library cannot be set up
// (render_music_error then says why); a tune that is missing or refused is not an error:
// render_music_loaded gives 0 and the sound is silence (a refused tune is named on
// standard error).
int render_music_start(const char *folder, int32_t rate);
const char *render_music_error(); // the music library's text for its last error
int render_music_loaded();        // 1 while a tune is loaded
// The next n stereo sample frames (2 * n words) into out. A tune that has ended is started
// again from its top at the start of the next call, as the intro restarts it, so the
// second play follows the first without a gap of more than the rest of one call. Returns 1
// while the tune plays at the end of these samples, 0 once it has ended (in this call or
// before) or when there is none; the samples are silence where nothing plays. The picture's
// random sequence is left as it was.
int render_mix(int16_t *out, int32_t n);
void render_music_stop(); // closes the mixer; render_stop does it too

// Releases the scene and the music, whatever was started. A new render_start may follow.
void render_stop();
