// measure_tune <module.xm>: listening by numbers. Renders the tune through the music library
// (whole mix, then each channel alone), and prints loudness per channel (ffmpeg's ebur128),
// RMS per order, the low-end share, the drums' attack and colour, how long a crash rings, how
// the opening builds, and facts read from the pattern data (chords, bass passing notes, repeats,
// the lead's rhythm and its highest pulse notes). The channels are taken to be lead, chords,
// bass and drums, in that order.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/byte_file.h"
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <mikmod.h>

#include "intro/scroll_text.h"

namespace {

// Role labels indexed by channel number. main prints "?" for any channel at or past role_channels.
const char *const channel_names[] = {"lead", "chords", "bass", "drums"};
// drum_facts and pattern_facts read channels 0 to 3 by fixed index, so main runs them only when
// the module has at least this many channels.
constexpr int role_channels = 4;
// Squared 16-bit samples are divided by the square of this, so a sample at ±32768 counts as power
// 1, which is 0 dBFS.
constexpr double full_scale = 32768.0;

// ---------------------------------------------------------------------------------------------
// The module, read back.

struct Cell {
    // Raw bytes from the packed pattern data, with 0 meaning the field was absent. Only notes 1 to
    // 96 are treated as pitches elsewhere, so other values count as non-notes.
    int note = 0, ins = 0, vol = 0, fx = 0, param = 0;
    // The defaulted equality lets pattern_facts compare whole patterns (vectors of Cell) to report
    // exact repeats.
    bool operator==(const Cell &) const = default;
};

// Only the first sample of each instrument is described; drum_facts uses it to work out how long a
// crash can ring.
struct Sample {
    std::string name;
    // Counted in frames: for 16-bit data the byte length from the header is halved.
    uint32_t frames = 0;
    // Set only when the loop type bits are nonzero and the loop length is positive. drum_facts
    // treats a looped sample as never ending on its own.
    bool looped = false;
    int relative_note = 0, finetune = 0;
};

struct Module {
    int channels = 0, speed = 6, bpm = 125;
    std::vector<int> orders;
    std::vector<std::vector<Cell>> patterns; // rows x channels
    std::vector<int> pattern_rows;
    // Cells name instruments from 1, with 0 for none, so instrument n is at index n - 1.
    std::vector<Sample> instruments; // index = instrument number - 1
};

// Little-endian reads over a borrowed byte vector, which must outlive the Reader. A read past the
// end returns 0 and clears ok instead of stopping, so parsers can run on and check ok once at the
// end.
struct Reader {
    const std::vector<uint8_t> &b;
    bool ok = true;
    unsigned u8(size_t at) {
        if (at >= b.size()) {
            ok = false;
            return 0;
        }
        return b[at];
    }
    unsigned u16(size_t at) { return u8(at) | u8(at + 1) << 8; }
    uint32_t u32(size_t at) { return u16(at) | uint32_t(u16(at + 2)) << 16; }
    // NUL bytes are skipped rather than ending the string, then trailing blanks are trimmed, so
    // "kick" padded with NULs and spaces comes back as "kick".
    std::string text(size_t at, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; i++) {
            unsigned c = u8(at + i);
            if (c) s += char(c);
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

// Parses the XM header, then each pattern, then each instrument header, keeping only what the
// measurements need. Each block's position is found from the sizes stored in the one before it, so
// one wrong size shifts everything after it.
bool read_module(const std::vector<uint8_t> &bytes, Module *m) {
    Reader r{bytes};
    if (bytes.size() < 336 || memcmp(bytes.data(), "Extended Module: ", 17)) return false;
    // 16-bit header fields for the order count, pattern count and instrument count. The channel
    // count, speed and tempo follow just after.
    unsigned length = r.u16(64), npat = r.u16(70), nins = r.u16(72);
    m->channels = int(r.u16(68));
    m->speed = int(r.u16(76));
    m->bpm = int(r.u16(78));
    // The length limit also bounds the order table, which is read as one byte per order starting
    // at offset 80.
    if (m->channels < 1 || m->channels > 32 || length > 256) return false;
    for (unsigned i = 0; i < length; i++) m->orders.push_back(int(r.u8(80 + i)));
    // The header-size field is counted from offset 60, so this is where the first pattern header
    // begins.
    size_t at = 60 + r.u32(60);
    for (unsigned p = 0; p < npat && r.ok; p++) {
        uint32_t header = r.u32(at);
        int rows = int(r.u16(at + 5));
        size_t packed = r.u16(at + 7);
        // Packed data starts after the pattern header's own stated length. A packed size of 0
        // gives end == pos, so the loop below never runs and the pattern stays empty.
        size_t pos = at + header, end = pos + packed;
        // rows × channels cells, all zero until filled. Cell i is row i / channels, channel i %
        // channels.
        std::vector<Cell> cells(size_t(rows * m->channels));
        for (size_t i = 0; i < cells.size() && pos < end && r.ok; i++) {
            Cell &c = cells[i];
            unsigned flags = r.u8(pos);
            // With the high bit set, the byte is a mask saying which of the five fields follow,
            // and it is consumed. Otherwise the byte is itself the note and all five fields
            // follow. For example, 0x83 is followed by a note and an instrument, while 0x31 is
            // read as note 0x31 and then four more bytes.
            if (flags & 0x80) {
                pos++;
            } else {
                flags = 0x1F;
            }
            if (flags & 1) c.note = int(r.u8(pos++));
            if (flags & 2) c.ins = int(r.u8(pos++));
            if (flags & 4) c.vol = int(r.u8(pos++));
            if (flags & 8) c.fx = int(r.u8(pos++));
            if (flags & 16) c.param = int(r.u8(pos++));
        }
        m->patterns.push_back(cells);
        m->pattern_rows.push_back(rows);
        // The next pattern header follows directly after this pattern's packed data.
        at = end;
    }
    for (unsigned i = 0; i < nins && r.ok; i++) {
        uint32_t size = r.u32(at);
        Sample s;
        s.name = r.text(at + 4, 22);
        // The instrument's sample headers start at at + size, 40 bytes each, and all of their
        // sample data follows the last header. With no samples, data stays 0 and the next
        // instrument starts right after this header.
        unsigned nsamples = r.u16(at + 27);
        size_t pos = at + size;
        uint32_t data = 0;
        for (unsigned k = 0; k < nsamples; k++) {
            uint32_t len = r.u32(pos);
            // Bit 0x10 of the type byte marks 16-bit samples, whose stated length is in bytes.
            bool sixteen = r.u8(pos + 14) & 0x10;
            if (k == 0) {
                s.frames = sixteen ? len / 2 : len;
                s.looped = (r.u8(pos + 14) & 3) != 0 && r.u32(pos + 8) > 0;
                // Finetune and relative note are signed bytes, so the casts through int8_t keep
                // negative values.
                s.finetune = int(int8_t(r.u8(pos + 13)));
                s.relative_note = int(int8_t(r.u8(pos + 16)));
            }
            // The data lengths of all samples are summed so the next instrument can be found past
            // the sample data.
            data += len;
            pos += 40;
        }
        m->instruments.push_back(s);
        at = pos + data;
    }
    // An order that names a missing pattern rejects the module, which keeps every later
    // patterns[orders[o]] lookup in range.
    for (int o : m->orders)
        if (o >= int(m->patterns.size())) return false;
    // A read past the end anywhere above fails the whole parse, even though parsing ran on to this
    // point.
    return r.ok && !m->patterns.empty();
}

// ---------------------------------------------------------------------------------------------
// The song's time line: when every order and every note starts. Speed and tempo changes (Fxx)
// are followed; the tune uses no jumps or pattern breaks.

struct Event {
    // Seconds from the start of the song to the start of the cell's row.
    double time;
    int order, row, channel;
    Cell cell;
    // Unlike cell.ins, this carries forward the last nonzero instrument on the channel, so a note
    // with no instrument number is still credited to the right instrument. It is 0 before the
    // channel names any.
    int ins; // the instrument sounding (the last one named on the channel)
};

struct Timeline {
    // Holds one entry more than there are orders, so order o spans order_start[o] to order_start[o
    // + 1], and back() is the song's length.
    std::vector<double> order_start; // one more entry: the song's end
    std::vector<Event> events;       // cells with a note, in time order
};

// Walks the orders row by row, keeping speed and tempo as Fxx commands change them. Notes are
// stamped with their row's start time, and each row then advances the clock.
Timeline timeline(const Module &m) {
    Timeline t;
    double now = 0;
    int speed = m.speed, bpm = m.bpm;
    // Starts at 0, so notes before any instrument is named get an empty instrument name.
    std::vector<int> ins(size_t(m.channels), 0);
    for (size_t o = 0; o < m.orders.size(); o++) {
        t.order_start.push_back(now);
        int p = m.orders[o];
        for (int row = 0; row < m.pattern_rows[size_t(p)]; row++) {
            for (int ch = 0; ch < m.channels; ch++) {
                const Cell &c = m.patterns[size_t(p)][size_t(row * m.channels + ch)];
                // An Fxx parameter below 32 sets speed (ticks per row); 32 or more sets the tempo;
                // F00 is ignored.
                if (c.fx == 0xF && c.param > 0) (c.param < 32 ? speed : bpm) = c.param;
            }
            for (int ch = 0; ch < m.channels; ch++) {
                const Cell &c = m.patterns[size_t(p)][size_t(row * m.channels + ch)];
                if (c.ins) ins[size_t(ch)] = c.ins;
                // Events are pushed row by row and channel by channel, so times never decrease.
                // The crash search in drum_facts relies on that order.
                if (c.note) t.events.push_back({now, int(o), row, ch, c, ins[size_t(ch)]});
            }
            // A tick lasts 2.5 / bpm seconds. At speed 6 and 125 bpm a row lasts 0.12 s, so a
            // 16-row bar lasts 1.92 s.
            now += speed * 2.5 / bpm;
        }
    }
    t.order_start.push_back(now);
    return t;
}

// An instrument number of 0 or past the list gives an empty name, so named() is false for any
// non-empty word.
std::string instrument_name(const Module &m, int ins) {
    return ins >= 1 && ins <= int(m.instruments.size()) ? m.instruments[size_t(ins - 1)].name : "";
}

// A case-sensitive substring test. For example, "pwm" matches any instrument whose name contains
// it.
bool named(const Module &m, int ins, const char *word) {
    return instrument_name(m, ins).find(word) != std::string::npos;
}

// ---------------------------------------------------------------------------------------------
// Rendering, as the intro plays it (software mixing, 4 voices), through the WAV writer.

struct Audio {
    int rate = 0;
    std::vector<double> left, right;
    size_t size() const { return left.size(); }
    // The mid signal is the average of the two channels.
    double mid(size_t i) const { return (left[i] + right[i]) / 2; }
    // 0 the mid signal, 1 the left channel, 2 the right.
    double at(size_t i, int which) const {
        return which == 1 ? left[i] : which == 2 ? right[i] : mid(i);
    }
};

// Walks the RIFF chunks and returns as soon as a data chunk is read. It accepts only 16-bit
// stereo, and only when the fmt chunk comes first; otherwise the data chunk is skipped and the
// result is false.
bool read_wav(const std::string &path, Audio *a) {
    std::vector<uint8_t> b = bytes_read(path);
    Reader r{b};
    if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) || memcmp(b.data() + 8, "WAVE", 4))
        return false;
    size_t at = 12;
    unsigned channels = 0, bits = 0;
    while (at + 8 <= b.size()) {
        uint32_t size = r.u32(at + 4);
        size_t body = at + 8;
        // at + 8 <= b.size() holds here, so the subtraction cannot wrap. A chunk claiming more
        // bytes than remain fails the read.
        if (size > b.size() - body) return false;
        if (!memcmp(&b[at], "fmt ", 4) && size >= 16) {
            channels = r.u16(body + 2);
            a->rate = int(r.u32(body + 4));
            bits = r.u16(body + 14);
        } else if (!memcmp(&b[at], "data", 4) && channels == 2 && bits == 16) {
            // Frames are interleaved as left then right, 2 bytes each. A trailing partial frame is
            // dropped.
            for (size_t i = 0; i + 3 < size; i += 4) {
                a->left.push_back(double(int16_t(r.u16(body + i))));
                a->right.push_back(double(int16_t(r.u16(body + i + 2))));
            }
            return true;
        }
        // Chunks are padded to an even length, so an odd size skips one extra byte.
        at = body + size + (size & 1);
    }
    return false;
}

// solo < 0 plays every channel; else only that one sounds.
bool render(const std::string &module, const std::string &wav, int solo) {
    // Selects libmikmod's WAV-writing driver, with software mixing. The output file is passed as
    // the "file=" parameter to MikMod_Init.
    md_device = UWORD(MikMod_DriverFromAlias(const_cast<char *>("wav")));
    md_mode |= DMODE_SOFT_MUSIC;
    std::string params = "file=" + wav;
    if (md_device == 0 || MikMod_Init(params.c_str()) != 0) return false;
    // The second argument asks for up to 4 voices. main registers the drivers and loaders before
    // the first call.
    MODULE *mod = Player_Load(module.c_str(), 4, 0);
    if (!mod) {
        MikMod_Exit();
        return false;
    }
    Player_Start(mod);
    // A solo render plays the whole song with every other channel muted, so solo and mix files
    // follow the same timing.
    if (solo >= 0) {
        for (int ch = 0; ch < mod->numchn; ch++)
            if (ch != solo) Player_Mute(ch);
    }
    // The 4000-update cap stops a song that keeps playing or restarts. Each MikMod_Update mixes
    // the next block into the file.
    for (long updates = 0; Player_Active() && updates < 4000; updates++) MikMod_Update();
    Player_Stop();
    Player_Free(mod);
    // The driver is shut down before render returns, and main reads the WAV only after that.
    MikMod_Exit();
    return true;
}

// Integrated loudness in LUFS from ffmpeg's EBU R128 meter; NAN when it cannot be read.
double lufs(const std::string &wav) {
    // The ebur128 summary is printed on stderr, so stderr is redirected into the pipe.
    std::string cmd = "ffmpeg -nostats -hide_banner -i '" + wav + "' -af ebur128 -f null - 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return NAN;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    // The last "Integrated loudness:" block is the final summary. The number after the next "I:"
    // is read, so "I: -14.2 LUFS" gives -14.2.
    size_t at = out.rfind("Integrated loudness:");
    if (at == std::string::npos) return NAN;
    at = out.find("I:", at);
    if (at == std::string::npos) return NAN;
    return atof(out.c_str() + at + 2);
}

// ---------------------------------------------------------------------------------------------
// Levels and spectra.

double db(double power) {
    // Converts a power ratio to dB, with a floor of -120 for zero or negative power. For example,
    // 0.01 gives -20.
    return power > 0 ? 10 * std::log10(power) : -120.0;
}

// RMS of both channels over [from, to) seconds, in dBFS.
double rms_db(const Audio &a, double from, double to) {
    // Seconds become frame indices, clamped to the audio. At 44100 Hz, the span 1.0 to 1.5 s
    // covers frames 44100 to 66149.
    size_t b = size_t(std::max(0.0, from) * a.rate), e = std::min(a.size(), size_t(to * a.rate));
    double sum = 0;
    for (size_t i = b; i < e; i++) sum += a.left[i] * a.left[i] + a.right[i] * a.right[i];
    // Sums over both channels and divides by 2 × frames, so this is the mean over every sample. An
    // empty range gives -120.
    return e > b ? db(sum / double(2 * (e - b)) / (full_scale * full_scale)) : -120.0;
}

// An in-place radix-2 FFT, which needs n to be a power of two; callers pass 2048 or 8192. The
// first loop puts elements in bit-reversed order: for n = 8, index 1 (001) swaps with 4 (100).
void fft(std::vector<std::complex<double>> *v) {
    size_t n = v->size();
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap((*v)[i], (*v)[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        // The twiddle factor for this stage; u steps through its powers within each block.
        std::complex<double> w = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> u(1);
            for (size_t k = 0; k < len / 2; k++) {
                std::complex<double> x = (*v)[i + k], y = (*v)[i + k + len / 2] * u;
                (*v)[i + k] = x + y;
                (*v)[i + k + len / 2] = x - y;
                u *= w;
            }
        }
    }
}

// Power spectrum (bins 0..n/2) of the mid signal (or of channel `which`, see Audio::at) from
// frame `first`, `count` frames long, zero-padded to n; hann applies a Hann window.
std::vector<double> spectrum(const Audio &a, size_t first, size_t count, size_t n, bool hann,
                             int which = 0) {
    // The buffer is n long and zero-filled. Copying stops at count, at n or at the end of the
    // audio, so a window running past the end is padded with zeros.
    std::vector<std::complex<double>> v(n);
    for (size_t i = 0; i < count && i < n && first + i < a.size(); i++) {
        // The Hann window spans count, not n, so when count < n it tapers only the real samples.
        double w = hann ? 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(count)) : 1.0;
        v[i] = a.at(first + i, which) * w;
    }
    fft(&v);
    std::vector<double> p(n / 2 + 1);
    // Bin k holds |X_k|² and is centred on k × rate / n Hz.
    for (size_t k = 0; k <= n / 2; k++) p[k] = std::norm(v[k]);
    return p;
}

