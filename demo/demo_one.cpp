#include "demo/demo_one.h"

#include <cmath>

#include "demo/demo_scene.h"
#include "input/input.h"
#include "screen/screen.h"

// rotation and grabAngle wrap with one value of a full turn, the pen's direction with another
const double WRAP_TURN = 6.283185307;
const double PEN_TURN = 6.2831852;
const int SQUARE_SIZE = 80;
const float SQUARE_HALF = 40.0f;

// Brings an angle below zero or above a full turn back by one turn.
static float DemoOneWrap(float angle) {
  if (angle < 0.0f) angle = static_cast<float>(static_cast<double>(angle) + WRAP_TURN);
  if (static_cast<double>(angle) > WRAP_TURN) {
    angle = static_cast<float>(static_cast<double>(angle) - WRAP_TURN);
  }
  return angle;
}

CPenDemo1::CPenDemo1(Screen* screen)
    : screen(screen),
      running(1),
      state(0),
      backSprite(nullptr),
      objectSprite(nullptr),
      centerX(0),
      centerY(0),
      rotation(0.0f),
      grabAngle(0.0f),
      grabDistance(0.0f),
      grabbing(0) {
  DemoSceneOpen(screen, "demo1.png", &backSprite, &objectSprite);
}

CPenDemo1::~CPenDemo1() { DemoSceneHide(backSprite, objectSprite); }

int CPenDemo1::Update() {
  if (state == DEMO_STATE_PLAY) {
    Play();
  } else if (DemoSceneAdvance(&state)) {
    centerX = DEMO_CENTER_X;
    centerY = DEMO_CENTER_Y;
    rotation = 0.0f;
    grabbing = 0;
  }
  return running;
}

void CPenDemo1::Play() {
  if (PointerButton() == 0) {
    grabbing = 0;
    return;
  }
  const int penX = PointerX();
  const int penY = PointerY();
  if (grabbing == 0) TakeIfTouched(penX, penY);
  if (grabbing == 1) TurnAndPull(penX, penY);
}

void CPenDemo1::TakeIfTouched(int penX, int penY) {
  const float dx = static_cast<float>(penX - centerX);
  const float dy = static_cast<float>(penY - centerY);
  const double a = static_cast<double>(-rotation);
  const double c = cos(a);
  const double s = sin(a);
  // the pen in the square's own frame, so the test follows the square's turn
  const float lx = static_cast<float>(static_cast<double>(dx) * c - static_cast<double>(dy) * s);
  const float ly = static_cast<float>(static_cast<double>(dx) * s + static_cast<double>(dy) * c);
  if (!(lx < SQUARE_HALF && lx > -SQUARE_HALF && ly < SQUARE_HALF && ly > -SQUARE_HALF)) return;
  grabbing = 1;
  grabDistance = sqrtf(dx * dx + dy * dy);
  grabAngle = DemoOneWrap(static_cast<float>(atan2(static_cast<double>(ly), static_cast<double>(lx))));
}

void CPenDemo1::TurnAndPull(int penX, int penY) {
  const float dx = static_cast<float>(penX - centerX);
  const float dy = static_cast<float>(penY - centerY);
  const float dist = sqrtf(dx * dx + dy * dy);
  float pa = static_cast<float>(atan2(static_cast<double>(dy), static_cast<double>(dx)));
  if (pa < 0.0f) pa = static_cast<float>(static_cast<double>(pa) + PEN_TURN);
  const float t = rotation + grabAngle;
  const float u = pa - t;
  rotation = DemoOneWrap(rotation + u);
  if (grabDistance < dist) {
    const float m = dist - grabDistance;
    const float mx = static_cast<float>(cos(static_cast<double>(pa)) * static_cast<double>(m));
    const float my = static_cast<float>(sin(static_cast<double>(pa)) * static_cast<double>(m));
    centerX = centerX + static_cast<int>(mx);
    centerY = centerY + static_cast<int>(my);
  }
}

void CPenDemo1::Layout() {
  if (!DemoSceneLayoutViews(backSprite, objectSprite, state)) return;
  // whole degrees, counter-clockwise for the sprite: never 0, so always the turning path
  const int n = static_cast<int>(static_cast<double>(rotation) * 360.0 / PEN_TURN);
  DemoSceneLayoutObject(objectSprite, centerX, centerY, SQUARE_SIZE, static_cast<float>(360 - n));
}
