// Desktop stand-in for the pad buttons that no keyboard key reaches: turns those key
// events into joystick button events of pad 0. On the handheld it changes nothing.
#pragma once

#include <SDL/SDL.h>

void PadKeysTranslate(SDL_Event* event);