// Bin 0 (DC) is left out of both sums. At 44100 Hz with n = 2048, bins are about 21.5 Hz wide, so
// 2 kHz begins at bin 93.
double share_above(const std::vector<double> &p, double hz, double bin_hz) {
    double all = 0, above = 0;
    for (size_t k = 1; k < p.size(); k++) {
        all += p[k];
        if (double(k) * bin_hz >= hz) above += p[k];
    }
    return all > 0 ? above / all : 0;
}

// The power-weighted mean frequency with DC skipped; 0 for silence.
double centroid(const std::vector<double> &p, double bin_hz) {
    double sum = 0, weighted = 0;
    for (size_t k = 1; k < p.size(); k++) {
        sum += p[k];
        weighted += p[k] * double(k) * bin_hz;
    }
    return sum > 0 ? weighted / sum : 0;
}

// Length, stereo image, the share of energy above 2 kHz and how the tune meets its restart.
void stereo_and_air(const Audio &a, double song_seconds) {
    const double rate = a.rate;
    // Energy sums for left, right, their product, mid and side, plus peak magnitudes, all in raw
    // sample units.
    double ll = 0, rr = 0, lr = 0, mm = 0, ss = 0, peak_l = 0, peak_r = 0;
    for (size_t i = 0; i < a.size(); i++) {
        const double l = a.left[i], r = a.right[i], m = (l + r) / 2, s = (l - r) / 2;
        ll += l * l, rr += r * r, lr += l * r, mm += m * m, ss += s * s;
        peak_l = std::max(peak_l, std::fabs(l));
        peak_r = std::max(peak_r, std::fabs(r));
    }
    printf("\nLength, stereo and air (whole mix)\n");
    // The scroller moves one pixel a frame through 8-pixel characters.
    const double pass = 8.0 * double(strlen(scroll_text)) / 60;
    // The scroll text passes in 8 × characters frames at 60 a second, so 300 characters take 40 s.
    // The signed figure is how far the song's length differs from one pass.
    printf("  length %.2f s (%.0f frames at 60 a second; a pass of the scroll text is %.2f s, "
           "%+.2f s); rendered %.2f s\n",
           song_seconds, song_seconds * 60, pass, song_seconds - pass, double(a.size()) / rate);
    printf("  balance: right %+.2f dB against left; peaks left %.1f dBFS, right %.1f dBFS\n",
           db(rr / ll), db(peak_l * peak_l / full_scale / full_scale),
           db(peak_r * peak_r / full_scale / full_scale));
    // The ratio of mid to side power gives how far side sits below mid. Correlation is lr /
    // sqrt(ll × rr), 1 for identical channels, and 0 when either channel is silent.
    printf("  side %.1f dB under mid; left/right correlation %.2f\n", db(mm / ss),
           ll > 0 && rr > 0 ? lr / std::sqrt(ll * rr) : 0.0);
    // Both channels' spectra, in windows of 8192 frames.
    const size_t n = 8192;
    // Windows of 8192 frames don't overlap and a partial last window is dropped. Left and right
    // spectra are summed separately.
    const double bin = rate / double(n);
    double all = 0, b2 = 0, b4 = 0, b8 = 0;
    for (size_t at = 0; at + n <= a.size(); at += n) {
        for (int which : {1, 2}) {
            std::vector<double> p = spectrum(a, at, n, n, true, which);
            for (size_t k = 1; k < p.size(); k++) {
                const double hz = double(k) * bin;
                all += p[k];
                // The bands don't overlap: 2–4 kHz, 4–8 kHz, and 8 kHz and up.
                if (hz >= 8000)
                    b8 += p[k];
                else if (hz >= 4000)
                    b4 += p[k];
                else if (hz >= 2000)
                    b2 += p[k];
            }
        }
    }
    if (all > 0)
        printf("  energy above 2 kHz: %.1f%% (2-4 kHz %.1f%%, 4-8 kHz %.1f%%, above 8 kHz "
               "%.1f%%)\n",
               100 * (b2 + b4 + b8) / all, 100 * b2 / all, 100 * b4 / all, 100 * b8 / all);
    // The end: the last 5 ms window before the song's end that is louder than -60 dBFS RMS.
    const size_t win = size_t(0.005 * rate), end = std::min(a.size(), size_t(song_seconds * rate));
    size_t last = 0;
    for (size_t at = 0; at + win <= end; at += win)
        if (rms_db(a, double(at) / rate, double(at + win) / rate) > -60) last = at + win;
    printf("  end: %.0f ms under -60 dBFS before the restart; the last 250 ms at %.1f dBFS "
           "RMS\n",
           1000 * double(end - std::min(end, last)) / rate,
           rms_db(a, song_seconds - 0.25, song_seconds));
}

