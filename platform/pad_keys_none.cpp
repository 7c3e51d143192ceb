#include "platform/pad_keys.h"

void PadKeysTranslate(SDL_Event*) {}
