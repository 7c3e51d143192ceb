#include "sound/effect_loader.h"

#include <cstdint>

namespace {

// Four-character codes as little-endian words.
const uint32_t WAVE_RIFF = 0x46464952;  // "RIFF"
const uint32_t WAVE_WAVE = 0x45564157;  // "WAVE"
const uint32_t WAVE_FMT = 0x20746D66;   // "fmt "
const uint32_t WAVE_DATA = 0x61746164;  // "data"
const uint32_t WAVE_FACT = 0x74636166;  // "fact"
const uint32_t WAVE_LIST = 0x5453494C;  // "LIST"

const int WAVE_PCM = 1;
const int WAVE_MS_ADPCM = 2;
const int WAVE_IMA_ADPCM = 0x11;

// SDL's converter doubles or halves the rate step by step into a table of ten filters; far
// from 44100 Hz it runs past that table (8-bit mono at 345 Hz and below, rates of millions).
const uint32_t WAVE_LOWEST_RATE = 1000;
const uint32_t WAVE_HIGHEST_RATE = 384000;

// What each encoding needs: bits per sample, the fmt chunk bytes SDL's loader reads, and
// the block bytes per channel (its decoder's block header; a PCM block only needs one).
struct WaveEncoding {
  int tag;
  int bits[2];
  uint32_t formatBytes;
  uint32_t blockBytesPerChannel;
};

const WaveEncoding WAVE_ENCODINGS[] = {
    {WAVE_PCM, {8, 16}, 16, 0},
    {WAVE_MS_ADPCM, {4, 4}, 50, 7},   // size, samples per block, seven coefficient pairs
    {WAVE_IMA_ADPCM, {4, 4}, 20, 4},  // size, samples per block
};

// SDL 1.2's MS ADPCM decoder (SDL_wave.c) reads block after block, each a header of 7 bytes
// a channel (the first its predictor, an index into the seven coefficient pairs) and then
// samples two to a byte, written out in pairs. It fails on a predictor of 7 or more and on
// blocks whose samples outrun the bytes it reads or the buffer it made for them, and then
// leaves that buffer behind. SDL2's decoder reads the same blocks.
const uint32_t MS_ADPCM_HEADER_PER_CHANNEL = 7;
const uint32_t MS_ADPCM_PREDICTORS = 7;
const uint32_t MS_ADPCM_EXTENSION_BYTES = 6;  // its size, samples per block, coefficient pairs
// Both ADPCM encodings give their samples per block after the common 16 bytes of the "fmt "
// chunk and the size of its extension.
const uint32_t ADPCM_SAMPLES_PER_BLOCK_AT = 18;

// SDL 1.2's IMA ADPCM decoder reads a header of 4 bytes a channel and then, for as long as
// samples are left, 4 bytes a channel giving 8 samples each, whatever the block's size; it
// fails once that outruns the bytes or the buffer it made for the samples, and then leaves
// that buffer behind.
const uint32_t IMA_ADPCM_HEADER_PER_CHANNEL = 4;
const uint32_t IMA_ADPCM_SAMPLES_PER_WORD = 8;

struct WaveFormat {
  uint16_t tag;
  uint16_t channels;
  uint32_t rate;
  uint16_t blockAlign;
  uint16_t bits;
  uint16_t samplesPerBlock;  // ADPCM only
};

// A reader over the stream that knows where the stream ends.
struct WaveReader {
  SDL_RWops* file;
  long end;
};

}  // namespace

static int WaveRead32(const WaveReader& reader, uint32_t* value) {
  uint8_t bytes[4];
  if (SDL_RWread(reader.file, bytes, sizeof bytes, 1) != 1) return 0;
  *value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return 1;
}

// Reads a chunk header; 0 when the chunk runs past the end of the file, which SDL's loader
// would refuse only after allocating all of it.
static int WaveChunk(const WaveReader& reader, uint32_t* magic, uint32_t* length) {
  if (!WaveRead32(reader, magic) || !WaveRead32(reader, length)) return 0;
  long body = SDL_RWtell(reader.file);
  return body >= 0 && *length <= static_cast<unsigned long>(reader.end - body);
}

static int WaveSkip(const WaveReader& reader, uint32_t length) {
  return SDL_RWseek(reader.file, static_cast<int>(length), RW_SEEK_CUR) >= 0;
}

// The RIFF header as SDL's loader takes it: "RIFF", a length and "WAVE", or a first word
// and "WAVE" right after it. 0 when the file is no WAVE file for SDL.
static int WaveHeader(const WaveReader& reader, int* isWave) {
  uint32_t first = 0, second = 0, third = 0;
  *isWave = 0;
  if (!WaveRead32(reader, &first) || (first != WAVE_RIFF && first != WAVE_WAVE)) return 1;
  *isWave = 1;
  if (!WaveRead32(reader, &second)) return 0;
  if (second == WAVE_WAVE) return 1;
  return first == WAVE_RIFF && WaveRead32(reader, &third) && third == WAVE_WAVE;
}

