// klov4400's display settings: full screen. Linked into the program, they reach the display
// before main runs.
#include "sdl/sdldpy.h"

namespace {

// SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_ANYFORMAT | SDL_FULLSCREEN
const DisplaySettings klov4400 = {"KLOV4400", 0x90000005};
const bool handed_over = (dpy_use_settings(&klov4400), true);

} // namespace
