#include "screen/screen.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <vector>

#include "tests/support/captured_frame.h"
#include "tests/support/test_support.h"
#include "text/text.h"
#include "text/text_internal.h"

static uint32_t SolidWhite(int, int) { return 0xFFFFFF; }
static uint32_t SolidRed(int, int) { return 0xFF0000; }
static uint32_t SolidGreen(int, int) { return 0x00FF00; }

// Each pixel of the 32 x 32 gradient names its own position, even after 16-bit conversion.
const int GRADIENT_SIZE = 32;
static uint32_t Gradient(int x, int y) { return (x * 8) << 16 | (y * 8) << 8 | 0x80; }

// What the module asks of SDL where the outcome leaves no trace on a headless display or in
// the picture, through link-time wraps.
struct AlphaCall {
  SDL_Surface* surface;
  Uint32 flags;
  Uint8 value;
  bool operator==(const AlphaCall& other) const {
    return surface == other.surface && flags == other.flags && value == other.value;
  }
};
static std::vector<AlphaCall> alphaCalls;

struct UpdateCall {
  SDL_Surface* surface;
  Sint32 x, y;
  Uint32 w, h;
  std::vector<uint16_t> pixels;  // what the surface held when it was pushed
};
static std::vector<UpdateCall> updateCalls;

extern "C" {
int __real_SDL_SetAlpha(SDL_Surface* surface, Uint32 flags, Uint8 value);
int __wrap_SDL_SetAlpha(SDL_Surface* surface, Uint32 flags, Uint8 value) {
  alphaCalls.push_back({surface, flags, value});
  return __real_SDL_SetAlpha(surface, flags, value);
}
void __real_SDL_UpdateRect(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h);
void __wrap_SDL_UpdateRect(SDL_Surface* surface, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
  UpdateCall call = {surface, x, y, w, h, {}};
  for (int row = 0; row < surface->h; ++row) {
    for (int column = 0; column < surface->w; ++column) call.pixels.push_back(PixelAt(surface, column, row));
  }
  updateCalls.push_back(call);
  __real_SDL_UpdateRect(surface, x, y, w, h);
}
}

class ScreenTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    WriteBmp("ascii.bmp", 128, 128, SolidWhite);
    WriteBmp("gradient.bmp", GRADIENT_SIZE, GRADIENT_SIZE, Gradient);
    WriteBmp("red.bmp", 64, 64, SolidRed);
    WriteBmp("green.bmp", 64, 64, SolidGreen);
    screen = ScreenCreate(320, 240, 16);
    ASSERT_NE(nullptr, screen);
    ASSERT_EQ(16, screen->display->format->BitsPerPixel);
    SDL_FillRect(screen->display, nullptr, 0);
  }

  void TearDown() override {
    ScreenSetPresentHook(nullptr, nullptr);
    ScreenDestroy(screen);
    SdlTest::TearDown();
  }

  Uint32 Map(int r, int g, int b) { return SDL_MapRGB(screen->display->format, r, g, b); }

  SDL_Surface* Load(int slot, const char* path) {
    ScreenLoadImage(screen, slot, path);
    return ScreenGetImage(screen, slot);
  }

  Sprite* Show(int index, SDL_Surface* image, int x, int y, int width, int height) {
    Sprite* sprite = ScreenGetSprite(screen, index);
    sprite->image = image;
    sprite->visible = 1;
    sprite->x = x;
    sprite->y = y;
    sprite->width = width;
    sprite->height = height;
    sprite->srcX = 0;
    sprite->srcY = 0;
    sprite->alpha = 255;
    return sprite;
  }

  Screen* screen = nullptr;
};

TEST_F(ScreenTest, NewScreenHasHiddenPlainSpritesAndEmptySlots) {
  EXPECT_EQ(0, screen->nextSprite);
  for (int i = 0; i < SCREEN_SPRITES; ++i) {
    const Sprite* sprite = ScreenGetSprite(screen, i);
    ASSERT_NE(nullptr, sprite) << i;
    EXPECT_EQ(0, sprite->visible) << i;
    EXPECT_EQ(1.0f, sprite->scaleX) << i;
    EXPECT_EQ(1.0f, sprite->scaleY) << i;
    EXPECT_EQ(0.0f, sprite->angle) << i;
    EXPECT_EQ(nullptr, sprite->image) << i;
    EXPECT_EQ(-1, sprite->imageSlot) << i;
  }
  for (int slot = 0; slot < IMAGE_SLOTS; ++slot) EXPECT_EQ(nullptr, ScreenGetImage(screen, slot)) << slot;
}