// ---------------------------------------------------------------------------------------------
// Pattern facts.

const char *const pitch_names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                     "F#", "G",  "G#", "A",  "A#", "B"};

std::string note_name(int note) {
    // XM note 1 is C0, so note 49 gives (48 % 12 = 0) "C" and 48 / 12 = 4, that is "C4".
    if (note < 1 || note > 96) return "off";
    return std::string(pitch_names[(note - 1) % 12]) + std::to_string((note - 1) / 12);
}

struct Chord {
    int root = -1; // pitch class, -1 none
    // For example, C major is bits 0, 4 and 7, which is 0x91.
    int set = 0;   // bit per pitch class
    std::string name;
};

// The chord an arpeggio (0xy on a root) plays, named when it is a triad.
Chord chord_of(int note, int param) {
    Chord c;
    int pc = (note - 1) % 12;
    // The arpeggio's two nibbles are semitone offsets above the note. Note 49 with 0x47 gives bits
    // 0, 4 and 7, a C major chord. Parameter 0 leaves a single bit, which no triad matches, giving
    // "C?".
    c.set = 1 << pc | 1 << (pc + (param >> 4)) % 12 | 1 << (pc + (param & 15)) % 12;
    const struct {
        int third, fifth;
        const char *suffix;
    } kinds[] = {{4, 7, ""}, {3, 7, "m"}, {3, 6, "dim"}, {5, 7, "sus4"}, {2, 7, "sus2"}};
    // Roots are tried from C upward and the first match wins. The set {C, F, G} fits both Csus4
    // and Fsus2; C is tried first, so it becomes Csus4.
    for (int r = 0; r < 12; r++) {
        for (auto k : kinds) {
            if (c.set == (1 << r | 1 << (r + k.third) % 12 | 1 << (r + k.fifth) % 12)) {
                c.root = r;
                c.name = std::string(pitch_names[r]) + k.suffix;
                return c;
            }
        }
    }
    // With no triad found, the played note stays the root and the name ends in "?".
    c.root = pc;
    c.name = std::string(pitch_names[pc]) + "?";
    return c;
}

