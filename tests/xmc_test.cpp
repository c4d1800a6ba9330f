// The tune check: what the player would misread is refused, the tunes we write pass, and
// the file reader takes only regular files, without blocking.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <mikmod.h>

#include "sound/xmc.h"
#include "tests/temp_dir.h"
#include "tests/xm_fixture.h"
#include "tests/xm_tracker_tunes.h"
#include "tools/byte_file.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Where the parts of tiny_xm lie: one pattern, then one instrument of one sample.
struct Tiny {
    // The first argument is the channel count, as the library test below labels its tiny_xm cases;
    // the offsets that follow assume the two-argument layout built here.
    Bytes b = tiny_xm(4, 4);
    // 60 plus the song header size of 276, which is stored at offset 60 and counted from there, so
    // the first pattern header starts at 336.
    size_t pattern = 336;
    // A pattern header is 9 bytes, with its packed data size as a little-endian word at pattern +
    // 7 (bytes 343 and 344). For example, a packed size of 16 puts the instrument at 361.
    size_t instrument = 336 + 9 + (b[343] | b[344] << 8);
    // The sample header follows the instrument's full 263-byte header, and the 64 bytes of sample
    // data follow the 40-byte sample header.
    size_t sample = instrument + 263;
    size_t data = sample + 40;
};

// Gives "accepted" or the reason xmc_check wrote, so a test can compare the result to one string
// or search it for a fragment.
std::string check(const Bytes &b) {
    char why[160];
    // An exact copy, so that the sanitizer build sees any read past the end.
    const std::unique_ptr<unsigned char[]> exact(new unsigned char[b.size() + 1]);
    std::copy(b.begin(), b.end(), exact.get());
    // xmc_check sees only b.size() bytes, so the one extra byte allocated is never part of the
    // tune.
    return xmc_check(exact.get(), b.size(), why, sizeof why) ? "accepted" : why;
}

TEST(XmcCheck, TheTunesWeWriteAreAccepted) {
    EXPECT_EQ(check(Tiny().b), "accepted");
    EXPECT_EQ(check(tiny_xm(32, 256)), "accepted");
    EXPECT_EQ(check(bytes_read(fs::path(KLOV_SOURCE_DIR) / "data" / "vemlotra.xm")), "accepted");
}

// Every prefix of 0 to size-1 bytes must fail, so a cut anywhere, even inside a single field,
// cannot pass; the whole tune passes in the test above.
TEST(XmcCheck, EveryCutIsRefused) {
    const Bytes whole = Tiny().b;
    for (size_t n = 0; n < whole.size(); n++)
        EXPECT_NE(check(Bytes(whole.begin(), whole.begin() + long(n))), "accepted") << n;
}

struct Damage {
    const char *name;
    std::function<void(Tiny *)> apply;
    // Searched for with find, so the reason may carry more words around it; "accepted" matches
    // only the result of a tune that passes.
    const char *why; // a part of the reason, or "accepted"
};

// googletest finds this by argument lookup and prints the case name instead of the bytes, since
// std::function has no printer.
void PrintTo(const Damage &d, std::ostream *os) {
    *os << d.name;
}

class XmcDamage : public testing::TestWithParam<Damage> {};

TEST_P(XmcDamage, IsRefusedWithItsReason) {
    Tiny t;
    GetParam().apply(&t);
    EXPECT_NE(check(t.b).find(GetParam().why), std::string::npos) << check(t.b);
}

