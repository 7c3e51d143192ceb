// Demo one: the pen takes an 80 x 80 square anywhere inside it, turns it about its
// centre and pulls it along. Draws with image slot 0 and sprites 0 and 1.
#pragma once

struct Screen;
struct Sprite;

class CPenDemo1 {
 public:
  explicit CPenDemo1(Screen* screen);
  virtual ~CPenDemo1();  // hides both sprites; the picture stays in its slot
  int Update();          // one logic step; gives `running`
  void Layout();         // writes both sprites from the state

  Screen* screen;
  int running;
  int state;
  Sprite* backSprite;
  Sprite* objectSprite;
  int centerX;
  int centerY;
  float rotation;      // radians, 0..2 pi, clockwise on the screen
  float grabAngle;     // while held: the touched point's direction in the square's frame
  float grabDistance;  // while held: the touched point's distance from the centre
  int grabbing;

 private:
  void Play();                             // the step in state 5: let go, take, turn and pull
  void TakeIfTouched(int penX, int penY);  // takes the square when the pen is inside it
  void TurnAndPull(int penX, int penY);    // follows the held pen
};
