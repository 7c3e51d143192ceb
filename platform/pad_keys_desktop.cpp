#include "platform/pad_keys.h"

namespace {

// Keys for the pad buttons that the keyboard table leaves out, with the pad's numbering.
struct PadKey {
  SDLKey key;
  Uint8 button;
};

const PadKey PAD_KEYS[] = {
    {SDLK_l, 10},      {SDLK_r, 11},      {SDLK_RETURN, 8},       {SDLK_BACKSPACE, 9},
    {SDLK_PLUS, 16},   {SDLK_EQUALS, 16}, {SDLK_KP_PLUS, 16},     {SDLK_MINUS, 17},
    {SDLK_KP_MINUS, 17}, {SDLK_k, 18},
};

const Uint8 PAD_KEYS_PAD = 0;

}  // namespace

void PadKeysTranslate(SDL_Event* event) {
  if (event->type != SDL_KEYDOWN && event->type != SDL_KEYUP) return;
  for (const PadKey& padKey : PAD_KEYS) {
    if (padKey.key != event->key.keysym.sym) continue;
    bool down = event->type == SDL_KEYDOWN;
    SDL_Event button = {};
    button.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    button.jbutton.which = PAD_KEYS_PAD;
    button.jbutton.button = padKey.button;
    button.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    *event = button;
    return;
  }
}
