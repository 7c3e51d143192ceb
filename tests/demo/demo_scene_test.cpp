// What both scenes share: their picture and sprites, the start view that waits for the
// pen, the play view, and a scene that runs on without its picture.
#include <SDL/SDL_image.h>

#include <cstdio>
#include <memory>

#include "demo/demo_one.h"
#include "demo/demo_two.h"
#include "tests/demo/demo_drive.h"

template <class Scene>
struct SceneTraits;
template <>
struct SceneTraits<CPenDemo1> {
  static constexpr const char* file = "demo1.png";
  static constexpr const char* otherFile = "demo2.png";
  static const int objectSize = 80;
  static constexpr float restAngle = 360.0f;
};
template <>
struct SceneTraits<CPenDemo2> {
  static constexpr const char* file = "demo2.png";
  static constexpr const char* otherFile = "demo1.png";
  static const int objectSize = 48;
  static constexpr float restAngle = 0.0f;
};

template <class Scene>
class SceneTest : public DemoTest {
 protected:
  Sprite* Back() { return ScreenGetSprite(screen, 0); }
  Sprite* Object() { return ScreenGetSprite(screen, 1); }
};

using Scenes = ::testing::Types<CPenDemo1, CPenDemo2>;
TYPED_TEST_SUITE(SceneTest, Scenes);

static void FillSprite(Sprite* sprite, int seed) {
  sprite->imageSlot = 9;
  sprite->visible = 3;
  sprite->x = seed + 1;
  sprite->y = seed + 2;
  sprite->width = seed + 3;
  sprite->height = seed + 4;
  sprite->srcX = seed + 5;
  sprite->srcY = seed + 6;
  sprite->scaleX = 2.5f;
  sprite->scaleY = 3.5f;
  sprite->angle = 45.0f;
  sprite->alpha = 77;
}

static void ExpectFilledBut(const Sprite* sprite, int seed) {
  EXPECT_EQ(3, sprite->visible);
  EXPECT_EQ(seed + 1, sprite->x);
  EXPECT_EQ(seed + 2, sprite->y);
  EXPECT_EQ(seed + 3, sprite->width);
  EXPECT_EQ(seed + 4, sprite->height);
  EXPECT_EQ(seed + 5, sprite->srcX);
  EXPECT_EQ(seed + 6, sprite->srcY);
  EXPECT_EQ(2.5f, sprite->scaleX);
  EXPECT_EQ(3.5f, sprite->scaleY);
  EXPECT_EQ(45.0f, sprite->angle);
  EXPECT_EQ(77, sprite->alpha);
}

TYPED_TEST(SceneTest, ConstructorPointsBothSpritesAtTheKeyedPictureAndNothingMore) {
  FillSprite(this->Back(), 10);
  FillSprite(this->Object(), 20);
  TypeParam scene(this->screen);
  SDL_Surface* picture = ScreenGetImage(this->screen, 0);
  ASSERT_NE(nullptr, picture);
  EXPECT_EQ(this->screen, scene.screen);
  EXPECT_EQ(1, scene.running);
  EXPECT_EQ(0, scene.state);
  EXPECT_EQ(this->Back(), scene.backSprite);
  EXPECT_EQ(this->Object(), scene.objectSprite);
  for (Sprite* sprite : {this->Back(), this->Object()}) {
    EXPECT_EQ(0, sprite->imageSlot);
    EXPECT_EQ(picture, sprite->image);
  }
  ExpectFilledBut(this->Back(), 10);
  ExpectFilledBut(this->Object(), 20);
  EXPECT_EQ(SDL_SRCCOLORKEY, picture->flags & (SDL_SRCCOLORKEY | SDL_RLEACCELOK | SDL_RLEACCEL));
  EXPECT_EQ(Rgb565(128, 128, 128), picture->format->colorkey);
  EXPECT_EQ(16, picture->format->BitsPerPixel);  // converted to the display's format
}

TYPED_TEST(SceneTest, EachNewSceneReadsItsPictureFromTheFileAgain) {
  { TypeParam first(this->screen); }
  std::rename(SceneTraits<TypeParam>::otherFile, SceneTraits<TypeParam>::file);
  TypeParam second(this->screen);
  SDL_Surface* picture = ScreenGetImage(this->screen, 0);
  ASSERT_NE(nullptr, picture);
  SDL_Surface* other = IMG_Load(SceneTraits<TypeParam>::file);
  ASSERT_NE(nullptr, other);
  EXPECT_EQ(other->w, picture->w);
  SDL_FreeSurface(other);
}

TYPED_TEST(SceneTest, DestructorHidesBothSpritesAndKeepsThePicture) {
  auto scene = std::make_unique<TypeParam>(this->screen);
  StartPlay(*scene);
  SDL_Surface* picture = ScreenGetImage(this->screen, 0);
  EXPECT_EQ(1, this->Back()->visible);
  EXPECT_EQ(1, this->Object()->visible);
  scene.reset();
  EXPECT_EQ(0, this->Back()->visible);
  EXPECT_EQ(0, this->Object()->visible);
  EXPECT_EQ(picture, ScreenGetImage(this->screen, 0));
  EXPECT_EQ(picture, this->Back()->image);
}

