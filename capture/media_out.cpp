/*
 * Writes a capture to an output whose kind comes from the file's extension. A .y4m is written
 * directly, with a .wav beside it; a .mkv or .mp4 is made by an ffmpeg child process, which reads
 * raw frames from a pipe and takes a finished temporary WAV as its second input; a .png is written
 * as a single picture. Every public call puts one line in m->error and returns 0 on failure, and
 * the caller then calls media_abort. Outputs are written under temporary names through
 * FileReplace, and replace_close gives them the target's names only in media_finish, the .y4m's
 * sound first. The sound has to be closed before media_video_open, which starts ffmpeg with that
 * file as an input.
 */
#include "capture/media_out.h"

#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/path.h"
#include "base/quote.h"
#include "platform/platform.h"

const ModuleId media_module = {"MEDIA", "20261213", "KV"};
// The x264 preset for .mp4 until media_set_quality names another.
const char media_default_preset[] = "veryfast";

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the sound is written in memory order, and the pixel words go to ffmpeg as bgr0");

namespace {

// Formats one line, with up to two string values, into m->error, cut at the buffer's size, and
// returns 0 so that a caller can return fail(...) directly.
int fail(MediaOut *m, const char *format, const char *a = "", const char *b = "") {
    snprintf(m->error, sizeof m->error, format, a, b);
    return 0;
}

// The same with a file name from outside as the first value: quoted, escaped and cut.
int fail_path(MediaOut *m, const char *format, const char *path, const char *b = "") {
    char quoted[quote_size(1000)];
    return fail(m, format, quote_value(quoted, sizeof quoted, path, SIZE_MAX, 1000), b);
}

// True when s is strictly longer than tail and ends with it, ignoring case in s (tail must be
// lowercase): "CLIP.MKV" matches ".mkv", while a bare ".mkv" does not.
bool ends_with(const char *s, const char *tail) {
    const size_t n = strlen(s), t = strlen(tail);
    if (n <= t) return false;
    for (size_t i = 0; i < t; i++)
        if (tolower(static_cast<unsigned char>(s[n - t + i])) != tail[i]) return false;
    return true;
}

// A name ffmpeg takes as a plain file, whatever it holds: a leading '-' would be an option,
// a ':' a protocol. Made absolute, so that it never starts with '-'.
std::string plain_file(const char *path) {
    std::string full = path;
    // A relative name is joined to the working folder; if that folder cannot be read, the "./"
    // start still keeps a leading '-' out.
    if (path[0] != '/') {
        char *cwd = getcwd(nullptr, 0);
        full = std::string(cwd ? cwd : ".") + "/" + path;
        free(cwd);
    }
    return "file:" + full;
}

// Starts the replacement of path under a temporary name; an existing file is replaced only
// with force.
int replace_open(MediaOut *m, FileReplace *r, const char *path) {
    if (!file_replace_open(r, path))
        return fail_path(m, "cannot write %s (%s)", path, strerror(errno));
    r->keep_existing = !m->force;
    return 1;
}

// Gives the finished temporary file its name (or removes it when !ok).
int replace_close(MediaOut *m, FileReplace *r, const char *path, bool ok) {
    // When nothing was opened (a kind with no .wav, or an early failure), there is nothing to name
    // or remove, and that counts as success.
    if (!r->file && !r->temp) return 1;
    // Success, or a requested removal, returns ok itself; only a failed naming goes on to a
    // report.
    if (file_replace_close(r, ok) || !ok) return ok;
    // EEXIST from the naming is reported as the target appearing after media_check found the name
    // free.
    if (errno == EEXIST)
        return fail_path(m, "%s appeared meanwhile; give --force to replace it", path);
    return fail_path(m, "cannot write %s (%s)", path, strerror(errno));
}

void put_be32(uint8_t *p, uint32_t v) {
    // Most significant byte first, as PNG stores its lengths and checksums.
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (24 - 8 * i));
}

