// Tunes of our own making that lay out their headers the way other trackers' files do, so
// that the tune check is held to files from the wild and not only to our own writer's.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/xm_writer.h"

struct TrackerTune {
    const char *what;
    std::vector<uint8_t> bytes;
};

inline XmInstrument fixture_instrument(const char *name, int frames, bool sixteen) {
    XmInstrument in{};
    in.name = name;
    for (int i = 0; i < frames; i++)
        in.frames.push_back(int16_t(((i / 8) % 2 ? 1 : -1) * (sixteen ? 12000 : 90)));
    in.sixteen = sixteen;
    in.volume = 64;
    in.panning = 128;
    in.volume_env.sustain = in.volume_env.loop_start = in.volume_env.loop_end = -1;
    return in;
}

inline XmPattern fixture_pattern(int rows, int channels, bool notes) {
    XmPattern p{rows, std::vector<XmCell>(size_t(rows) * size_t(channels), XmCell{})};
    if (notes)
        for (int r = 0; r < rows; r += 4) {
            p.cells[size_t(r) * size_t(channels)] = {uint8_t(49 + r % 12), 1, 0x40, 0, 0};
            p.cells[size_t(r) * size_t(channels) + 1] = {uint8_t(r % 8 == 4 ? 97 : 37), 2, 0, 0x0A,
                                                         0x02};
        }
    return p;
}

inline std::vector<TrackerTune> tracker_tunes() {
    std::vector<TrackerTune> tunes;
    auto add = [&tunes](const char *what, const XmSong &s) {
        std::vector<uint8_t> b;
        if (xm_write(&s, &b)) tunes.push_back({what, b});
    };
    // The classic editor: space-padded tracker name, an empty pattern without packed data,
    // unused instruments with a full 263-byte header and no samples, a sustained envelope.
    XmSong classic{};
    classic.name = "classic";
    classic.tracker = "FastTracker v2.00";
    classic.channels = 8;
    classic.speed = 6;
    classic.bpm = 125;
    classic.restart = 1;
    classic.orders = {0, 1, 0};
    classic.patterns = {fixture_pattern(64, 8, true), fixture_pattern(64, 8, false)};
    classic.unpacked_empty_patterns = true;
    classic.empty_instrument_header = 263;
    XmInstrument lead = fixture_instrument("lead", 64, true);
    lead.loop_length = 64;
    lead.volume_env.points = 3;
    lead.volume_env.x[1] = 8;
    lead.volume_env.x[2] = 40;
    lead.volume_env.y[0] = 64;
    lead.volume_env.y[1] = 48;
    lead.volume_env.sustain = 1;
    lead.fadeout = 0x0400;
    lead.vibrato_type = 1;
    lead.vibrato_depth = 4;
    lead.vibrato_rate = 8;
    classic.instruments = {lead, fixture_instrument("bass", 32, false),
                           fixture_instrument("", 0, false), fixture_instrument("", 0, false)};
    add("space-padded name, unpacked empty pattern, 263-byte empty instruments", classic);

    // A newer editor: zero-padded name, a 256-row pattern, a ping-pong loop, the longest
    // fadeout it offers (0x7FFF), empty instruments with the 29-byte header.
    XmSong milky{};
    milky.name = "fade";
    milky.tracker = "MilkyTracker 1.04.00";
    milky.tracker_pad = 0;
    milky.channels = 32;
    milky.speed = 3;
    milky.bpm = 170;
    milky.orders = {0};
    milky.patterns = {fixture_pattern(256, 32, true)};
    milky.empty_instrument_header = 29;
    XmInstrument pad = fixture_instrument("pad", 96, false);
    pad.loop_start = 16;
    pad.loop_length = 80;
    pad.pingpong = true;
    pad.fadeout = 0x7FFF;
    milky.instruments = {pad, fixture_instrument("hit", 48, true),
                         fixture_instrument("", 0, false)};
    add("fadeout 32767, 256 rows, 29-byte empty instruments", milky);

    // A tracker with more channels than the classic one, a shorter instrument header, the
    // longest fadeout a word holds and extension chunks after the last sample.
    XmSong wide{};
    wide.name = "wide";
    wide.tracker = "OpenMPT 1.31";
    wide.tracker_pad = 0;
    wide.channels = 64;
    wide.speed = 1;
    wide.bpm = 255;
    wide.orders = {0, 0};
    wide.patterns = {fixture_pattern(32, 64, true)};
    wide.instrument_header = 243;
    XmInstrument a = fixture_instrument("a", 40, false), bb = fixture_instrument("b", 40, true);
    a.fadeout = 0xFFFF;
    wide.instruments = {a, bb};
    const char chunk[] = "text\x05\x00\x00\x00hello";
    wide.trailer.assign(chunk, chunk + sizeof chunk - 1);
    add("64 channels, 243-byte instrument headers, trailing chunks", wide);
    return tunes;
}
