#include "demo/demo_scene.h"

#include "input/input.h"
#include "screen/screen.h"

const int DEMO_SCREEN_WIDTH = 320;
const int DEMO_SCREEN_HEIGHT = 240;
const int DEMO_OBJECT_SRC_X = 320;

SDL_Surface* DemoSceneLoadPicture(Screen* screen, const char* path) {
  ScreenLoadImage(screen, 0, path);
  SDL_Surface* picture = ScreenGetImage(screen, 0);
  // Without a picture the scene still runs its states; there is just nothing of it to draw.
  if (picture != nullptr) {
    SDL_SetColorKey(picture, SDL_SRCCOLORKEY, SDL_MapRGB(picture->format, 128, 128, 128));
  }
  return picture;
}

void DemoSceneAttach(Sprite* back, Sprite* object, SDL_Surface* picture) {
  back->imageSlot = 0;
  back->image = picture;
  object->imageSlot = 0;
  object->image = picture;
}

void DemoSceneHide(Sprite* back, Sprite* object) {
  back->visible = 0;
  object->visible = 0;
}

int DemoSceneStartStep(int state) {
  switch (state) {
    case 0: return 1;
    case 1: return 2;
    case 2: return PointerButton() != 0 ? 3 : 2;
    case 3: return DEMO_STATE_PLACE;
    default: return state;
  }
}

void DemoSceneLayoutBack(Sprite* back, int state) {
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
