// The two pictures as they ship: plain RGB, big enough for their regions, grey exactly
// where they are see-through, a dark corner under the status text, a round disc and a
// square whose turn shows.
#include <SDL/SDL_image.h>

#include <cmath>
#include <vector>

#include "tests/demo/demo_drive.h"

struct PictureCase {
  const char* file;
  int width;
  int height;
  int objectSize;
  bool round;
};

const PictureCase PICTURES[] = {
    {"demo1.png", 400, 480, 80, false},
    {"demo2.png", 368, 480, 48, true},
};

class DemoPictureTest : public DemoTest {
 protected:
  void Load(const PictureCase& c) {
    original = IMG_Load(c.file);
    ASSERT_NE(nullptr, original);
    shown = SDL_ConvertSurface(original, screen->display->format, 0);
    ASSERT_NE(nullptr, shown);
  }
  void TearDown() override {
    SDL_FreeSurface(original);
    SDL_FreeSurface(shown);
    DemoTest::TearDown();
  }
  bool Keyed(int x, int y) { return PixelAt(shown, x, y) == Rgb565(128, 128, 128); }
  SDL_Surface* original = nullptr;  // as in the file
  SDL_Surface* shown = nullptr;     // in the screen's 16-bit format
};

TEST_F(DemoPictureTest, PlainRgbLargeEnoughForTheRegions) {
  for (const PictureCase& c : PICTURES) {
    SCOPED_TRACE(c.file);
    SDL_Surface* picture = IMG_Load(c.file);
    ASSERT_NE(nullptr, picture);
    EXPECT_GE(picture->w, c.width);
    EXPECT_GE(picture->h, c.height);
    EXPECT_EQ(3, picture->format->BytesPerPixel);
    EXPECT_EQ(0u, picture->format->Amask);
    SDL_FreeSurface(picture);
  }
}

// Start view, play background and square are opaque all over; beside them and around the
// disc there is nothing but the key.
TEST_F(DemoPictureTest, KeyGreyExactlyWhereNothingShows) {
  for (const PictureCase& c : PICTURES) {
    SCOPED_TRACE(c.file);
    SDL_FreeSurface(original);
    SDL_FreeSurface(shown);
    Load(c);
    const double middle = c.objectSize / 2.0;
    int wrong = 0;
    for (int y = 0; y < shown->h; ++y) {
      for (int x = 0; x < shown->w; ++x) {
        bool inObject = x >= 320 && x < 320 + c.objectSize && y < c.objectSize;
        bool opaque = x < 320 || (inObject && !c.round);
        if (inObject && c.round) {
          double distance = std::hypot(x - 320 + 0.5 - middle, y + 0.5 - middle);
          if (distance > middle - 1.0 && distance < middle + 1.0) continue;  // the rim
          opaque = distance < middle;
        }
        if (Keyed(x, y) == opaque) wrong += 1;
      }
    }
    EXPECT_EQ(0, wrong);
  }
}

TEST_F(DemoPictureTest, DiscIsSymmetricAboutTheRegionCentre) {
  Load(PICTURES[1]);
  int wrong = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      bool keyed = Keyed(320 + x, y);
      if (keyed != Keyed(320 + 47 - x, y) || keyed != Keyed(320 + x, 47 - y) || keyed != Keyed(320 + y, x)) {
        wrong += 1;
      }
    }
  }
  EXPECT_EQ(0, wrong);
  EXPECT_FALSE(Keyed(320 + 24, 0));
  EXPECT_FALSE(Keyed(320, 24));
}

static int Brightest(SDL_Surface* surface, int x, int y) {
  Uint8 r, g, b;
  Uint32 value = 0;
  memcpy(&value, static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel,
         surface->format->BytesPerPixel);
  SDL_GetRGB(value, surface->format, &r, &g, &b);
  return std::max({r, g, b});
}

// White 8 x 8 status lines, 24 columns by 9 rows, stay readable over both views.
TEST_F(DemoPictureTest, StatusCornerIsDarkInBothViews) {
  for (const PictureCase& c : PICTURES) {
    SCOPED_TRACE(c.file);
    SDL_FreeSurface(original);
    SDL_FreeSurface(shown);
    Load(c);
    int bright = 0;
    for (int top : {0, 240}) {
      for (int y = top; y < top + 72; ++y) {
        for (int x = 0; x < 192; ++x) bright += Brightest(original, x, y) > 48;
      }
    }
    EXPECT_EQ(0, bright);
  }
}

TEST_F(DemoPictureTest, SquareLooksDifferentTurnedByAQuarterOrAHalf) {
  Load(PICTURES[0]);
  int quarter = 0;
  int half = 0;
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 80; ++x) {
      uint16_t own = PixelAt(shown, 320 + x, y);
      quarter += own != PixelAt(shown, 320 + 79 - y, x);
      half += own != PixelAt(shown, 320 + 79 - x, 79 - y);
    }
  }
  EXPECT_GT(quarter, 80 * 80 / 10);
  EXPECT_GT(half, 80 * 80 / 10);
}
