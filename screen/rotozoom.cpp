#include "screen/rotozoom.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "pixels/pixel_copy.h"
#include "screen/screen.h"

#if defined(__SSE2__) && defined(__x86_64__) && !defined(TAPWISE_NO_VECTOR)
#include <emmintrin.h>
#define ROTOZOOM_WIDE 1
#endif

// Beyond this SDL refuses to create the temporary surface.
const int64_t MAX_SIDE = 16384;

// Everything one sprite's drawing needs, worked out once before the per-pixel loop.
struct RotoZoomPlan {
  int side;
  int dxx, dxy, dyx, dyy;  // source step per target column and per target row, 1/1024 px
  int64_t x0, y0;          // source position of the target's top-left pixel, 1/1024 px
  int64_t u0, u1, v0, v1;  // readable part of the source rectangle: inside it and the picture
};

// The readable pixels of the picture as the copy sees them.
struct RotoZoomSource {
  const Uint16* corner;  // the pixel at (srcX + u0, srcY + v0)
  int stride;            // pixels from one picture row to the next
  Uint16 mask;           // the colour bits of the target's format
  bool vectorFits;       // rows and columns fit the eight-at-a-time copy
};

// The part of the target that the blit takes: columns left..right-1, rows top..bottom-1.
struct RotoZoomBox {
  int left, top, right, bottom;
};

// Where a target row enters or leaves the readable rectangle along one source axis: the
// first column at which the position reaches bound, kept exact from row to row.
struct RotoZoomEdge {
  int64_t bound;
  int64_t column;  // not clamped to the target
  int64_t perRow;  // the column moves by this or by one more from one row to the next
};

// One source axis along the target rows, turned so that the position grows along a row:
// column i of a row is readable on it when lo.bound <= start + i * step < hi.bound.
struct RotoZoomAxis {
  int64_t start, rowStep, step;  // step >= 0
  RotoZoomEdge lo, hi;
};

// Whole degrees, folded into 0..359 so that negative angles find a table entry.
static int RotoZoomDegree(float angle) {
  int d = static_cast<int>(std::fmod(std::trunc(static_cast<double>(angle)), 360.0));
  return d < 0 ? d + 360 : d;
}

// A scale times a factor, truncated; false when the product is not a usable positive int.
static bool RotoZoomFixed(float scale, float factor, int64_t* result) {
  float product = scale * factor;
  // below 1 truncates to 0 or less, which the reciprocal cannot take; NaN fails both tests
  if (!(product >= 1.0f && product < 2147483648.0f)) return false;
  *result = static_cast<int>(product);
  return true;
}

// The target's side, 0 when there is nothing to draw or it is too large to create.
static int RotoZoomSide(const Sprite* sprite, int d, int64_t scaleX, int64_t scaleY) {
  int64_t spanX = scaleX;
  int64_t spanY = scaleY;
  if (d != 0 && (!RotoZoomFixed(sprite->scaleX, 1448.0f, &spanX) || !RotoZoomFixed(sprite->scaleY, 1448.0f, &spanY))) {
    return 0;
  }
  int64_t side = std::max(spanX * sprite->width, spanY * sprite->height) >> 10;
  return side > 0 && side < MAX_SIDE ? static_cast<int>(side) : 0;
}

// Sampling outside the picture would read memory that is not its pixels, so the
// readable rectangle is the source rectangle cut to the picture.
static void RotoZoomClipSource(const Sprite* sprite, const SDL_Surface* image, RotoZoomPlan* plan) {
  plan->u0 = std::max<int64_t>(0, -static_cast<int64_t>(sprite->srcX));
  plan->u1 = std::min<int64_t>(sprite->width, static_cast<int64_t>(image->w) - sprite->srcX);
  plan->v0 = std::max<int64_t>(0, -static_cast<int64_t>(sprite->srcY));
  plan->v1 = std::min<int64_t>(sprite->height, static_cast<int64_t>(image->h) - sprite->srcY);
}

