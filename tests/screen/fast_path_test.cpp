// The frame's shortcuts against the straightforward SDL calls they stand for: the plain
// path's copy of key-free regions and the status text drawn straight onto the display must
// leave every display pixel as the keyed blits would, over a background of every kind of
// pixel, keyed and unkeyed, opaque and translucent, on and partly off the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pixels/pixel_copy.h"
#include "screen/key_free.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"
#include "text/text.h"
#include "text/text_internal.h"

namespace {

const int PICTURE_W = 100;
const int PICTURE_H = 60;
const int KEYED_FROM = 60;  // columns from here on hold key pixels, those before none

// Grey (128, 128, 128) is the key; the left part never meets it, the right part does.
uint32_t Picture(int x, int y) {
  if (x >= KEYED_FROM && (x + y) % 5 == 0) return 0x808080;
  return static_cast<uint32_t>((x * 40503 + y * 9973 + 17) & 0xFFFFFF) | 0x010000;
}

// Pixels that hold the key of the second picture, in the left part too.
uint32_t GreyEverywhere(int x, int y) { return (x + 3 * y) % 4 == 0 ? 0x808080 : 0x204060; }

// Any pixel value, zero and the key included, so that a pixel wrongly left out or wrongly
// written shows.
void FillNoise(SDL_Surface* surface) {
  uint32_t state = 12345;
  for (int y = 0; y < surface->h; ++y) {
    Uint16* row = reinterpret_cast<Uint16*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      state = state * 1103515245u + 12345u;
      row[x] = static_cast<Uint16>(state >> 16);
      if (x % 13 == 0) row[x] = 0;
    }
  }
}

int Differences(SDL_Surface* a, SDL_Surface* b, std::string* where) {
  int count = 0;
  for (int y = 0; y < a->h; ++y) {
    for (int x = 0; x < a->w; ++x) {
      if (PixelAt(a, x, y) == PixelAt(b, x, y)) continue;
      if (count++ == 0) *where = "first at " + std::to_string(x) + ", " + std::to_string(y);
    }
  }
  return count;
}

class FastPathTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    CopyDataFile("ascii.bmp");
    WriteBmp("picture.bmp", PICTURE_W, PICTURE_H, Picture);
    WriteBmp("grey.bmp", PICTURE_W, PICTURE_H, GreyEverywhere);
    screen = ScreenCreate(320, 240, 16);
    ASSERT_NE(nullptr, screen);
    const SDL_PixelFormat* f = screen->display->format;
    expected = SDL_CreateRGBSurface(0, 320, 240, 16, f->Rmask, f->Gmask, f->Bmask, 0);
    ASSERT_NE(nullptr, expected);
  }
  void TearDown() override {
    SDL_FreeSurface(expected);
    ScreenDestroy(screen);
    SdlTest::TearDown();
  }

  SDL_Surface* LoadKeyed(const char* path) {
    ScreenLoadImage(screen, 0, path);
    SDL_Surface* image = ScreenGetImage(screen, 0);
    if (image != nullptr) {
      SDL_SetColorKey(image, SDL_SRCCOLORKEY, SDL_MapRGB(image->format, 128, 128, 128));
    }
    return image;
  }

  void BothNoise() {
    FillNoise(screen->display);
    FillNoise(expected);
  }

  // The plain path as SDL calls: the sprite's alpha for one blit, then the old value back.
  // SDL's blit of the rectangles the screen cuts exactly, over the whole int range.
  static void ReferencePlain(const Sprite& s, SDL_Surface* out) {
    SDL_Rect source, target;
    if (!PixelClipRects(s.image, s.srcX, s.srcY, s.width, s.height, out, s.x, s.y, &source, &target)) {
      return;
    }
    Uint8 previous = s.image->format->alpha;
    if (s.alpha != previous) {
      if (s.alpha == 255) {
        SDL_SetAlpha(s.image, 0, 0);
      } else {
        SDL_SetAlpha(s.image, SDL_SRCALPHA, s.alpha);
      }
    }
    SDL_BlitSurface(s.image, &source, out, &target);
    if (s.alpha != previous) SDL_SetAlpha(s.image, SDL_SRCALPHA, previous);
  }

  // Draws the sprite both ways from the same picture state; gives the differing pixels.
  int DrawBothWays(Sprite* sprite, Uint32 alphaFlag, Uint8 pictureAlpha, std::string* where) {
    BothNoise();
    SDL_SetAlpha(sprite->image, alphaFlag, pictureAlpha);
    ReferencePlain(*sprite, expected);
    SDL_SetAlpha(sprite->image, alphaFlag, pictureAlpha);
    ScreenDrawSprites(screen);
    return Differences(screen->display, expected, where);
  }

  Sprite* ShowOnly(SDL_Surface* image) {
    Sprite* sprite = ScreenGetSprite(screen, 0);
    sprite->visible = 1;
    sprite->image = image;
    sprite->scaleX = 1.0f;
    sprite->scaleY = 1.0f;
    sprite->angle = 0.0f;
    return sprite;
  }

  Screen* screen = nullptr;
  SDL_Surface* expected = nullptr;
};

