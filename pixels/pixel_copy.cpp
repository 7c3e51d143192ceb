#include "pixels/pixel_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Kept as loops: the compiler would otherwise turn them back into the library calls, whose
// string instructions count as one instruction per byte or word moved. Only GCC has the
// switch per function; clang builds (the fuzz targets) take the loops as they come.
#if defined(__clang__)
#define PIXEL_KEEP_LOOPS
#else
#define PIXEL_KEEP_LOOPS __attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif

#if defined(__SSE2__)
#include <emmintrin.h>

// Eight registers a step: the loop's own instructions are then a small part of the copy.
PIXEL_KEEP_LOOPS void PixelCopy(void* target, const void* source, size_t bytes) {
  Uint8* out = static_cast<Uint8*>(target);
  const Uint8* in = static_cast<const Uint8*>(source);
  size_t i = 0;
  for (; i + 128 <= bytes; i += 128) {
    __m128i v[8];
    for (int k = 0; k < 8; ++k) {
      v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16 * k));
    }
    for (int k = 0; k < 8; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16 * k), v[k]);
  }
  for (; i + 16 <= bytes; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
  }
  for (; i < bytes; ++i) out[i] = in[i];
}

PIXEL_KEEP_LOOPS void PixelZero(void* target, size_t bytes) {
  Uint8* out = static_cast<Uint8*>(target);
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 128 <= bytes; i += 128) {
    for (int k = 0; k < 8; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16 * k), zero);
  }
  for (; i < bytes; ++i) out[i] = 0;
}
#else
// The C library's copy uses load and store multiple on ARM, eight words an instruction.
void PixelCopy(void* target, const void* source, size_t bytes) { memcpy(target, source, bytes); }
// The zero fill stores eight registers of zero with one store multiple a step; musl's memset
// (the handheld package's C library) is portable C, one word a store.
void PixelZero(void* target, size_t bytes) {
#if defined(__arm__)
  Uint8* out = static_cast<Uint8*>(target);
  size_t i = 0;
  for (; i < bytes && reinterpret_cast<uintptr_t>(out + i) % 4 != 0; ++i) out[i] = 0;
  size_t blocks = (bytes - i) / 32;
  if (blocks != 0) {
    Uint8* at = out + i;
    i += blocks * 32;
    asm volatile(
        "mov r3, #0\n\tmov r4, #0\n\tmov r5, #0\n\tmov r6, #0\n\t"
        "mov r7, #0\n\tmov r8, #0\n\tmov r9, #0\n\tmov r10, #0\n"
        "1:\tstmia %0!, {r3-r10}\n\tsubs %1, %1, #1\n\tbne 1b"
        : "+r"(at), "+r"(blocks)
        :
        : "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "cc", "memory");
  }
  for (; i < bytes; ++i) out[i] = 0;
#else
  memset(target, 0, bytes);
#endif
}
#endif

#if defined(__SSE2__)
// Eight pixels: those of in that are not the key, over those of out.
static inline __m128i PixelKeyedEight(__m128i in, __m128i out, __m128i keys) {
  __m128i hidden = _mm_cmpeq_epi16(in, keys);
  return _mm_or_si128(_mm_and_si128(hidden, out), _mm_andnot_si128(hidden, in));
}

PIXEL_KEEP_LOOPS __attribute__((always_inline)) static inline void PixelKeyedRow(Uint16* out, const Uint16* in,
                                                                                 int count, Uint16 key) {
  const __m128i keys = _mm_set1_epi16(static_cast<short>(key));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128i* at = reinterpret_cast<__m128i*>(out + i);
    __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(at, PixelKeyedEight(eight, _mm_loadu_si128(at), keys));
  }
  for (; i < count; ++i) {
    if (in[i] != key) out[i] = in[i];
  }
}

// Blocks eight pixels wide, a glyph of the status text, in one step a row.
static bool PixelKeyedNarrow(Uint8* out, int outPitch, const Uint8* in, int inPitch, int columns, int rows,
                             Uint16 key) {
  if (columns != 8) return false;
  const __m128i keys = _mm_set1_epi16(static_cast<short>(key));
  for (int row = 0; row < rows; ++row) {
    __m128i* at = reinterpret_cast<__m128i*>(out);
    __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(at, PixelKeyedEight(eight, _mm_loadu_si128(at), keys));
    out += outPitch;
    in += inPitch;
  }
  return true;
}
#else
static inline void PixelKeyedRow(Uint16* out, const Uint16* in, int count, Uint16 key) {
  for (int i = 0; i < count; ++i) {
    if (in[i] != key) out[i] = in[i];
  }
}

static bool PixelKeyedNarrow(Uint8*, int, const Uint8*, int, int, int, Uint16) { return false; }
#endif

