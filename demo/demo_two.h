// Demo two: the pen picks up a 48 x 48 disc, drags it and flings it; the disc glides,
// slows down and bounces off the screen edges. Draws with image slot 0 and sprites 0 and 1.
#pragma once

struct Screen;
struct Sprite;

class CPenDemo2 {
 public:
  explicit CPenDemo2(Screen* screen);
  virtual ~CPenDemo2();  // hides both sprites; the picture stays in its slot
  int Update();          // one logic step; gives `running`
  void Layout();         // writes both sprites from the state

  Screen* screen;
  int running;
  int state;
  Sprite* backSprite;
  Sprite* objectSprite;
  int centerX;
  int centerY;
  int lastPenX;
  int lastPenY;
  int holding;
  float speed;      // pixels per logic step
  float direction;  // radians from the x axis toward the y axis (y points down)
  float posX;
  float posY;

 private:
  void Play();             // the step in state 5: glide, pick up or drag
  void Glide();            // one step of the free disc, bounced off the screen edges
  void PickUpIfTouched();  // takes the disc when the pen is within 24 pixels of its centre
  void Drag();             // moves the disc with the pen and keeps the pen's motion for the glide
};