struct PlainCase {
  const char* name;
  int srcX, srcY, width, height, x, y;
  Uint8 alpha;
  Uint32 pictureAlphaFlag;
  Uint8 pictureAlpha;
  bool copied;  // whether the region is one the copy may take
};

const PlainCase PLAIN_CASES[] = {
    {"key-free region inside the screen", 0, 0, 50, 40, 10, 10, 255, 0, 255, true},
    {"key-free, partly off the top-left", 5, 5, 50, 40, -20, -15, 255, 0, 255, true},
    {"key-free, partly off the bottom-right", 0, 10, 60, 50, 290, 215, 255, 0, 255, true},
    {"source starting left of and above the picture", -10, -5, 40, 30, 30, 30, 255, 0, 255, true},
    {"key-free, wholly off the screen", 0, 0, 50, 40, 400, 10, 255, 0, 255, true},
    {"position beyond 16 bits, off the screen", 0, 0, 50, 40, 65536 + 20, 7, 255, 0, 255, true},
    {"picture's own alpha 128, sprite opaque", 0, 0, 50, 40, 10, 10, 255, SDL_SRCALPHA, 128, true},
    {"picture's alpha switched on at 255", 0, 0, 50, 40, 10, 10, 255, SDL_SRCALPHA, 255, true},
    {"region reaching the key pixels", 30, 0, 50, 40, 10, 10, 255, 0, 255, false},
    {"source wider than the picture, into the keyed part", 0, 0, 400, 20, 0, 100, 255, 0, 255, false},
    {"translucent over key-free pixels", 0, 0, 50, 40, 10, 10, 128, 0, 255, false},
    {"translucent over key pixels", 40, 0, 60, 60, 100, 100, 100, 0, 255, false},
    {"translucent, partly off the screen", 0, 0, 50, 40, -10, 220, 200, 0, 255, false},
};

TEST_F(FastPathTest, PlainPathLeavesThePixelsOfTheKeyedBlit) {
  SDL_Surface* image = LoadKeyed("picture.bmp");
  ASSERT_NE(nullptr, image);
  Sprite* sprite = ShowOnly(image);
  for (const PlainCase& c : PLAIN_CASES) {
    SCOPED_TRACE(c.name);
    sprite->srcX = c.srcX;
    sprite->srcY = c.srcY;
    sprite->width = c.width;
    sprite->height = c.height;
    sprite->x = c.x;
    sprite->y = c.y;
    sprite->alpha = c.alpha;
    SDL_Rect source = {static_cast<Sint16>(c.srcX), static_cast<Sint16>(c.srcY), static_cast<Uint16>(c.width),
                       static_cast<Uint16>(c.height)};
    EXPECT_EQ(c.copied, c.alpha == 255 && KeyFreeRegion(screen, image, source));
    std::string where;
    EXPECT_EQ(0, DrawBothWays(sprite, c.pictureAlphaFlag, c.pictureAlpha, &where)) << where;
  }
}

TEST_F(FastPathTest, UnkeyedPictureIsCopiedWhole) {
  SDL_Surface* image = LoadKeyed("picture.bmp");
  ASSERT_NE(nullptr, image);
  SDL_SetColorKey(image, 0, 0);
  Sprite* sprite = ShowOnly(image);
  *sprite = Sprite{0, 1, -7, 200, PICTURE_W, PICTURE_H, 0, 0, 1.0f, 1.0f, 0.0f, 255, image};
  SDL_Rect whole = {0, 0, PICTURE_W, PICTURE_H};
  EXPECT_TRUE(KeyFreeRegion(screen, image, whole));
  std::string where;
  EXPECT_EQ(0, DrawBothWays(sprite, 0, 255, &where)) << where;
}

// What is known of a picture belongs to that picture and that key: a new picture in the
// slot, or a new key, is looked at afresh.
TEST_F(FastPathTest, NewPictureOrKeyInTheSlotIsLookedAtAgain) {
  SDL_Surface* image = LoadKeyed("picture.bmp");
  ASSERT_NE(nullptr, image);
  Sprite* sprite = ShowOnly(image);
  *sprite = Sprite{0, 1, 10, 10, 50, 40, 0, 0, 1.0f, 1.0f, 0.0f, 255, image};
  SDL_Rect left = {0, 0, 50, 40};
  std::string where;
  EXPECT_TRUE(KeyFreeRegion(screen, image, left));
  EXPECT_EQ(0, DrawBothWays(sprite, 0, 255, &where)) << where;

  SDL_Surface* grey = LoadKeyed("grey.bmp");
  ASSERT_NE(nullptr, grey);
  sprite->image = grey;
  EXPECT_FALSE(KeyFreeRegion(screen, grey, left));
  EXPECT_EQ(0, DrawBothWays(sprite, 0, 255, &where)) << where;

  // a key that the former key-free part holds
  SDL_SetColorKey(grey, SDL_SRCCOLORKEY, SDL_MapRGB(grey->format, 0x20, 0x40, 0x60));
  EXPECT_FALSE(KeyFreeRegion(screen, grey, left));
  EXPECT_EQ(0, DrawBothWays(sprite, 0, 255, &where)) << where;
  // and one it does not
  SDL_SetColorKey(grey, SDL_SRCCOLORKEY, SDL_MapRGB(grey->format, 255, 0, 255));
  EXPECT_TRUE(KeyFreeRegion(screen, grey, left));
  EXPECT_EQ(0, DrawBothWays(sprite, 0, 255, &where)) << where;
}