// The 44-byte header of 16-bit stereo PCM; data_bytes is patched in at the end.
void wav_header(uint8_t h[44], uint32_t data_bytes) {
    memcpy(h, "RIFF\0\0\0\0WAVEfmt ", 16);
    // The RIFF size counts everything after its first 8 bytes, that is, the other 36 header bytes
    // plus the sound: one second of 48000 frames is 192000 data bytes, and 192036 here.
    le_put32(h + 4, 36 + data_bytes);
    // The fmt chunk holds 16 bytes, from the format code to the bits per sample.
    le_put32(h + 16, 16);
    h[20] = 1; // PCM
    h[21] = 0;
    h[22] = 2; // channels
    h[23] = 0;
    le_put32(h + 24, uint32_t(media_rate));
    // Bytes per second: each sample frame is two 16-bit channels, 4 bytes, so 192000 at 48000
    // frames a second.
    le_put32(h + 28, uint32_t(media_rate) * 4);
    h[32] = 4; // bytes a sample frame
    h[33] = 0;
    h[34] = 16;
    h[35] = 0;
    memcpy(h + 36, "data", 4);
    le_put32(h + 40, data_bytes);
}

// The last line ffmpeg wrote on its standard error, for the one-line report.
std::string last_log_line(const char *path) {
    std::string text;
    if (FILE *f = fopen(path, "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
            text.append(buf, n);
            // Keeps memory bounded on a long log: past 65536 bytes, only the last 4096 stay, and
            // the last line is among them unless it is longer.
            if (text.size() > 65536) text.erase(0, text.size() - 4096);
        }
        fclose(f);
    }
    // Trailing line ends and spaces are dropped first, so the line found is the last one with
    // text.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    const size_t nl = text.find_last_of("\r\n");
    if (nl != std::string::npos) text.erase(0, nl + 1);
    // Cut to 300 bytes so that the text fits in wait_ffmpeg's detail with the exit description.
    if (text.size() > 300) text.resize(300);
    return text;
}

int wait_ffmpeg(MediaOut *m, const char *when) {
    char how[64];
    // A clean exit needs no report; otherwise how describes the ending, and the log's last line is
    // added when there is one.
    if (plat_child_wait(&m->ffmpeg, how, sizeof how)) return 1;
    const std::string said = last_log_line(m->ffmpeg_log);
    char detail[400];
    snprintf(detail, sizeof detail, "%s%s%s", how, said.empty() ? "" : ": ", said.c_str());
    return fail(m, "ffmpeg failed %s (%s)", when, detail);
}

int write_png(MediaOut *m, const Image *frame) {
    // Each PNG scanline is one filter byte followed by an RGB triple for each pixel, so a width of
    // 640 gives 1921 bytes a row.
    const size_t stride = 1 + size_t(m->width) * 3;
    std::vector<uint8_t> raw(stride * size_t(m->height));
    for (int32_t y = 0; y < m->height; y++) {
        uint8_t *r = raw.data() + stride * size_t(y);
        *r++ = 0; // no filter
        const uint32_t *p = frame->pixels + size_t(y) * size_t(m->width);
        for (int32_t x = 0; x < m->width; x++) {
            *r++ = uint8_t(p[x] >> 16);
            *r++ = uint8_t(p[x] >> 8);
            *r++ = uint8_t(p[x]);
        }
    }
    // compressBound is the largest output zlib can make from this input, so compress2 cannot run
    // out of room; packed_size comes back as the bytes actually used.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 6) != Z_OK)
        return fail(m, "cannot compress the picture");
    // The file is opened only after compression has succeeded, so a compression failure leaves no
    // temporary file.
    if (!replace_open(m, &m->video_file, m->path)) return 0;
    FILE *f = m->video_file.file;
    bool ok = fwrite("\x89PNG\r\n\x1a\n", 1, 8, f) == 8;
    // Writes one chunk: length, type, data, then a CRC-32 over the type and data but not the
    // length. Once ok is false, the && skips every later write.
    auto chunk = [&](const char *type, const uint8_t *data, size_t size) {
        uint8_t head[8], tail[4];
        put_be32(head, uint32_t(size));
        memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        if (size) crc = crc32(crc, data, uInt(size));
        put_be32(tail, uint32_t(crc));
        ok = ok && fwrite(head, 1, 8, f) == 8 && (!size || fwrite(data, 1, size, f) == size) &&
             fwrite(tail, 1, 4, f) == 4;
    };
    uint8_t ihdr[13];
    put_be32(ihdr, uint32_t(m->width));
    put_be32(ihdr + 4, uint32_t(m->height));
    ihdr[8] = 8; // bits a channel
    ihdr[9] = 2; // RGB
    // Deflate compression, the standard filter method, and no interlace.
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    chunk("IHDR", ihdr, sizeof ihdr);
    chunk("IDAT", packed.data(), packed_size);
    chunk("IEND", nullptr, 0);
    ok = fflush(f) == 0 && ok; // closed, and named, at the finish
    return ok ? 1 : fail_path(m, "cannot write %s (%s)", m->path, strerror(errno));
}

