// The sound bank's list reader on an open file and read-only views of its state, for
// tests and fuzz targets.
#pragma once

#include <SDL/SDL_mixer.h>

#include <cstdio>

// Reads list lines from an open file into the tables, as SoundInit does with
// "sounddat.lst"; does nothing while sound is off.
void SoundReadList(FILE* list);

// Read-only views of the bank; null for a slot outside the tables.
int SoundEnabled();      // 1 while sound may use the mixer
int SoundNextChannel();  // the channel the next effect starts on
Mix_Chunk* SoundEffectChunk(int slot);
const char* SoundMusicName(int slot);  // "" for an empty slot
Mix_Music* SoundCurrentMusic();        // the music last loaded for playing