// Fixed-point scales, increments, side and start; false when the sprite cannot be drawn.
static bool RotoZoomPlanFor(const Sprite* sprite, RotoZoomPlan* plan) {
  if (!std::isfinite(sprite->angle)) return false;
  int64_t scaleX, scaleY;
  if (!RotoZoomFixed(sprite->scaleX, 1024.0f, &scaleX) || !RotoZoomFixed(sprite->scaleY, 1024.0f, &scaleY)) {
    return false;
  }
  int d = RotoZoomDegree(sprite->angle);
  plan->side = RotoZoomSide(sprite, d, scaleX, scaleY);
  if (plan->side == 0) return false;
  int64_t isx = 1048576 / scaleX;
  int64_t isy = 1048576 / scaleY;
  int64_t s = SinTable[d];
  int64_t c = CosTable[d];
  plan->dxx = static_cast<int>(isx * c / 1024);
  plan->dxy = static_cast<int>(isx * s / 1024);
  plan->dyx = static_cast<int>(-(isy * s) / 1024);
  plan->dyy = static_cast<int>(isy * c / 1024);
  int64_t hx = isx * -plan->side / 2;
  int64_t hy = isy * -plan->side / 2;
  plan->x0 = static_cast<int64_t>(sprite->width >> 1) * 1024 + (hx * c - hy * s) / 1024;
  plan->y0 = static_cast<int64_t>(sprite->height >> 1) * 1024 + (hx * s + hy * c) / 1024;
  return true;
}

static int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

static RotoZoomEdge RotoZoomEdgeFor(int64_t start, int64_t rowStep, int64_t step, int64_t bound) {
  if (step == 0) return RotoZoomEdge{bound, 0, 0};
  return RotoZoomEdge{bound, -FloorDiv(start - bound, step), FloorDiv(-rowStep, step)};
}

// The axis at the first row, where the position starts at start and moves by step along
// the row and by rowStep from row to row; readable while 0 <= position < extent.
static RotoZoomAxis RotoZoomAxisFor(int64_t start, int64_t rowStep, int64_t step, int64_t extent) {
  int64_t lo = 0;
  int64_t hi = extent;
  if (step < 0) {  // 0 <= s < extent is 1 - extent <= -s < 1
    lo = 1 - extent;
    hi = 1;
    start = -start;
    rowStep = -rowStep;
    step = -step;
  }
  return RotoZoomAxis{start, rowStep, step, RotoZoomEdgeFor(start, rowStep, step, lo),
                      RotoZoomEdgeFor(start, rowStep, step, hi)};
}

// The true column moved by perRow or perRow + 1; one exact test tells which.
static inline void RotoZoomEdgeNextRow(const RotoZoomAxis& axis, RotoZoomEdge* edge) {
  edge->column += edge->perRow;
  edge->column += static_cast<int64_t>(axis.start + edge->column * axis.step < edge->bound);
}

static inline void RotoZoomAxisNextRow(RotoZoomAxis* axis) {
  axis->start += axis->rowStep;
  if (axis->step == 0) return;
  RotoZoomEdgeNextRow(*axis, &axis->lo);
  RotoZoomEdgeNextRow(*axis, &axis->hi);
}

// The edge's column in the current row, clamped to 0..side.
static inline int64_t RotoZoomColumn(const RotoZoomAxis& axis, const RotoZoomEdge& edge, int64_t side) {
  if (axis.step == 0) return axis.start >= edge.bound ? 0 : side;
  return std::min(std::max(edge.column, int64_t{0}), side);
}

#if ROTOZOOM_WIDE
// Eight pixels at a time. Positions keep 16 fractional bits, so that the whole source row
// and column sit in the upper halves of the lanes: one multiply-add takes row * stride, one
// shift the column. The per-sprite steps:
struct RotoZoomWide {
  __m128i rowWeight;     // stride in the upper half of every lane
  __m128i laneX, laneY;  // offsets of lanes 0..3 from the first pixel
  __m128i halfX, halfY;  // from lanes 0..3 to lanes 4..7
  __m128i stepX, stepY;  // from one eight to the next
};

