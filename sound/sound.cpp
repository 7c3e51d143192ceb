#include "sound/sound.h"

#include <SDL/SDL_mixer.h>

#include <cstring>

#include "platform/data_folder.h"
#include "sound/effect_loader.h"
#include "sound/sound_internal.h"

namespace {

const int SOUND_RATE = 44100;
const int SOUND_OUTPUTS = 2;
const int SOUND_BUFFER_FRAMES = 1024;
const char* const SOUND_LIST = "sounddat.lst";
const int SOUND_LINE_SIZE = 255;  // fgets takes 254 characters at most
const int SOUND_NAME_SIZE = 256;
const size_t SOUND_SHORTEST_LINE = 6;
const int SOUND_NAME_COLUMN = 5;

struct SoundBank {
  char musicNames[SOUND_MUSIC_SLOTS][SOUND_NAME_SIZE];
  Mix_Music* currentMusic;
  Mix_Chunk* effectChunks[SOUND_EFFECT_SLOTS];
  int enabled;
  int nextChannel;
  int noDevice;  // 1 when the mixer could not open the audio device
};

SoundBank bank;

}  // namespace

// Columns 1 to 3 as a three-digit number, or -1 when one of them is not a digit.
static int SoundListSlot(const char* line) {
  int slot = 0;
  for (int column = 1; column <= 3; ++column) {
    char digit = line[column];
    if (digit < '0' || digit > '9') return -1;
    slot = slot * 10 + (digit - '0');
  }
  return slot;
}

// The name ends at the first carriage return or line feed among its last two characters.
static void SoundCutLineEnd(char* name) {
  size_t length = strlen(name);
  for (size_t i = length >= 2 ? length - 2 : 0; i < length; ++i) {
    if (name[i] == '\r' || name[i] == '\n') {
      name[i] = '\0';
      return;
    }
  }
}

static void SoundStoreEffect(int slot, const char* name) {
  if (bank.effectChunks[slot] != nullptr) Mix_FreeChunk(bank.effectChunks[slot]);
  SDL_RWops* file = SDL_RWFromFile(DataLocate(name).text, "rb");
  bank.effectChunks[slot] = file != nullptr ? SoundLoadEffect(file) : nullptr;
}

static void SoundReadLine(const char* line, size_t length) {
  if (length < SOUND_SHORTEST_LINE) return;
  char kind = line[0];
  if (kind != 'S' && kind != 'M') return;
  int slot = SoundListSlot(line);
  int slots = kind == 'S' ? SOUND_EFFECT_SLOTS : SOUND_MUSIC_SLOTS;
  if (slot < 0 || slot >= slots) return;
  char name[SOUND_NAME_SIZE];
  snprintf(name, sizeof name, "%s", line + SOUND_NAME_COLUMN);
  SoundCutLineEnd(name);
  if (kind == 'S') {
    SoundStoreEffect(slot, name);
  } else {
    snprintf(bank.musicNames[slot], SOUND_NAME_SIZE, "%s", name);
  }
}

