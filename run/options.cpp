/*
 * Parses the command line of the intro and the capture program from one table of options.
 * opt_parse walks argv, splits each --name or --name=value, looks the name up among the options
 * the program accepts, and hands the value to that option's take function, which checks it and
 * stores it in Options. Help and version requests are held back until the whole line has been
 * read, and the checks that span several options come last. opt_handle wraps this for a caller,
 * printing help, version or the problem and giving the exit status; opt_usage prints the help from
 * the same table.
 */
#include "run/options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/quote.h"
#include "platform/platform.h"
#include "run/key_script.h"

const ModuleId opt_module = {"OPT", "20261211", "KV"};

#ifndef KLOV_VERSION
// Without a version set at build time, the version reads "0".
#define KLOV_VERSION "0"
#endif
const char klov_version[] = KLOV_VERSION;

namespace {

constexpr int64_t max_frames = int64_t{1} << 40;
// 7 × 24 × 3600 × 1000 = 604800000 thousandths, so read_milli allows at most 604800 whole seconds.
constexpr int64_t max_seconds_milli = int64_t{7} * 24 * 3600 * 1000; // a week
constexpr int32_t max_side = 16384;

// Bits for the programs an option serves: BOTH is INTRO | CAPTURE, so a table row matches a
// program with one AND.
enum Which { INTRO = 1, CAPTURE = 2, BOTH = 3 };

int bit(OptProgram p) {
    return p == OPT_INTRO ? INTRO : CAPTURE;
}

// The format's second %s, when it has one, takes b; snprintf cuts any message longer than error.
OptResult bad(Options *o, const char *format, const char *a, const char *b = "") {
    snprintf(o->error, sizeof o->error, format, a, b);
    return OPT_BAD;
}

// The longest part of a value a message echoes: the reason after it always fits.
constexpr size_t echoed = 64;

// format holds one %s: the value, quoted, escaped and cut.
OptResult bad_value(Options *o, const char *format, const char *value) {
    char quoted[quote_size(echoed)];
    return bad(o, format, quote_value(quoted, sizeof quoted, value, SIZE_MAX, echoed));
}

// one_of returns the table's own string, so the stored scale or preset does not point into argv.
const char *const scales[] = {"sharp", "nearest", "whole"};
const char *const presets[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                               "medium",    "slow",      "slower",   "veryslow", "placebo"};

template <size_t N> const char *one_of(const char *const (&names)[N], const char *value) {
    for (const char *n : names)
        if (!strcmp(n, value)) return n;
    return nullptr;
}

// A whole decimal number in lo .. hi; 0 when the text is anything else.
int read_int(const char *text, int64_t lo, int64_t hi, int64_t *out) {
    // Digits only: a sign, a space or an empty text fails here.
    if (!isdigit(static_cast<unsigned char>(*text))) return 0;
    int64_t v = 0;
    for (; isdigit(static_cast<unsigned char>(*text)); text++) {
        v = v * 10 + (*text - '0');
        // Stopping at the first value past hi keeps the sum from overflowing, as every hi used
        // here is at most 2^40.
        if (v > hi) return 0;
    }
    // Trailing text such as "60fps" fails, as does a value under lo; out is written only on
    // success.
    if (*text || v < lo) return 0;
    *out = v;
    return 1;
}

// Up to three decimals, in thousandths.
int read_milli(const char *text, int64_t *out) {
    const char *dot = strchr(text, '.');
    std::string whole(text, dot ? size_t(dot - text) : strlen(text));
    int64_t w = 0, frac = 0;
    // The whole part must be digits, so ".5" fails; a second dot, as in "12.5.1", leaves trailing
    // text in the fraction and fails below.
    if (!read_int(whole.c_str(), 0, max_seconds_milli / 1000, &w)) return 0;
    if (dot) {
        const char *f = dot + 1;
        const size_t n = strlen(f);
        // "12." with no decimals, or more than three decimals, is refused.
        if (n < 1 || n > 3 || !read_int(f, 0, 999, &frac)) return 0;
        // Pads the fraction to thousandths: "12.5" gives 12 × 1000 + 500 = 12500, "12.05" gives
        // 12050.
        for (size_t i = n; i < 3; i++) frac *= 10;
    }
    *out = w * 1000 + frac;
    // Zero, such as "0" or "0.000", is refused, and 604800.5 passes the whole-seconds check but
    // fails the week limit here.
    return *out > 0 && *out <= max_seconds_milli;
}

// Each option's value into the record: OPT_RUN, or OPT_BAD with the problem, or the help
// and version requests.
OptResult take_fps(Options *o, const char *value) {
    int64_t a = 0, b = 0;
    // Only the capture accepts a fraction; for the intro a slash is trailing text and makes
    // read_int fail.
    const char *slash = o->program == OPT_CAPTURE ? strchr(value, '/') : nullptr;
    if (slash) {
        std::string num(value, size_t(slash - value));
        // N/D must lie between 1 and 1000 frames a second: 30000/1001 passes, 1/2 fails as N < D,
        // 1001/1 fails as N > 1000 × D.
        if (!read_int(num.c_str(), 1, 1000000, &a) || !read_int(slash + 1, 1, 1000000, &b) ||
            a < b || a > 1000 * b)
            return bad_value(o, "--fps: %s is not a rate N/D of 1 to 1000 frames a second", value);
    } else if (o->program == OPT_CAPTURE) {
        if (!read_int(value, 1, 1000, &a))
            return bad_value(o, "--fps: %s is not a whole number from 1 to 1000", value);
        b = 1;
    } else {
        // 0: no pacing, each frame as soon as the one before is shown.
        if (!read_int(value, 0, 1000, &a))
            return bad_value(o, "--fps: %s is not a whole number from 0 to 1000", value);
        // An unpaced intro is stored as 0/0; any other rate gets denominator 1.
        b = a ? 1 : 0;
    }
    o->fps_num = int32_t(a);
    o->fps_den = int32_t(b);
    return OPT_RUN;
}

OptResult take_frames(Options *o, const char *value) {
    if (!read_int(value, 1, max_frames, &o->frames))
        return bad_value(o, "--frames: %s is not a whole number of 1 or more", value);
    return OPT_RUN;
}

OptResult take_seconds(Options *o, const char *value) {
    if (!read_milli(value, &o->seconds_milli))
        return bad_value(o, "--seconds: %s is not a time above 0 (such as 90 or 12.5)", value);
    return OPT_RUN;
}

OptResult take_size(Options *o, const char *value) {
    int64_t a = 0, b = 0;
    const char *x = strpbrk(value, "xX");
    // With no x, w stays empty, but the !x test already fails first; "640x480" gives width 640 (at
    // least 4) and height 480 (at least 3).
    std::string w(value, x ? size_t(x - value) : 0);
    if (!x || !read_int(w.c_str(), 4, max_side, &a) || !read_int(x + 1, 3, max_side, &b))
        return bad_value(o, "--size: %s is not WIDTHxHEIGHT from 4x3 to 16384x16384", value);
    o->width = int32_t(a);
    o->height = int32_t(b);
    return OPT_RUN;
}

OptResult take_keys(Options *o, const char *value) {
    // The script is parsed only to check it; only the text is kept, pointing into argv, and
    // keys_parse's message is passed on after the option's name.
    KeyScript script;
    char why[120];
    if (!keys_parse(&script, value, why, sizeof why)) return bad(o, "--keys: %s", why);
    o->keys = value;
    return OPT_RUN;
}

OptResult take_data(Options *o, const char *value) {
    // An empty value is refused, as the data folder header treats "" as the working folder.
    if (!*value) return bad(o, "--data: the folder name is empty", "");
    o->data = value;
    return OPT_RUN;
}

OptResult take_scale(Options *o, const char *value) {
    o->scale = one_of(scales, value);
    if (!o->scale) return bad_value(o, "--scale: %s is not sharp, nearest or whole", value);
    return OPT_RUN;
}

OptResult take_preset(Options *o, const char *value) {
    o->preset = one_of(presets, value);
    if (!o->preset)
        return bad_value(o,
                         "--preset: %s is not one of x264's presets (ultrafast, superfast, "
                         "veryfast, faster, fast, medium, slow, slower, veryslow, placebo)",
                         value);
    return OPT_RUN;
}

OptResult take_crf(Options *o, const char *value) {
    int64_t a = 0;
    if (!read_int(value, 0, 51, &a))
        return bad_value(o, "--crf: %s is not a whole number from 0 to 51", value);
    o->crf = int32_t(a);
    return OPT_RUN;
}

// Options without a value get null, which these ignore.
OptResult take_force(Options *o, const char *) {
    o->force = 1;
    return OPT_RUN;
}

OptResult take_quiet(Options *o, const char *) {
    o->quiet = 1;
    return OPT_RUN;
}

// These only report the request; opt_parse decides when it takes effect.
OptResult take_help(Options *, const char *) {
    return OPT_HELP;
}

OptResult take_version(Options *, const char *) {
    return OPT_VERSION;
}

// One row of the table: programs holds the Which bits of the programs that accept it, and
// value_name shows in the help and in the missing-value message.
struct Option {
    const char *name;
    int takes_value;
    int programs;
    const char *value_name;
    const char *help[2]; // for the intro programs, for the capture program (null: as the first)
    OptResult (*take)(Options *o, const char *value); // value: null for an option without one
};

// The rows' order is the order of the help text; find returns the first row that matches, so a
// name must not repeat for one program.
const Option options[] = {
    {"fps",
     1,
     BOTH,
     "N",
     {"frames a second, 1 to 1000 (default 60); 0: unpaced",
      "frames a second of the video, N or N/D (default 60)"},
     take_fps},
    {"frames",
     1,
     BOTH,
     "N",
     {"end by itself after N frames", "capture N frames (default: one play of the tune)"},
     take_frames},
    {"seconds", 1, CAPTURE, "S", {nullptr, "capture S seconds (such as 90 or 12.5)"}, take_seconds},
    {"size",
     1,
     CAPTURE,
     "WxH",
     {nullptr, "the video's size (640x480; .mp4: 1920x1080), 4:3 centred"},
     take_size},
    {"keys",
     1,
     CAPTURE,
     "SCRIPT",
     {nullptr, "key presses by frame, such as 600:space,1800-1860:p"},
     take_keys},
    {"data", 1, BOTH, "DIR", {"read the data files from DIR", nullptr}, take_data},
    {"scale",
     1,
     CAPTURE,
     "HOW",
     {nullptr, "sharp (default: even pixels, edges blended), nearest, or whole"},
     take_scale},
    {"preset",
     1,
     CAPTURE,
     "NAME",
     {nullptr, ".mp4: x264's preset (default veryfast)"},
     take_preset},
    {"crf",
     1,
     CAPTURE,
     "N",
     {nullptr, ".mp4: quality, 0 to 51, lower is better (default 18)"},
     take_crf},
    {"force",
     0,
     CAPTURE,
     nullptr,
     {nullptr, "replace an existing file, once the new one is complete"},
     take_force},
    {"quiet", 0, CAPTURE, nullptr, {nullptr, "show no progress line"}, take_quiet},
    {"help", 0, BOTH, nullptr, {"show this help and end", nullptr}, take_help},
    {"version", 0, BOTH, nullptr, {"show the version and end", nullptr}, take_version},
};

// The exact length keeps a prefix such as --fr from matching --frames; the other program's options
// are not found, so they read as unknown.
const Option *find(OptProgram program, const char *name, size_t length) {
    for (const Option &opt : options)
        if ((opt.programs & bit(program)) && strlen(opt.name) == length &&
            !strncmp(opt.name, name, length))
            return &opt;
    return nullptr;
}

} // namespace