// One axis of a blit, cut as SDL cuts it: first to the source surface, then to the
// target's clip range. False when nothing is left.
static bool PixelClipAxis(int64_t* from, int64_t* to, int64_t* size, int64_t sourceSize, int64_t clipStart,
                          int64_t clipEnd) {
  if (*from < 0) {
    *size += *from;
    *to -= *from;
    *from = 0;
  }
  *size = std::min(*size, sourceSize - *from);
  if (*to < clipStart) {
    *size -= clipStart - *to;
    *from += clipStart - *to;
    *to = clipStart;
  }
  *size = std::min(*size, clipEnd - *to);
  return *size > 0;
}

bool PixelClipRects(const SDL_Surface* source, int64_t fromX, int64_t fromY, int64_t width, int64_t height,
                    const SDL_Surface* target, int64_t x, int64_t y, SDL_Rect* from, SDL_Rect* to) {
  if (source == nullptr || target == nullptr) return false;
  const SDL_Rect& clip = target->clip_rect;
  if (!PixelClipAxis(&fromX, &x, &width, source->w, clip.x, clip.x + clip.w)) return false;
  if (!PixelClipAxis(&fromY, &y, &height, source->h, clip.y, clip.y + clip.h)) return false;
  // what is left lies inside both surfaces, so it fits SDL's 16-bit fields
  *from = {static_cast<Sint16>(fromX), static_cast<Sint16>(fromY), static_cast<Uint16>(width),
           static_cast<Uint16>(height)};
  *to = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(width), static_cast<Uint16>(height)};
  return true;
}

// A rectangle pair as SDL_UpperBlit would clip it: the one clipper on SDL's own fields.
static bool PixelClipBlit(const SDL_Surface* image, const SDL_Rect& source, const SDL_Surface* display,
                          const SDL_Rect& target, SDL_Rect* from, SDL_Rect* to) {
  return PixelClipRects(image, source.x, source.y, source.w, source.h, display, target.x, target.y, from, to);
}

static const Uint16* PixelIn(const SDL_Surface* image, const SDL_Rect& from, int row) {
  return reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(image->pixels) + (from.y + row) * image->pitch) +
         from.x;
}

static Uint16* PixelOut(SDL_Surface* display, const SDL_Rect& to, int row) {
  return reinterpret_cast<Uint16*>(static_cast<Uint8*>(display->pixels) + (to.y + row) * display->pitch) + to.x;
}

void PixelBlitOpaque(SDL_Surface* image, const SDL_Rect& source, SDL_Surface* display, const SDL_Rect& target) {
  SDL_Rect from, to;
  if (!PixelClipBlit(image, source, display, target, &from, &to)) return;
  for (int row = 0; row < to.h; ++row) {
    PixelCopy(PixelOut(display, to, row), PixelIn(image, from, row), static_cast<size_t>(to.w) * 2);
  }
}

void PixelBlitKeyed(SDL_Surface* image, const SDL_Rect& source, SDL_Surface* display, const SDL_Rect& target,
                    Uint16 key) {
  SDL_Rect from, to;
  if (!PixelClipBlit(image, source, display, target, &from, &to)) return;
  PixelKeyedBlock(PixelOut(display, to, 0), display->pitch, PixelIn(image, from, 0), image->pitch, to.w, to.h, key);
}

void PixelKeyedBlock(Uint16* out, int outPitch, const Uint16* in, int inPitch, int columns, int rows, Uint16 key) {
  Uint8* outRow = reinterpret_cast<Uint8*>(out);
  const Uint8* inRow = reinterpret_cast<const Uint8*>(in);
  if (PixelKeyedNarrow(outRow, outPitch, inRow, inPitch, columns, rows, key)) return;
  for (int row = 0; row < rows; ++row) {
    PixelKeyedRow(reinterpret_cast<Uint16*>(outRow), reinterpret_cast<const Uint16*>(inRow), columns, key);
    outRow += outPitch;
    inRow += inPitch;
  }
}

bool PixelBlitPlain(const SDL_Surface* image, const SDL_Surface* display) {
  const SDL_PixelFormat* a = image->format;
  const SDL_PixelFormat* b = display->format;
  const Uint32 encoded = SDL_RLEACCEL | SDL_RLEACCELOK;
  return a->BitsPerPixel == 16 && b->BitsPerPixel == 16 && a->Rmask == b->Rmask && a->Gmask == b->Gmask &&
         a->Bmask == b->Bmask && a->Amask == 0 && b->Amask == 0 && (image->flags & encoded) == 0 &&
         !SDL_MUSTLOCK(image) && !SDL_MUSTLOCK(display) && image->pixels != nullptr && display->pixels != nullptr &&
         ((image->flags & SDL_SRCCOLORKEY) == 0 || a->colorkey <= 0xFFFF);
}
