#include "screen/rotozoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "screen/screen.h"
#include "tests/support/test_support.h"

namespace {

const uint16_t BACKGROUND = 0xFFFF;  // never a picture pixel, so anything drawn shows
const uint16_t KEY = 0x8410;         // mid-grey in RGB565

int TrigEntry(int d, double (*function)(double)) { return static_cast<int>(function(d * 3.14159265 / 180) * 1024); }

// A picture whose neighbouring pixels all differ; every 7th one holds the colour key.
SDL_Surface* MakePicture(int w, int h, bool keyed, Uint32 rmask = 0xF800, Uint32 gmask = 0x07E0,
                         Uint32 bmask = 0x001F) {
  SDL_Surface* picture = SDL_CreateRGBSurface(0, w, h, 16, rmask, gmask, bmask, 0);
  for (int y = 0; y < h; ++y) {
    Uint16* row = reinterpret_cast<Uint16*>(static_cast<Uint8*>(picture->pixels) + y * picture->pitch);
    for (int x = 0; x < w; ++x) {
      uint16_t value = static_cast<uint16_t>((x * 2053 + y * 769 + 1) & 0xFFFE);
      row[x] = (x + 2 * y) % 7 == 0 ? KEY : value;
    }
  }
  if (keyed) SDL_SetColorKey(picture, SDL_SRCCOLORKEY, KEY);
  return picture;
}

SDL_Surface* MakeDisplayLike(SDL_Surface* display) {
  const SDL_PixelFormat* f = display->format;
  return SDL_CreateRGBSurface(0, display->w, display->h, 16, f->Rmask, f->Gmask, f->Bmask, 0);
}

void SetPixel(SDL_Surface* surface, int x, int y, uint16_t value) {
  Uint8* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
  memcpy(row + 2 * x, &value, 2);
}

// The turning path written out straight from its formulas, one pixel at a time, for
// positive angles and usable scales. What lies outside the picture counts as the key.
void ReferenceDraw(const Sprite& s, SDL_Surface* out) {
  SDL_Surface* image = s.image;
  int d = static_cast<int>(s.angle) % 360;
  int64_t scaleX = static_cast<int>(s.scaleX * 1024.0f);
  int64_t scaleY = static_cast<int>(s.scaleY * 1024.0f);
  int64_t isx = 1048576 / scaleX, isy = 1048576 / scaleY;
  int64_t sine = TrigEntry(d, std::sin), cosine = TrigEntry(d, std::cos);
  int64_t dxx = isx * cosine / 1024, dxy = isx * sine / 1024;
  int64_t dyx = -(isy * sine) / 1024, dyy = isy * cosine / 1024;
  int64_t wide = d != 0 ? static_cast<int>(s.scaleX * 1448.0f) * int64_t{s.width} : scaleX * s.width;
  int64_t high = d != 0 ? static_cast<int>(s.scaleY * 1448.0f) * int64_t{s.height} : scaleY * s.height;
  int side = static_cast<int>(std::max(wide, high) >> 10);
  const SDL_PixelFormat* f = image->format;
  SDL_Surface* t = SDL_CreateRGBSurface(0, side, side, 16, f->Rmask, f->Gmask, f->Bmask, f->Amask);
  ASSERT_NE(nullptr, t);
  if (image->flags & SDL_SRCCOLORKEY) SDL_SetColorKey(t, SDL_SRCCOLORKEY, f->colorkey);
  uint16_t mask = static_cast<uint16_t>(t->format->Rmask | t->format->Gmask | t->format->Bmask);
  int64_t hx = isx * -side / 2, hy = isy * -side / 2;
  int64_t x0 = (s.width >> 1) * int64_t{1024} + (hx * cosine - hy * sine) / 1024;
  int64_t y0 = (s.height >> 1) * int64_t{1024} + (hx * sine + hy * cosine) / 1024;
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) {
      int64_t sx = x0 + j * dyx + i * dxx, sy = y0 + j * dyy + i * dxy;
      uint16_t value = static_cast<uint16_t>(f->colorkey);
      if (sx >= 0 && sx < s.width * int64_t{1024} && sy >= 0 && sy < s.height * int64_t{1024}) {
        int64_t column = s.srcX + (sx >> 10), row = s.srcY + (sy >> 10);
        if (column >= 0 && column < image->w && row >= 0 && row < image->h) {
          value = PixelAt(image, static_cast<int>(column), static_cast<int>(row)) & mask;
        }
      }
      SetPixel(t, i, j, value);
    }
  }
  SDL_Rect source = {0, 0, static_cast<Uint16>(side), static_cast<Uint16>(side)};
  SDL_Rect place = {static_cast<Sint16>(s.x + s.width / 2 - side / 2),
                    static_cast<Sint16>(s.y + s.height / 2 - side / 2), static_cast<Uint16>(side),
                    static_cast<Uint16>(side)};
  if (s.alpha == 255) {
    SDL_SetAlpha(t, 0, 0);
  } else {
    SDL_SetAlpha(t, SDL_SRCALPHA, s.alpha);
  }
  SDL_BlitSurface(t, &source, out, &place);
  SDL_FreeSurface(t);
}