// The chord a bar sounds: the chord channel's notes over the bass's first note in the bar,
// named from the bass up when that gives a known chord, else as the chord channel's own.
Chord chord_over(const Chord &upper, int bass_note) {
    // Bass note 0 (no bass note in the bar) or a non-pitch leaves the upper chord as it is.
    if (bass_note < 1 || bass_note > 96) return upper;
    const int bass = (bass_note - 1) % 12;
    const int set = upper.set | 1 << bass;
    const struct {
        int intervals; // bits from the root
        const char *suffix;
    } kinds[] = {{1 << 0 | 1 << 4 | 1 << 7, ""},
                 {1 << 0 | 1 << 3 | 1 << 7, "m"},
                 {1 << 0 | 1 << 4 | 1 << 7 | 1 << 11, "maj7"},
                 {1 << 0 | 1 << 3 | 1 << 7 | 1 << 10, "m7"},
                 {1 << 0 | 1 << 4 | 1 << 7 | 1 << 10, "7"},
                 {1 << 0 | 1 << 5 | 1 << 7, "sus4"},
                 {1 << 0 | 1 << 2 | 1 << 7, "sus2"},
                 {1 << 0 | 1 << 3 | 1 << 7 | 1 << 2, "m(add9)"},
                 {1 << 0 | 1 << 4 | 1 << 7 | 1 << 2, "add9"},
                 {1 << 0 | 1 << 3 | 1 << 6, "dim"}};
    // Rotates the set so the bass is bit 0, then compares it with each interval template. Am {A,
    // C, E} over an F bass gives F=0, A=4, C=7, E=11, which is "Fmaj7".
    for (auto k : kinds) {
        int rotated = 0;
        for (int i = 0; i < 12; i++)
            if (set >> ((bass + i) % 12) & 1) rotated |= 1 << i;
        if (rotated == k.intervals) {
            Chord c;
            c.root = bass;
            c.set = set;
            c.name = std::string(pitch_names[bass]) + k.suffix;
            return c;
        }
    }
    // With no template matched, the upper chord's name is kept, with a slash bass added when the
    // bass differs from its root: C over D gives "C/D".
    Chord c = upper;
    c.set = set;
    if (bass != upper.root) c.name += std::string("/") + pitch_names[bass];
    return c;
}

