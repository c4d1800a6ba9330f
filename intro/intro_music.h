// The tune, through the music library: start, one update a frame, stop.
#pragma once

#include <cstdint>

struct MODULE;

// The loaded tune, or none: before the start, when the sound could not be set up, and
// after a failed load or reload.
extern MODULE *music;

void intro_music_start();
void intro_music_update();
void intro_music_stop();

// The pieces the capture program shares with the intro, which set up the library with an
// output driver of their own choosing.
void intro_music_register_loaders(); // once a process
// Opens the output driver: the one chosen before (md_device not 0), else the first of the
// system's list that opens (PulseAudio, ALSA, OSS and SDL's sound; on Windows DirectSound,
// then the waveout driver). Returns 0 when none does (the library's error in MikMod_errno).
int intro_music_open_driver();
// The system's list: the libmikmod aliases of the output drivers to try, in order, ending
// with null (intro_music_posix.cpp, intro_music_windows.cpp).
extern const char *const intro_music_drivers[];
// Whether trying the driver is safe here (a driver that aborts the process when its
// device does not open is tried only after a look at the device).
bool intro_music_driver_safe(const char *alias);
// Around the tries of the list: on keeps a system sound library's own complaints (a missing
// sound card, told a line at a time) off standard error; off gives them back.
void intro_music_quiet(bool on);
// The tune at path, or none. The file is read whole and checked (sound/xmc.h) before the
// library sees it; a tune the check refuses (a damaged one, or one that is not a regular
// file) is told in one line on standard error, naming it, and sets *refused. With refused
// null (a reload) nothing is printed. A file that cannot be opened prints nothing.
MODULE *intro_music_load_file(const char *path, int voices, bool *refused);
// The tune from the data folder, the same way.
MODULE *intro_music_load(int voices, bool *refused);
// Played to its end: from the top again, with room for more voices. A reload that fails
// ends the music quietly (music becomes none).
void intro_music_restart();
// The music with no device: the library's software mixer at rate sample frames a second,
// stereo 16-bit, through a driver of our own that has no output, so that the player
// advances by exactly the samples asked of intro_music_mix. Returns 0 when the library
// cannot be set up (its error in MikMod_errno); intro_music_stop closes it.
int intro_music_open_mixer(int32_t rate);
// n stereo sample frames (2 * n words) mixed into out; silence where nothing plays or the
// mixer is not open.
void intro_music_mix(int16_t *out, int32_t n);
// The mixer's own random state around the library's calls: begin returns the picture's
// state, which end gives back. Reset starts the mixer's sequence afresh (each music start).
void intro_music_random_reset();
char *intro_music_random_begin();
void intro_music_random_end(char *picture_random);
