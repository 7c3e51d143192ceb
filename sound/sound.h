// Sound: the audio device over SDL_mixer, the sound list "sounddat.lst" with up to 64
// effects decoded in memory and 32 music file names, playback and volume.
#pragma once

#include <SDL/SDL_mixer.h>

#include <cstdio>

const int SOUND_EFFECT_SLOTS = 64;
const int SOUND_MUSIC_SLOTS = 32;
const int SOUND_CHANNELS = 8;
const int SOUND_START_VOLUME = 96;
const int SOUND_MAX_VOLUME = 128;

void SoundInit();                  // opens the device, volumes at 96, reads the list; off for the run on failure
void SoundQuit();                  // stops and frees everything, closes the device
void SoundPlayMusic(int index);    // music slot, looped without end
void SoundPlayMusicOnce(int index);
void SoundPlayEffect(int index);   // effect slot, on the next of channels 0..7 in turn
void SoundStopMusic();
void SoundStopEffects();
void SoundSetVolume(int volume);   // channels and music; capped at 128, negative changes nothing

// Reads list lines from an open file into the tables, as SoundInit does with
// "sounddat.lst"; does nothing while sound is off.
void SoundReadList(FILE* list);

// Read-only views of the bank; null for a slot outside the tables.
int SoundEnabled();                  // 1 while sound may use the mixer
int SoundNextChannel();              // the channel the next effect starts on
Mix_Chunk* SoundEffectChunk(int slot);
const char* SoundMusicName(int slot);  // "" for an empty slot
Mix_Music* SoundCurrentMusic();      // the music last loaded for playing