// Number of differing pixels; the first difference goes into where.
int CountDifferences(SDL_Surface* a, SDL_Surface* b, std::string* where) {
  int count = 0;
  for (int y = 0; y < a->h; ++y) {
    for (int x = 0; x < a->w; ++x) {
      if (PixelAt(a, x, y) == PixelAt(b, x, y)) continue;
      if (count++ == 0) {
        *where = "first at (" + std::to_string(x) + ", " + std::to_string(y) +
                 "): " + std::to_string(PixelAt(a, x, y)) + " vs " + std::to_string(PixelAt(b, x, y));
      }
    }
  }
  return count;
}

class RotoZoomTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    screen = ScreenCreate(320, 240, 16);
    ASSERT_NE(nullptr, screen);
    display = screen->display;
    ASSERT_EQ(16, display->format->BitsPerPixel);
    expected = MakeDisplayLike(display);
    ClearBoth();
    sprite = *screen->sprites[0];
    sprite.visible = 1;
    sprite.alpha = 255;
  }
  void TearDown() override {
    for (SDL_Surface* picture : pictures) SDL_FreeSurface(picture);
    SDL_FreeSurface(expected);
    ScreenDestroy(screen);
    SdlTest::TearDown();
  }

  SDL_Surface* Keep(SDL_Surface* picture) {
    pictures.push_back(picture);
    return picture;
  }
  void ClearBoth() {
    SDL_FillRect(display, nullptr, BACKGROUND);
    SDL_FillRect(expected, nullptr, BACKGROUND);
  }
  // Shows the sprite on a picture of w x h at (srcX, srcY) = (0, 0).
  void Show(int w, int h, bool keyed) {
    sprite.image = Keep(MakePicture(w, h, keyed));
    sprite.width = w;
    sprite.height = h;
    sprite.srcX = 0;
    sprite.srcY = 0;
  }
  // Draws the sprite through the turning path and through the reference, and compares.
  void ExpectLikeReference() {
    ClearBoth();
    SpriteDrawRotoZoom(screen, &sprite);
    ReferenceDraw(sprite, expected);
    std::string where;
    EXPECT_EQ(0, CountDifferences(display, expected, &where)) << where;
  }
  int ChangedPixels() {
    SDL_FillRect(expected, nullptr, BACKGROUND);
    std::string where;
    return CountDifferences(display, expected, &where);
  }

  Screen* screen = nullptr;
  SDL_Surface* display = nullptr;
  SDL_Surface* expected = nullptr;
  std::vector<SDL_Surface*> pictures;
  Sprite sprite;
};

TEST(TrigTables, EveryEntryFollowsTheFormula) {
  for (int d = 0; d < TRIG_TABLE_SIZE; ++d) {
    EXPECT_EQ(TrigEntry(d, std::sin), SinTable[d]) << "sin " << d;
    EXPECT_EQ(TrigEntry(d, std::cos), CosTable[d]) << "cos " << d;
  }
}