// Song header offsets used below: 58 version, 60 header size, 64 song length, 66 restart, 68
// channels, 70 patterns, 72 instruments, 76 speed, 78 BPM, 80 order table. In the instrument: 27
// sample count, 29 sample header size, 33 key map, 225 and 226 envelope point counts, 239 fadeout.
// In the sample: 0 length, 4 loop start, 8 loop length, 12 volume, 14 type.
const Damage damages[] = {
    {"magic", [](Tiny *t) { t->b[9] = 'm'; }, "not an XM module"},
    {"version", [](Tiny *t) { bytes_put16(&t->b, 58, 0x0103); }, "not 1.04"},
    {"header_size_short", [](Tiny *t) { bytes_put32(&t->b, 60, 20); }, "header size 20"},
    {"header_size_long", [](Tiny *t) { bytes_put32(&t->b, 60, 0x7FFFFFFF); }, "header size"},
    {"song_length_0", [](Tiny *t) { bytes_put16(&t->b, 64, 0); }, "song length 0"},
    {"song_length_257", [](Tiny *t) { bytes_put16(&t->b, 64, 257); }, "song length 257"},
    {"channels_0", [](Tiny *t) { bytes_put16(&t->b, 68, 0); }, "0 channels"},
    {"channels_65", [](Tiny *t) { bytes_put16(&t->b, 68, 65); }, "65 channels"},
    {"instruments_0", [](Tiny *t) { bytes_put16(&t->b, 72, 0); }, "0 instruments"},
    {"instruments_more", [](Tiny *t) { bytes_put16(&t->b, 72, 2); }, "instrument 2's header"},
    {"patterns_more", [](Tiny *t) { bytes_put16(&t->b, 70, 2); }, "pattern 1"},
    {"speed_33", [](Tiny *t) { bytes_put16(&t->b, 76, 33); }, "speed 33"},
    {"restart_256", [](Tiny *t) { bytes_put16(&t->b, 66, 256); }, "restart position 256"},
    {"bpm_0", [](Tiny *t) { bytes_put16(&t->b, 78, 0); }, "0 BPM"},
    {"order_past_patterns", [](Tiny *t) { t->b[80] = 1; }, "order 0 names pattern 1"},
    {"pattern_header_8", [](Tiny *t) { bytes_put32(&t->b, t->pattern, 8); }, "header size 8"},
    {"pattern_packing", [](Tiny *t) { t->b[t->pattern + 4] = 1; }, "packing type 1"},
    {"pattern_rows_0", [](Tiny *t) { bytes_put16(&t->b, t->pattern + 5, 0); }, "0 rows"},
    {"pattern_rows_more", [](Tiny *t) { bytes_put16(&t->b, t->pattern + 5, 5); }, "fewer cells"},
    {"pattern_packed_short", [](Tiny *t) { t->b[t->pattern + 7]--; }, "fewer cells"},
    {"pattern_packed_long", [](Tiny *t) { t->b[t->pattern + 7]++; }, "more data"},
    {"pattern_note_98", [](Tiny *t) { t->b[t->pattern + 10] = 98; }, "note 98"},
    {"pattern_cell_straddles",
     [](Tiny *t) { t->b[t->instrument - 1] = 0x9F; }, // the last cell asks for five more bytes
     "runs past"},
    {"instrument_header_0", [](Tiny *t) { bytes_put32(&t->b, t->instrument, 0); }, "header size 0"},
    {"instrument_header_240", [](Tiny *t) { bytes_put32(&t->b, t->instrument, 240); },
     "header size 240"},
    {"instrument_header_past_end", [](Tiny *t) { bytes_put32(&t->b, t->instrument, 1000); },
     "cut short"},
    {"instrument_header_huge", [](Tiny *t) { bytes_put32(&t->b, t->instrument, 0x80000107); },
     "header"},
    {"samples_97", [](Tiny *t) { bytes_put16(&t->b, t->instrument + 27, 97); }, "97 samples"},
    {"samples_2", [](Tiny *t) { bytes_put16(&t->b, t->instrument + 27, 2); }, "sample data"},
    {"no_samples_header_31",
     [](Tiny *t) {
         // With no samples the instrument header must be 29 bytes: 31 is refused here, while
         // empty_instrument_after passes with 29.
         bytes_put16(&t->b, t->instrument + 27, 0);
         bytes_put32(&t->b, t->instrument, 31);
     },
     "header size 31"},
    {"sample_header_41", [](Tiny *t) { bytes_put32(&t->b, t->instrument + 29, 41); },
     "sample header size"},
    {"keymap_past_samples", [](Tiny *t) { t->b[t->instrument + 33 + 48] = 1; }, "key map"},
    {"envelope_32_points_read_as_12",
     [](Tiny *t) {
         t->b[t->instrument + 225] = 32;
         // The volume envelope has 12 four-byte slots from instrument + 129 up to 177, where the
         // panning points begin. Ascending x values 0, 3, ..., 33 leave only the count of 32 at
         // fault, which is read as 12, so sustain 12 falls past the last point.
         for (int i = 0; i < 12; i++) bytes_put16(&t->b, t->instrument + 129 + 4 * i, 3 * i);
         t->b[t->instrument + 227] = 12;
         t->b[t->instrument + 233] = 3;
     },
     "sustain point 12 of 12"},
    {"envelope_sustain_past_points",
     [](Tiny *t) {
         t->b[t->instrument + 225] = 2;
         bytes_put16(&t->b, t->instrument + 129 + 4, 10);
         t->b[t->instrument + 227] = 2;
         // Type 3 switches the envelope on with a sustain point.
         t->b[t->instrument + 233] = 3;
     },
     "sustain point 2 of 2"},
    {"envelope_loop_past_points",
     [](Tiny *t) {
         t->b[t->instrument + 226] = 2;
         bytes_put16(&t->b, t->instrument + 177 + 4, 10);
         t->b[t->instrument + 232] = 5;
         // Byte 232 is the panning loop's end and 234 the panning type; with 2 points, a loop from
         // 0 to 5 runs past them.
         t->b[t->instrument + 234] = 5;
     },
     "panning loop 0..5"},
    {"envelope_out_of_order",
     [](Tiny *t) {
         t->b[t->instrument + 225] = 2;
         t->b[t->instrument + 233] = 1;
     },
     "out of order"},
    {"vibrato_type", [](Tiny *t) { t->b[t->instrument + 235] = 4; }, "vibrato type 4"},
    {"sample_length_past_end", [](Tiny *t) { bytes_put32(&t->b, t->sample, 65); }, "sample data"},
    {"sample_length_huge", [](Tiny *t) { bytes_put32(&t->b, t->sample, 0xFFFFFFFF); },
     "sample data"},
    {"loop_past_length", [](Tiny *t) { bytes_put32(&t->b, t->sample + 4, 1); }, "loop 1+64"},
    {"loop_wraps",
     [](Tiny *t) {
         // Start plus length wraps to 0x10 in 32 bits, which would look inside the 64-byte sample
         // if the sum were taken unsigned.
         bytes_put32(&t->b, t->sample + 4, 0xFFFFFFF0);
         bytes_put32(&t->b, t->sample + 8, 0x20);
     },
     "past its length"},
    {"sample_volume", [](Tiny *t) { t->b[t->sample + 12] = 65; }, "volume 65"},
    {"sample_type_both_loops", [](Tiny *t) { t->b[t->sample + 14] = 3; }, "type 0x03"},
    {"sample_type_stereo", [](Tiny *t) { t->b[t->sample + 14] = 0x21; }, "type 0x21"},
    {"sample_packed", [](Tiny *t) { t->b[t->sample + 17] = 0xAD; }, "packed"},
    {"sixteen_bit_odd",
     [](Tiny *t) {
         t->b[t->sample + 14] = 0x10;
         // 63 bytes cannot hold whole 16-bit frames.
         bytes_put32(&t->b, t->sample, 63);
     },
     "odd"},
    {"pingpong_ends_at_15",
     [](Tiny *t) {
         t->b[t->sample + 14] = 2;
         // The loop starts at 0, so its length is its end: 15 is refused and 16 (below) is the
         // shortest ping-pong loop the check accepts.
         bytes_put32(&t->b, t->sample + 8, 15);
     },
     "ping-pong"},
    // The limits themselves pass, and what only an editor limits.
    {"speed_0_plays_at_the_default", [](Tiny *t) { bytes_put16(&t->b, 76, 0); }, "accepted"},
    {"speed_32", [](Tiny *t) { bytes_put16(&t->b, 76, 32); }, "accepted"},
    {"restart_255_past_the_song", [](Tiny *t) { bytes_put16(&t->b, 66, 255); }, "accepted"},
    {"fadeout_32767", [](Tiny *t) { bytes_put16(&t->b, t->instrument + 239, 0x7FFF); }, "accepted"},
    {"fadeout_65535", [](Tiny *t) { bytes_put16(&t->b, t->instrument + 239, 0xFFFF); }, "accepted"},
    {"envelope_32_points_off", [](Tiny *t) { t->b[t->instrument + 225] = 32; }, "accepted"},
    {"pingpong_ends_at_16",
     [](Tiny *t) {
         t->b[t->sample + 14] = 2;
         bytes_put32(&t->b, t->sample + 8, 16);
     },
     "accepted"},
    {"instrument_header_241",
     [](Tiny *t) {
         bytes_put32(&t->b, t->instrument, 241);
         // Drops the 22 header bytes past 241 so the sample header starts where the shorter size
         // says; 241 passes while 240 is refused.
         t->b.erase(t->b.begin() + long(t->instrument + 241), t->b.begin() + long(t->sample));
     },
     "accepted"},
    {"trailing_bytes", [](Tiny *t) { t->b.insert(t->b.end(), 100, 0x55); }, "accepted"},
    {"empty_instrument_after",
     [](Tiny *t) {
         // Counts a second instrument and appends its 29-byte header, size 29 and zero samples,
         // after the first instrument's sample data.
         bytes_put16(&t->b, 72, 2);
         Bytes empty(29, 0);
         empty[0] = 29;
         t->b.insert(t->b.end(), empty.begin(), empty.end());
     },
     "accepted"},
    {"envelope_in_order",
     [](Tiny *t) {
         t->b[t->instrument + 225] = 12;
         // x values 0, 5, ..., 55 ascend; sustain 11 and loop 3..11 fall on real points, and type
         // 7 turns on the envelope, sustain and loop.
         for (int i = 0; i < 12; i++) bytes_put16(&t->b, t->instrument + 129 + 4 * i, 5 * i);
         t->b[t->instrument + 227] = 11;
         t->b[t->instrument + 228] = 3;
         t->b[t->instrument + 229] = 11;
         t->b[t->instrument + 233] = 7;
     },
     "accepted"},
};

