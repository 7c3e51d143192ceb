// Decoding of effect files inside the sound module: the header of a WAVE file is checked
// before SDL's loader and converter see it, as both crash on some well-formed headers.
#pragma once

#include <SDL/SDL_mixer.h>

// 1 when SDL can load and convert what the file holds: a WAVE file whose header passes the
// checks, or a file of another format, which is SDL_mixer's matter; 0 for a WAVE file
// with a header it cannot handle. The stream is left where it was.
int SoundWaveUsable(SDL_RWops* file);

// Checks, then decodes the stream into a chunk in the mixer's format; null when the header
// is refused or the file does not decode. Closes the stream in every case.
Mix_Chunk* SoundLoadEffect(SDL_RWops* file);