static RotoZoomWide RotoZoomWideFor(const RotoZoomPlan& plan, int stride) {
  int x = plan.dxx * 64;
  int y = plan.dxy * 64;
  return RotoZoomWide{_mm_set1_epi32(stride << 16),
                      _mm_setr_epi32(0, x, 2 * x, 3 * x),
                      _mm_setr_epi32(0, y, 2 * y, 3 * y),
                      _mm_set1_epi32(4 * x),
                      _mm_set1_epi32(4 * y),
                      _mm_set1_epi32(8 * x),
                      _mm_set1_epi32(8 * y)};
}

static inline void RotoZoomCopyFour(const Uint16* corner, const RotoZoomWide& lanes, __m128i x, __m128i y,
                                    Uint16* out) {
  __m128i index = _mm_add_epi32(_mm_madd_epi16(y, lanes.rowWeight), _mm_srli_epi32(x, 16));
  uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
  uint64_t high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
  out[0] = corner[static_cast<uint32_t>(low)];
  out[1] = corner[low >> 32];
  out[2] = corner[static_cast<uint32_t>(high)];
  out[3] = corner[high >> 32];
}

static inline void RotoZoomCopyEight(const Uint16* corner, const RotoZoomWide& lanes, __m128i x, __m128i y,
                                     Uint16* out) {
  RotoZoomCopyFour(corner, lanes, x, y, out);
  RotoZoomCopyFour(corner, lanes, _mm_add_epi32(x, lanes.halfX), _mm_add_epi32(y, lanes.halfY), out + 4);
}

// A span of at least eight pixels from (px, py) on, unmasked; the last eight may overlap
// the eight before them, which writes the same values again. Out of line, so that its loop
// has the registers to itself.
static __attribute__((noinline)) void RotoZoomCopyWide(const RotoZoomWide& lanes, const Uint16* corner, int px, int py,
                                                       int dxx, int dxy, Uint16* out, int count) {
  __m128i x = _mm_add_epi32(_mm_set1_epi32(px * 64), lanes.laneX);
  __m128i y = _mm_add_epi32(_mm_set1_epi32(py * 64), lanes.laneY);
  Uint16* end = out + count;
  for (; out + 8 <= end; out += 8) {
    RotoZoomCopyEight(corner, lanes, x, y, out);
    x = _mm_add_epi32(x, lanes.stepX);
    y = _mm_add_epi32(y, lanes.stepY);
  }
  if (out == end) return;
  int back = count - 8;
  x = _mm_add_epi32(_mm_set1_epi32((px + back * dxx) * 64), lanes.laneX);
  y = _mm_add_epi32(_mm_set1_epi32((py + back * dxy) * 64), lanes.laneY);
  RotoZoomCopyEight(corner, lanes, x, y, end - 8);
}
#else
struct RotoZoomWide {};
static RotoZoomWide RotoZoomWideFor(const RotoZoomPlan&, int) { return RotoZoomWide{}; }
#endif

// count readable pixels of a row, the first at source position (px, py) from the corner.
static void RotoZoomCopySpan(const RotoZoomPlan& plan, const RotoZoomSource& source, const RotoZoomWide& lanes, int px,
                             int py, Uint16* out, int count) {
#if ROTOZOOM_WIDE
  if (count >= 8 && source.vectorFits) {
    RotoZoomCopyWide(lanes, source.corner, px, py, plan.dxx, plan.dxy, out, count);
    if (source.mask != 0xFFFF) {
      for (int i = 0; i < count; ++i) out[i] &= source.mask;
    }
    return;
  }
#else
  (void)lanes;
#endif
  for (int i = 0; i < count; ++i) {
    out[i] = source.corner[(py >> 10) * source.stride + (px >> 10)] & source.mask;
    px += plan.dxx;
    py += plan.dxy;
  }
}

