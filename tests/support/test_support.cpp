#include "tests/support/test_support.h"

#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app.h"
#include "platform/display.h"

void SdlTest::SetUp() {
  static bool started = false;
  if (!started) {
    // headless even when a test program is run by hand outside ctest
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // as the program starts it, on a real X server too
    ASSERT_EQ(0, DisplayStartSdl(APP_SDL_FLAGS)) << SDL_GetError();
    started = true;
  }
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  previousDir = cwd;
  char pattern[] = "/tmp/tapwise-test-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  dir = pattern;
  ASSERT_EQ(0, chdir(dir.c_str()));
}

void SdlTest::TearDown() {
  SDL_Event drained;
  while (SDL_PollEvent(&drained)) {
  }
  if (chdir(previousDir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previousDir;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

std::string MakeDeepFolder(const std::string& under, size_t length) {
  const size_t NAME_MAX_USED = 200;
  std::string path = under;
  while (path.size() < length) {
    size_t remaining = length - path.size();  // at least 2: a slash and a name
    size_t name = remaining - 1 <= NAME_MAX_USED ? remaining - 1 : std::min(NAME_MAX_USED, remaining - 3);
    path += "/" + std::string(name, 'd');
    std::filesystem::create_directory(path);
  }
  return path;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

std::string ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void CopyDataFile(const std::string& name) {
  std::filesystem::copy_file(std::string(TAPWISE_DATA_DIR) + "/" + name, name,
                             std::filesystem::copy_options::overwrite_existing);
}

void WriteBmp(const std::string& name, int width, int height, uint32_t (*fill)(int x, int y)) {
  SDL_Surface* surface = SDL_CreateRGBSurface(0, width, height, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  ASSERT_NE(nullptr, surface);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t rgb = fill(x, y);
      Uint8* p = static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 3;
      Uint32 value = SDL_MapRGB(surface->format, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
      memcpy(p, &value, 3);  // little-endian: the low three bytes
    }
  }
  ASSERT_EQ(0, SDL_SaveBMP(surface, name.c_str()));
  SDL_FreeSurface(surface);
}

bool SdlIsCompat() {
  const SDL_version* linked = SDL_Linked_Version();
  return linked->major == 1 && linked->minor == 2 && linked->patch >= 50;
}

std::vector<uint16_t> SurfacePixels(SDL_Surface* surface) {
  std::vector<uint16_t> pixels(static_cast<size_t>(surface->w) * surface->h);
  for (int y = 0; y < surface->h; ++y) {
    memcpy(&pixels[static_cast<size_t>(y) * surface->w], static_cast<Uint8*>(surface->pixels) + y * surface->pitch,
           surface->w * 2);
  }
  return pixels;
}

static void PutLittleEndian(std::string* bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes->push_back(static_cast<char>(value >> (8 * i)));
}

std::string ReadTestPicture(const std::string& name) {
  return ReadBytes(std::string(TAPWISE_TEST_PICTURES) + "/" + name);
}

std::string WaveBytes(const WaveFields& fields) {
  std::string format;
  PutLittleEndian(&format, fields.tag, 2);
  PutLittleEndian(&format, fields.channels, 2);
  PutLittleEndian(&format, fields.rate, 4);
  PutLittleEndian(&format, fields.rate * fields.blockAlign, 4);
  PutLittleEndian(&format, fields.blockAlign, 2);
  PutLittleEndian(&format, fields.bits, 2);
  if (fields.tag == WAVE_MS_ADPCM) {
    const int COEFFICIENTS[] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
    PutLittleEndian(&format, 32, 2);   // extension bytes
    PutLittleEndian(&format, 500, 2);  // samples per block of 256 bytes a channel
    PutLittleEndian(&format, 7, 2);
    for (int coefficient : COEFFICIENTS) PutLittleEndian(&format, static_cast<uint32_t>(coefficient), 2);
  }
  if (fields.tag == WAVE_IMA_ADPCM) {
    PutLittleEndian(&format, 2, 2);
    PutLittleEndian(&format, 505, 2);  // samples per block of 256 bytes a channel
  }
  std::string sound(2048, '\0');  // zeros make good blocks in every encoding: ADPCM predictor 0
  std::string file = "RIFF";
  PutLittleEndian(&file, static_cast<uint32_t>(4 + 8 + format.size() + 8 + sound.size()), 4);
  file += "WAVEfmt ";
  PutLittleEndian(&file, static_cast<uint32_t>(format.size()), 4);
  file += format + "data";
  PutLittleEndian(&file, static_cast<uint32_t>(sound.size()), 4);
  return file + sound;
}

uint16_t PixelAt(SDL_Surface* surface, int x, int y) {
  const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
  uint16_t value;
  memcpy(&value, row + 2 * x, 2);
  return value;
}

uint16_t Rgb565(int r, int g, int b) { return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

void PushKey(bool down, SDLKey key) {
  SDL_Event event = {};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  SDL_PushEvent(&event);
}

void PushJoyButton(bool down, int pad, int button) {
  SDL_Event event = {};
  event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  event.jbutton.which = static_cast<Uint8>(pad);
  event.jbutton.button = static_cast<Uint8>(button);
  event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

void PushJoyAxis(int pad, int axis, int value) {
  SDL_Event event = {};
  event.type = SDL_JOYAXISMOTION;
  event.jaxis.which = static_cast<Uint8>(pad);
  event.jaxis.axis = static_cast<Uint8>(axis);
  event.jaxis.value = static_cast<Sint16>(value);
  SDL_PushEvent(&event);
}

void PushQuit() {
  SDL_Event event = {};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

std::vector<SessionStep> LoadSession(const std::string& path) {
  std::vector<SessionStep> steps;
  SessionReader reader;
  if (SessionOpen(&reader, path.c_str()) != 0) {
    ADD_FAILURE() << reader.message;
    return steps;
  }
  SessionStep step;
  int result;
  while ((result = SessionRead(&reader, &step)) == 1) steps.push_back(step);
  if (result < 0) ADD_FAILURE() << reader.message;
  SessionClose(&reader);
  return steps;
}

SessionStep StepFromLine(const std::string& line) {
  SessionStep step = {};
  char message[SESSION_MESSAGE_SIZE];
  if (SessionParseStep(line.c_str(), &step, message, sizeof message) != 0) {
    ADD_FAILURE() << line << ": " << message;
  }
  return step;
}

SessionStep PenStep(int pen, int x, int y, const std::string& events) {
  TouchSample sample = TouchSampleForPoint(pen, x, y);
  char touch[32];
  snprintf(touch, sizeof touch, "- %u/%u/%u ", sample.pen, sample.rawX, sample.rawY);
  return StepFromLine(touch + events);
}

void PushSessionEvents(const SessionStep& step) {
  for (int i = 0; i < step.eventCount; ++i) {
    SDL_Event event = SessionEventToSdl(step.events[i]);
    SDL_PushEvent(&event);
  }
}

uint32_t Bits(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The sanitizer's allocator takes the place of malloc's, so its own count is the one to read.
// musl keeps no count: the static build's programs count through tests/support/heap_count.c.
#if !defined(__GLIBC__)
extern "C" size_t HeapCountInUse();
extern "C" void HeapCountPerturb(int byte);
#endif
size_t HeapInUse() {
#ifdef __SANITIZE_ADDRESS__
  return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
  return mallinfo2().uordblks;
#else
  return HeapCountInUse();
#endif
}

void HeapPerturb(int byte) {
#if defined(__GLIBC__)
  if (byte != 0) mallopt(M_MMAP_THRESHOLD, 64 << 20);  // perturbation only reaches memory from the heap
  mallopt(M_PERTURB, byte);
#else
  HeapCountPerturb(byte);
#endif
}