struct StartStep {
  int pen;
  int state;  // after the step
};

// The start view stays up, however long the pen stays away, until the step after a touch
// puts the object in the middle; Layout already shows play on the step that enters it.
TYPED_TEST(SceneTest, StartViewWaitsForThePenThenPlayBegins) {
  const StartStep steps[] = {{UP, 1}, {UP, 2}, {UP, 2}, {UP, 2}, {UP, 2}, {DOWN, 3}, {UP, 4}, {UP, 5}};
  this->Object()->visible = 1;  // Layout hides the object, whoever showed it
  TypeParam scene(this->screen);
  for (const StartStep& step : steps) {
    if (step.pen == DOWN) {
      Step(scene, DOWN, 10, 200);
    } else {
      Step(scene, UP, 0, 239);
    }
    ASSERT_EQ(step.state, scene.state);
    const Sprite* back = this->Back();
    EXPECT_EQ(1, back->visible);
    EXPECT_EQ(0, back->x);
    EXPECT_EQ(0, back->y);
    EXPECT_EQ(320, back->width);
    EXPECT_EQ(240, back->height);
    EXPECT_EQ(0, back->srcX);
    EXPECT_EQ(step.state == 5 ? 240 : 0, back->srcY);
    EXPECT_FLOAT_BITS(1.0f, back->scaleX);
    EXPECT_FLOAT_BITS(1.0f, back->scaleY);
    EXPECT_FLOAT_BITS(0.0f, back->angle);
    EXPECT_EQ(255, back->alpha);
    EXPECT_EQ(step.state == 5 ? 1 : 0, this->Object()->visible);
  }
  EXPECT_EQ(160, scene.centerX);
  EXPECT_EQ(120, scene.centerY);
}

TYPED_TEST(SceneTest, PlayViewShowsTheObjectAtTheCentre) {
  TypeParam scene(this->screen);
  StartPlay(scene);
  const Sprite* object = this->Object();
  const int size = SceneTraits<TypeParam>::objectSize;
  EXPECT_EQ(1, object->visible);
  EXPECT_EQ(160 - size / 2, object->x);
  EXPECT_EQ(120 - size / 2, object->y);
  EXPECT_EQ(size, object->width);
  EXPECT_EQ(size, object->height);
  EXPECT_EQ(320, object->srcX);
  EXPECT_EQ(0, object->srcY);
  EXPECT_FLOAT_BITS(1.0f, object->scaleX);
  EXPECT_FLOAT_BITS(1.0f, object->scaleY);
  EXPECT_FLOAT_BITS(SceneTraits<TypeParam>::restAngle, object->angle);
  EXPECT_EQ(255, object->alpha);
}

// Only state 2 looks at the pen: one held down all along goes straight through.
TYPED_TEST(SceneTest, PenAlreadyDownMovesOnAtOnce) {
  TypeParam scene(this->screen);
  Step(scene, UP, 0, 239);
  for (int state : {2, 3, 4, 5}) {
    Step(scene, DOWN, 10, 10);
    EXPECT_EQ(state, scene.state);
  }
}

TYPED_TEST(SceneTest, UpdateGivesRunningAndAnUnknownStateDoesNothing) {
  TypeParam scene(this->screen);
  for (int state : {-1, 6, 99}) {
    scene.state = state;
    EXPECT_EQ(1, scene.Update());
    EXPECT_EQ(state, scene.state);
  }
  scene.state = 0;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(1, scene.Update());
}

// A picture that cannot be had must not stop the scene: it runs its states with sprites
// that draw nothing, and a picture freed by the failed load is no longer pointed at.
TYPED_TEST(SceneTest, WithoutItsPictureTheSceneRunsAndDrawsNothing) {
  for (bool garbage : {false, true}) {
    SCOPED_TRACE(garbage ? "unreadable picture" : "missing picture");
    ScreenLoadImage(this->screen, 0, SceneTraits<TypeParam>::otherFile);
    SDL_Surface* previous = ScreenGetImage(this->screen, 0);
    ASSERT_NE(nullptr, previous);
    this->Back()->image = previous;
    this->Object()->image = previous;
    std::remove(SceneTraits<TypeParam>::file);
    if (garbage) WriteFile(SceneTraits<TypeParam>::file, "\x89PNG\r\n\x1a\n not really a picture");
    TypeParam scene(this->screen);
    EXPECT_EQ(nullptr, ScreenGetImage(this->screen, 0));
    EXPECT_EQ(nullptr, this->Back()->image);
    EXPECT_EQ(nullptr, this->Object()->image);
    InputQuit();
    InputInit();
    StartPlay(scene);
    EXPECT_EQ(5, scene.state);
    Step(scene, DOWN, 160, 120);
    Step(scene, DOWN, 170, 125);
    Step(scene, UP, 170, 125);
    EXPECT_EQ(1, this->Object()->visible);
    ScreenPresent(this->screen);
  }
}