// Gives each 16-row bar a chord from the chord and bass channels, prints each order's progression
// with exact repeats, then checks bass and lead notes against their bar's chord.
void pattern_facts(const Module &m, const Timeline &t) {
    const int chords_ch = 1, bass_ch = 2, lead_ch = 0;
    printf("\nPattern data\n");
    // Chords: one a bar (16 rows) from the chord channel's note and arpeggio.
    std::map<std::string, int> progressions;
    std::vector<std::vector<Chord>> bars(m.orders.size());
    // held carries over into bars and orders with no chord note. Until the first one it has root
    // -1, an empty set and an empty name.
    Chord held;
    std::map<std::string, int> used; // bars a chord sounds in
    std::vector<std::string> order_prog(m.orders.size());
    for (size_t o = 0; o < m.orders.size(); o++) {
        int p = m.orders[o];
        int rows = m.pattern_rows[size_t(p)];
        for (int bar = 0; bar * 16 < rows; bar++) {
            for (int row = bar * 16; row < bar * 16 + 16 && row < rows; row++) {
                const Cell &c = m.patterns[size_t(p)][size_t(row * m.channels + chords_ch)];
                if (c.note >= 1 && c.note <= 96) {
                    // Only effect 0 (arpeggio) supplies the parameter; other effects' parameters
                    // are ignored.
                    held = chord_of(c.note, c.fx == 0 ? c.param : 0);
                    break;
                }
            }
            int bass_note = 0;
            for (int row = bar * 16; row < bar * 16 + 16 && row < rows && !bass_note; row++) {
                const Cell &c = m.patterns[size_t(p)][size_t(row * m.channels + bass_ch)];
                if (c.note >= 1 && c.note <= 96) bass_note = c.note;
            }
            const Chord sounding = chord_over(held, bass_note);
            bars[o].push_back(sounding);
            used[sounding.name]++;
            // Bar names are joined with "-", for example "Am-F-C-G".
            order_prog[o] += (bar ? "-" : "") + sounding.name;
        }
        progressions[order_prog[o]]++;
    }
    printf("  order pattern chords\n");
    for (size_t o = 0; o < m.orders.size(); o++) {
        std::string same;
        for (size_t e = 0; e < o; e++) {
            // Orders count as repeats when they use the same pattern number or have identical
            // cells. Only the earliest matching order is named.
            if (m.orders[e] == m.orders[o] ||
                m.patterns[size_t(m.orders[e])] == m.patterns[size_t(m.orders[o])]) {
                same = "  repeats order " + std::to_string(e) + " exactly";
                break;
            }
        }
        printf("  %5zu %7d %s%s\n", o, m.orders[o], order_prog[o].c_str(), same.c_str());
    }
    int most = 0;
    std::string most_prog;
    for (auto &[prog, n] : progressions) {
        // The strict > means ties go to the progression that comes first in the map's alphabetical
        // order.
        if (n > most) most = n, most_prog = prog;
    }
    printf("  most used progression: %s in %d of %zu orders\n", most_prog.c_str(), most,
           m.orders.size());
    printf("  chords used (bars):");
    for (auto &[name, n] : used) printf(" %s %d", name.c_str(), n);
    printf("  - %zu kinds\n", used.size());

    // Bass and lead against the chord of their bar.
    int bass_notes = 0, bass_passing = 0;
    std::string passing;
    int lead_notes = 0, lead_chord_tones = 0, lead_offbeat = 0, lead_with_chord = 0;
    struct Top {
        int note, order, row;
    };
    std::vector<Top> pulse;
    for (const Event &e : t.events) {
        int note = e.cell.note;
        if (note < 1 || note > 96) continue;
        // e.row / 16 picks the bar. bars[o] has one entry per started 16-row block, so the index
        // stays in range.
        const Chord &ch = bars[size_t(e.order)][size_t(e.row / 16)];
        bool chord_tone = ch.set >> ((note - 1) % 12) & 1;
        if (e.channel == bass_ch) {
            bass_notes++;
            if (!chord_tone) {
                bass_passing++;
                // The passing list grows until it reaches 60 characters, so the last entry may run
                // past that.
                if (passing.size() < 60) passing += " " + note_name(note) + "/" + ch.name;
            }
        } else if (e.channel == lead_ch) {
            lead_notes++;
            lead_chord_tones += chord_tone;
            // A note is off the beat when its row is not a multiple of 4.
            lead_offbeat += e.row % 4 != 0;
            // The note counts as starting with a chord strike when the chord channel has a pitched
            // note on the same row.
            const Cell &c = m.patterns[size_t(m.orders[size_t(e.order)])]
                                      [size_t(e.row * m.channels + chords_ch)];
            lead_with_chord += c.note >= 1 && c.note <= 96;
            if (named(m, e.ins, "pwm") || named(m, e.ins, "pulse lead"))
                pulse.push_back({note, e.order, e.row});
        }
    }
    printf("  bass: %d notes, %d off the chord (passing)%s%s\n", bass_notes, bass_passing,
           passing.empty() ? "" : ":", passing.c_str());
    auto pct = [](int a, int b) { return b ? 100.0 * a / b : 0.0; };
    printf("  lead: %d notes; %.0f%% chord tones, %.0f%% start off the beat, %.0f%% start with a "
           "chord strike\n",
           lead_notes, pct(lead_chord_tones, lead_notes), pct(lead_offbeat, lead_notes),
           pct(lead_with_chord, lead_notes));
    // Highest note first, with ties broken by the earlier order; only the first five are printed.
    std::sort(pulse.begin(), pulse.end(), [](const Top &a, const Top &b) {
        return a.note != b.note ? a.note > b.note : a.order < b.order;
    });
    printf("  pulse lead's highest notes:");
    for (size_t i = 0; i < pulse.size() && i < 5; i++)
        printf(" %s (order %d pattern %d row %d)", note_name(pulse[i].note).c_str(), pulse[i].order,
               m.orders[size_t(pulse[i].order)], pulse[i].row);
    printf("\n");
}