// Pixels from the start of a row up to the first that is not the key (count if none).
static int RotoZoomFirstShown(const Uint16* pixels, int count, Uint16 key) {
  int i = 0;
#if ROTOZOOM_WIDE
  __m128i keys = _mm_set1_epi16(static_cast<short>(key));
  for (; i + 8 <= count; i += 8) {
    __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
    int shown = ~_mm_movemask_epi8(_mm_cmpeq_epi16(eight, keys)) & 0xFFFF;
    if (shown != 0) return i + __builtin_ctz(static_cast<unsigned>(shown)) / 2;
  }
#endif
  for (; i < count; ++i) {
    if (pixels[i] != key) return i;
  }
  return count;
}

// One past the last pixel of a row that is not the key (0 if none).
static int RotoZoomLastShown(const Uint16* pixels, int count, Uint16 key) {
  int i = count;
#if ROTOZOOM_WIDE
  __m128i keys = _mm_set1_epi16(static_cast<short>(key));
  for (; i >= 8; i -= 8) {
    __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i - 8));
    int shown = ~_mm_movemask_epi8(_mm_cmpeq_epi16(eight, keys)) & 0xFFFF;
    if (shown != 0) return i - 8 + (31 - __builtin_clz(static_cast<unsigned>(shown))) / 2 + 1;
  }
#endif
  for (; i > 0; --i) {
    if (pixels[i - 1] != key) return i;
  }
  return 0;
}

// Widens the box to what row j shows of its copied span [first, last).
static void RotoZoomBoxAddRow(RotoZoomBox* box, const Uint16* row, int first, int last, int j, Uint16 key) {
  int shown = first + RotoZoomFirstShown(row + first, last - first, key);
  if (shown == last) return;
  int end = first + RotoZoomLastShown(row + first, last - first, key);
  box->left = std::min(box->left, shown);
  box->right = std::max(box->right, end);
  box->top = std::min(box->top, j);
  box->bottom = j + 1;
}

// Each row's readable span is found once, so that the copy needs no bounds tests; the
// rest of the row keeps the colour key that the whole target was filled with.
// With a box, it is widened to every pixel copied that is not the key.
static void RotoZoomFillRows(const RotoZoomPlan& plan, const RotoZoomSource& source, SDL_Surface* target,
                             RotoZoomBox* box) {
  // positions from the readable corner, where the readable range starts at 0
  int64_t sx = plan.x0 - plan.u0 * 1024;
  int64_t sy = plan.y0 - plan.v0 * 1024;
  RotoZoomAxis x = RotoZoomAxisFor(sx, plan.dyx, plan.dxx, (plan.u1 - plan.u0) * 1024);
  RotoZoomAxis y = RotoZoomAxisFor(sy, plan.dyy, plan.dxy, (plan.v1 - plan.v0) * 1024);
  RotoZoomWide lanes = RotoZoomWideFor(plan, source.stride);
  Uint8* row = static_cast<Uint8*>(target->pixels);
  int64_t side = plan.side;
  for (int j = 0; j < plan.side; ++j) {
    int64_t first = std::max(RotoZoomColumn(x, x.lo, side), RotoZoomColumn(y, y.lo, side));
    int64_t last = std::min(RotoZoomColumn(x, x.hi, side), RotoZoomColumn(y, y.hi, side));
    if (first < last) {
      Uint16* pixels = reinterpret_cast<Uint16*>(row);
      RotoZoomCopySpan(plan, source, lanes, static_cast<int>(sx + first * plan.dxx),
                       static_cast<int>(sy + first * plan.dxy), pixels + first, static_cast<int>(last - first));
      if (box != nullptr) {
        RotoZoomBoxAddRow(box, pixels, static_cast<int>(first), static_cast<int>(last), j,
                          static_cast<Uint16>(target->format->colorkey));
      }
    }
    sx += plan.dyx;
    sy += plan.dyy;
    RotoZoomAxisNextRow(&x);
    RotoZoomAxisNextRow(&y);
    row += target->pitch;
  }
}