// Paced by default: unpaced, today's machines draw hundreds of frames a second, the text
// can't be read and the rainbow strobes.
void opt_defaults(Options *o, OptProgram program) {
    *o = Options{};
    o->program = program;
    o->fps_num = 60;
    o->fps_den = 1;
    // -1 marks crf as not given, since 0 is a valid quality.
    o->crf = -1;
}

OptResult opt_parse(Options *o, OptProgram program, int argc, char *const *argv) {
    opt_defaults(o, program);
    bool options_end = false;
    OptResult early = OPT_RUN; // --help or --version, once the whole line has been read
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // Words not starting with '-', a lone "-" and everything after "--" are operands: the
        // capture's single output file, and an error for the intro.
        if (options_end || arg[0] != '-' || !strcmp(arg, "-")) {
            if (program != OPT_CAPTURE) return bad_value(o, "unexpected argument %s", arg);
            if (o->output) return bad_value(o, "one output file only, not also %s", arg);
            o->output = arg;
            continue;
        }
        if (!strcmp(arg, "--")) {
            options_end = true;
            continue;
        }
        // -h is the only short option; any other single-dash word is unknown.
        if (!strcmp(arg, "-h")) arg = "--help";
        if (arg[1] != '-') return bad_value(o, "unknown option %s", arg);
        const char *name = arg + 2;
        const char *eq = strchr(name, '=');
        // For "--fps=30" the name stops at the '=', so find sees "fps" and the value is "30";
        // "--fps 30" takes the next argument instead, even one that starts with a dash.
        const Option *opt = find(program, name, eq ? size_t(eq - name) : strlen(name));
        if (!opt) return bad_value(o, "unknown option %s", arg);
        const char *value = nullptr;
        if (opt->takes_value) {
            if (eq)
                value = eq + 1;
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return bad(o, "--%s needs a value (%s)", opt->name, opt->value_name);
        } else if (eq) {
            // A flag given a value, such as --force=1, is refused rather than its value ignored.
            return bad(o, "--%s takes no value", opt->name);
        }
        const OptResult r = opt->take(o, value);
        if (r == OPT_BAD) return r;
        // The first help or version request is kept while the loop goes on, so a bad option later
        // on the line still ends the parse with OPT_BAD.
        if (r != OPT_RUN && early == OPT_RUN) early = r;
    }
    // Help and version come before the checks below, so "--help" alone on the capture's line
    // prints the help without asking for an output file.
    if (early != OPT_RUN) return early;
    // These checks need the whole line: only one of --frames and --seconds may set the length, and
    // the capture needs its output file.
    if (o->frames && o->seconds_milli)
        return bad(o, "--frames and --seconds do not go together", "");
    if (program == OPT_CAPTURE && !o->output) return bad(o, "no output file given", "");
    return OPT_RUN;
}

