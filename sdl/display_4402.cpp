// klov4402's display settings: a window. Linked into the program, they reach the display
// before main runs.
#include "sdl/sdldpy.h"

namespace {

// SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_ANYFORMAT: a window
const DisplaySettings klov4402 = {"KLOV4402", 0x10000005};
const bool handed_over = (dpy_use_settings(&klov4402), true);

} // namespace
