#include "screen/capture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "screen/screen.h"

#ifdef TAPWISE_HAVE_PNG
#include <png.h>
#endif

namespace {

// The longest "/step-....png" a frame's name adds to the folder.
const size_t CAPTURE_NAME_MAX = 32;

struct Capture {
  int active;
  int every;
  unsigned long long steps;               // frames presented since the start: one logic step each
  char dir[PATH_MAX - CAPTURE_NAME_MAX];  // a longer one is refused: its frames could not open
};

Capture capture;

}  // namespace

#ifdef TAPWISE_HAVE_PNG

static Uint32 CapturePixel(const Uint8* p, int bytes) {
  switch (bytes) {
    case 1: return *p;
    case 2: return *reinterpret_cast<const Uint16*>(p);
    case 4: return *reinterpret_cast<const Uint32*>(p);
    default: return SDL_BYTEORDER == SDL_LIL_ENDIAN ? p[0] | p[1] << 8 | p[2] << 16 : p[2] | p[1] << 8 | p[0] << 16;
  }
}

// A frame that could not be written whole is no frame: its file goes, the reason stays.
static void CaptureRemoveCut(const char* path) {
  int reason = errno;
  unlink(path);
  errno = reason;
}

// libpng reports a fault by jumping back out of the call that met it.
static int CaptureWriteRows(png_structp png, png_infop info, SDL_Surface* surface, FILE* file, unsigned char* row) {
  if (setjmp(png_jmpbuf(png)) != 0) return -1;
  png_init_io(png, file);
  png_set_compression_level(png, 1);  // frames come every 33 ms; size matters less
  png_set_IHDR(png, info, static_cast<png_uint_32>(surface->w), static_cast<png_uint_32>(surface->h), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int bytes = surface->format->BytesPerPixel;
  for (int y = 0; y < surface->h; ++y) {
    const Uint8* pixels = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      Uint32 value = CapturePixel(pixels + x * bytes, bytes);
      SDL_GetRGB(value, surface->format, &row[3 * x], &row[3 * x + 1], &row[3 * x + 2]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return 0;
}

int CaptureWritePng(SDL_Surface* surface, const char* path) {
  errno = 0;
  FILE* file = fopen(path, "wb");
  if (file == nullptr) return -1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::vector<unsigned char> row(static_cast<size_t>(surface->w) * 3);
  int result = -1;
  if (info != nullptr && SDL_LockSurface(surface) == 0) {
    result = CaptureWriteRows(png, info, surface, file, row.data());
    SDL_UnlockSurface(surface);
  }
  png_destroy_write_struct(&png, &info);
  if (fflush(file) != 0 || ferror(file)) result = -1;
  if (fclose(file) != 0) result = -1;
  if (result != 0) CaptureRemoveCut(path);
  return result;
}

#else

int CaptureWritePng(SDL_Surface*, const char*) {
  errno = ENOSYS;
  return -1;
}

#endif

int CaptureAvailable() {
#ifdef TAPWISE_HAVE_PNG
  return 1;
#else
  return 0;
#endif
}

int CaptureStart(const char* dir, int every) {
  capture = Capture();
  if (!CaptureAvailable()) {
    fprintf(stderr, "tapwise: this build cannot capture: it was built without libpng\n");
    return -1;
  }
  if (strlen(dir) >= sizeof capture.dir) {
    fprintf(stderr, "tapwise: no capture: %s: %s\n", dir, strerror(ENAMETOOLONG));
    return -1;
  }
  snprintf(capture.dir, sizeof capture.dir, "%s", dir);
  if (mkdir(dir, 0777) != 0 && errno != EEXIST) {
    fprintf(stderr, "tapwise: no capture: %s: %s\n", dir, strerror(errno));
    return -1;
  }
  capture.every = every > 0 ? every : 1;
  capture.active = 1;
  return 0;
}

// Six digits up to step 999999, as always. A longer number has a letter before it that
// counts its digits past six (a for seven, b for eight, ...): letters sort after digits, so
// the names sort in step order however long the run.
static void CaptureFramePath(char* path, size_t size, unsigned long long step) {
  char digits[21];  // the 20 digits of the largest count
  int count = snprintf(digits, sizeof digits, "%06llu", step);
  if (count <= 6) {
    snprintf(path, size, "%s/step-%s.png", capture.dir, digits);
  } else {
    snprintf(path, size, "%s/step-%c%s.png", capture.dir, 'a' + (count - 7), digits);
  }
}

void CapturePresented(Screen* screen, int keep) {
  if (!capture.active) return;
  capture.steps += 1;
  if (capture.steps % static_cast<unsigned>(capture.every) != 0 && !keep) return;
  char path[PATH_MAX];
  CaptureFramePath(path, sizeof path, capture.steps);
  if (CaptureWritePng(screen->display, path) != 0) {
    fprintf(stderr, "tapwise: capture stopped: %s: %s\n", path, errno != 0 ? strerror(errno) : "cannot be written");
    capture.active = 0;
  }
}

void CaptureStop() { capture.active = 0; }
