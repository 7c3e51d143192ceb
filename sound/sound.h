// Sound: the audio device over SDL_mixer, the sound list "sounddat.lst" with up to 64
// effects decoded in memory and 32 music file names, playback and volume.
#pragma once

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