static uint16_t WaveWord(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

static int WaveReadFormat(const WaveReader& reader, uint32_t length, WaveFormat* format) {
  uint8_t bytes[16 + MS_ADPCM_EXTENSION_BYTES];
  uint32_t wanted = length >= sizeof bytes ? sizeof bytes : length;
  if (length < 16 || SDL_RWread(reader.file, bytes, wanted, 1) != 1) return 0;
  format->tag = WaveWord(bytes);
  format->channels = WaveWord(bytes + 2);
  format->rate = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<uint32_t>(bytes[7]) << 24;
  format->blockAlign = WaveWord(bytes + 12);
  format->bits = WaveWord(bytes + 14);
  if (wanted >= ADPCM_SAMPLES_PER_BLOCK_AT + 2) format->samplesPerBlock = WaveWord(bytes + ADPCM_SAMPLES_PER_BLOCK_AT);
  return WaveSkip(reader, length - wanted);
}

// A block holds its header and exactly its samples, an even number after the first two of
// each channel, as SDL 1.2's decoder writes them in pairs.
static int WaveMsAdpcmBlocksUsable(const WaveFormat& format) {
  uint32_t samples = format.samplesPerBlock;
  if (samples < 2 || (samples - 2) * format.channels % 2 != 0) return 0;
  uint32_t bytes = MS_ADPCM_HEADER_PER_CHANNEL * format.channels + (samples - 2) * format.channels / 2;
  return bytes == format.blockAlign;
}

// A block holds its header and whole words of samples after the first of each channel, and
// nothing more: the decoder reads on into the next block otherwise.
static int WaveImaAdpcmBlocksUsable(const WaveFormat& format) {
  uint32_t samples = format.samplesPerBlock;
  if (samples < 1 || (samples - 1) % IMA_ADPCM_SAMPLES_PER_WORD != 0) return 0;
  uint32_t words = (samples - 1) / IMA_ADPCM_SAMPLES_PER_WORD;
  return (IMA_ADPCM_HEADER_PER_CHANNEL + 4 * words) * format.channels == format.blockAlign;
}

// Every whole block's predictors, one a channel at the block's start, index the seven
// coefficient pairs. The stream is left where it was.
static int WaveMsAdpcmPredictorsUsable(const WaveReader& reader, const WaveFormat& format, uint32_t length) {
  long start = SDL_RWtell(reader.file);
  int usable = start >= 0;
  for (uint32_t block = 0; usable && length - block >= format.blockAlign; block += format.blockAlign) {
    uint8_t predictors[2];
    usable = SDL_RWseek(reader.file, start + static_cast<long>(block), RW_SEEK_SET) >= 0 &&
             SDL_RWread(reader.file, predictors, format.channels, 1) == 1 && predictors[0] < MS_ADPCM_PREDICTORS &&
             (format.channels == 1 || predictors[1] < MS_ADPCM_PREDICTORS);
  }
  return usable && SDL_RWseek(reader.file, start, RW_SEEK_SET) >= 0;
}

static int WaveFormatUsable(const WaveFormat& format, uint32_t length) {
  if (format.channels < 1 || format.channels > 2) return 0;
  if (format.rate < WAVE_LOWEST_RATE || format.rate > WAVE_HIGHEST_RATE) return 0;
  if (format.blockAlign == 0) return 0;
  for (const WaveEncoding& encoding : WAVE_ENCODINGS) {
    if (encoding.tag != format.tag) continue;
    return (format.bits == encoding.bits[0] || format.bits == encoding.bits[1]) && length >= encoding.formatBytes &&
           format.blockAlign >= encoding.blockBytesPerChannel * format.channels &&
           (format.tag != WAVE_MS_ADPCM || WaveMsAdpcmBlocksUsable(format)) &&
           (format.tag != WAVE_IMA_ADPCM || WaveImaAdpcmBlocksUsable(format));
  }
  return 0;
}

// The chunks in SDL's order: "fact" and "LIST" may come before "fmt ", anything between it
// and "data".
static int WaveChunksUsable(const WaveReader& reader) {
  uint32_t magic = 0, length = 0;
  for (;;) {
    if (!WaveChunk(reader, &magic, &length)) return 0;
    if (magic != WAVE_FACT && magic != WAVE_LIST) break;
    if (!WaveSkip(reader, length)) return 0;
  }
  WaveFormat format = {};
  if (magic != WAVE_FMT || !WaveReadFormat(reader, length, &format)) return 0;
  if (!WaveFormatUsable(format, length)) return 0;
  for (;;) {
    if (!WaveChunk(reader, &magic, &length)) return 0;
    if (magic == WAVE_DATA) {
      return format.tag != WAVE_MS_ADPCM || WaveMsAdpcmPredictorsUsable(reader, format, length);
    }
    if (!WaveSkip(reader, length)) return 0;
  }
}

int SoundWaveUsable(SDL_RWops* file) {
  long start = SDL_RWtell(file);
  long end = SDL_RWseek(file, 0, RW_SEEK_END);
  if (start < 0 || end < 0 || SDL_RWseek(file, start, RW_SEEK_SET) < 0) return 0;
  WaveReader reader = {file, end};
  int isWave = 0;
  int usable = WaveHeader(reader, &isWave) && (!isWave || WaveChunksUsable(reader));
  SDL_RWseek(file, start, RW_SEEK_SET);
  return usable;
}

Mix_Chunk* SoundLoadEffect(SDL_RWops* file) {
  if (SoundWaveUsable(file)) return Mix_LoadWAV_RW(file, 1);
  SDL_RWclose(file);
  return nullptr;
}