// Reads as fgets does, at most SOUND_LINE_SIZE - 1 characters up to and including a line
// feed, but gives the count read: a NUL byte inside the line must not make it look shorter.
// 0 at the end of the file.
static size_t SoundReadPiece(FILE* list, char* line) {
  size_t length = 0;
  int c;
  while (length < SOUND_LINE_SIZE - 1 && (c = getc(list)) != EOF) {
    line[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[length] = '\0';
  return length;
}

void SoundReadList(FILE* list) {
  if (!bank.enabled || list == nullptr) return;
  char line[SOUND_LINE_SIZE];
  size_t length;
  while ((length = SoundReadPiece(list, line)) > 0) SoundReadLine(line, length);
}

void SoundInit() {
  bank.enabled = 1;
  bank.nextChannel = 0;
  bank.noDevice = 0;
  if (Mix_OpenAudio(SOUND_RATE, AUDIO_S16LSB, SOUND_OUTPUTS, SOUND_BUFFER_FRAMES) != 0) {
    bank.enabled = 0;
    bank.noDevice = 1;
    puts("SDL mixer open failed.");
    return;
  }
  SoundSetVolume(SOUND_START_VOLUME);
  memset(bank.musicNames, 0, sizeof bank.musicNames);
  memset(bank.effectChunks, 0, sizeof bank.effectChunks);
  FILE* list = fopen(DataLocate(SOUND_LIST).text, "r");
  if (list == nullptr) {
    // A silent run holds no device that another program could use.
    bank.enabled = 0;
    Mix_CloseAudio();
    return;
  }
  SoundReadList(list);
  fclose(list);
}

static void SoundReleaseMusic() {
  if (bank.currentMusic == nullptr) return;
  Mix_HaltMusic();
  Mix_FreeMusic(bank.currentMusic);
  bank.currentMusic = nullptr;
}

void SoundQuit() {
  if (!bank.enabled) return;
  SoundReleaseMusic();
  SoundStopEffects();
  for (Mix_Chunk*& chunk : bank.effectChunks) {
    if (chunk != nullptr) Mix_FreeChunk(chunk);
    chunk = nullptr;
  }
  Mix_CloseAudio();
  // The device is gone: a stray call after this must not reach the mixer.
  bank.enabled = 0;
}

static void SoundStartMusic(int index, int loops) {
  if (!bank.enabled || index < 0 || index >= SOUND_MUSIC_SLOTS) return;
  if (bank.musicNames[index][0] == '\0') return;
  SoundReleaseMusic();
  bank.currentMusic = Mix_LoadMUS(DataLocate(bank.musicNames[index]).text);
  if (bank.currentMusic == nullptr) return;
  Mix_PlayMusic(bank.currentMusic, loops);
}

void SoundPlayMusic(int index) { SoundStartMusic(index, -1); }

void SoundPlayMusicOnce(int index) { SoundStartMusic(index, 1); }

void SoundPlayEffect(int index) {
  if (!bank.enabled || index < 0 || index >= SOUND_EFFECT_SLOTS) return;
  if (bank.effectChunks[index] == nullptr) return;
  Mix_PlayChannelTimed(bank.nextChannel, bank.effectChunks[index], 0, -1);
  bank.nextChannel = (bank.nextChannel + 1) % SOUND_CHANNELS;
}

// Panning stays with the channel, so every panned play sets it anew, both sides included.
void SoundPlayEffectPanned(int index, int left, int right) {
  if (!bank.enabled || index < 0 || index >= SOUND_EFFECT_SLOTS) return;
  if (bank.effectChunks[index] == nullptr) return;
  Mix_SetPanning(bank.nextChannel, static_cast<Uint8>(left), static_cast<Uint8>(right));
  SoundPlayEffect(index);
}

int SoundEffectLoaded(int slot) {
  return bank.enabled && slot >= 0 && slot < SOUND_EFFECT_SLOTS && bank.effectChunks[slot] != nullptr;
}

int SoundMusicListed(int slot) {
  return bank.enabled && slot >= 0 && slot < SOUND_MUSIC_SLOTS && bank.musicNames[slot][0] != '\0';
}

int SoundMusicPlaying() { return bank.enabled && Mix_PlayingMusic() ? 1 : 0; }

void SoundQueryDevice(SoundDeviceInfo* info) {
  *info = SoundDeviceInfo();
  info->noDevice = bank.noDevice;
  if (!bank.enabled) return;
  info->open = Mix_QuerySpec(&info->rate, &info->format, &info->outputs) != 0 ? 1 : 0;
  info->volume = Mix_Volume(0, -1);
  if (SDL_AudioDriverName(info->driver, sizeof info->driver) == nullptr) info->driver[0] = '\0';
}

void SoundStopMusic() {
  if (bank.enabled) Mix_HaltMusic();
}

void SoundStopEffects() {
  if (!bank.enabled) return;
  for (int channel = 0; channel < SOUND_CHANNELS; ++channel) Mix_HaltChannel(channel);
}

void SoundSetVolume(int volume) {
  if (!bank.enabled) return;
  int value = volume >= SOUND_MAX_VOLUME ? SOUND_MAX_VOLUME : volume;
  for (int channel = 0; channel < SOUND_CHANNELS; ++channel) Mix_Volume(channel, value);
  Mix_VolumeMusic(value);
}

int SoundEnabled() { return bank.enabled; }

int SoundNextChannel() { return bank.nextChannel; }

Mix_Chunk* SoundEffectChunk(int slot) {
  return slot >= 0 && slot < SOUND_EFFECT_SLOTS ? bank.effectChunks[slot] : nullptr;
}

const char* SoundMusicName(int slot) { return slot >= 0 && slot < SOUND_MUSIC_SLOTS ? bank.musicNames[slot] : nullptr; }

Mix_Music* SoundCurrentMusic() { return bank.currentMusic; }
