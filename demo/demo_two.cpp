#include "demo/demo_two.h"

#include <cmath>

#include "demo/demo_scene.h"
#include "input/input.h"
#include "screen/screen.h"

const double GLIDE_SLOWDOWN = 0.1;  // also the speed at or below which the disc rests
const double HALF_TURN = 3.1415926535;
const float PICK_RADIUS = 24.0f;
const float EDGE_LEFT = 24.0f;
const float EDGE_RIGHT = 296.0f;
const float EDGE_TOP = 24.0f;
const float EDGE_BOTTOM = 216.0f;
const int DISC_SIZE = 48;

// The direction with its horizontal part mirrored, as after a bounce off a side edge.
static float DemoTwoMirrorX(float direction) {
  const double d = static_cast<double>(direction);
  return static_cast<float>(atan2(sin(d), -cos(d)));
}

// The direction with its vertical part mirrored, as after a bounce off the top or bottom.
static float DemoTwoMirrorY(float direction) {
  const double d = static_cast<double>(direction);
  return static_cast<float>(atan2(-sin(d), cos(d)));
}

// Puts a coordinate that left the band back on the edge it crossed; 1 when it did.
static int DemoTwoBounce(float* position, float low, float high) {
  if (*position < low) {
    *position = low;
    return 1;
  }
  if (*position > high) {
    *position = high;
    return 1;
  }
  return 0;
}

CPenDemo2::CPenDemo2(Screen* screen)
    : screen(screen),
      running(1),
      state(0),
      backSprite(nullptr),
      objectSprite(nullptr),
      centerX(0),
      centerY(0),
      lastPenX(0),
      lastPenY(0),
      holding(0),
      speed(0.0f),
      direction(0.0f),
      posX(0.0f),
      posY(0.0f) {
  DemoSceneOpen(screen, "demo2.png", &backSprite, &objectSprite);
}

CPenDemo2::~CPenDemo2() { DemoSceneHide(backSprite, objectSprite); }

int CPenDemo2::Update() {
  if (state == DEMO_STATE_PLAY) {
    Play();
  } else if (DemoSceneAdvance(&state)) {
    centerX = DEMO_CENTER_X;
    centerY = DEMO_CENTER_Y;
    holding = 0;
    speed = 0.0f;
  }
  return running;
}

void CPenDemo2::Play() {
  if (PointerButton() == 0) {
    holding = 0;
    Glide();
  } else if (holding == 0) {
    PickUpIfTouched();
  } else {
    Drag();
  }
}

void CPenDemo2::Glide() {
  const double s = static_cast<double>(speed);
  if (!(s > GLIDE_SLOWDOWN)) return;
  const double d = static_cast<double>(direction);
  posX = static_cast<float>(static_cast<double>(posX) + cos(d) * s);
  posY = static_cast<float>(static_cast<double>(posY) + sin(d) * s);
  speed = static_cast<float>(s - GLIDE_SLOWDOWN);
  if (DemoTwoBounce(&posX, EDGE_LEFT, EDGE_RIGHT)) direction = DemoTwoMirrorX(direction);
  // from the direction a side bounce may just have mirrored, so a corner bounces on both axes
  if (DemoTwoBounce(&posY, EDGE_TOP, EDGE_BOTTOM)) direction = DemoTwoMirrorY(direction);
  centerX = static_cast<int>(posX);
  centerY = static_cast<int>(posY);
}

// While the pen is down away from the disc, a glide in progress pauses.
void CPenDemo2::PickUpIfTouched() {
  lastPenX = PointerX();
  lastPenY = PointerY();
  const float dx = static_cast<float>(lastPenX - centerX);
  const float dy = static_cast<float>(lastPenY - centerY);
  if (sqrtf(dx * dx + dy * dy) < PICK_RADIUS) holding = 1;
}

void CPenDemo2::Drag() {
  const int penX = PointerX();
  const int penY = PointerY();
  // the pen's motion since the previous step, taken backwards
  const int mdx = lastPenX - penX;
  const int mdy = lastPenY - penY;
  centerX = centerX - mdx;
  centerY = centerY - mdy;
  lastPenX = penX;
  lastPenY = penY;
  direction = static_cast<float>(atan2(static_cast<double>(mdy), static_cast<double>(mdx)) + HALF_TURN);
  const float fx = static_cast<float>(mdx);
  const float fy = static_cast<float>(mdy);
  speed = sqrtf(fx * fx + fy * fy);
  posX = static_cast<float>(centerX);
  posY = static_cast<float>(centerY);
}

void CPenDemo2::Layout() {
  if (!DemoSceneLayoutViews(backSprite, objectSprite, state)) return;
  DemoSceneLayoutObject(objectSprite, centerX, centerY, DISC_SIZE, 0.0f);
}