int no_ffmpeg(MediaOut *m) {
    return fail(m, "ffmpeg was not found; it makes .mkv and .mp4 files (install it, or capture "
                   "to .y4m)");
}

// The texts ffmpeg's command line points to.
struct FfmpegTexts {
    // Buffers for texts such as "1920x1080", "60000/1001" and "18".
    char size[32], rate[32], crf[16];
    std::string sound, video; // plain file names
};

// ffmpeg's command line: raw frames from the pipe and the finished sound file in, the
// output's codecs out, into the output's temporary file.
std::vector<const char *> ffmpeg_arguments(const MediaOut *m, const char *program, FfmpegTexts *t) {
    // args holds pointers into t, so t has to outlive the start of ffmpeg that reads them.
    snprintf(t->size, sizeof t->size, "%dx%d", int(m->width), int(m->height));
    snprintf(t->rate, sizeof t->rate, "%d/%d", int(m->fps_num), int(m->fps_den));
    snprintf(t->crf, sizeof t->crf, "%d", int(m->crf));
    t->sound = plain_file(m->wav_path);
    t->video = plain_file(m->video_file.temp);
    // The pipe carries each 0x00RRGGBB word as it sits in memory: on a little-endian machine,
    // 0x00112233 is the bytes 33 22 11 00, that is blue, green, red and padding, which is bgr0.
    // Input 0 is the pipe and input 1 the WAV, and the two maps take one video stream and one
    // audio stream from them.
    std::vector<const char *> args = {
        program,    "-hide_banner", "-nostats", "-loglevel",   "error",          "-f",
        "rawvideo", "-pix_fmt",     "bgr0",     "-video_size", t->size,          "-framerate",
        t->rate,    "-i",           "pipe:0",   "-i",          t->sound.c_str(), "-map",
        "0:v:0",    "-map",         "1:a:0"};
    // FFV1 with bgr0 keeps the RGB pixels losslessly, and FLAC keeps the sound losslessly.
    if (m->kind == MEDIA_MKV) {
        for (const char *a : {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0", "-c:a", "flac"})
            args.push_back(a);
    } else {
        // H.264 High in yuv420p, converted with the BT.709 matrix to studio range and tagged
        // BT.709 throughout, with AAC sound at 192 kb/s; +faststart moves the index to the front
        // of the file.
        for (const char *a : {"-c:v",
                              "libx264",
                              "-profile:v",
                              "high",
                              "-preset",
                              m->preset,
                              "-crf",
                              static_cast<const char *>(t->crf),
                              "-vf",
                              "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                              "-color_primaries",
                              "bt709",
                              "-color_trc",
                              "bt709",
                              "-colorspace",
                              "bt709",
                              "-c:a",
                              "aac",
                              "-b:a",
                              "192k",
                              "-movflags",
                              "+faststart"})
            args.push_back(a);
    }
    args.push_back("-f");
    args.push_back(m->kind == MEDIA_MKV ? "matroska" : "mp4");
    args.push_back("-y"); // the temporary file is ours
    args.push_back(t->video.c_str());
    // The argument list ends in a null pointer, as program argument vectors do.
    args.push_back(nullptr);
    return args;
}

// Starts ffmpeg reading the frames from a pipe (m->video), its messages going to a
// temporary log.
int spawn_ffmpeg(MediaOut *m, const std::vector<const char *> &args) {
    // On failure the log name is emptied, because media_finish and media_abort remove the log only
    // when its name is set.
    if (!plat_temp_file("klov-capture-ffmpeg", m->ffmpeg_log, sizeof m->ffmpeg_log)) {
        m->ffmpeg_log[0] = 0;
        return fail(m, "cannot make a temporary file (%s)", strerror(errno));
    }
    char why[sizeof m->error];
    // On success, m->video is the pipe that ffmpeg reads as pipe:0; on failure, why holds the
    // reason, which becomes the error line.
    m->video = plat_child_start(&m->ffmpeg, args.data(), m->ffmpeg_log, why, sizeof why);
    return m->video ? 1 : fail(m, "%s", why);
}

int start_ffmpeg(MediaOut *m) {
    char program[4200];
    if (!plat_find_program("ffmpeg", program, sizeof program)) return no_ffmpeg(m);
    // ffmpeg writes the temporary file, which takes the output's name at the finish.
    if (!replace_open(m, &m->video_file, m->path)) return 0;
    if (!file_replace_detach(&m->video_file))
        return fail_path(m, "cannot write in the folder of %s", m->path);
    // texts stays in scope for as long as spawn_ffmpeg uses the arguments that point into it.
    FfmpegTexts texts;
    return spawn_ffmpeg(m, ffmpeg_arguments(m, program, &texts));
}

} // namespace

MediaKind media_kind(const char *path) {
    if (!path) return MEDIA_NONE;
    // Only the base name is matched, ignoring case: "Out.MP4" is MEDIA_MP4, while "x.mkv/clip" is
    // MEDIA_NONE.
    const char *slash = strrchr(path, '/');
    const char *base = slash ? slash + 1 : path;
    const struct {
        const char *tail;
        MediaKind kind;
    } kinds[] = {
        {".y4m", MEDIA_Y4M}, {".mkv", MEDIA_MKV}, {".mp4", MEDIA_MP4}, {".png", MEDIA_PNG}};
    for (auto k : kinds)
        if (ends_with(base, k.tail)) return k.kind;
    return MEDIA_NONE;
}

int media_needs_even_size(MediaKind kind) {
    return kind == MEDIA_MP4; // 4:2:0 halves both sides
}

int media_check(MediaOut *m, const char *path, int32_t width, int32_t height, int32_t fps_num,
                int32_t fps_den, int force) {
    *m = MediaOut{};
    m->path = path;
    m->width = width;
    m->height = height;
    m->fps_num = fps_num;
    m->fps_den = fps_den;
    m->force = force;
    m->preset = media_default_preset;
    m->crf = media_default_crf;
    m->kind = media_kind(path);
    if (m->kind == MEDIA_NONE)
        return fail_path(m, "cannot tell what to make of %s: name a .y4m, .mkv, .mp4 or .png file",
                         path);
    // The 4000-byte cap leaves room in the 4200-byte wav_path and probe for the added text.
    if (strlen(path) > 4000) return fail(m, "the output file name is too long");
    if (media_needs_even_size(m->kind) && (width % 2 || height % 2))
        return fail(m, "a .mp4 needs an even width and height");
    const std::string folder = path_folder(path);
    if (m->kind == MEDIA_Y4M)
        snprintf(m->wav_path, sizeof m->wav_path, "%.*s.wav", int(strlen(path) - 4), path);
    // These checks come before anything is created, so a refusal leaves the folder as it was.
    if (!force && plat_exists(path))
        return fail_path(m, "%s already exists; give --force to replace it", path);
    if (!force && m->kind == MEDIA_Y4M && plat_exists(m->wav_path))
        return fail_path(m, "%s already exists; give --force to replace it", m->wav_path);
    // The folder's permission bits do not tell everything (a read-only file system, or
    // root): a file made and removed does.
    char probe[4200];
    // The name carries the process id, so two captures into one folder use different probes.
    snprintf(probe, sizeof probe, "%s/.klov-capture-probe-%d", folder.c_str(), plat_process_id());
    FILE *made = plat_create(probe, true);
    if (!made)
        return fail_path(m, "cannot write in the folder %s (%s)", folder.c_str(), strerror(errno));
    fclose(made);
    plat_remove(probe);
    if (m->kind == MEDIA_MKV || m->kind == MEDIA_MP4) {
        // A short name: a long output name can't push it past the name limit.
        snprintf(m->wav_path, sizeof m->wav_path, "%s/.klov-capture-%d-sound.wav", folder.c_str(),
                 plat_process_id());
    }
    char program[4200];
    // ffmpeg is looked for here as well as in start_ffmpeg, so a missing program is reported
    // before any capture starts.
    if ((m->kind == MEDIA_MKV || m->kind == MEDIA_MP4) &&
        !plat_find_program("ffmpeg", program, sizeof program))
        return no_ffmpeg(m);
    return 1;
}

void media_set_quality(MediaOut *m, const char *preset, int32_t crf) {
    // The preset pointer is stored as given, not copied, so its text has to stay alive while m
    // uses it.
    if (preset) m->preset = preset;
    if (crf >= 0) m->crf = crf;
}

int media_audio_open(MediaOut *m) {
    // A .png has no sound: the call succeeds, and media_audio then does nothing.
    if (m->kind == MEDIA_PNG) return 1;
    if (m->kind == MEDIA_Y4M) {
        // A .y4m's .wav is written under a temporary name and named at the finish, while the sound
        // for ffmpeg is itself a temporary file, created directly under wav_path.
        if (!replace_open(m, &m->wav_file, m->wav_path)) return 0;
        m->wav = m->wav_file.file;
    } else {
        m->wav = plat_create(m->wav_path, true);
        if (!m->wav)
            return fail_path(m, "cannot write a sound file in the folder of %s (%s)", m->path,
                             strerror(errno));
    }
    uint8_t h[44];
    // A header with 0 data bytes holds the place until media_audio_close rewrites it with the real
    // size.
    wav_header(h, 0);
    if (fwrite(h, 1, 44, m->wav) != 44)
        return fail_path(m, "cannot write %s (%s)", m->wav_path, strerror(errno));
    return 1;
}

int media_audio(MediaOut *m, const int16_t *samples, int32_t count) {
    if (m->kind == MEDIA_PNG || count <= 0) return 1;
    if (!m->wav) return fail(m, "the sound file is not open");
    // A RIFF file counts its bytes in 32 bits.
    if (m->wav_frames + count > media_most_sound)
        return fail(m, "the sound is too long for a WAV file");
    // Each sample frame is a stereo pair of int16, 4 bytes, written in memory order, which the
    // static_assert makes little-endian as WAV needs.
    if (fwrite(samples, 4, size_t(count), m->wav) != size_t(count))
        return fail_path(m, "cannot write %s (%s)", m->wav_path, strerror(errno));
    m->wav_frames += count;
    return 1;
}

int media_audio_close(MediaOut *m) {
    // When the sound is already closed or was never opened, there is nothing to do, so
    // media_finish can call this again after the caller has.
    if (!m->wav) return 1;
    uint8_t h[44];
    wav_header(h, uint32_t(m->wav_frames * 4));
    // The placeholder at offset 0 is rewritten with the data size; 48000 frames give 192000 bytes.
    const bool ok = fseek(m->wav, 0, SEEK_SET) == 0 && fwrite(h, 1, 44, m->wav) == 44;
    // A .y4m's .wav stays open until the finish names it.
    const bool closed = m->kind == MEDIA_Y4M ? fflush(m->wav) == 0 : fclose(m->wav) == 0;
    // m->wav is cleared even on failure, so no later call writes to it or closes it again.
    m->wav = nullptr;
    return ok && closed ? 1 : fail_path(m, "cannot write %s (%s)", m->wav_path, strerror(errno));
}

int media_video_open(MediaOut *m) {
    if (m->kind == MEDIA_PNG) return 1;
    // ffmpeg starts only now, after media_audio_close, because it is given the finished sound file
    // as an input.
    if (m->kind != MEDIA_Y4M) return start_ffmpeg(m);
    // Three full-size planes, since the .y4m is 4:4:4: a 1920 x 1080 frame takes 6220800 bytes.
    m->yuv = static_cast<uint8_t *>(malloc(size_t(m->width) * size_t(m->height) * 3));
    if (!m->yuv) return fail(m, "out of memory for a video frame");
    if (!replace_open(m, &m->video_file, m->path)) return 0;
    m->video = m->video_file.file;
    // Progressive frames with square pixels in 4:4:4, marked limited range to match the studio
    // levels of media_yuv.
    if (fprintf(m->video, "YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 C444 XCOLORRANGE=LIMITED\n",
                int(m->width), int(m->height), int(m->fps_num), int(m->fps_den)) < 0)
        return fail_path(m, "cannot write %s (%s)", m->path, strerror(errno));
    return 1;
}

// 8-bit fixed-point BT.601 with + 128 for rounding. White gives Y = (220 * 255 + 128) >> 8 = 219,
// plus 16 is 235, and Cb and Cr of 128, since their coefficients add to 0; black gives 16, 128,
// 128.
void media_yuv(uint32_t rgb, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    const int32_t r = int32_t(rgb >> 16 & 0xFF), g = int32_t(rgb >> 8 & 0xFF),
                  b = int32_t(rgb & 0xFF);
    *y = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    *cb = uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    *cr = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

int media_frame(MediaOut *m, const Image *frame) {
    if (!frame || frame->width != m->width || frame->height != m->height)
        return fail(m, "a frame of the wrong size");
    if (m->kind == MEDIA_PNG) return write_png(m, frame);
    if (!m->video) return fail(m, "the video is not open");
    const size_t n = size_t(m->width) * size_t(m->height);
    if (m->kind == MEDIA_Y4M) {
        // The planes follow each other in yuv: all of Y, then all of Cb, then all of Cr, n bytes
        // each.
        uint8_t *y = m->yuv, *cb = m->yuv + n, *cr = m->yuv + 2 * n;
        for (size_t i = 0; i < n; i++) media_yuv(frame->pixels[i], y + i, cb + i, cr + i);
        // Each frame is "FRAME" and a newline, followed by the three planes.
        if (fwrite("FRAME\n", 1, 6, m->video) != 6 || fwrite(m->yuv, 1, 3 * n, m->video) != 3 * n)
            return fail_path(m, "cannot write %s (%s)", m->path, strerror(errno));
        return 1;
    }
    // The pipe takes the words as they are, 4 bytes a pixel, in bgr0 order.
    if (fwrite(frame->pixels, 4, n, m->video) == n) return 1;
    // A short write means ffmpeg stopped reading, so the pipe is closed and the child waited for,
    // and its exit and last log line can be reported.
    fclose(m->video); // the pipe
    m->video = nullptr;
    // If ffmpeg still exited cleanly, the report says it stopped reading; otherwise wait_ffmpeg
    // has already put its failure in error.
    return wait_ffmpeg(m, "before the end") ? fail(m, "ffmpeg stopped reading before the end") : 0;
}

int media_finish(MediaOut *m) {
    // ok starts from closing the sound, which does nothing if the caller already closed it.
    int ok = media_audio_close(m);
    if (m->video) {
        // The pipe into ffmpeg is closed; a .y4m stays open until it is named.
        const bool pipe = m->kind != MEDIA_Y4M;
        // Closing the pipe ends ffmpeg's input, which it needs before it can complete the file; a
        // .y4m only has its buffers flushed, as it stays open until it is named.
        const bool written = pipe ? fclose(m->video) == 0 : fflush(m->video) == 0;
        m->video = nullptr;
        if (!written && !pipe) ok = fail_path(m, "cannot write %s (%s)", m->path, strerror(errno));
        if (!written && pipe) ok = fail(m, "cannot write to ffmpeg (%s)", strerror(errno));
    }
    // The wait comes after the pipe is closed; a failed exit is reported with ffmpeg's last log
    // line.
    if (m->ffmpeg.id && !wait_ffmpeg(m, "at the end")) ok = 0;
    // Complete: the sound of a .y4m takes its name, then the output.
    if (ok) ok = replace_close(m, &m->wav_file, m->wav_path, true);
    if (ok) ok = replace_close(m, &m->video_file, m->path, true);
    // Any failure leaves the cleanup to media_abort, which removes the temporary files.
    if (!ok) {
        media_abort(m);
        return 0;
    }
    // This runs only after both namings have succeeded, when the temporary sound of a .mkv or .mp4
    // and ffmpeg's log are no longer needed.
    if (m->kind == MEDIA_MKV || m->kind == MEDIA_MP4) plat_remove(m->wav_path);
    if (m->ffmpeg_log[0]) plat_remove(m->ffmpeg_log);
    m->ffmpeg_log[0] = 0;
    free(m->yuv);
    m->yuv = nullptr;
    return 1;
}

void media_abort(MediaOut *m) {
    // For .mkv and .mp4, m->wav and m->video are streams opened here; for .y4m they are the
    // FileReplace files, which replace_close below closes.
    const bool own_streams = m->kind == MEDIA_MKV || m->kind == MEDIA_MP4;
    if (m->wav && own_streams) fclose(m->wav);
    m->wav = nullptr;
    // The child is stopped before its pipe is closed, then waited for if its id is set.
    plat_child_stop(&m->ffmpeg);
    if (m->video && own_streams) fclose(m->video);
    m->video = nullptr;
    if (m->ffmpeg.id) {
        char how[64];
        plat_child_wait(&m->ffmpeg, how, sizeof how);
    }
    // Only the temporary files go: the targets were never touched.
    replace_close(m, &m->video_file, m->path, false);
    replace_close(m, &m->wav_file, m->wav_path, false);
    // The temporary sound for ffmpeg was created directly under wav_path, so it is removed by that
    // name.
    if (own_streams) plat_remove(m->wav_path);
    if (m->ffmpeg_log[0]) plat_remove(m->ffmpeg_log);
    m->ffmpeg_log[0] = 0;
    free(m->yuv);
    m->yuv = nullptr;
}