// Every pixel of the target to the key: a few pixels by hand, then doubling copies, which
// run at the speed of memcpy where a per-pixel loop or a per-row fill would not.
static void RotoZoomFillKey(SDL_Surface* target, Uint16 key) {
  Uint8* bytes = static_cast<Uint8*>(target->pixels);
  size_t size = static_cast<size_t>(target->h) * target->pitch;
  size_t filled = std::min<size_t>(size, 64);
  for (size_t at = 0; at < filled; at += 2) memcpy(bytes + at, &key, 2);
  while (filled < size) {
    size_t copied = std::min(filled, size - filled);
    memcpy(bytes + filled, bytes, copied);
    filled += copied;
  }
}

// True when every blit of the target leaves its key pixels out, so that rows and columns
// of nothing but the key need not be blitted: a keyed target without an alpha channel (a
// translucent blit would blend key pixels that carry alpha bits) whose key a 16-bit pixel
// can equal.
static bool RotoZoomKeyHidden(const SDL_Surface* target) {
  const SDL_PixelFormat* format = target->format;
  return (target->flags & SDL_SRCCOLORKEY) != 0 && format->Amask == 0 && format->colorkey <= 0xFFFF;
}

// Fills the whole target and sets the box to the part of it the blit needs, empty when
// nothing would show; false when the picture's pixels cannot be reached.
static bool RotoZoomFill(const RotoZoomPlan& plan, const Sprite* sprite, SDL_Surface* image, SDL_Surface* target,
                         RotoZoomBox* box) {
  // SDL's keyed blit is most of the path's time, and sprite pictures are mostly key around
  // what they show
  bool trim = RotoZoomKeyHidden(target);
  *box = trim ? RotoZoomBox{plan.side, plan.side, 0, 0} : RotoZoomBox{0, 0, plan.side, plan.side};
  if (SDL_MUSTLOCK(image) && SDL_LockSurface(image) < 0) return false;
  bool filled = image->pixels != nullptr;
  if (filled) {
    RotoZoomFillKey(target, static_cast<Uint16>(image->format->colorkey));
    if (plan.u0 < plan.u1 && plan.v0 < plan.v1) {
      const SDL_PixelFormat* format = target->format;
      int stride = image->pitch / 2;
      RotoZoomSource source = {
          static_cast<const Uint16*>(image->pixels) + (sprite->srcY + plan.v0) * stride + (sprite->srcX + plan.u0),
          stride, static_cast<Uint16>(format->Rmask | format->Gmask | format->Bmask),
          plan.u1 - plan.u0 <= 32767 && plan.v1 - plan.v0 <= 32767};
      RotoZoomFillRows(plan, source, target, trim ? box : nullptr);
    }
  }
  if (SDL_MUSTLOCK(image)) SDL_UnlockSurface(image);
  return filled;
}

// Centres the target on the sprite's centre and blits the box of it with the sprite's alpha.
static void RotoZoomBlit(Screen* screen, const Sprite* sprite, SDL_Surface* target, int side, const RotoZoomBox& box) {
  if (box.left >= box.right || box.top >= box.bottom) return;
  int64_t left = int64_t{sprite->x} + sprite->width / 2 - side / 2 + box.left;
  int64_t top = int64_t{sprite->y} + sprite->height / 2 - side / 2 + box.top;
  if (sprite->alpha == 255) {
    SDL_SetAlpha(target, 0, 0);
  } else {
    SDL_SetAlpha(target, SDL_SRCALPHA, sprite->alpha);
  }
  SDL_Rect source, destination;
  if (!PixelClipRects(target, box.left, box.top, box.right - box.left, box.bottom - box.top, screen->display, left, top,
                      &source, &destination)) {
    return;
  }
  // opaque, the blit is a keyed or plain copy of rows, without SDL's call per pixel
  if (sprite->alpha == 255 && PixelBlitPlain(target, screen->display)) {
    if (target->flags & SDL_SRCCOLORKEY) {
      PixelBlitKeyed(target, source, screen->display, destination, static_cast<Uint16>(target->format->colorkey));
    } else {
      PixelBlitOpaque(target, source, screen->display, destination);
    }
  } else {
    SDL_BlitSurface(target, &source, screen->display, &destination);
  }
}