INSTANTIATE_TEST_SUITE_P(Cases, XmcDamage, testing::ValuesIn(damages),
                         [](const testing::TestParamInfo<Damage> &i) { return i.param.name; });

// The check and the music library agree: what the library refuses, the check refuses first
// (so that the refusal names the file and its reason), and what the check accepts the library
// loads, tunes laid out as other trackers write them among them.
bool library_loads(const Bytes &b) {
    // Set up once per process; the nosound driver lets modules load without an audio device.
    static const bool ready = [] {
        MikMod_RegisterAllDrivers();
        MikMod_RegisterAllLoaders();
        md_device = UWORD(MikMod_DriverFromAlias(const_cast<char *>("nosound")));
        return md_device != 0 && MikMod_Init("") == 0;
    }();
    EXPECT_TRUE(ready) << MikMod_strerror(MikMod_errno);
    // Player_LoadMem takes a channel limit of 4 and a curious flag of 0; a non-null module means
    // the library accepted the bytes, and it is freed at once.
    MODULE *m = Player_LoadMem(reinterpret_cast<const char *>(b.data()), int(b.size()), 4, 0);
    if (m) Player_Free(m);
    return m != nullptr;
}

TEST(XmcCheck, AgreesWithTheMusicLibrary) {
    struct Case {
        std::string what;
        Bytes b;
        bool accepted;
    };
    std::vector<Case> cases;
    // Raises the song header size and inserts size - 276 zero bytes at 336, so the patterns still
    // begin at 60 + size. For example, 300 inserts 24 bytes.
    auto header = [](uint32_t size) {
        Tiny t;
        bytes_put32(&t.b, 60, size);
        // Patterns and instruments where the header size says they are.
        t.b.insert(t.b.begin() + 336, size_t(size > 276 ? size - 276 : 0), 0);
        return t.b;
    };
    for (uint32_t size : {276u, 277u, 300u, 532u, 1024u})
        cases.push_back({"header size " + std::to_string(size), header(size), size == 276});
    for (unsigned restart : {0u, 5u, 255u, 256u, 0xFFFFu}) {
        Tiny t;
        bytes_put16(&t.b, 66, restart);
        // Restart values under 256 pass whatever the song length; 256 and above are refused.
        cases.push_back({"restart " + std::to_string(restart), t.b, restart < 256});
    }
    for (unsigned speed : {0u, 31u, 32u, 33u}) {
        Tiny t;
        bytes_put16(&t.b, 76, speed);
        cases.push_back({"speed " + std::to_string(speed), t.b, speed <= 32});
    }
    for (int channels : {32, 33, 64})
        cases.push_back({std::to_string(channels) + " channels", tiny_xm(channels, 4), true});
    Tiny fade;
    bytes_put16(&fade.b, fade.instrument + 239, 0x7FFF);
    cases.push_back({"fadeout 32767", fade.b, true});
    const std::vector<TrackerTune> tunes = tracker_tunes();
    // add drops a tune whose xm_write fails, so a shorter list means a fixture stopped writing
    // rather than the check failing.
    ASSERT_EQ(tunes.size(), 3u) << "a fixture no longer writes";
    for (const TrackerTune &t : tunes) cases.push_back({t.what, t.bytes, true});
    for (const Case &c : cases) {
        EXPECT_EQ(check(c.b) == "accepted", c.accepted) << c.what << ": " << check(c.b);
        EXPECT_EQ(library_loads(c.b), c.accepted) << c.what;
    }
}

