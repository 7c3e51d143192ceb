#include "demo/demo_scene.h"

#include <SDL/SDL.h>

#include <initializer_list>

#include "input/input.h"
#include "screen/screen.h"

const int DEMO_SCREEN_WIDTH = 320;
const int DEMO_SCREEN_HEIGHT = 240;
const int DEMO_OBJECT_SRC_X = 320;

static SDL_Surface* DemoSceneLoadPicture(Screen* screen, const char* path) {
  ScreenLoadImage(screen, 0, path);
  SDL_Surface* picture = ScreenGetImage(screen, 0);
  // Without a picture the scene still runs its states; there is just nothing of it to draw.
  if (picture != nullptr) {
    SDL_SetColorKey(picture, SDL_SRCCOLORKEY, SDL_MapRGB(picture->format, 128, 128, 128));
  }
  return picture;
}

void DemoSceneOpen(Screen* screen, const char* path, Sprite** back, Sprite** object) {
  SDL_Surface* picture = DemoSceneLoadPicture(screen, path);
  *back = ScreenGetSprite(screen, 0);
  *object = ScreenGetSprite(screen, 1);
  // also when the load failed: the sprites must not keep a picture the load has freed
  for (Sprite* sprite : {*back, *object}) {
    sprite->imageSlot = 0;
    sprite->image = picture;
  }
}

void DemoSceneHide(Sprite* back, Sprite* object) {
  back->visible = 0;
  object->visible = 0;
}

int DemoSceneAdvance(int* state) {
  switch (*state) {
    case 0: *state = 1; return 0;
    case 1: *state = 2; return 0;
    case 2: *state = PointerButton() != 0 ? 3 : 2; return 0;
    case 3: *state = 4; return 0;
    case 4: *state = DEMO_STATE_PLAY; return 1;
    default: return 0;
  }
}

int DemoSceneLayoutViews(Sprite* back, Sprite* object, int state) {
  back->visible = 1;
  back->x = 0;
  back->y = 0;
  back->width = DEMO_SCREEN_WIDTH;
  back->height = DEMO_SCREEN_HEIGHT;
  back->srcX = 0;
  back->srcY = state == DEMO_STATE_PLAY ? DEMO_SCREEN_HEIGHT : 0;
  back->scaleX = 1.0f;
  back->scaleY = 1.0f;
  back->angle = 0.0f;
  back->alpha = 255;
  if (state == DEMO_STATE_PLAY) return 1;
  object->visible = 0;
  return 0;
}

void DemoSceneLayoutObject(Sprite* object, int centerX, int centerY, int size, float angle) {
  object->visible = 1;
  object->x = centerX - size / 2;
  object->y = centerY - size / 2;
  object->width = size;
  object->height = size;
  object->srcX = DEMO_OBJECT_SRC_X;
  object->srcY = 0;
  object->scaleX = 1.0f;
  object->scaleY = 1.0f;
  object->alpha = 255;
  object->angle = angle;
}