int opt_status(OptResult r) {
    // Help and version end with 0 and a bad line with 2; OPT_RUN maps to 0 too.
    return r == OPT_BAD ? 2 : 0;
}

void opt_usage(OptProgram program, const char *name, FILE *out) {
    if (program == OPT_CAPTURE)
        fprintf(out,
                "Usage: %s [OPTION]... FILE\n"
                "Renders the intro frame by frame into FILE, with its music: .y4m (and a .wav\n"
                "of the same name), .mkv (lossless), .mp4 (for sharing) or .png (the last\n"
                "frame).\n",
                name);
    else
        fprintf(out,
                "Usage: %s [OPTION]...\n"
                "Shows the intro. Keys: Space shows the letters, O and P change the scroll\n"
                "speed, Escape or Q ends.\n",
                name);
    fprintf(out, "\nOptions:\n");
    for (const Option &opt : options) {
        if (!(opt.programs & bit(program))) continue;
        // The capture takes its own text when there is one, else the shared one; a row whose first
        // text is null, one for the capture alone, falls back to the second.
        const char *help = program == OPT_CAPTURE && opt.help[1] ? opt.help[1] : opt.help[0];
        if (!help) help = opt.help[1];
        std::string left = std::string("  --") + opt.name;
        if (opt.takes_value) left = left + " " + opt.value_name;
        // The left column is padded to 18 characters; a longer name and value push the text right
        // rather than wrapping.
        fprintf(out, "%-18s %s\n", left.c_str(), help);
    }
}

