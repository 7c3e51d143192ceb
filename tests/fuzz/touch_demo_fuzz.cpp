// Feeds any bytes to the touch path as the driver's 16-byte samples, one read per logic
// step, through the pointer code into demo one and then demo two, drawing every frame.
// A last piece shorter than a sample is a short read, and the reads after the stream runs
// out fail. The pointer is held against its scaling and calibration rules, and the scenes'
// state against the ranges that their arithmetic keeps.
// Each scene is built once; before every input it is put back as its constructor left it,
// with its own picture, so that no input pays for decoding the pictures again.
#include <SDL/SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "demo/demo_one.h"
#include "demo/demo_two.h"
#include "input/input.h"
#include "platform/platform.h"
#include "platform/touch.h"
#include "platform/touch_device.h"
#include "screen/screen.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const int EXTRA_READS = 2;      // reads past the stream's end: one short or failed, one failed
const size_t MAX_SAMPLES = 32;  // later bytes are left unread, which keeps long inputs fast
// Far beyond any pointer position the 16-bit raw values can give, offsets included.
const int POSITION_LIMIT = 8000;

struct Stream {
  const uint8_t* data;
  size_t size;
  size_t next;
} stream;

// What the pointer must show: the last whole sample, calibrated on the first pen-up one.
struct PointerModel {
  TouchSample sample;
  bool calibrated;
  long offsetX, offsetY;
} model;

// A scene as its constructor left it, and the picture it loaded into slot 0.
template <typename Scene>
struct Fresh {
  Scene* scene;
  Scene pristine;
  SDL_Surface* picture;
};

Screen* screen;

}  // namespace

int TouchDeviceOpen(const char*, int) { return 0; }

// The stream's next 16 bytes as a raw driver's read; its last piece reads short.
void TouchDeviceRead(TouchRead* read) {
  *read = TouchRead();
  read->kind = TOUCH_READ_FAILED;
  if (stream.next >= stream.size) return;
  size_t count = stream.size - stream.next < TOUCH_SAMPLE_BYTES ? stream.size - stream.next : TOUCH_SAMPLE_BYTES;
  const unsigned char* bytes = stream.data + stream.next;
  stream.next += count;
  read->kind = count == TOUCH_SAMPLE_BYTES ? TOUCH_READ_SAMPLE : TOUCH_READ_SHORT;
  if (read->kind != TOUCH_READ_SAMPLE) return;
  read->sample = TouchSampleFromBytes(bytes);
  model.sample = read->sample;
}

void TouchDeviceClose() {}
int TouchDeviceWait(int) { return 1; }

int TouchDeviceReports(const TouchReport** reports) {
  *reports = nullptr;
  return 0;
}
const TouchDeviceInfo& TouchDeviceDescribe() {
  static const TouchDeviceInfo none = {};
  return none;
}
PlatformInfo PlatformDescribe() { return {"fuzz", "fuzz stream", 0, 0}; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzEnterScratchDir({"demo1.png", "demo2.png"});
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) abort();
  screen = ScreenCreate(320, 240, 16);
  if (screen == nullptr) abort();
  return 0;
}

// Builds the scene and takes its picture out of the bank, where the next scene's load
// would free it.
template <typename Scene>
static Fresh<Scene>* MakeFresh() {
  Scene* scene = new Scene(screen);
  Fresh<Scene>* fresh = new Fresh<Scene>{scene, *scene, ScreenGetImage(screen, 0)};
  if (fresh->picture == nullptr) abort();
  screen->bank->images[0] = nullptr;
  return fresh;
}

template <typename Scene>
static Scene* Restore(Fresh<Scene>* fresh) {
  *fresh->scene = fresh->pristine;
  for (Sprite* sprite : {fresh->scene->backSprite, fresh->scene->objectSprite}) {
    sprite->visible = 0;
    sprite->imageSlot = 0;
    sprite->image = fresh->picture;
  }
  return fresh->scene;
}

static void CheckPointer() {
  const int rawX = model.sample.rawX;
  const int rawY = model.sample.rawY;
  if (!model.calibrated && model.sample.pen == 0) {
    model.offsetX = TouchOffsetX(rawX);
    model.offsetY = TouchOffsetY(rawY);
    model.calibrated = true;
  }
  FuzzCheck(PointerEnabled() == 1);
  FuzzCheck(PointerX() == TouchScaleX(rawX) - model.offsetX);
  FuzzCheck(PointerY() == TouchScaleY(rawY) - model.offsetY);
  FuzzCheck(PointerButton() == (model.sample.pen != 0 ? 1 : 0));
}

static bool Near(int position) { return position > -POSITION_LIMIT && position < POSITION_LIMIT; }

// A pull can leave the rotation a hair below minus a turn before the wrap, which adds one
// turn in double and rounds to float: a few millionths below 0, still whole degree 0.
const float ROTATION_FLOOR = -1e-5f;

static void CheckScene(const CPenDemo1& scene) {
  FuzzCheck(scene.grabbing == 0 || scene.grabbing == 1);
  FuzzCheck(std::isfinite(scene.rotation) && scene.rotation >= ROTATION_FLOOR && scene.rotation <= 6.2831855f);
  FuzzCheck(Near(scene.centerX) && Near(scene.centerY));
  const Sprite* square = scene.objectSprite;
  if (square->visible) FuzzCheck(square->angle >= 0.0f && square->angle <= 360.0f);
}

static void CheckScene(const CPenDemo2& scene) {
  FuzzCheck(scene.holding == 0 || scene.holding == 1);
  FuzzCheck(std::isfinite(scene.speed) && scene.speed >= 0.0f);
  FuzzCheck(std::isfinite(scene.direction));
  FuzzCheck(Near(scene.centerX) && Near(scene.centerY));
}

// Draws the scene's object alone, the one sprite that the pen moves; the full-screen
// background would cost far more and show nothing new.
static void DrawObject(Sprite* back) {
  int backVisible = back->visible;
  back->visible = 0;
  ScreenDrawSprites(screen);
  back->visible = backVisible;
}

// One scene over the whole stream, from a fresh input module, as after a start-up; its last
// frame is presented whole.
template <typename Scene>
static void RunScene(Fresh<Scene>* fresh, const uint8_t* data, size_t size) {
  if (size > MAX_SAMPLES * sizeof(TouchSample)) size = MAX_SAMPLES * sizeof(TouchSample);
  stream = {data, size, 0};
  model = PointerModel();
  InputInit();
  Scene* scene = Restore(fresh);
  size_t steps = (size + sizeof(TouchSample) - 1) / sizeof(TouchSample) + EXTRA_READS;
  for (size_t step = 0; step < steps; ++step) {
    InputUpdate();
    CheckPointer();
    scene->Update();
    scene->Layout();
    CheckScene(*scene);
    DrawObject(scene->backSprite);
  }
  ScreenPresent(screen);
  InputQuit();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fresh<CPenDemo1>* demoOne = MakeFresh<CPenDemo1>();
  static Fresh<CPenDemo2>* demoTwo = MakeFresh<CPenDemo2>();
  RunScene(demoOne, data, size);
  RunScene(demoTwo, data, size);
  return 0;
}