TEST(TrigTables, ListedEntries) {
  struct Entry {
    int d, sine, cosine;
  };
  const Entry entries[] = {{0, 0, 1024},    {1, 17, 1023},    {30, 511, 886},   {45, 724, 724},  {60, 886, 512},
                           {90, 1024, 0},   {120, 886, -511}, {150, 512, -886}, {180, 0, -1024}, {210, -511, -886},
                           {270, -1024, 0}, {300, -886, 511}, {330, -512, 886}, {359, -17, 1023}};
  for (const Entry& e : entries) {
    EXPECT_EQ(e.sine, SinTable[e.d]) << e.d;
    EXPECT_EQ(e.cosine, CosTable[e.d]) << e.d;
  }
}

struct Size {
  int w, h;
};
struct Scale {
  float x, y;
};

class RotoZoomExact : public RotoZoomTest, public ::testing::WithParamInterface<std::tuple<Size, Scale, float>> {};

// Every combination of keying, alpha and placement (centred on the screen, or centred near
// its top-left or bottom-right corner and so partly off it), from a picture larger than the
// source rectangle.
TEST_P(RotoZoomExact, MatchesTheFormulasPixelForPixel) {
  Size size = std::get<0>(GetParam());
  Scale scale = std::get<1>(GetParam());
  sprite.scaleX = scale.x;
  sprite.scaleY = scale.y;
  sprite.angle = std::get<2>(GetParam());
  const int centres[][2] = {{150, 110}, {4, 6}, {314, 236}};
  for (bool keyed : {false, true}) {
    sprite.image = Keep(MakePicture(size.w + 10, size.h + 6, keyed));
    sprite.width = size.w;
    sprite.height = size.h;
    sprite.srcX = 5;
    sprite.srcY = 3;
    for (Uint8 alpha : {Uint8{255}, Uint8{128}}) {
      for (const auto& centre : centres) {
        SCOPED_TRACE(::testing::Message() << "keyed " << keyed << " alpha " << int{alpha} << " centred at " << centre[0]
                                          << "," << centre[1]);
        sprite.alpha = alpha;
        sprite.x = centre[0] - size.w / 2;
        sprite.y = centre[1] - size.h / 2;
        ExpectLikeReference();
        EXPECT_GT(ChangedPixels(), 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RotoZoomExact,
    ::testing::Combine(::testing::Values(Size{80, 80}, Size{33, 21}, Size{64, 32}, Size{17, 40}),
                       ::testing::Values(Scale{1.0f, 1.0f}, Scale{2.0f, 2.0f}, Scale{0.5f, 0.5f}, Scale{1.0f, 2.0f}),
                       ::testing::Values(0.5f, 1.0f, 30.0f, 45.0f, 90.0f, 180.0f, 270.0f, 359.0f, 360.0f)));

// Angles 360 and 0.5 count as 0: the picture unturned in the middle of a 64 x 64 square,
// whose rows above and below are the key (black when the picture is not keyed).
TEST_F(RotoZoomTest, WholeTurnAndFractionDrawUnturnedInASquare) {
  for (float angle : {360.0f, 0.5f}) {
    for (bool keyed : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "angle " << angle << " keyed " << keyed);
      Show(64, 32, keyed);
      sprite.angle = angle;
      sprite.x = 100;
      sprite.y = 100;
      ClearBoth();
      SpriteDrawRotoZoom(screen, &sprite);
      int drawn = 0;
      for (int y = 84; y < 148; ++y) {
        for (int x = 100; x < 164; ++x) {
          bool inside = y >= 100 && y < 132;
          uint16_t picture = inside ? PixelAt(sprite.image, x - 100, y - 100) : KEY;
          uint16_t want = (keyed && picture == KEY) ? BACKGROUND : (inside ? picture : 0);
          ASSERT_EQ(want, PixelAt(display, x, y)) << x << "," << y;
          drawn += want != BACKGROUND;
        }
      }
      EXPECT_EQ(drawn, ChangedPixels());  // and nothing outside the square
    }
  }
}

// An 80 x 80 sprite at any whole angle fills a 113 x 113 square placed 16 pixels up and left.
TEST_F(RotoZoomTest, TurnedSquareSpritePlacesA113Square) {
  Show(80, 80, false);
  sprite.x = 100;
  sprite.y = 60;
  for (int angle = 1; angle < 360; ++angle) {
    sprite.angle = static_cast<float>(angle);
    SDL_FillRect(display, nullptr, BACKGROUND);
    SpriteDrawRotoZoom(screen, &sprite);
    int left = 320, top = 240, right = -1, bottom = -1;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (PixelAt(display, x, y) == BACKGROUND) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    ASSERT_EQ(84, left) << angle;
    ASSERT_EQ(44, top) << angle;
    ASSERT_EQ(84 + 112, right) << angle;
    ASSERT_EQ(44 + 112, bottom) << angle;
  }
}

TEST_F(RotoZoomTest, DoubleHeightStretchesRowsInA64Square) {
  Show(64, 32, false);
  sprite.scaleY = 2.0f;
  sprite.x = 50;
  sprite.y = 70;
  SpriteDrawRotoZoom(screen, &sprite);
  for (int j = 0; j < 64; ++j) {
    for (int i = 0; i < 64; ++i) {
      ASSERT_EQ(PixelAt(sprite.image, i, j / 2), PixelAt(display, 50 + i, 54 + j)) << i << "," << j;
    }
  }
  EXPECT_EQ(64 * 64, ChangedPixels());
}

// Left half red, right half blue: a quarter turn counter-clockwise puts blue above the
// centre, three quarters put it below.
TEST_F(RotoZoomTest, QuarterTurnsPutTheRightHalfAboveOrBelow) {
  const uint16_t red = Rgb565(255, 0, 0), blue = Rgb565(0, 0, 255);
  Show(80, 80, false);
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 80; ++x) SetPixel(sprite.image, x, y, x < 40 ? red : blue);
  }
  sprite.x = 100;
  sprite.y = 80;
  for (float angle : {90.0f, 270.0f}) {
    SDL_FillRect(display, nullptr, BACKGROUND);
    sprite.angle = angle;
    SpriteDrawRotoZoom(screen, &sprite);
    uint16_t above = angle == 90.0f ? blue : red;
    uint16_t below = angle == 90.0f ? red : blue;
    for (int y = 82; y < 118; ++y) EXPECT_EQ(above, PixelAt(display, 140, y)) << angle << " " << y;
    for (int y = 122; y < 158; ++y) EXPECT_EQ(below, PixelAt(display, 140, y)) << angle << " " << y;
  }
}

// A 555 picture: its top bit is not colour, so a pixel that is the key plus that bit is
// still the key and stays transparent.
TEST_F(RotoZoomTest, PixelsAreMaskedToTheColourBits) {
  const uint16_t key555 = 0x7C00;
  sprite.image = Keep(MakePicture(40, 30, false, 0x7C00, 0x03E0, 0x001F));
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      if (x >= 10 && x < 30 && y >= 10 && y < 20) SetPixel(sprite.image, x, y, 0x8000 | key555);
    }
  }
  SDL_SetColorKey(sprite.image, SDL_SRCCOLORKEY, key555);
  sprite.width = 40;
  sprite.height = 30;
  sprite.x = 100;
  sprite.y = 100;
  for (float angle : {0.5f, 30.0f}) {
    sprite.angle = angle;
    ExpectLikeReference();
    EXPECT_EQ(BACKGROUND, PixelAt(display, 120, 115)) << angle;
  }
}

