// MEDIA: the capture's output files, chosen by the file name.
//
// .y4m: 4:4:4 video (BT.601, studio range) plus a .wav of the same name, both written
// here. .mkv (FFV1 keeping RGB, FLAC) and .mp4 (H.264 High, yuv420p, AAC): the frames go
// to the ffmpeg command through a pipe, the sound through a temporary WAV file beside the
// output, written first. .png: one picture, the last frame.
//
// Every file is written beside its target under a temporary name and takes the target's
// name only when media_finish has seen it complete; ffmpeg gets those names as plain file
// names, whatever characters the target's name holds. So a failure or a stop never leaves
// a part-made file, and an existing file (replaced with force) stays as it was until then.
//
// The order of calls: media_check, media_audio_open, media_audio (every frame's sound),
// media_audio_close, media_video_open, media_frame (every frame), media_finish. After a
// failure (any call returning 0, with one line in error), media_abort removes the
// temporary files.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/module_id.h"
#include "platform/safe_file.h"
#include "image/img.h"
#include "platform/platform.h"

enum MediaKind { MEDIA_NONE, MEDIA_Y4M, MEDIA_MKV, MEDIA_MP4, MEDIA_PNG };

struct MediaOut {
    MediaKind kind;
    const char *path;      // the output file (borrowed)
    char wav_path[4200];   // the .wav beside a .y4m, or the temporary sound of ffmpeg's files
    char ffmpeg_log[4200]; // what ffmpeg says, in a temporary file
    const char *preset;    // x264's preset and quality for .mp4
    int32_t crf;
    FileReplace video_file; // the output under its temporary name
    FileReplace wav_file;   // a .y4m's .wav under its temporary name
    int32_t width;
    int32_t height;
    int32_t fps_num;
    int32_t fps_den;
    int force;
    FILE *wav;
    int64_t wav_frames; // sample frames written
    FILE *video;        // the .y4m, or the pipe into ffmpeg
    PlatChild ffmpeg;   // id 0: none running
    uint8_t *yuv;       // one .y4m frame: the Y, Cb and Cr planes
    char error[9000];   // room for the file names
};

extern const ModuleId media_module;
constexpr int32_t media_rate = 48000; // sample frames a second, 16-bit stereo

MediaKind media_kind(const char *path); // by the extension; MEDIA_NONE for any other
int media_needs_even_size(MediaKind kind);
// Sets up m for writing path and checks, before anything is made: an existing output
// (and, for .y4m, .wav) without force, a folder that cannot be written, and ffmpeg's
// presence where it is needed. The .mp4 settings are media_default_preset and
// media_default_crf until media_set_quality.
int media_check(MediaOut *m, const char *path, int32_t width, int32_t height, int32_t fps_num,
                int32_t fps_den, int force);
// x264's speed against size (one of its preset names, null for the default) and quality
// (0 to 51, lower is better; below 0 for the default).
void media_set_quality(MediaOut *m, const char *preset, int32_t crf);
extern const char media_default_preset[];
constexpr int32_t media_default_crf = 18;
// The most sample frames a capture's sound can hold: a WAV file counts its bytes in 32 bits.
constexpr int64_t media_most_sound = (int64_t{0xFFFFFFFF} - 36) / 4;
int media_audio_open(MediaOut *m);
int media_audio(MediaOut *m, const int16_t *samples, int32_t count); // stereo pairs
int media_audio_close(MediaOut *m);
int media_video_open(MediaOut *m);
int media_frame(MediaOut *m, const Image *frame); // frame: width x height, 0x00RRGGBB
int media_finish(MediaOut *m);
void media_abort(MediaOut *m);
// One pixel to BT.601 studio-range Y, Cb, Cr, as the .y4m holds it.
void media_yuv(uint32_t rgb, uint8_t *y, uint8_t *cb, uint8_t *cr);
