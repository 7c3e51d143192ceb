#include "text/text.h"
#include "text/text_internal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "tests/support/test_support.h"

// A font whose every cell tells its own byte value: row 0 spells the value in binary
// (bit i lit at x = i), rows 1..7 are solid white.
static bool CodeCellLit(int code, int x, int y) { return y > 0 || ((code >> x) & 1) != 0; }

static uint32_t CodeFont(int x, int y) {
  int code = (y / 8) * 16 + x / 8;
  return CodeCellLit(code, x % 8, y % 8) ? 0xFFFFFF : 0;
}

// The overlay's own surface is transparent where nothing was drawn, so what it puts onto
// the display and what it clears show only in the calls, watched through link-time wraps.
static SDL_Surface* watchedDisplay = nullptr;
static std::vector<SDL_Rect> displayBlits;  // source rectangles blitted onto the display
static int textSurfaceFills = 0;            // fills of any surface but the display

extern "C" {
int __real_SDL_UpperBlit(SDL_Surface* source, SDL_Rect* from, SDL_Surface* target, SDL_Rect* to);
int __wrap_SDL_UpperBlit(SDL_Surface* source, SDL_Rect* from, SDL_Surface* target, SDL_Rect* to) {
  if (target == watchedDisplay && watchedDisplay != nullptr) {
    displayBlits.push_back(from != nullptr ? *from : SDL_Rect{0, 0, Uint16(source->w), Uint16(source->h)});
  }
  return __real_SDL_UpperBlit(source, from, target, to);
}
int __real_SDL_FillRect(SDL_Surface* target, SDL_Rect* rect, Uint32 colour);
int __wrap_SDL_FillRect(SDL_Surface* target, SDL_Rect* rect, Uint32 colour) {
  if (target != watchedDisplay && watchedDisplay != nullptr) ++textSurfaceFills;
  return __real_SDL_FillRect(target, rect, colour);
}
}

class TextTest : public SdlTest {
 protected:
  void TearDown() override {
    watchedDisplay = nullptr;
    ScreenDestroy(screen);
    SdlTest::TearDown();
  }

  // Creates the Screen (and with it the overlay) over whatever "ascii.bmp" is in place,
  // then paints the display blue so that untouched pixels can be told apart.
  void Open() {
    screen = ScreenCreate(320, 240, 16);
    ASSERT_NE(nullptr, screen);
    background = SDL_MapRGB(screen->display->format, 0, 0, 255);
    white = SDL_MapRGB(screen->display->format, 255, 255, 255);
    SDL_FillRect(screen->display, nullptr, background);
  }

  void OpenWithCodeFont() {
    WriteBmp("ascii.bmp", 128, 128, CodeFont);
    Open();
    ASSERT_EQ(1, TextEnabled());
  }