// More than 32767 picture rows at a small scale, a quarter turn: each target row runs down
// the picture's height, beyond what the eight-at-a-time copy can index.
TEST_F(RotoZoomTest, TallPictureAtSmallScale) {
  sprite.image = Keep(MakePicture(300, 33000, false));
  ASSERT_NE(nullptr, sprite.image);
  sprite.width = 300;
  sprite.height = 33000;
  sprite.scaleX = 0.01f;
  sprite.scaleY = 0.01f;
  sprite.angle = 90.0f;
  sprite.x = 10 - 150;
  sprite.y = 120 - 16500;
  ExpectLikeReference();
  EXPECT_GT(ChangedPixels(), 100);
}

TEST_F(RotoZoomTest, DrawnFromTheFramePresentation) {
  Show(33, 21, true);
  sprite.angle = 30.0f;
  sprite.x = 40;
  sprite.y = 50;
  *screen->sprites[3] = sprite;
  ClearBoth();
  ScreenDrawSprites(screen);
  ReferenceDraw(sprite, expected);
  std::string where;
  EXPECT_EQ(0, CountDifferences(display, expected, &where)) << where;
  screen->sprites[3]->visible = 0;
}

// Parts of the source rectangle outside the picture are the key; nothing outside the
// picture's pixels is read (the address-sanitizer build would stop on it).
TEST_F(RotoZoomTest, SourceOutsideThePictureIsTheKey) {
  struct Case {
    int srcX, srcY, width, height;
  };
  const Case cases[] = {{-10, 0, 40, 30}, {0, -7, 40, 30},   {15, 0, 40, 30},          {0, 12, 40, 30},
                        {-5, -5, 50, 40}, {1000, 0, 40, 30}, {-2000000000, 0, 40, 30}, {0, 2000000000, 40, 30}};
  for (bool keyed : {true, false}) {
    for (const Case& c : cases) {
      for (float angle : {0.5f, 45.0f, 90.0f, 200.0f}) {
        SCOPED_TRACE(::testing::Message() << c.srcX << "," << c.srcY << " angle " << angle);
        sprite.image = Keep(MakePicture(40, 30, keyed));
        sprite.srcX = c.srcX;
        sprite.srcY = c.srcY;
        sprite.width = c.width;
        sprite.height = c.height;
        sprite.angle = angle;
        sprite.x = 120;
        sprite.y = 100;
        ExpectLikeReference();
      }
    }
  }
  // keyed, entirely outside: nothing shows
  sprite.srcX = 1000;
  SDL_FillRect(display, nullptr, BACKGROUND);
  SDL_SetColorKey(sprite.image, SDL_SRCCOLORKEY, KEY);
  SpriteDrawRotoZoom(screen, &sprite);
  EXPECT_EQ(0, ChangedPixels());
}

