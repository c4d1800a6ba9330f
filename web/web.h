// WEB: the intro in a browser page. The page's script starts it after the first click or
// key press (so that the picture and the music start together, as browsers allow sound only
// after a gesture), pauses it while the tab is hidden, and shows what it reports.
//
// Frames run on the browser's animation frames, paced by the native programs' rule (a
// frame starts when it is due; a late one moves the schedule on, never a burst); the music
// is mixed on demand in SDL's audio callback through the render interface's mixer; keys
// act as in the native programs, once a press (the page drops the browser's key repeats).
#pragma once

#include <cstdint>

#include "base/module_id.h"

extern const ModuleId web_module;

// The browser program's main: the screen, the scene and the tune from /data, then waits
// for web_begin. A scene that cannot start is reported to the page.
int web_main(int argc, char **argv);

// Called by the page (exported to its script).
extern "C" {
// The gesture came: fps frames a second (0: one on every animation frame), ending by itself
// after frames frames when frames > 0. Only once a page.
void web_begin(int32_t fps, int32_t frames);
void web_pause(int32_t hidden); // the tab was hidden (1) or shown again (0)
int32_t web_frame_count();      // frames composed since the start
double web_busy_ms();           // composing and presenting them, in all
}