// The first frame is drawn over the new display, so it must start black whatever the
// memory under it held: with malloc's perturbation on, memory handed out without being
// cleared is full of a pattern.
TEST_F(ScreenTest, NewDisplayIsBlackWhateverItsMemoryHeld) {
  ScreenDestroy(screen);
  HeapPerturb(0xA5);
  screen = ScreenCreate(320, 240, 16);
  HeapPerturb(0);
  ASSERT_NE(nullptr, screen);
  int lit = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) lit += PixelAt(screen->display, x, y) != 0;
  }
  EXPECT_EQ(0, lit);
}

TEST_F(ScreenTest, GettersGiveNullOutsideTheirRange) {
  EXPECT_EQ(screen->sprites[0], ScreenGetSprite(screen, 0));
  EXPECT_EQ(screen->sprites[1023], ScreenGetSprite(screen, 1023));
  EXPECT_EQ(nullptr, ScreenGetSprite(screen, -1));
  EXPECT_EQ(nullptr, ScreenGetSprite(screen, 1024));
  ASSERT_NE(nullptr, Load(0, "red.bmp"));
  ASSERT_NE(nullptr, Load(15, "green.bmp"));
  EXPECT_EQ(nullptr, ScreenGetImage(screen, -1));
  EXPECT_EQ(nullptr, ScreenGetImage(screen, 16));
  EXPECT_EQ(nullptr, ScreenGetImage(screen, 1));
}

TEST_F(ScreenTest, LoadedPictureTakesTheDisplayFormatUnlessRaw) {
  SDL_Surface* converted = Load(2, "gradient.bmp");
  ASSERT_NE(nullptr, converted);
  EXPECT_EQ(16, converted->format->BitsPerPixel);
  EXPECT_EQ(screen->display->format->Rmask, converted->format->Rmask);
  EXPECT_EQ(screen->display->format->Gmask, converted->format->Gmask);
  EXPECT_EQ(Map(5 * 8, 7 * 8, 0x80), PixelAt(converted, 5, 7));
  ScreenLoadImageRaw(screen, 3, "gradient.bmp");
  SDL_Surface* raw = ScreenGetImage(screen, 3);
  ASSERT_NE(nullptr, raw);
  EXPECT_EQ(24, raw->format->BitsPerPixel);
}

TEST_F(ScreenTest, LoadingASlotAgainFreesTheOldPicture) {
  SDL_Surface* old = Load(3, "red.bmp");
  ASSERT_NE(nullptr, old);
  old->refcount += 1;  // keeps the surface alive so that the bank's release shows
  SDL_Surface* fresh = Load(3, "green.bmp");
  EXPECT_EQ(1, old->refcount);
  ASSERT_NE(nullptr, fresh);
  EXPECT_NE(old, fresh);
  EXPECT_EQ(Map(0, 255, 0), PixelAt(fresh, 0, 0));
  SDL_FreeSurface(old);
}

TEST_F(ScreenTest, FailedLoadLeavesTheSlotEmpty) {
  WriteFile("empty.png", "");
  WriteFile("garbage.png", "\x89PNG but nothing that follows makes a picture");
  const char* const paths[] = {"missing.png", "empty.png", "garbage.png"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    SDL_Surface* old = Load(0, "red.bmp");
    ASSERT_NE(nullptr, old);
    old->refcount += 1;
    ScreenLoadImage(screen, 0, path);
    EXPECT_EQ(nullptr, ScreenGetImage(screen, 0));
    EXPECT_EQ(1, old->refcount);
    SDL_FreeSurface(old);
  }
}

// Pictures beyond 4096 pixels on a side count as unreadable, converted or raw; a PNG is
// measured before decoding (huge.png would take hundreds of megabytes), other formats after.
TEST_F(ScreenTest, PicturesBeyondTheSizeLimitLeaveTheSlotEmpty) {
  WriteBmp("wide_4096.bmp", 4096, 1, SolidWhite);
  WriteBmp("wide_4097.bmp", 4097, 1, SolidWhite);
  std::string header = ReadTestPicture("wide_4096.png").substr(0, 33);
  WriteFile("no_header_first.png", header.replace(12, 4, "tEXt"));
  const std::string pictures = TAPWISE_TEST_PICTURES;
  const struct {
    std::string path;
    int width;  // 0: refused
  } CASES[] = {
      {pictures + "/wide_4096.png", 4096},
      {pictures + "/tall_4096.png", 1},
      {pictures + "/wide_4097.png", 0},
      {pictures + "/tall_4097.png", 0},
      {pictures + "/huge.png", 0},
      {"wide_4096.bmp", 4096},
      {"wide_4097.bmp", 0},
      {"no_header_first.png", 0},
  };
  for (const auto& picture : CASES) {
    SCOPED_TRACE(picture.path);
    for (int raw = 0; raw <= 1; ++raw) {
      ASSERT_NE(nullptr, Load(1, "red.bmp"));
      (raw ? ScreenLoadImageRaw : ScreenLoadImage)(screen, 1, picture.path.c_str());
      SDL_Surface* image = ScreenGetImage(screen, 1);
      EXPECT_EQ(picture.width, image != nullptr ? image->w : 0);
    }
  }
}