TEST_F(RotoZoomTest, NegativeAnglesFoldIntoAWholeTurn) {
  const float pairs[][2] = {{-90.0f, 270.0f}, {-1.0f, 359.0f}, {-359.0f, 1.0f},
                            {-45.7f, 315.0f}, {-720.5f, 0.0f}, {-0.5f, 0.0f}};
  Show(33, 21, true);
  sprite.scaleX = 1.5f;
  sprite.x = 100;
  sprite.y = 100;
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[0]);
    sprite.angle = pair[1];
    ExpectLikeReference();
    sprite.angle = pair[0];
    SDL_FillRect(display, nullptr, BACKGROUND);
    SpriteDrawRotoZoom(screen, &sprite);
    std::string where;
    EXPECT_EQ(0, CountDifferences(display, expected, &where)) << where;
    EXPECT_GT(ChangedPixels(), 0);
  }
}

// Sprites the path cannot draw leave the display as it was.
TEST_F(RotoZoomTest, UndrawableSpritesAreSkipped) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float scaleX, scaleY, angle;
    int width;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 30.0f, 80}, {1.0f, 0.0f, 0.0f, 80},  {0.0009f, 1.0f, 0.0f, 80}, {-1.0f, 1.0f, 30.0f, 80},
      {1.0f, -2.0f, 0.0f, 80}, {nan, 1.0f, 0.0f, 80},   {1.0f, inf, 0.0f, 80},     {-inf, 1.0f, 0.0f, 80},
      {1.0f, 1.0f, nan, 80},   {1.0f, 1.0f, inf, 80},   {1.0f, 1.0f, -inf, 80},    {1.0f, 2.0f, 0.0f, 16384},
      {1e6f, 1.0f, 45.0f, 80}, {1e7f, 1.0f, 45.0f, 80}, {0.5f, 0.5f, 0.0f, 1},
  };
  Show(80, 80, false);
  sprite.x = 100;
  sprite.y = 80;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scaleX << " x " << c.scaleY << " at " << c.angle << " width " << c.width);
    sprite.scaleX = c.scaleX;
    sprite.scaleY = c.scaleY;
    sprite.angle = c.angle;
    sprite.width = c.width;
    sprite.height = c.width == 1 ? 1 : 80;
    SDL_FillRect(display, nullptr, BACKGROUND);
    SpriteDrawRotoZoom(screen, &sprite);
    EXPECT_EQ(0, ChangedPixels());
  }
}

