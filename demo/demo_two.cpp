#include "demo/demo_two.h"

// Placeholder until the scene lands.
CPenDemo2::CPenDemo2(Screen* screen)
    : screen(screen), running(1), state(0), backSprite(nullptr), objectSprite(nullptr),
      centerX(0), centerY(0), lastPenX(0), lastPenY(0), holding(0), speed(0.0f),
      direction(0.0f), posX(0.0f), posY(0.0f) {}
CPenDemo2::~CPenDemo2() {}
int CPenDemo2::Update() { return running; }
void CPenDemo2::Layout() {}