const char *opt_program_name(int argc, char *const *argv, const char *fallback) {
    // An absent or empty argv[0] gives the fallback name.
    if (argc < 1 || !argv || !argv[0] || !*argv[0]) return fallback;
    return plat_program_name(argv[0]);
}

int opt_handle(Options *o, OptProgram program, int argc, char *const *argv, int *status) {
    const OptResult r = opt_parse(o, program, argc, argv);
    if (r == OPT_RUN) return 1;
    const char *name =
        opt_program_name(argc, argv, program == OPT_CAPTURE ? "klov-capture" : "klov");
    if (r == OPT_HELP) opt_usage(program, name, stdout);
    if (r == OPT_VERSION) printf("%s %s\n", name, klov_version);
    if (r == OPT_BAD) {
        fprintf(stderr, "%s: %s\n", name, o->error);
        opt_usage(program, name, stderr);
    }
    *status = opt_status(r);
    return 0;
}

char *opt_to_text(const Options *o) {
    if (!o) return nullptr;
    // Each text field is printed as "" when null; snprintf cuts the whole text at 1024 bytes.
    char buf[1024];
    snprintf(buf, sizeof buf,
             "fps=%d/%d\nframes=%lld\nseconds_milli=%lld\ndata=%s\nsize=%dx%d\nkeys=%s\n"
             "output=%s\nscale=%s\npreset=%s\ncrf=%d\nforce=%d\nquiet=%d\n",
             int(o->fps_num), int(o->fps_den), static_cast<long long>(o->frames),
             static_cast<long long>(o->seconds_milli), o->data ? o->data : "", int(o->width),
             int(o->height), o->keys ? o->keys : "", o->output ? o->output : "",
             o->scale ? o->scale : "", o->preset ? o->preset : "", int(o->crf), o->force, o->quiet);
    // The copy is the caller's to free; strdup returns null when memory runs out.
    return strdup(buf);
}
