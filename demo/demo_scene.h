// Pieces both demo scenes share: the picture in image slot 0 with its mid-grey colour key,
// the two sprites, the start steps that wait for the pen, and the background's layout.
#pragma once

#include <SDL/SDL.h>

struct Screen;
struct Sprite;

const int DEMO_STATE_PLACE = 4;  // the step that puts the object in the middle
const int DEMO_STATE_PLAY = 5;
const int DEMO_CENTER_X = 160;
const int DEMO_CENTER_Y = 120;

// Loads the picture into slot 0 and keys out mid-grey; null when the file gave no picture.
SDL_Surface* DemoSceneLoadPicture(Screen* screen, const char* path);
// Points both sprites at slot 0 and the picture (null included); nothing else changes.
void DemoSceneAttach(Sprite* back, Sprite* object, SDL_Surface* picture);
void DemoSceneHide(Sprite* back, Sprite* object);  // both sprites hidden
int DemoSceneStartStep(int state);  // the next state for states 0 to 3; any other stays
// The full-screen background: the start view, or the play background in the play state.
void DemoSceneLayoutBack(Sprite* back, int state);
// A visible, unscaled object of size x size pixels taken from (320, 0), centred on (x, y).
void DemoSceneLayoutObject(Sprite* object, int centerX, int centerY, int size, float angle);