// SDL's rectangles hold 16 bits: a sprite placed beyond them must not wrap onto the screen.
TEST_F(RotoZoomTest, SpritesBeyondSixteenBitsAreNotDrawn) {
  struct Case {
    int x, y;
    bool shows;
  };
  const Case cases[] = {
      {65636, 100, false}, {100, 65636, false}, {-65436, 100, false}, {100, -65436, false}, {300, 230, true},
  };
  Show(40, 40, false);
  sprite.angle = 30.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "at " << c.x << ", " << c.y);
    sprite.x = c.x;
    sprite.y = c.y;
    SDL_FillRect(display, nullptr, BACKGROUND);
    SpriteDrawRotoZoom(screen, &sprite);
    EXPECT_EQ(c.shows, ChangedPixels() > 0);
  }
}

TEST_F(RotoZoomTest, PicturesOfOtherDepthsAreSkipped) {
  sprite.angle = 30.0f;
  sprite.width = 20;
  sprite.height = 20;
  sprite.x = 100;
  sprite.y = 100;
  for (int depth : {8, 24, 32}) {
    SDL_Surface* picture = Keep(SDL_CreateRGBSurface(0, 20, 20, depth, 0, 0, 0, 0));
    ASSERT_NE(nullptr, picture);
    SDL_FillRect(picture, nullptr, depth == 8 ? 0x12 : 0x123456);
    sprite.image = picture;
    SDL_FillRect(display, nullptr, BACKGROUND);
    SpriteDrawRotoZoom(screen, &sprite);
    EXPECT_EQ(0, ChangedPixels()) << depth;
  }
}

}  // namespace

namespace {

// A picture of nothing but the key with a few shown pixels: the square with corners
// (left, top) and (right, bottom) outlined, one pixel wide.
SDL_Surface* MakeOutlinePicture(int w, int h, int left, int top, int right, int bottom, Uint32 key, Uint32 amask = 0) {
  Uint32 rmask = amask != 0 ? 0x0F00 : 0xF800;
  Uint32 gmask = amask != 0 ? 0x00F0 : 0x07E0;
  Uint32 bmask = amask != 0 ? 0x000F : 0x001F;
  SDL_Surface* picture = SDL_CreateRGBSurface(0, w, h, 16, rmask, gmask, bmask, amask);
  SDL_FillRect(picture, nullptr, key);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      bool edge = x == left || x == right || y == top || y == bottom;
      if (edge) SetPixel(picture, x, y, static_cast<uint16_t>(0x0123 + x * 37 + y * 11));
    }
  }
  SDL_SetColorKey(picture, SDL_SRCCOLORKEY, key);
  return picture;
}

}  // namespace

// Pictures mostly of the key, as sprite pictures are: the outline's every pixel, right up
// to the edge of what shows, lands where the formulas put it, at any angle and alpha, on
// the screen or partly off it.
TEST_F(RotoZoomTest, ShownPixelsNextToWideKeyMarginsAllLand) {
  struct Case {
    int w, h, left, top, right, bottom;
  };
  const Case cases[] = {
      {80, 80, 20, 20, 59, 59}, {80, 80, 0, 0, 79, 79}, {41, 23, 3, 17, 3, 17},
      {41, 23, 40, 0, 40, 22},  {64, 48, 9, 1, 62, 2},  {33, 70, 0, 34, 32, 35},
  };
  const int centres[][2] = {{150, 110}, {3, 2}, {318, 239}};
  for (const Case& c : cases) {
    sprite.image = Keep(MakeOutlinePicture(c.w, c.h, c.left, c.top, c.right, c.bottom, KEY));
    sprite.width = c.w;
    sprite.height = c.h;
    sprite.srcX = 0;
    sprite.srcY = 0;
    for (float angle : {0.5f, 1.0f, 30.0f, 90.0f, 137.0f, 270.0f, 359.0f}) {
      for (Uint8 alpha : {Uint8{255}, Uint8{128}}) {
        for (const auto& centre : centres) {
          SCOPED_TRACE(::testing::Message()
                       << c.w << "x" << c.h << " outline " << c.left << "," << c.top << " angle " << angle << " alpha "
                       << int{alpha} << " at " << centre[0] << "," << centre[1]);
          sprite.angle = angle;
          sprite.alpha = alpha;
          sprite.x = centre[0] - c.w / 2;
          sprite.y = centre[1] - c.h / 2;
          ExpectLikeReference();
        }
      }
    }
  }
}

