// Feeds any bytes to the sound list reader as if they were "sounddat.lst", on the real mixer
// over SDL's dummy audio driver. The working directory holds a short effect, a file that is
// no sound and the list itself, so names in the input can reach real files.
#include <SDL/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "tests/fuzz/fuzz_support.h"

static void WriteText(const char* name, const char* text) {
  FILE* out = fopen(name, "w");
  if (out == nullptr) abort();
  fputs(text, out);
  fclose(out);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzEnterScratchDir({"tap.wav"});
  WriteText("bad.wav", "not a sound");
  WriteText("sounddat.lst", "");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_AUDIO) != 0) abort();
  SoundInit();
  if (!SoundEnabled()) abort();
  return 0;
}

// What no list may change: the fields behind the tables, and names that end in the table.
static void CheckBank() {
  FuzzCheck(SoundEnabled() && SoundNextChannel() == 0 && SoundCurrentMusic() == nullptr);
  for (int slot = 0; slot < SOUND_MUSIC_SLOTS; ++slot) {
    const char* name = SoundMusicName(slot);
    FuzzCheck(memchr(name, '\0', 256) != nullptr && strchr(name, '\n') == nullptr);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* list = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (list == nullptr) return 0;
  SoundReadList(list);
  fclose(list);
  CheckBank();
  return 0;
}