class XmcLoad : public testing::Test {
  protected:
    TempDir tmp;
    // Declared after tmp, so it is initialised from a folder that already exists.
    const fs::path dir = tmp.path();
};

TEST_F(XmcLoad, ReadsAndChecksARegularFile) {
    const Bytes tiny = Tiny().b;
    ASSERT_TRUE(write_file(dir / "t.xm", tiny));
    XmcTune t;
    ASSERT_EQ(xmc_load(&t, (dir / "t.xm").c_str()), XMC_OK) << t.why;
    EXPECT_EQ(Bytes(t.bytes, t.bytes + t.size), tiny);
    EXPECT_STREQ(t.why, "");
    // xmc_free must clear bytes, so a second free or a stale read finds nullptr.
    xmc_free(&t);
    EXPECT_EQ(t.bytes, nullptr);

    Bytes damaged = tiny;
    // Losing the last sample byte must be refused with a null buffer left behind.
    damaged.pop_back();
    ASSERT_TRUE(write_file(dir / "d.xm", damaged));
    EXPECT_EQ(xmc_load(&t, (dir / "d.xm").c_str()), XMC_REFUSED);
    EXPECT_STREQ(t.why, "cut short in instrument 1's sample data");
    EXPECT_EQ(t.bytes, nullptr);
}

