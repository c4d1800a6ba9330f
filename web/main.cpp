/*
 * Passes the program's start straight to web_main, which sets up the screen and scene, then
 * returns while the page waits for web_begin.
 */
#include "web/web.h"

int main(int argc, char **argv) {
    return web_main(argc, argv);
}
