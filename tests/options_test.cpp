// The command line of the intro and capture programs, and the capture's key script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run/key_script.h"
#include "run/options.h"

namespace {

// Records what one parse gave. The text is filled only when the result is OPT_RUN and the error
// only when it is OPT_BAD; otherwise both stay empty.
struct Parsed {
    OptResult result;
    std::string text;  // opt_to_text after OPT_RUN
    std::string error; // after OPT_BAD
};

// Takes the arguments by value so that their bytes are writable and outlive the call. It prepends
// a program name, so the parser sees the same argc and argv layout that main would.
Parsed parse(OptProgram program, std::vector<std::string> args) {
    args.insert(args.begin(), "klov");
    std::vector<char *> argv;
    // The pointers point into the strings of args, so args must not grow after this. A
    // reallocation could move the bytes, which is why the name is inserted first.
    for (std::string &a : args) argv.push_back(a.data());
    // Ends argv with a null pointer, as main gets it, even though argc already bounds it.
    argv.push_back(nullptr);
    Options o;
    // The text and error start empty and are filled below only for the result that gives them.
    Parsed p{opt_parse(&o, program, int(args.size()), argv.data()), "", ""};
    if (p.result == OPT_RUN) {
        // The dump comes back as a heap buffer. It is copied into the std::string and then
        // released with free.
        char *t = opt_to_text(&o);
        p.text = t;
        free(t);
    }
    // The options' error message is read only when the parse refused the line.
    if (p.result == OPT_BAD) p.error = o.error;
    return p;
}

// One line of opt_to_text, such as "fps".
std::string field(const std::string &text, const std::string &name) {
    // Matches the first place "name=" appears. For "fps=60/1\nframes=0", the name "fps" gives at 0
    // and start 4, and the next newline is at 8, so the value is "60/1".
    const size_t at = text.find(name + "=");
    if (at == std::string::npos) return "<none>";
    const size_t start = at + name.size() + 1;
    // On the last line, find returns npos, so the length is huge and substr takes the value to the
    // end of the text.
    return text.substr(start, text.find('\n', start) - start);
}

// A command line that runs, and one value it must give.
struct Good {
    // The arguments after the program name; parse adds the name itself.
    std::vector<std::string> args;
    const char *name;
    const char *value;
};

// Parses each line and compares one field of its dump. A line that is refused stops this helper at
// once, and the remaining cases are not tried.
void expect_good(OptProgram program, const std::vector<Good> &cases) {
    for (const Good &c : cases) {
        const Parsed p = parse(program, c.args);
        std::string line;
        // Joins the arguments, each followed by a space, so a failure names the command line that
        // caused it.
        for (const std::string &a : c.args) line += a + " ";
        ASSERT_EQ(p.result, OPT_RUN) << line << p.error;
        EXPECT_EQ(field(p.text, c.name), c.value) << line;
    }
}

TEST(Options, GoodCommandLinesOfTheIntro) {
    // The fps field prints as numerator/denominator: a whole number n gives "n/1", and 0 (no
    // pacing) gives "0/0".
    expect_good(OPT_INTRO,
                {
                    {{}, "fps", "60/1"},            // paced, as the intro is meant to be seen
                    {{"--fps", "0"}, "fps", "0/0"}, // no pacing: as fast as it draws
                    {{"--fps=0"}, "fps", "0/0"},
                    {{}, "frames", "0"},
                    {{}, "data", ""},
                    {{"--fps", "60"}, "fps", "60/1"},
                    {{"--fps=60"}, "fps", "60/1"},
                    {{"--fps=1"}, "fps", "1/1"},
                    {{"--fps", "1000"}, "fps", "1000/1"},
                    {{"--frames", "120"}, "frames", "120"},
                    {{"--data", "/usr/share/klov"}, "data", "/usr/share/klov"},
                    {{"--data=a=b"}, "data", "a=b"},                 // only the first = splits
                    {{"--fps", "30", "--fps", "50"}, "fps", "50/1"}, // the last one counts
                    {{"--"}, "fps", "60/1"},
                });
}

TEST(Options, GoodCommandLinesOfTheCapture) {
    // The one positional argument is the output file. After "--", a word beginning with dashes is
    // still taken as that file.
    expect_good(OPT_CAPTURE,
                {
                    {{"out.y4m"}, "fps", "60/1"},
                    {{"out.y4m"}, "output", "out.y4m"},
                    {{"--fps", "60000/1001", "out.mp4"}, "fps", "60000/1001"},
                    {{"--fps=25", "out.mp4"}, "fps", "25/1"},
                    {{"out.mp4"}, "scale", ""}, // the capture's own default: sharp
                    {{"--scale", "whole", "out.mp4"}, "scale", "whole"},
                    {{"--scale=nearest", "out.mp4"}, "scale", "nearest"},
                    {{"out.mp4"}, "crf", "-1"},
                    {{"--crf", "0", "out.mp4"}, "crf", "0"},
                    {{"--crf=51", "--preset", "medium", "out.mp4"}, "preset", "medium"},
                    {{"--seconds", "12.5", "a.mkv"}, "seconds_milli", "12500"},
                    {{"--seconds=90", "a.mkv"}, "seconds_milli", "90000"},
                    {{"--seconds=0.001", "a.mkv"}, "seconds_milli", "1"},
                    {{"--size", "1920x1080", "a.mkv"}, "size", "1920x1080"},
                    {{"--keys", "600:space,1800-1860:p", "a.y4m"}, "keys", "600:space,1800-1860:p"},
                    {{"--force", "--quiet", "a.png"}, "force", "1"},
                    {{"--force", "--quiet", "a.png"}, "quiet", "1"},
                    {{"--", "--odd-name.y4m"}, "output", "--odd-name.y4m"},
                });
}

// Each refused line must give OPT_BAD and a one-line message containing the given part, and it
// must map to exit status 2.
TEST(Options, BadCommandLinesNameTheProblem) {
    const struct {
        OptProgram program;
        std::vector<std::string> args;
        const char *says; // a part of the one-line message
    } cases[] = {
        {OPT_INTRO, {"--fast"}, "unknown option \"--fast\""},
        {OPT_INTRO, {"-x"}, "unknown option \"-x\""},
        {OPT_INTRO, {"--fps"}, "--fps needs a value"},
        {OPT_INTRO, {"--fps", "00x"}, "\"00x\" is not a whole number from 0 to 1000"},
        {OPT_CAPTURE, {"--fps", "0", "a.y4m"}, "\"0\" is not a whole number from 1 to 1000"},
        {OPT_INTRO, {"--fps", "1001"}, "\"1001\""},
        {OPT_INTRO, {"--fps", "60/1"}, "\"60/1\""}, // a ratio is the capture's
        {OPT_INTRO, {"--fps=-5"}, "\"-5\""},
        {OPT_INTRO, {"--fps", "6O"}, "\"6O\""},
        {OPT_INTRO, {"--fps="}, "\"\""},
        {OPT_INTRO, {"--fps", "99999999999999999999"}, "--fps"},
        {OPT_INTRO, {"--frames", "0"}, "--frames"},
        {OPT_INTRO, {"--data"}, "--data needs a value"},
        {OPT_INTRO, {"--data="}, "empty"},
        {OPT_INTRO, {"--help=yes"}, "--help takes no value"},
        {OPT_INTRO, {"picture.ppm"}, "unexpected argument \"picture.ppm\""},
        {OPT_INTRO, {"--size", "640x480"}, "unknown option \"--size\""}, // the capture's only
        {OPT_INTRO, {"--keys=1:p"}, "unknown option"},
        {OPT_CAPTURE, {}, "no output file"},
        {OPT_CAPTURE, {"a.y4m", "b.y4m"}, "one output file only"},
        {OPT_CAPTURE, {"--fps", "1/2", "a.y4m"}, "\"1/2\""},
        {OPT_CAPTURE, {"--fps", "60/0", "a.y4m"}, "\"60/0\""},
        {OPT_CAPTURE, {"--fps", "1001/1", "a.y4m"}, "\"1001/1\""},
        {OPT_CAPTURE, {"--seconds", "0", "a.y4m"}, "--seconds"},
        {OPT_CAPTURE, {"--seconds", "1.2345", "a.y4m"}, "--seconds"},
        {OPT_CAPTURE, {"--seconds", "1.", "a.y4m"}, "--seconds"},
        {OPT_CAPTURE, {"--frames", "10", "--seconds", "1", "a.y4m"}, "do not go together"},
        {OPT_CAPTURE, {"--size", "1920", "a.mp4"}, "--size"},
        {OPT_CAPTURE, {"--size", "2x2", "a.mp4"}, "--size"},
        {OPT_CAPTURE, {"--size", "99999x99999", "a.mp4"}, "--size"},
        {OPT_CAPTURE, {"--keys", "600space", "a.y4m"}, "--keys"},
        {OPT_CAPTURE, {"--keys", "600:shift", "a.y4m"}, "unknown key"},
        {OPT_CAPTURE, {"--keys", "20-10:p", "a.y4m"}, "ends before it starts"},
    };
    for (const auto &c : cases) {
        const Parsed p = parse(c.program, c.args);
        std::string line;
        for (const std::string &a : c.args) line += a + " ";
        // A line that is not refused stops the whole test here. Its message is meaningless in that
        // case.
        ASSERT_EQ(p.result, OPT_BAD) << line;
        EXPECT_NE(p.error.find(c.says), std::string::npos) << line << "gave: " << p.error;
        // The message must stay on a single line, which a searched part alone would not show.
        EXPECT_EQ(p.error.find('\n'), std::string::npos) << "one line: " << p.error;
        EXPECT_EQ(opt_status(p.result), 2);
    }
}

// A value of any length or content is echoed cut and escaped, so the line keeps its reason
// and stays one line, and nothing in it reaches the terminal as a control sequence.
TEST(Options, ErrorLinesKeepTheirReasonAndEscapeTheValue) {
    // Five thousand characters, far beyond the 300-byte bound checked below, so every case here
    // forces the echoed value to be cut.
    const std::string long_value(5000, '7');
    const struct {
        OptProgram program;
        std::vector<std::string> args;
        const char *reason; // after the value, or at its head
        const char *shown;  // a part of the echoed value
    } cases[] = {
        {OPT_INTRO, {"--fps", long_value}, "is not a whole number from 0 to 1000", "777..."},
        {OPT_INTRO, {"--" + long_value}, "unknown option", "\"--777"},
        {OPT_CAPTURE, {"--size", long_value + "x3", "a.y4m"}, "from 4x3 to 16384x16384", "..."},
        {OPT_CAPTURE, {"--keys", "1:p," + long_value, "a.y4m"}, "in the key script", "777...\""},
        {OPT_INTRO, {"--fps", "6\n0"}, "from 0 to 1000", "\"6\\n0\""},
        {OPT_INTRO, {"--frames", "\x1b[2J\x7f"}, "of 1 or more", "\"\\x1b[2J\\x7f\""},
        {OPT_CAPTURE, {"--scale", "soft\r", "a.y4m"}, "not sharp, nearest or whole", "soft\\r"},
        {OPT_CAPTURE, {"--preset", "quick", "a.mp4"}, "placebo)", "\"quick\""},
        {OPT_CAPTURE, {"--crf", "52", "a.mp4"}, "from 0 to 51", "\"52\""},
    };
    for (const auto &c : cases) {
        const Parsed p = parse(c.program, c.args);
        ASSERT_EQ(p.result, OPT_BAD) << c.args[0];
        const std::string &e = p.error;
        // The message stays short however long the value is, while keeping both the reason and the
        // start of the value.
        EXPECT_LT(e.size(), 300u) << e;
        EXPECT_NE(e.find(c.reason), std::string::npos) << e;
        EXPECT_NE(e.find(c.shown), std::string::npos) << e;
        // No byte below 0x20 and no 0x7F may remain. A newline or escape shows as the text "\n" or
        // "\x1b", and bytes at or above 0x80 are not checked.
        for (unsigned char ch : e) EXPECT_TRUE(ch >= 0x20 && ch != 0x7F) << e;
    }
}

TEST(Options, HelpAndVersionWinOverTheRestOfTheLine) {
    EXPECT_EQ(parse(OPT_INTRO, {"--help"}).result, OPT_HELP);
    EXPECT_EQ(parse(OPT_INTRO, {"-h"}).result, OPT_HELP);
    // A value-taking option before --version does not keep version from winning.
    EXPECT_EQ(parse(OPT_INTRO, {"--fps", "60", "--version"}).result, OPT_VERSION);
    // Help is returned before the capture's check for an output file.
    EXPECT_EQ(parse(OPT_CAPTURE, {"--help"}).result, OPT_HELP); // no output file needed
    EXPECT_EQ(opt_status(OPT_HELP), 0);
    EXPECT_EQ(opt_status(OPT_VERSION), 0);
    // A problem before or after them is still a problem.
    EXPECT_EQ(parse(OPT_INTRO, {"--help", "--fps", "1001"}).result, OPT_BAD);
}

// opt_handle parses, prints, and returns 0 when the program should not run, leaving the exit
// status in status.
TEST(Options, HandlePrintsUsageWhereItBelongs) {
    std::vector<std::string> args = {"/opt/klov/klov4402", "--fps", "1001"};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    Options o;
    int status = -1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The argv here has no null entry; argc alone bounds it.
    EXPECT_EQ(opt_handle(&o, OPT_INTRO, int(argv.size()), argv.data(), &status), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(out, "");
    // The message starts with the base name of argv[0], so the folder part of "/opt/klov/klov4402"
    // is dropped.
    EXPECT_EQ(err.rfind("klov4402: --fps: \"1001\"", 0), 0u) << err;
    EXPECT_NE(err.find("Usage: klov4402 [OPTION]..."), std::string::npos);
    EXPECT_NE(err.find("--frames N"), std::string::npos);
    // The usage printed is the intro's own, so no capture-only option appears in it.
    EXPECT_EQ(err.find("--size"), std::string::npos); // the capture's options are not listed

    // The same Options is reused. The version goes to standard output with status 0, instead of to
    // standard error.
    args = {"klov-capture", "--version"};
    argv.clear();
    for (std::string &a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    EXPECT_EQ(opt_handle(&o, OPT_CAPTURE, int(argv.size()), argv.data(), &status), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("klov-capture ") + klov_version + "\n");
    EXPECT_EQ(status, 0);
}

TEST(KeyScript, HoldsByFrameAndTheLastEntryWins) {
    KeyScript s;
    char error[120];
    // The entries need not be in frame order: 5 and 7 come after 1850.
    ASSERT_TRUE(keys_parse(&s, "600:space,1800-1860:p,1850:O,5:esc,7:3", error, sizeof error))
        << error;
    const struct {
        int64_t frame;
        int8_t code;
    } cases[] = {{0, 0},      {599, 0},    {600, ' '},  {601, 0},    {1799, 0},
                 {1800, 'p'}, {1849, 'p'}, {1850, 'o'}, {1851, 'p'}, {1860, 'p'},
                 {1861, 0},   {5, 27},     {7, '3'}};
    for (const auto &c : cases) EXPECT_EQ(keys_code_at(&s, c.frame), c.code) << c.frame;
}

TEST(KeyScript, RefusesWhatItCannotRead) {
    // Among these are empty entries, a trailing comma, a missing key or frame, a reversed or open
    // range, an unknown key name and a frame number too large to read.
    const char *bad[] = {
        "",     ",",     "600:",         ":space", "600:space,", "a:space",
        "1-:p", "5-4:p", "600:spacebar", "600:?",  "600-700",    "99999999999999999:p"};
    for (const char *text : bad) {
        KeyScript s;
        // Starts empty, so the check below shows that each refusal writes a message.
        char error[120] = "";
        EXPECT_EQ(keys_parse(&s, text, error, sizeof error), 0) << text;
        EXPECT_NE(error[0], '\0') << text;
    }
    std::string many;
    // Builds "0:p,1:p,…,64:p": sixty-five entries, each well formed on its own.
    for (int i = 0; i < 65; i++) many += std::to_string(i) + ":p,";
    // Drops the trailing comma, since a trailing comma alone would already be refused.
    many.pop_back();
    KeyScript s;
    char error[120];
    // The script is refused only for its count, so it can hold fewer than 65 entries.
    EXPECT_EQ(keys_parse(&s, many.c_str(), error, sizeof error), 0);
}

} // namespace
