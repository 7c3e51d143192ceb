// Feeds any bytes to the sound module as the effect file of a list line, the way SoundInit
// loads one: written to "fuzz.wav", listed as effect 0 and read from the list, on the real
// mixer over SDL's dummy audio driver. The seeds are WAVE files of every encoding the loader
// knows with short sounds, so the mutations land in the headers.
#include <SDL/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "tests/fuzz/fuzz_support.h"

static const char LIST[] = "S000 fuzz.wav\n";

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzEnterScratchDir({});
  FILE* list = fopen("sounddat.lst", "w");
  if (list == nullptr) abort();
  fclose(list);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_AUDIO) != 0) abort();
  SoundInit();
  if (!SoundEnabled()) abort();
  return 0;
}

// SDL's converter gives whole frames of 16-bit stereo; the growth from the file is at most
// 4-bit ADPCM to 16 bits, mono to stereo and the rate from 1000 Hz up to 44100 Hz with
// SDL's doubling steps: 4 x 2 x 64.
static const size_t MOST_GROWTH = 512;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* wave = fopen("fuzz.wav", "wb");
  if (wave == nullptr || fwrite(data, 1, size, wave) != size || fclose(wave) != 0) abort();
  FILE* list = fmemopen(const_cast<char*>(LIST), sizeof LIST - 1, "r");
  if (list == nullptr) abort();
  SoundReadList(list);
  fclose(list);
  Mix_Chunk* chunk = SoundEffectChunk(0);
  FuzzCheck(chunk == nullptr || (chunk->alen % 4 == 0 && chunk->alen <= size * MOST_GROWTH));
  return 0;
}
