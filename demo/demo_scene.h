// Pieces both demo scenes share: the picture in image slot 0 with its mid-grey colour key,
// the two sprites, the start steps that wait for the pen, and the layout of the views.
#pragma once

struct Screen;
struct Sprite;

const int DEMO_STATE_PLAY = 5;
const int DEMO_CENTER_X = 160;
const int DEMO_CENTER_Y = 120;

// Loads the picture into slot 0, keys out mid-grey when there is a picture, and points
// sprites 0 and 1 at the slot; without a picture they point at nothing and draw nothing.
void DemoSceneOpen(Screen* screen, const char* path, Sprite** back, Sprite** object);
void DemoSceneHide(Sprite* back, Sprite* object);  // both sprites hidden
// One step through states 0 to 4; 1 on the step from 4 into play, when the object is placed.
int DemoSceneAdvance(int* state);
// The start view, or the play background in play, full screen; the object hidden outside
// play. Gives 1 in play, where the scene lays out the object itself.
int DemoSceneLayoutViews(Sprite* back, Sprite* object, int state);
// A visible, unscaled object of size x size pixels taken from (320, 0), centred on (x, y).
void DemoSceneLayoutObject(Sprite* object, int centerX, int centerY, int size, float angle);