TEST_F(ScreenTest, SlotsOutsideTheBankAreIgnored) {
  SDL_Surface* kept = Load(0, "red.bmp");
  ASSERT_NE(nullptr, kept);
  ScreenLoadImage(screen, 16, "green.bmp");
  ScreenLoadImage(screen, -1, "green.bmp");
  ScreenLoadImageRaw(screen, 16, "green.bmp");
  EXPECT_EQ(kept, ScreenGetImage(screen, 0));
  EXPECT_EQ(1, kept->refcount);
  for (int slot = 1; slot < IMAGE_SLOTS; ++slot) EXPECT_EQ(nullptr, ScreenGetImage(screen, slot)) << slot;
}

TEST_F(ScreenTest, AllocHandsOutSpritesInOrderThenRepeatsTheLast) {
  for (int i = 0; i < SCREEN_SPRITES; ++i) ASSERT_EQ(screen->sprites[i], ScreenAllocSprite(screen)) << i;
  EXPECT_EQ(screen->sprites[1023], ScreenAllocSprite(screen));
  EXPECT_EQ(screen->sprites[1023], ScreenAllocSprite(screen));
  EXPECT_EQ(SCREEN_SPRITES, screen->nextSprite);
}

TEST_F(ScreenTest, ResetHidesEverySpriteKeepsItsFieldsAndRewinds) {
  SDL_Surface* red = Load(0, "red.bmp");
  for (int i = 0; i < 10; ++i) ScreenAllocSprite(screen);
  Sprite* sprite = Show(700, red, 11, 12, 13, 14);
  sprite->srcX = 3;
  sprite->srcY = 4;
  sprite->alpha = 77;
  sprite->imageSlot = 0;
  sprite->scaleX = 2.0f;
  sprite->angle = 30.0f;
  Show(1023, red, 0, 0, 1, 1);
  ScreenResetSprites(screen);
  for (int i = 0; i < SCREEN_SPRITES; ++i) EXPECT_EQ(0, screen->sprites[i]->visible) << i;
  EXPECT_EQ(11, sprite->x);
  EXPECT_EQ(12, sprite->y);
  EXPECT_EQ(13, sprite->width);
  EXPECT_EQ(14, sprite->height);
  EXPECT_EQ(3, sprite->srcX);
  EXPECT_EQ(4, sprite->srcY);
  EXPECT_EQ(77, sprite->alpha);
  EXPECT_EQ(0, sprite->imageSlot);
  EXPECT_EQ(2.0f, sprite->scaleX);
  EXPECT_EQ(30.0f, sprite->angle);
  EXPECT_EQ(red, sprite->image);
  EXPECT_EQ(screen->sprites[0], ScreenAllocSprite(screen));
  EXPECT_EQ(screen->sprites[1], ScreenAllocSprite(screen));
}

