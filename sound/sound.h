// Sound: the audio device over SDL_mixer, the sound list "sounddat.lst" with up to 64
// effects decoded in memory and 32 music file names, playback and volume. The list and the
// files it names are read from the data folder (platform/data_folder.h).
#pragma once

#include <SDL/SDL.h>

const int SOUND_EFFECT_SLOTS = 64;
const int SOUND_MUSIC_SLOTS = 32;
const int SOUND_CHANNELS = 8;
const int SOUND_START_VOLUME = 96;
const int SOUND_MAX_VOLUME = 128;

void SoundInit();                // opens the device, volumes at 96, reads the list; off for the run on failure
void SoundQuit();                // stops and frees everything, closes the device
void SoundPlayMusic(int index);  // music slot, looped without end
void SoundPlayMusicOnce(int index);
void SoundPlayEffect(int index);  // effect slot, on the next of channels 0..7 in turn
void SoundStopMusic();
void SoundStopEffects();
void SoundSetVolume(int volume);  // channels and music; capped at 128, negative changes nothing

// For the hardware test page.
const int SOUND_PAN_FULL = 255;  // Mix_SetPanning's loudest side
void SoundPlayEffectPanned(int index, int left,
                           int right);  // as SoundPlayEffect, on that channel panned 0..255 each side
int SoundEffectLoaded(int slot);        // 1 when the effect slot holds a sound
int SoundMusicListed(int slot);         // 1 when the music slot names a file
int SoundMusicPlaying();                // 1 while music plays
// What the mixer runs with; `open` is 0 (and the rest zero) while sound is off, which
// `noDevice` says was for want of an audio device rather than of the sound list.
struct SoundDeviceInfo {
  int open;
  int noDevice;
  int rate;
  Uint16 format;
  int outputs;
  int volume;       // of channel 0
  char driver[32];  // SDL's audio driver name, "" when unknown
};
void SoundQueryDevice(SoundDeviceInfo* info);
