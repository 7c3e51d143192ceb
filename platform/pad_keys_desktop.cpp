#include "platform/pad_keys.h"

// Placeholder until the desktop pad keys land.
void PadKeysTranslate(SDL_Event*) {}