// ---------------------------------------------------------------------------------------------

struct TempDir {
    // Stays empty if mkdtemp fails.
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/measure-tune-XXXXXX";
        if (mkdtemp(tmpl)) path = tmpl;
    }
    // Unlinks each entry, then removes the directory, so the WAVs main writes are deleted on each
    // return after dir is constructed.
    ~TempDir() {
        if (DIR *d = opendir(path.c_str())) {
            while (dirent *e = readdir(d))
                if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
                    unlink((path + "/" + e->d_name).c_str());
            closedir(d);
        }
        rmdir(path.c_str());
    }
};

// The hits of the instruments whose name holds word, on the drum channel.
std::vector<const Event *> hits(const Module &m, const Timeline &t, const char *word) {
    // Holds pointers into t.events, which stay valid only while that Timeline lives unchanged.
    // Channel 3 is the drum channel.
    std::vector<const Event *> out;
    for (const Event &e : t.events)
        if (e.channel == 3 && e.cell.note >= 1 && e.cell.note <= 96 && named(m, e.ins, word))
            out.push_back(&e);
    return out;
}

// drums and lead are the solo renders of channels 3 and 0. Event times map to frames as time ×
// rate, which assumes the render starts at the song's time 0.
void drum_facts(const Module &m, const Timeline &t, const Audio &drums, const Audio &lead) {
    const double rate = drums.rate;
    printf("\nDrums (drum channel alone)\n");
    // Kick: the share of its first 20 ms above 2 kHz; only untuned kicks (C-4), not toms.
    double share = 0;
    int n = 0;
    for (const Event *e : hits(m, t, "kick")) {
        // Note 49 is C4, as note_name shows. Instruments whose names contain both "kick" and
        // "crash" are skipped.
        if (e->cell.note != 49 || named(m, e->ins, "crash")) continue;
        // A 20 ms slice (882 frames at 44100 Hz), unwindowed and zero-padded to 2048.
        share +=
            share_above(spectrum(drums, size_t(e->time * rate), size_t(0.02 * rate), 2048, false),
                        2000, rate / 2048);
        n++;
    }
    if (n)
        printf("  kick attack (first 20 ms): %.2f%% of the energy above 2 kHz (%.1f dB), %d hits\n",
               100 * share / n, db(share / n), n);
    // Snare: spectral centroid of its first 100 ms.
    double cen = 0, crack = 0;
    n = 0;
    for (const Event *e : hits(m, t, "snare")) {
        size_t at = size_t(e->time * rate);
        // The centroid uses 100 ms under a Hann window in an 8192-point FFT. The crack figure is a
        // plain 30 ms slice in 2048 points.
        cen += centroid(spectrum(drums, at, size_t(0.1 * rate), 8192, true), rate / 8192);
        crack +=
            share_above(spectrum(drums, at, size_t(0.03 * rate), 2048, false), 4000, rate / 2048);
        n++;
    }
    if (n)
        printf("  snare: centroid %.0f Hz (first 100 ms), %.0f%% above 4 kHz in the first 30 "
               "ms, %d hits\n",
               cen / n, 100 * crack / n, n);
    // Each drum's hit level (first 50 ms) against the lead's level while it sounds.
    double lead_sum = 0;
    // The lead counts as sounding in 50 ms windows above -50 dBFS; only those windows' power feeds
    // its level.
    size_t lead_frames = 0, win = size_t(0.05 * rate);
    for (size_t at = 0; at + win <= lead.size(); at += win) {
        double s = 0;
        for (size_t i = at; i < at + win; i++)
            s += lead.left[i] * lead.left[i] + lead.right[i] * lead.right[i];
        if (db(s / double(2 * win) / (full_scale * full_scale)) > -50) {
            lead_sum += s;
            lead_frames += win;
        }
    }
    double lead_db =
        lead_frames ? db(lead_sum / double(2 * lead_frames) / full_scale / full_scale) : -120;
    printf("  lead while sounding: %.1f dBFS RMS\n", lead_db);
    std::map<std::string, std::pair<double, int>> level;
    for (const Event &e : t.events) {
        if (e.channel != 3 || e.cell.note < 1 || e.cell.note > 96) continue;
        // Each hit's dB is converted back to power, so hits are averaged as power and not as dB.
        // Hits are grouped by instrument name, and an unnamed instrument groups under "".
        double p = std::pow(10, rms_db(drums, e.time, e.time + 0.05) / 10);
        auto &l = level[instrument_name(m, e.ins)];
        l.first += p;
        l.second++;
    }
    for (auto &[name, l] : level)
        printf("  %-16s hits at %6.1f dBFS (first 50 ms), %+5.1f dB against the lead, %d hits\n",
               name.c_str(), db(l.first / l.second), db(l.first / l.second) - lead_db, l.second);
    // Crash: how long it rings before the next note on its channel cuts it.
    for (const Event *e : hits(m, t, "crash")) {
        // By default the crash rings to the song's end. Otherwise the next event of any instrument
        // on the same channel cuts it, found as the first later event because the list is in time
        // order.
        double cut = t.order_start.back() - e->time;
        for (const Event &f : t.events)
            if (f.channel == e->channel && f.time > e->time + 1e-6) {
                cut = f.time - e->time;
                break;
            }
        // hits() keeps only events whose instrument number named() found in range, so ins - 1 is a
        // valid index.
        const Sample &s = m.instruments[size_t(e->ins - 1)];
        // Played on C-4 the sample runs at 8363 * 2^((relative note + finetune/128) / 12) Hz.
        double hz = 8363 * std::pow(2, (s.relative_note + s.finetune / 128.0) / 12);
        // A looped sample never ends on its own, so the cut always decides.
        double lasts = s.looped ? 1e9 : s.frames / hz;
        printf("  %s at %6.2f s (order %d row %2d): rings %.2f s (%s)\n",
               instrument_name(m, e->ins).c_str(), e->time, e->order, e->row, std::min(cut, lasts),
               cut < lasts ? "cut by the next note" : "to its end");
    }
}

} // namespace

