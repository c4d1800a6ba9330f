#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/img.h"
#include "intro/intro.h"
#include "intro/intro_scene.h"
#include "intro/scroll_text.h"
#include "run/data_dir.h"
#include "tests/intro_fixture.h"

namespace {

const std::string text = scroll_text;

TEST(ScrollText, Is899CharactersTheFontHolds) {
    EXPECT_EQ(text.size(), 899u);
    EXPECT_EQ(strlen(scroll_text), 899u);
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        std::string(" #.:-,&!").find(c) != std::string::npos;
        EXPECT_TRUE(ok) << "character " << i << " is '" << c << "'";
    }
}

TEST(ScrollText, CarriesTheKeyHelp) {
    EXPECT_NE(text.find("PRESS KEYS: O,P: SCROLL SPEED  SPACE-BAR: SPRITES  ESC,Q: EXIT"),
              std::string::npos);
    EXPECT_NE(text.find("KLOV"), std::string::npos);
    // And the keys once more in a line that says at once which key does what.
    EXPECT_NE(text.find("P FASTER, O SLOWER, SPACE THE LETTERS, ESC QUITS"), std::string::npos);
}

// The production is KLOV, not the name of one of its programs; one-screen is one word.
TEST(ScrollText, NamesTheProductionKlovAsAOneScreenIntro) {
    EXPECT_NE(text.find("PRESENTS KLOV,"), std::string::npos);
    EXPECT_EQ(text.find("KLOV4"), std::string::npos);
    EXPECT_NE(text.find("ONE-SCREEN INTRO"), std::string::npos);
    EXPECT_EQ(text.find("ONE SCREEN"), std::string::npos);
}

// Outside the key help's own double blanks, a blank never stands before a sign or doubles.
TEST(ScrollText, HasNoStrayBlanks) {
    const std::string help = "PRESS KEYS: O,P: SCROLL SPEED  SPACE-BAR: SPRITES  ESC,Q: EXIT";
    std::string rest = text;
    rest.replace(rest.find(help), help.size(), std::string(help.size(), 'X'));
    for (size_t i = 1; i < rest.size(); i++) {
        if (rest[i - 1] != ' ') continue;
        EXPECT_EQ(std::string(".,:!").find(rest[i]), std::string::npos)
            << "a blank before '" << rest[i] << "' at " << i;
    }
}

// The line is 640 pixels, 80 cells: a lead-in of 80 blanks makes the first frame empty, so
// the text scrolls in from the right edge. After it, sections are parted by runs of 5 to 25
// blanks; inside a section words are parted by one blank, or two in the key help; the text
// ends with exactly 37 blanks.
TEST(ScrollText, ScrollsInAfterABlankLineAndPartsSectionsByRunsOfBlanks) {
    constexpr size_t lead = 640 / 8;
    ASSERT_GE(text.size(), lead + 38);
    EXPECT_EQ(text.substr(0, lead), std::string(lead, ' '));
    EXPECT_NE(text[lead], ' ');
    EXPECT_EQ(text.substr(text.size() - 37), std::string(37, ' '));
    EXPECT_NE(text[text.size() - 38], ' ');
    std::vector<size_t> runs;
    for (size_t i = lead; i < text.size() - 37;) {
        if (text[i] != ' ') {
            i++;
            continue;
        }
        size_t n = 0;
        while (text[i + n] == ' ') n++;
        runs.push_back(n);
        i += n;
    }
    int sections = 1;
    for (size_t n : runs) {
        EXPECT_TRUE(n == 1 || n == 2 || (n >= 5 && n <= 25)) << "a run of " << n << " blanks";
        sections += n >= 5;
    }
    // Presentation, party, key help, note, credits, greetings.
    EXPECT_GE(sections, 6);
}

// Every character of the text has a glyph in the committed sheet.
TEST(ScrollText, EveryCharacterIsDrawnByTheFont) {
    const std::string path = std::string(KLOV_SOURCE_DIR) + "/data/font8x8.pbm";
    Image *sheet = img_load(path.c_str());
    ASSERT_NE(sheet, nullptr);
    const int per_row = sheet->width / 8;
    for (size_t i = 0; i < text.size(); i++) {
        const int code = static_cast<signed char>(text[i]);
        if (code == ' ') continue;
        int set = 0;
        if (code >= 0 && code / per_row * 8 < sheet->height)
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++)
                    set += img_get(sheet, code % per_row * 8 + x, code / per_row * 8 + y) != 0;
        EXPECT_GT(set, 0) << "character " << i << " '" << text[i] << "' has no glyph";
    }
    img_free(&sheet);
}

class ScrollTextOnScreen : public testing::Test {
  protected:
    DataFolder folder;
    void SetUp() override {
        reset_intro_state();
        data_dir.folder[0] = 0;
        screen = img_new();
        img_resize(screen, 640, 480);
        ASSERT_TRUE(intro_scene_start());
        intro_scene_setup();
    }
    void TearDown() override {
        intro_scene_release_frame();
        intro_scene_release();
        img_free(&screen);
        reset_intro_state();
    }
    // The leftmost column of the text line that shows ink in this frame, or -1.
    static int first_ink_column() {
        for (int32_t x = 0; x < text_strip->width; x++)
            for (int32_t y = 0; y < text_strip->height; y++)
                if (img_get(text_strip, x, y)) return x;
        return -1;
    }
};

// Composed by the scene: frame 0 shows no text, frame 1 its first column at the right edge,
// and from there the text moves one pixel a frame, 8 pixels a character. At 60 frames a
// second the Space key is named, whole, within the first 15 seconds, because the sprites
// are the liveliest thing and start hidden, and the logo's melt within 4 seconds.
TEST_F(ScrollTextOnScreen, ComesInFromTheRightEdgeAndNamesSpaceWithinFifteenSeconds) {
    intro_scene_compose();
    EXPECT_EQ(first_ink_column(), -1) << "frame 0 shows text";
    intro_scene_after_present();
    intro_scene_compose();
    EXPECT_EQ(first_ink_column(), 639) << "frame 1";
    // Frame 1 shows the first column of the first character after the blanks: a character
    // at index i is whole on screen from frame 1 + 8 (i - lead) + 7 on.
    const size_t lead = text.find_first_not_of(' ');
    const size_t space = text.find("SPACE");
    ASSERT_NE(space, std::string::npos);
    const size_t whole = 1 + 8 * (space + 4 - lead) + 7;
    EXPECT_LE(whole, 15u * 60) << "Space is first named whole in frame " << whole;
    // The logo scatters within the first seconds: the words on its melt come while it melts.
    const size_t melt = text.find("MELT");
    ASSERT_NE(melt, std::string::npos);
    EXPECT_LE(1 + 8 * (melt + 3 - lead) + 7, 4u * 60) << "the melt is named too late";
    // Check the step that figure rests on: 8 frames on, the ink stands 8 columns further left.
    for (int f = 2; f <= 9; f++) {
        intro_scene_after_present();
        intro_scene_compose();
    }
    EXPECT_EQ(first_ink_column(), 631) << "frame 9";
}

} // namespace