TEST_F(ScreenTest, PlainSpriteCopiesItsSourceRectangleClippedAtTheEdges) {
  struct Case {
    const char* name;
    int x, y, width, height, srcX, srcY;
  };
  const Case cases[] = {
      {"inside", 10, 20, 8, 6, 3, 4},
      {"whole picture", 0, 0, 32, 32, 0, 0},
      {"past the right edge", 316, 100, 10, 5, 0, 0},
      {"past the bottom edge", 50, 236, 6, 10, 1, 2},
      {"negative x", -3, 5, 10, 10, 2, 2},
      {"negative y", 7, -4, 9, 9, 5, 0},
      {"off the top-left corner", -20, -30, 32, 32, 0, 0},
      {"off the bottom-right corner", 300, 230, 32, 32, 0, 0},
      {"source beyond the picture", 100, 100, 20, 20, 24, 28},
      {"negative source", 60, 60, 10, 10, -4, -2},
      {"entirely off screen", 400, 10, 10, 10, 0, 0},
      // SDL's rectangles hold 16 bits; nothing of these may wrap onto the screen
      {"x beyond 16 bits", 65636, 10, 10, 10, 0, 0},
      {"y beyond 16 bits", 10, 65636, 10, 10, 0, 0},
      {"x below 16 bits", -65436, 10, 10, 10, 0, 0},
      {"y below 16 bits", 10, -65436, 10, 10, 0, 0},
      {"source beyond 16 bits", 10, 10, 10, 10, 65536, 0},
      {"source below 16 bits", 10, 10, 10, 10, 0, -65534},
      {"width beyond 16 bits", 0, 0, 65536 + 8, 8, 0, 0},
      {"height beyond 16 bits", 0, 0, 8, 65536 + 8, 0, 0},
      {"negative width", 10, 10, -1, 8, 0, 0},
  };
  SDL_Surface* gradient = Load(1, "gradient.bmp");
  ASSERT_NE(nullptr, gradient);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_FillRect(screen->display, nullptr, 0);
    Sprite* sprite = Show(0, gradient, c.x, c.y, c.width, c.height);
    sprite->srcX = c.srcX;
    sprite->srcY = c.srcY;
    ScreenDrawSprites(screen);
    int wrong = 0;
    for (int y = 0; y < 240 && wrong < 5; ++y) {
      for (int x = 0; x < 320 && wrong < 5; ++x) {
        int sx = c.srcX + x - c.x, sy = c.srcY + y - c.y;
        bool covered = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height && sx >= 0 &&
                       sx < GRADIENT_SIZE && sy >= 0 && sy < GRADIENT_SIZE;
        Uint32 expected = covered ? Map(sx * 8, sy * 8, 0x80) : 0;
        if (PixelAt(screen->display, x, y) == expected) continue;
        ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        ++wrong;
      }
    }
  }
}