namespace {

// Targets kept from sprite to sprite, one per side and format, so that frames of turned
// sprites make no surfaces: a turning sprite changes its side at whole turns (d = 0), and a
// few sprites may differ. Large targets are freed at once.
const int KEPT_TARGETS = 4;
const int KEPT_SIDE = 512;

struct RotoZoomScratch {
  SDL_Surface* targets[KEPT_TARGETS];
  int next;  // the one to give up when a new side comes
};

RotoZoomScratch scratch;

}  // namespace

static bool RotoZoomSameMasks(const SDL_PixelFormat* a, const SDL_PixelFormat* b) {
  return a->Rmask == b->Rmask && a->Gmask == b->Gmask && a->Bmask == b->Bmask && a->Amask == b->Amask;
}

static bool RotoZoomKept(const SDL_Surface* target) {
  const SDL_Surface* const* kept = scratch.targets;
  return std::find(kept, kept + KEPT_TARGETS, target) != kept + KEPT_TARGETS;
}

static SDL_Surface* RotoZoomTarget(int side, const SDL_PixelFormat* format) {
  for (SDL_Surface* kept : scratch.targets) {
    if (kept != nullptr && kept->w == side && RotoZoomSameMasks(kept->format, format)) return kept;
  }
  SDL_Surface* made =
      SDL_CreateRGBSurface(SDL_SRCCOLORKEY, side, side, 16, format->Rmask, format->Gmask, format->Bmask, format->Amask);
  if (made != nullptr && side <= KEPT_SIDE) {
    SDL_Surface*& slot = scratch.targets[scratch.next];
    SDL_FreeSurface(slot);
    slot = made;
    scratch.next = (scratch.next + 1) % KEPT_TARGETS;
  }
  return made;
}

void RotoZoomRelease() {
  for (SDL_Surface*& kept : scratch.targets) {
    SDL_FreeSurface(kept);
    kept = nullptr;
  }
  scratch.next = 0;
}

void SpriteDrawRotoZoom(Screen* screen, const Sprite* sprite) {
  if (screen == nullptr || screen->display == nullptr || sprite == nullptr) return;
  if (sprite->visible == 0 || sprite->image == nullptr) return;
  SDL_Surface* image = sprite->image;
  // the copy reads 16-bit values; any other picture would be misread. The pixel's size
  // decides, not its bit count, which sdl12-compat gives as 15 for a 555 picture.
  if (image->format->BytesPerPixel != 2) return;
  RotoZoomPlan plan;
  if (!RotoZoomPlanFor(sprite, &plan)) return;
  RotoZoomClipSource(sprite, image, &plan);
  const SDL_PixelFormat* format = image->format;
  SDL_Surface* target = RotoZoomTarget(plan.side, format);
  if (target == nullptr) return;
  // keyed exactly as the picture is, as a new target would be; a kept one may carry the
  // previous picture's key, and a call that changes nothing would still make SDL remap
  Uint32 keyed = image->flags & SDL_SRCCOLORKEY;
  Uint32 key = keyed ? format->colorkey : 0;
  if ((target->flags & SDL_SRCCOLORKEY) != keyed || target->format->colorkey != key) {
    SDL_SetColorKey(target, keyed, key);
  }
  RotoZoomBox box;
  if (RotoZoomFill(plan, sprite, image, target, &box)) {
    RotoZoomBlit(screen, sprite, target, plan.side, box);
  }
  if (!RotoZoomKept(target)) SDL_FreeSurface(target);
}
