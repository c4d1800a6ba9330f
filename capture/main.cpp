/*
 * Program entry point: hands the command line to cap_main and returns its result as the exit
 * status.
 */
#include "capture/capture.h"

int main(int argc, char **argv) {
    return cap_main(argc, argv);
}
