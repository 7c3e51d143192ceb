#include "demo/demo_one.h"

// Placeholder until the scene lands.
CPenDemo1::CPenDemo1(Screen* screen)
    : screen(screen), running(1), state(0), backSprite(nullptr), objectSprite(nullptr),
      centerX(0), centerY(0), rotation(0.0f), grabAngle(0.0f), grabDistance(0.0f), grabbing(0) {}
CPenDemo1::~CPenDemo1() {}
int CPenDemo1::Update() { return running; }
void CPenDemo1::Layout() {}