// None of these may block or spin: each is refused at once, before any byte is read. What
// exists but is no regular file is refused with that reason (its caller names it); a missing
// file cannot be opened.
TEST_F(XmcLoad, OnlyRegularFilesAreOpened) {
    // Opening a FIFO for reading blocks until a writer appears, and /dev/zero never ends, so each
    // must be refused from what the path is before it is opened for reading.
    ASSERT_EQ(mkfifo((dir / "pipe.xm").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.xm");
    fs::create_directory(dir / "folder.xm");
    const struct {
        const char *name;
        XmcStatus status;
        const char *why;
    } cases[] = {
        {"pipe.xm", XMC_REFUSED, "not a regular file"},
        {"zero.xm", XMC_REFUSED, "not a regular file"},
        {"folder.xm", XMC_REFUSED, "not a regular file"},
        {"missing.xm", XMC_CANNOT_OPEN, "missing or unreadable"},
    };
    for (const auto &c : cases) {
        const auto start = std::chrono::steady_clock::now();
        XmcTune t;
        EXPECT_EQ(xmc_load(&t, (dir / c.name).c_str()), c.status) << c.name;
        // Five seconds is far above any refusal made before reading, yet short enough to catch a
        // block or an endless read.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
        EXPECT_EQ(t.bytes, nullptr);
        EXPECT_STREQ(t.why, c.why) << c.name;
    }
}

TEST_F(XmcLoad, AFileOverTheCapIsRefusedUnread) {
    // Sparse: no disk is used for it.
    const fs::path big = dir / "big.xm";
    ASSERT_TRUE(write_file(big, Tiny().b));
    // Extending the file with resize_file writes no data, so only the reported size is over the
    // cap.
    fs::resize_file(big, xmc_size_cap + 1);
    XmcTune t;
    EXPECT_EQ(xmc_load(&t, big.c_str()), XMC_REFUSED);
    EXPECT_STREQ(t.why, "larger than any tune");
}

} // namespace