  // Compares every display pixel with the lines drawn in the code font over blue.
  ::testing::AssertionResult ShowsExactly(const std::vector<std::string>& lines) {
    for (int y = 0; y < screen->display->h; ++y) {
      for (int x = 0; x < screen->display->w; ++x) {
        size_t row = y / 8, column = x / 8;
        Uint32 expected = background;
        if (row < lines.size() && column < lines[row].size()) {
          int code = static_cast<unsigned char>(lines[row][column]);
          if (CodeCellLit(code, x % 8, y % 8)) expected = white;
        }
        Uint32 actual = PixelAt(screen->display, x, y);
        if (actual != expected) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") is " << actual << ", expected " << expected;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  void Repaint() { SDL_FillRect(screen->display, nullptr, background); }

  Screen* screen = nullptr;
  Uint32 background = 0;
  Uint32 white = 0;
};

TEST_F(TextTest, LinesStackDownFromTheTopLeftCorner) {
  OpenWithCodeFont();
  const std::vector<std::string> lines = {"Volume: 128", "Pointer X: -12", "ab"};
  for (const std::string& line : lines) TextPrint(line.c_str());
  TextDraw(screen->display);
  EXPECT_TRUE(ShowsExactly(lines));
  EXPECT_EQ(0, TextLineCount());
}

// Composing on the text surface (the path taken when the display clips, where glyphs
// cannot go straight onto it): only the lines' extent goes onto the display; a queue of
// empty lines draws and clears nothing, and is emptied all the same.
TEST_F(TextTest, BlitsExactlyTheLinesExtentAndClearsOnlyWhatItDrew) {
  OpenWithCodeFont();
  SDL_Rect clip = {0, 0, 320, 239};
  SDL_SetClipRect(screen->display, &clip);
  struct Case {
    std::vector<std::string> lines;
    std::vector<SDL_Rect> blits;
    int fills;
  };
  const Case cases[] = {
      {{"Volume: 128", "Pointer X: -12", "ab"}, {{0, 0, 8 * 14, 24}}, 1},
      {{"", "x", ""}, {{0, 0, 8, 24}}, 1},
      {{"", ""}, {}, 0},
      {{}, {}, 0},
  };
  for (const Case& c : cases) {
    for (const std::string& line : c.lines) TextPrint(line.c_str());
    watchedDisplay = screen->display;
    displayBlits.clear();
    textSurfaceFills = 0;
    TextDraw(screen->display);
    watchedDisplay = nullptr;
    ASSERT_EQ(c.blits.size(), displayBlits.size()) << c.lines.size() << " lines";
    for (size_t i = 0; i < c.blits.size(); ++i) {
      EXPECT_EQ(c.blits[i].x, displayBlits[i].x);
      EXPECT_EQ(c.blits[i].y, displayBlits[i].y);
      EXPECT_EQ(c.blits[i].w, displayBlits[i].w);
      EXPECT_EQ(c.blits[i].h, displayBlits[i].h);
    }
    EXPECT_EQ(c.fills, textSurfaceFills) << c.lines.size() << " lines";
    EXPECT_EQ(0, TextLineCount());
  }
  SDL_SetClipRect(screen->display, nullptr);
}

TEST_F(TextTest, TwentyFirstLineOfAFrameIsDropped) {
  OpenWithCodeFont();
  std::vector<std::string> lines;
  for (int i = 0; i < 21; ++i) {
    lines.push_back(std::string(1, static_cast<char>('A' + i)) + std::to_string(i));
    TextPrint(lines.back().c_str());
  }
  ASSERT_EQ(20, TextLineCount());
  EXPECT_STREQ("T19", TextLine(19));
  EXPECT_EQ(nullptr, TextLine(20));
  TextDraw(screen->display);
  lines.pop_back();
  EXPECT_TRUE(ShowsExactly(lines));
}

TEST_F(TextTest, LongLineIsCutTo127AndClippedAtTheDisplayEdge) {
  OpenWithCodeFont();
  std::string line;
  for (int i = 0; i < 200; ++i) line += static_cast<char>(33 + i % 94);
  TextPrint(line.c_str());
  EXPECT_EQ(line.substr(0, 127), TextLine(0));
  TextDraw(screen->display);
  // 320 pixels hold the first 40 characters
  EXPECT_TRUE(ShowsExactly({line.substr(0, 40)}));
}

TEST_F(TextTest, EmptyLineKeepsItsRow) {
  OpenWithCodeFont();
  TextPrint("ab");
  TextPrint("");
  TextPrint("cd");
  TextDraw(screen->display);
  EXPECT_TRUE(ShowsExactly({"ab", "", "cd"}));
}

TEST_F(TextTest, OnlyEmptyLinesDrawNothingAndStillEmptyTheQueue) {
  OpenWithCodeFont();
  TextPrint("");
  TextPrint("");
  TextDraw(screen->display);
  EXPECT_TRUE(ShowsExactly({}));
  EXPECT_EQ(0, TextLineCount());
  TextPrint("x");
  TextDraw(screen->display);
  EXPECT_TRUE(ShowsExactly({"x"}));
}

TEST_F(TextTest, HighByteIsDrawnFromItsOwnCell) {
  OpenWithCodeFont();
  // 200 lives in column 8, row 12 of the font
  TextPrint(
      "\xC8\x80\xFF"
      "a");
  TextDraw(screen->display);
  EXPECT_TRUE(
      ShowsExactly({"\xC8\x80\xFF"
                    "a"}));
}

TEST_F(TextTest, NothingOfAFrameLingersIntoTheNext) {
  OpenWithCodeFont();
  TextPrint("wide first line");
  TextPrint("second");
  TextDraw(screen->display);
  Repaint();
  TextPrint("ab");
  TextDraw(screen->display);
  EXPECT_TRUE(ShowsExactly({"ab"}));
}

TEST_F(TextTest, BrokenFontSwitchesTheOverlayOffButLinesStillQueue) {
  struct Case {
    const char* name;
    const char* contents;  // null: no font file at all
  };
  const Case cases[] = {
      {"missing", nullptr},
      {"empty", ""},
      {"garbage", "BM this is not a bitmap at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("ascii.bmp");
    if (c.contents != nullptr) WriteFile("ascii.bmp", c.contents);
    Open();
    EXPECT_EQ(0, TextEnabled());
    for (int i = 0; i < 25; ++i) TextPrint("queued");
    EXPECT_EQ(20, TextLineCount());
    TextDraw(screen->display);
    EXPECT_TRUE(ShowsExactly({}));
    EXPECT_EQ(20, TextLineCount());
    ScreenDestroy(screen);
    screen = nullptr;
  }
}

TEST_F(TextTest, QuitSwitchesTheOverlayOff) {
  OpenWithCodeFont();
  TextQuit();
  EXPECT_EQ(0, TextEnabled());
  TextPrint("after quit");
  TextDraw(screen->display);
  EXPECT_TRUE(ShowsExactly({}));
}

// The font shipped beside the program: every printable character has a glyph of its own,
// the space is blank, and a high byte never looks like its low counterpart.
TEST_F(TextTest, ShippedFontGivesEveryPrintableCharacterItsOwnGlyph) {
  CopyDataFile("ascii.bmp");
  SDL_Surface* font = SDL_LoadBMP("ascii.bmp");
  ASSERT_NE(nullptr, font);
  ASSERT_EQ(128, font->w);
  ASSERT_EQ(128, font->h);
  SDL_Surface* rgb = SDL_CreateRGBSurface(0, 128, 128, 32, 0xFF0000, 0xFF00, 0xFF, 0);
  ASSERT_NE(nullptr, rgb);
  SDL_BlitSurface(font, nullptr, rgb, nullptr);
  auto cell = [rgb](int code) {
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) {
      int x = 8 * (code % 16) + i % 8, y = 8 * (code / 16) + i / 8;
      Uint32 pixel = static_cast<Uint32*>(rgb->pixels)[y * rgb->pitch / 4 + x];
      if (pixel != 0) bits |= uint64_t{1} << i;
    }
    return bits;
  };
  EXPECT_EQ(0u, cell(' '));
  for (int c = 33; c < 127; ++c) {
    EXPECT_NE(0u, cell(c)) << c;
    EXPECT_NE(cell(c), cell(c + 128)) << c;
    for (int d = 33; d < c; ++d) EXPECT_NE(cell(d), cell(c)) << d << " and " << c;
  }
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(font);
  Open();
  EXPECT_EQ(1, TextEnabled());
}

TEST(TextFormat, WritesDecimalAndLowerCaseHex) {
  struct Case {
    int value;
    const char* decimal;
    const char* hex;
  };
  const Case cases[] = {
      {0, "0", "0"},
      {255, "255", "ff"},
      {-1, "-1", "ffffffff"},
      {0x1234ABCD, "305441741", "1234abcd"},
      {INT_MAX, "2147483647", "7fffffff"},
      {INT_MIN, "-2147483648", "80000000"},
  };
  for (const Case& c : cases) {
    char buffer[127];
    TextFormatInt(c.value, buffer);
    EXPECT_STREQ(c.decimal, buffer);
    TextFormatHex(c.value, buffer);
    EXPECT_STREQ(c.hex, buffer);
  }
}
