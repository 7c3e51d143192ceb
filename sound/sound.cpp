#include "sound/sound.h"

// Placeholder until the sound bank lands: the program runs silent.
void SoundInit() {}
void SoundQuit() {}
void SoundPlayMusic(int) {}
void SoundPlayMusicOnce(int) {}
void SoundPlayEffect(int) {}
void SoundStopMusic() {}
void SoundStopEffects() {}
void SoundSetVolume(int) {}