TEST_F(ScreenTest, SpriteAlphaBlendsAndPutsThePicturesAlphaBack) {
  struct Case {
    const char* name;
    bool fadePicture;  // picture set to per-surface alpha 100 before drawing
    Uint8 spriteAlpha;
    int shownAlpha;
    Uint8 alphaAfter;
    // SDL_SetAlpha's flags and values: the sprite's alpha, then the picture's put back
    std::vector<std::pair<Uint32, Uint8>> calls;
  };
  const Case cases[] = {
      {"half over an opaque picture", false, 128, 128, 255, {{SDL_SRCALPHA, 128}, {SDL_SRCALPHA, 255}}},
      {"none over an opaque picture", false, 0, 0, 255, {{SDL_SRCALPHA, 0}, {SDL_SRCALPHA, 255}}},
      {"opaque over a faded picture", true, 255, 255, 100, {{0, 0}, {SDL_SRCALPHA, 100}}},
      {"the picture's own alpha", true, 100, 100, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_Surface* red = Load(0, "red.bmp");
    ASSERT_NE(nullptr, red);
    if (c.fadePicture) SDL_SetAlpha(red, SDL_SRCALPHA, 100);
    SDL_FillRect(screen->display, nullptr, Map(0, 0, 255));
    Show(0, red, 10, 10, 8, 8)->alpha = c.spriteAlpha;
    alphaCalls.clear();
    ScreenDrawSprites(screen);
    std::vector<AlphaCall> expectedCalls;
    for (const auto& call : c.calls) expectedCalls.push_back({red, call.first, call.second});
    EXPECT_TRUE(expectedCalls == alphaCalls);
    Uint8 r, g, b;
    SDL_GetRGB(PixelAt(screen->display, 12, 12), screen->display->format, &r, &g, &b);
    EXPECT_NEAR(c.shownAlpha, r, 16);
    EXPECT_NEAR(255 - c.shownAlpha, b, 16);
    EXPECT_EQ(c.alphaAfter, red->format->alpha);
    EXPECT_EQ(static_cast<Uint32>(SDL_SRCALPHA), red->flags & SDL_SRCALPHA);
  }
}

TEST_F(ScreenTest, OpaqueSpriteLeavesAnOpaquePictureAlone) {
  SDL_Surface* red = Load(0, "red.bmp");
  ASSERT_NE(nullptr, red);
  ASSERT_EQ(255, red->format->alpha);
  Uint32 flags = red->flags;
  Show(0, red, 10, 10, 8, 8);
  alphaCalls.clear();
  ScreenDrawSprites(screen);
  EXPECT_TRUE(alphaCalls.empty());
  EXPECT_EQ(flags, red->flags);
  EXPECT_EQ(255, red->format->alpha);
  EXPECT_EQ(Map(255, 0, 0), PixelAt(screen->display, 12, 12));
}

TEST_F(ScreenTest, SpritesSharingAPictureEachGetTheirOwnAlpha) {
  SDL_Surface* red = Load(0, "red.bmp");
  ASSERT_NE(nullptr, red);
  SDL_FillRect(screen->display, nullptr, Map(0, 0, 255));
  Show(0, red, 10, 10, 8, 8)->alpha = 0;
  Show(1, red, 30, 10, 8, 8);
  Show(2, red, 50, 10, 8, 8)->alpha = 0;
  ScreenDrawSprites(screen);
  EXPECT_EQ(Map(0, 0, 255), PixelAt(screen->display, 12, 12));
  EXPECT_EQ(Map(255, 0, 0), PixelAt(screen->display, 32, 12));
  EXPECT_EQ(Map(0, 0, 255), PixelAt(screen->display, 52, 12));
}

TEST_F(ScreenTest, OnlyAVisibleOneWithAPictureIsDrawn) {
  SDL_Surface* red = Load(0, "red.bmp");
  ASSERT_NE(nullptr, red);
  struct Case {
    int visible;
    bool withPicture;
  };
  const Case cases[] = {{0, true}, {2, true}, {-1, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visible);
    SDL_FillRect(screen->display, nullptr, 0);
    Sprite* tried = Show(3, c.withPicture ? red : nullptr, 0, 0, 8, 8);
    tried->visible = c.visible;
    Show(4, red, 100, 100, 8, 8);  // shows that drawing happens at all
    ScreenDrawSprites(screen);
    EXPECT_EQ(0u, PixelAt(screen->display, 2, 2));
    EXPECT_EQ(Map(255, 0, 0), PixelAt(screen->display, 102, 102));
  }
}

TEST_F(ScreenTest, HigherIndexIsDrawnOverLower) {
  SDL_Surface* red = Load(0, "red.bmp");
  SDL_Surface* green = Load(1, "green.bmp");
  ASSERT_NE(nullptr, red);
  ASSERT_NE(nullptr, green);
  Show(5, green, 20, 20, 20, 20);
  Show(4, red, 10, 10, 20, 20);
  ScreenDrawSprites(screen);
  EXPECT_EQ(Map(255, 0, 0), PixelAt(screen->display, 12, 12));
  EXPECT_EQ(Map(0, 255, 0), PixelAt(screen->display, 25, 25));
  EXPECT_EQ(Map(0, 255, 0), PixelAt(screen->display, 35, 35));
}

TEST_F(ScreenTest, PresentShowsSpritesUnderTextThenClearsTheDisplay) {
  ASSERT_EQ(1, TextEnabled());
  SDL_Surface* red = Load(0, "red.bmp");
  ASSERT_NE(nullptr, red);
  Show(0, red, 0, 0, 64, 64);
  TextPrint("ab");
  CapturedFrame frame;
  ScreenSetPresentHook(CaptureFrame, &frame);
  updateCalls.clear();
  ScreenPresent(screen);
  ASSERT_EQ(320u * 240u, frame.pixels.size());
  ASSERT_EQ(1u, updateCalls.size()) << "the frame is pushed to the screen once";
  const UpdateCall& pushed = updateCalls[0];
  EXPECT_EQ(screen->display, pushed.surface);
  EXPECT_EQ(0, pushed.x);
  EXPECT_EQ(0, pushed.y);
  EXPECT_EQ(320u, pushed.w);
  EXPECT_EQ(240u, pushed.h);
  EXPECT_TRUE(frame.pixels == pushed.pixels) << "the whole drawn frame, before it is cleared";
  auto at = [&frame](int x, int y) { return static_cast<Uint32>(frame.At(x, y)); };
  EXPECT_EQ(Map(255, 255, 255), at(0, 0));
  EXPECT_EQ(Map(255, 255, 255), at(15, 7));
  EXPECT_EQ(Map(255, 0, 0), at(16, 0));
  EXPECT_EQ(Map(255, 0, 0), at(0, 8));
  EXPECT_EQ(Map(255, 0, 0), at(63, 63));
  EXPECT_EQ(0u, at(64, 63));
  EXPECT_EQ(0u, at(319, 239));
  EXPECT_EQ(0, TextLineCount());
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(0u, PixelAt(screen->display, x, y)) << x << ", " << y;
  }
}
