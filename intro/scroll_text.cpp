#include "intro/scroll_text.h"

// Only characters that the 8 x 8 font holds: A-Z, 0-9, the blank and # . : - , & !
// The 80 blanks in front fill the 640-pixel line, so the first frame shows an empty line
// and the text comes in from the right edge, one pixel a frame: 7.5 characters a second at
// 60 frames a second. So the words on the logo's melt come first, while it melts, and the
// keys follow at once, Space on screen 13 seconds in, as the sprites start hidden.
const char scroll_text[] =
    "                                                                                "
    "KLOV MELTS INTO GLITTER! THE KLOV CREW PRESENTS KLOV, A ONE-SCREEN INTRO - P FASTER, "
    "O SLOWER, SPACE THE LETTERS, ESC QUITS. OUT ON THE 29TH OF AUGUST 2008."
    "        "
    "MADE FOR THE GRAUWACKE GATHERING #2 IN A DRAUGHTY BOATHOUSE - THANKS FOR THE SOUP, "
    "ORGANISERS!"
    "        "
    "PRESS KEYS: O,P: SCROLL SPEED  SPACE-BAR: SPRITES  ESC,Q: EXIT"
    "        "
    "QUARZBRECHER HERE: I CODED THIS ON THE NIGHT TRAIN, NEXT TO A SNORING MOOSGRAU. THE "
    "RAINBOW AND RASTER BARS LOOK EVEN BETTER AFTER A THIRD COFFEE!"
    "        "
    "CREDITS: CODE BY QUARZBRECHER - GRAPHICS BY MOOSGRAU - MUSIC BY VELOURIA KNOPF - "
    "DISTRIBUTION BY PAKETFUX."
    "       "
    "GREETINGS TO TORFKOPF, BLECHOTTER, KNISTERLAND, GRAUBROT & ZWIEBELTURM, THE "
    "OKRASPEICHER BBS & THE SUMPFLICHT BOARD. SEE YOU AT THE NEXT GATHERING! KLOV SIGNS "
    "OFF... TIME TO WRAP!"
    "                                     ";