// Reads the module and its timeline, renders the mix and then each channel alone, then prints
// loudness, stereo image, level per order, low end, the opening, and drum and pattern facts.
int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: measure_tune <module.xm>\n");
        return 2;
    }
    const std::string path = argv[1];
    Module m;
    if (!read_module(bytes_read(path), &m)) {
        fprintf(stderr, "measure_tune: %s: not a readable XM module\n", path.c_str());
        return 1;
    }
    Timeline t = timeline(m);
    // Constructed before any render, so its destructor removes every WAV on each later return,
    // including the early failures.
    TempDir dir;
    // Registered once here, while render starts and shuts down libmikmod for each file.
    MikMod_RegisterAllDrivers();
    MikMod_RegisterAllLoaders();
    std::vector<Audio> solo(size_t(m.channels));
    Audio mix;
    std::string mix_wav = dir.path + "/mix.wav";
    if (!render(path, mix_wav, -1) || !read_wav(mix_wav, &mix)) {
        fprintf(stderr, "measure_tune: cannot render %s\n", path.c_str());
        return 1;
    }
    printf("%s: %d channels, %zu orders, %.2f s\n", path.c_str(), m.channels, m.orders.size(),
           t.order_start.back());
    printf("\nIntegrated loudness (EBU R128)\n  mix      %6.1f LUFS\n", lufs(mix_wav));
    for (int ch = 0; ch < m.channels; ch++) {
        std::string wav = dir.path + "/solo" + std::to_string(ch) + ".wav";
        if (!render(path, wav, ch) || !read_wav(wav, &solo[size_t(ch)])) return 1;
        printf("  %-8s %6.1f LUFS (alone)\n", ch < role_channels ? channel_names[ch] : "?",
               lufs(wav));
    }

    stereo_and_air(mix, t.order_start.back());

    printf("\nRMS per order (whole mix)\n  order pattern  start    dBFS  against neighbours\n");
    std::vector<double> order_db;
    for (size_t o = 0; o + 1 < t.order_start.size(); o++)
        order_db.push_back(rms_db(mix, t.order_start[o], t.order_start[o + 1]));
    for (size_t o = 0; o < order_db.size(); o++) {
        printf("  %5zu %7d %6.2f %7.1f", o, m.orders[o], t.order_start[o], order_db[o]);
        // The first and last orders lack a neighbour on one side and are skipped. Neighbours are
        // averaged in power: -20 and -10 dB become 0.01 and 0.1, averaging 0.055, which is -12.6
        // dB.
        if (o > 0 && o + 1 < order_db.size()) {
            double around =
                db((std::pow(10, order_db[o - 1] / 10) + std::pow(10, order_db[o + 1] / 10)) / 2);
            printf("  %+5.1f dB", order_db[o] - around);
        }
        printf("\n");
    }

    // Share of the energy below 120 Hz over the whole song.
    const size_t n = 8192;
    double low = 0, all = 0;
    for (size_t at = 0; at + n <= mix.size(); at += n) {
        std::vector<double> p = spectrum(mix, at, n, n, true);
        for (size_t k = 1; k < p.size(); k++) {
            all += p[k];
            // At 44100 Hz, bins are about 5.38 Hz wide, so bins 1 to 22 lie below 120 Hz.
            if (double(k) * mix.rate / double(n) < 120) low += p[k];
        }
    }
    printf("\nEnergy below 120 Hz: %.1f%% of the whole mix\n", all > 0 ? 100 * low / all : 0);

    printf("\nOpening (whole mix, 0.5 s windows, dBFS RMS)\n ");
    // reached stays -1 when none of the sixteen half-second windows in the first 8 s reaches -26
    // dBFS.
    double reached = -1;
    for (double s = 0; s < 8; s += 0.5) {
        double d = rms_db(mix, s, s + 0.5);
        printf(" %.1f", d);
        if (reached < 0 && d >= -26) reached = s + 0.5;
    }
    printf("\n  -26 dBFS reached by the end of the window at %.1f s\n", reached);
    for (const Event &e : t.events) {
        // Events are in time order, so the first pitched channel-0 event is the lead's first note.
        if (e.channel == 0 && e.cell.note >= 1 && e.cell.note <= 96) {
            printf("  first lead note (the hook) at %.2f s\n", e.time);
            break;
        }
    }

    if (m.channels >= role_channels) {
        drum_facts(m, t, solo[3], solo[0]);
        pattern_facts(m, t);
    }
    return 0;
}