// Where the blit does not leave the key out, the key shows as the formulas say: a key no
// 16-bit pixel can equal, and a key carrying alpha bits blended in by a translucent blit.
// A picture of nothing but a usable key draws nothing at all. That translucent blit of a
// picture with an alpha channel is the library's: the classic SDL 1.2 ignores the key
// there, SDL2 under sdl12-compat keeps it (the program's own pictures have no alpha channel).
TEST_F(RotoZoomTest, KeyPixelsShowWhereTheBlitShowsThem) {
  sprite.width = 40;
  sprite.height = 30;
  sprite.x = 100;
  sprite.y = 90;
  sprite.angle = 30.0f;
  struct Case {
    Uint32 key, amask;
    Uint8 alpha;
    bool shows;        // on the classic library
    bool showsCompat;  // on sdl12-compat
  };
  const Case cases[] = {
      {0x18410, 0, 255, true, true},       {0x18410, 0, 128, true, true}, {0xF888, 0xF000, 128, true, false},
      {0xF888, 0xF000, 255, false, false}, {KEY, 0, 255, false, false},   {KEY, 0, 128, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "key " << c.key << " amask " << c.amask << std::dec << " alpha "
                                      << int{c.alpha});
    sprite.image = Keep(MakeOutlinePicture(40, 30, 0, 0, -1, -1, c.key, c.amask));
    sprite.alpha = c.alpha;
    ExpectLikeReference();
    EXPECT_EQ(SdlIsCompat() ? c.showsCompat : c.shows, ChangedPixels() > 0);
  }
}

// Targets are kept from sprite to sprite, one per side: each sprite must still see only its
// own picture's key (or none) and its own alpha, whatever sides came before, wherever it
// lies, its position cut to 16 bits as SDL's rectangle cuts it.
TEST_F(RotoZoomTest, KeptTargetTakesEachSpritesOwnKeyAndAlpha) {
  struct Step {
    bool keyed;
    Uint32 key;
    Uint8 alpha;
    int x, y;
    float angle;  // 360 and 0.5 give the unturned side, 80 instead of 113
  };
  const Step steps[] = {
      {true, KEY, 255, 120, 80, 33.0f},     {false, 0, 255, 120, 80, 33.0f}, {true, 0x0123, 255, -30, 190, 360.0f},
      {true, KEY, 128, 260, -20, 33.0f},    {false, 0, 255, 100, 50, 0.5f},  {true, KEY, 255, 100, 60, 200.0f},
      {true, 0x1FFFF, 255, 40, 40, 200.0f}, {false, 0, 77, 10, 10, 360.0f},  {true, 0x0123, 255, 120, 80, 45.0f},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "keyed " << step.keyed << " key " << step.key << " alpha " << int{step.alpha}
                                      << " at " << step.x << "," << step.y << " angle " << step.angle);
    Show(80, 80, step.keyed);
    if (step.keyed) SDL_SetColorKey(sprite.image, SDL_SRCCOLORKEY, step.key);
    sprite.alpha = step.alpha;
    sprite.x = step.x;
    sprite.y = step.y;
    sprite.angle = step.angle;
    ExpectLikeReference();
    EXPECT_GT(ChangedPixels(), 0);
  }
}