// Loads that free a picture and make the next one often get the freed memory back: what
// is known of the old picture must not pass to the new one.
TEST_F(FastPathTest, AlternatingLoadsNeverInheritWhatWasKnown) {
  SDL_Rect left = {0, 0, 50, 40};
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    SDL_Surface* image = LoadKeyed("picture.bmp");
    ASSERT_NE(nullptr, image);
    EXPECT_TRUE(KeyFreeRegion(screen, image, left));
    SDL_Surface* grey = LoadKeyed("grey.bmp");
    ASSERT_NE(nullptr, grey);
    EXPECT_FALSE(KeyFreeRegion(screen, grey, left));
  }
}

// A surface the bank does not hold is never taken for key-free: nothing tells when its
// pixels change.
TEST_F(FastPathTest, KeyedSurfaceOutsideTheBankKeepsTheKeyedBlit) {
  const SDL_PixelFormat* f = screen->display->format;
  SDL_Surface* own = SDL_CreateRGBSurface(0, 40, 40, 16, f->Rmask, f->Gmask, f->Bmask, 0);
  ASSERT_NE(nullptr, own);
  SDL_FillRect(own, nullptr, 0x1234);
  SDL_SetColorKey(own, SDL_SRCCOLORKEY, 0x8410);
  SDL_Rect whole = {0, 0, 40, 40};
  EXPECT_FALSE(KeyFreeRegion(screen, own, whole));
  SDL_FreeSurface(own);
}

// The status text as the straightforward calls draw it: glyphs blitted onto a cleared
// surface keyed with 0, which is then blitted, keyed, onto the display.
class TextReference {
 public:
  explicit TextReference(SDL_Surface* display) {
    SDL_Surface* loaded = SDL_LoadBMP("ascii.bmp");
    font = SDL_ConvertSurface(loaded, display->format, 0);
    SDL_FreeSurface(loaded);
    SDL_SetColorKey(font, SDL_SRCCOLORKEY, 0);
    const SDL_PixelFormat* f = display->format;
    text = SDL_CreateRGBSurface(0, 320, 240, 16, f->Rmask, f->Gmask, f->Bmask, f->Amask);
    SDL_SetColorKey(text, SDL_SRCCOLORKEY, 0);
  }
  TextReference(const TextReference&) = delete;
  TextReference& operator=(const TextReference&) = delete;
  ~TextReference() {
    SDL_FreeSurface(font);
    SDL_FreeSurface(text);
  }
  void Draw(const std::vector<std::string>& lines, SDL_Surface* out) {
    int widest = 0;
    int y = 0;
    for (const std::string& line : lines) {
      std::string kept = line.substr(0, TEXT_LINE_SIZE - 1);
      for (size_t i = 0; i < kept.size(); ++i) {
        int c = static_cast<unsigned char>(kept[i]);
        SDL_Rect source = {static_cast<Sint16>(8 * (c % 16)), static_cast<Sint16>(8 * (c / 16)), 8, 8};
        SDL_Rect target = {static_cast<Sint16>(8 * i), static_cast<Sint16>(y), 0, 0};
        SDL_UpperBlit(font, &source, text, &target);
      }
      widest = std::max(widest, 8 * static_cast<int>(kept.size()));
      y += 8;
    }
    if (widest > 0) {
      SDL_Rect region = {0, 0, static_cast<Uint16>(widest), static_cast<Uint16>(y)};
      SDL_Rect target = {0, 0, 0, 0};
      SDL_UpperBlit(text, &region, out, &target);
      SDL_FillRect(text, nullptr, 0);
    }
  }

 private:
  SDL_Surface* font = nullptr;
  SDL_Surface* text = nullptr;
};

TEST_F(FastPathTest, StatusTextLeavesThePixelsOfTheComposedBlit) {
  ASSERT_EQ(1, TextEnabled());
  std::string everyByte;
  for (int c = 1; c < 256; ++c) everyByte += static_cast<char>(c);
  const std::vector<std::vector<std::string>> cases = {
      {"Volume : 96", "Pointer X: 140", "Pointer Y: 142", "Pointer Button: 1", "222", "Work Time : W00/D00/33",
       "Frame Skip : 0", "Key Input : 0"},
      {everyByte.substr(0, 127), everyByte.substr(127)},
      {"a", "", "third line after an empty one"},
      {std::string(200, 'W')},
      {"", ""},
      std::vector<std::string>(20, "twenty lines of the same text"),
  };
  TextReference reference(screen->display);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    BothNoise();
    for (const std::string& line : cases[k]) TextPrint(line.c_str());
    TextDraw(screen->display);
    reference.Draw(cases[k], expected);
    std::string where;
    EXPECT_EQ(0, Differences(screen->display, expected, &where)) << where;
    EXPECT_EQ(0, TextLineCount());
  }
}

}  // namespace
