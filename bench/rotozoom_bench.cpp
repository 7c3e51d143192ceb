// The turning path of an 80 x 80 colour-keyed RGB565 sprite on a 320 x 240 16-bit display,
// swept over whole degrees 1 to 359, against SDL_gfx's rotozoomSurface and against the
// least any such path must do: write side x side pixels and blit, with a colour key, the
// part of them that shows something besides the key, as the path trims its own blit. Two
// sprites: a disc of texture on the key, and demo one's square, which holds no key pixel.
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <SDL/SDL_rotozoom.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "screen/rotozoom.h"
#include "screen/screen.h"

namespace {

const int SPRITE_SIZE = 80;
const int SIDE = 113;  // 1448 * 80 >> 10
const int FIRST_DEGREE = 1;
const int LAST_DEGREE = 359;
const int DEGREES = LAST_DEGREE - FIRST_DEGREE + 1;

const int SPRITES = 2;
const char* const SPRITE_NAMES[SPRITES] = {"disc", "square"};

// One sprite and what the limit reference needs of it.
struct BenchSprite {
  SDL_Surface* picture;
  Sprite sprite;
  SDL_Surface* turned[LAST_DEGREE + 1];  // the target of every degree
  SDL_Rect shown[LAST_DEGREE + 1];       // the part of it that holds more than the key
  SDL_Surface* scratch;                  // keyed side x side surface the limit blits
};

struct Bench {
  SDL_Surface* display;
  Screen screen;
  BenchSprite sprites[SPRITES];
};
Bench bench;

// A disc of texture on the colour key, as a sprite picture would be.
SDL_Surface* MakeDisc(Uint32 key) {
  SDL_Surface* picture = SDL_CreateRGBSurface(0, SPRITE_SIZE, SPRITE_SIZE, 16, 0xF800, 0x07E0, 0x001F, 0);
  for (int y = 0; y < SPRITE_SIZE; ++y) {
    Uint16* row = reinterpret_cast<Uint16*>(static_cast<Uint8*>(picture->pixels) + y * picture->pitch);
    for (int x = 0; x < SPRITE_SIZE; ++x) {
      int dx = x - SPRITE_SIZE / 2, dy = y - SPRITE_SIZE / 2;
      bool inside = dx * dx + dy * dy < 38 * 38;
      row[x] = inside ? static_cast<Uint16>((x * 2053 + y * 769) | 0x0821) : key;
    }
  }
  SDL_SetColorKey(picture, SDL_SRCCOLORKEY, key);
  return picture;
}

// Demo one's picture as the scene loads it: the display's format, grey as the key.
SDL_Surface* LoadDemoPicture(Uint32 key) {
  SDL_Surface* loaded = IMG_Load(TAPWISE_DATA_DIR "/demo1.png");
  if (loaded == nullptr) return nullptr;
  SDL_Surface* picture = SDL_ConvertSurface(loaded, bench.display->format, SDL_SRCALPHA);
  SDL_FreeSurface(loaded);
  if (picture != nullptr) SDL_SetColorKey(picture, SDL_SRCCOLORKEY, key);
  return picture;
}

SDL_Surface* MakeKeyedSquare(Uint32 key) {
  const SDL_PixelFormat* f = bench.display->format;
  SDL_Surface* square = SDL_CreateRGBSurface(0, SIDE, SIDE, 16, f->Rmask, f->Gmask, f->Bmask, 0);
  SDL_SetColorKey(square, SDL_SRCCOLORKEY, key);
  SDL_FillRect(square, nullptr, key);
  return square;
}

// The rows and columns of a target that hold something besides the key.
SDL_Rect ShownPart(SDL_Surface* target, Uint32 key) {
  int left = SIDE, top = SIDE, right = 0, bottom = 0;
  for (int y = 0; y < SIDE; ++y) {
    const Uint16* row = reinterpret_cast<const Uint16*>(static_cast<Uint8*>(target->pixels) + y * target->pitch);
    for (int x = 0; x < SIDE; ++x) {
      if (row[x] == key) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = y + 1;
    }
  }
  if (right <= left) return SDL_Rect{0, 0, 0, 0};
  return SDL_Rect{static_cast<Sint16>(left), static_cast<Sint16>(top), static_cast<Uint16>(right - left),
                  static_cast<Uint16>(bottom - top)};
}

// Draws every degree through the path onto a key-filled square: what shows is the target.
void CaptureTargets(BenchSprite* b, Uint32 key) {
  Screen capture = {};
  Sprite sprite = b->sprite;
  sprite.x = SIDE / 2 - SPRITE_SIZE / 2;  // puts the target's corner at (0, 0)
  sprite.y = sprite.x;
  for (int d = FIRST_DEGREE; d <= LAST_DEGREE; ++d) {
    capture.display = b->turned[d] = MakeKeyedSquare(key);
    sprite.angle = static_cast<float>(d);
    SpriteDrawRotoZoom(&capture, &sprite);
    b->shown[d] = ShownPart(b->turned[d], key);
  }
}

bool BenchSetUp() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  bench.display = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
  if (bench.display == nullptr) return false;
  Uint32 key = SDL_MapRGB(bench.display->format, 128, 128, 128);
  bench.screen.display = bench.display;
  SDL_Surface* pictures[SPRITES] = {MakeDisc(key), LoadDemoPicture(key)};
  const int sourceX[SPRITES] = {0, 320};  // the square's place in demo one's picture
  for (int k = 0; k < SPRITES; ++k) {
    if (pictures[k] == nullptr) return false;
    BenchSprite* b = &bench.sprites[k];
    b->picture = pictures[k];
    b->sprite = Sprite{0, 1, 120, 80, SPRITE_SIZE, SPRITE_SIZE, sourceX[k], 0, 1.0f, 1.0f, 0.0f, 255, b->picture};
    CaptureTargets(b, key);
    b->scratch = MakeKeyedSquare(key);
  }
  return true;
}

void SetPixelsProcessed(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * DEGREES * SIDE * SIDE);
}

void TurningPath(benchmark::State& state) {
  state.SetLabel(SPRITE_NAMES[state.range(0)]);
  Sprite sprite = bench.sprites[state.range(0)].sprite;
  for (auto _ : state) {
    for (int d = FIRST_DEGREE; d <= LAST_DEGREE; ++d) {
      sprite.angle = static_cast<float>(d);
      SpriteDrawRotoZoom(&bench.screen, &sprite);
    }
  }
  SetPixelsProcessed(state);
}

void SdlGfxRotozoom(benchmark::State& state) {
  state.SetLabel(SPRITE_NAMES[state.range(0)]);
  const BenchSprite& b = bench.sprites[state.range(0)];
  const Sprite& sprite = b.sprite;
  // SDL_gfx turns whole surfaces: the sprite's own 80 x 80 part of the picture
  SDL_Rect part = {static_cast<Sint16>(sprite.srcX), 0, SPRITE_SIZE, SPRITE_SIZE};
  SDL_Surface* own = SDL_CreateRGBSurface(0, SPRITE_SIZE, SPRITE_SIZE, 16, 0xF800, 0x07E0, 0x001F, 0);
  SDL_SetColorKey(b.picture, 0, 0);
  SDL_BlitSurface(b.picture, &part, own, nullptr);
  SDL_SetColorKey(b.picture, SDL_SRCCOLORKEY, sprite.image->format->colorkey);
  SDL_SetColorKey(own, SDL_SRCCOLORKEY, sprite.image->format->colorkey);
  for (auto _ : state) {
    for (int d = FIRST_DEGREE; d <= LAST_DEGREE; ++d) {
      SDL_Surface* turned = rotozoomSurface(own, d, 1.0, SMOOTHING_OFF);
      SDL_Rect place = {static_cast<Sint16>(sprite.x + SPRITE_SIZE / 2 - turned->w / 2),
                        static_cast<Sint16>(sprite.y + SPRITE_SIZE / 2 - turned->h / 2), 0, 0};
      SDL_BlitSurface(turned, nullptr, bench.display, &place);
      SDL_FreeSurface(turned);
    }
  }
  SDL_FreeSurface(own);
}

void LimitReference(benchmark::State& state) {
  state.SetLabel(SPRITE_NAMES[state.range(0)]);
  const BenchSprite& b = bench.sprites[state.range(0)];
  const Sprite& sprite = b.sprite;
  SDL_Surface* scratch = b.scratch;
  for (auto _ : state) {
    for (int d = FIRST_DEGREE; d <= LAST_DEGREE; ++d) {
      memcpy(scratch->pixels, b.turned[d]->pixels, static_cast<size_t>(SIDE) * scratch->pitch);
      SDL_Rect shown = b.shown[d];
      SDL_Rect place = {static_cast<Sint16>(sprite.x + SPRITE_SIZE / 2 - SIDE / 2 + shown.x),
                        static_cast<Sint16>(sprite.y + SPRITE_SIZE / 2 - SIDE / 2 + shown.y), shown.w, shown.h};
      SDL_BlitSurface(scratch, &shown, bench.display, &place);
    }
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed(state);
}

// Keeps the median CPU time per sweep of every benchmark for the ratios. CPU time, because
// the machine may be shared and a descheduled run should not count.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      if (run.run_type == Run::RT_Iteration) times[name].push_back(run.GetAdjustedCPUTime());
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Median(const std::string& name) {
    if (medians.count(name) != 0) return medians[name];
    std::vector<double>& all = times[name];
    if (all.empty()) return 0.0;
    std::sort(all.begin(), all.end());
    return all[all.size() / 2];
  }

 private:
  std::map<std::string, std::vector<double>> times;
  std::map<std::string, double> medians;
};

void PrintRatios(RatioReporter& reporter) {
  for (int k = 0; k < SPRITES; ++k) {
    std::string arg = "/" + std::to_string(k);
    double path = reporter.Median("TurningPath" + arg);
    double gfx = reporter.Median("SdlGfxRotozoom" + arg);
    double limit = reporter.Median("LimitReference" + arg);
    if (path <= 0.0 || gfx <= 0.0 || limit <= 0.0) continue;  // some were filtered out
    std::printf("\n%s, per sprite (median): turning path %.2f us, SDL_gfx %.2f us, limit reference %.2f us\n",
                SPRITE_NAMES[k], path / DEGREES, gfx / DEGREES, limit / DEGREES);
    double faster = gfx / path;
    double perPixel = path / limit;  // both handle side x side temporary pixels per degree
    std::printf("%s: turning path vs SDL_gfx rotozoomSurface: %.2f times faster (target: at least 10) %s\n",
                SPRITE_NAMES[k], faster, faster >= 10.0 ? "met" : "MISSED");
    std::printf("%s: turning path / limit reference per temporary pixel: %.2f (target: at most 2.0) %s\n",
                SPRITE_NAMES[k], perPixel, perPixel <= 2.0 ? "met" : "MISSED");
  }
}

}  // namespace

// Repetitions run interleaved in random order, so that a busy spell on the machine spreads
// over all three instead of falling on one.
BENCHMARK(TurningPath)
    ->DenseRange(0, SPRITES - 1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->DisplayAggregatesOnly();
BENCHMARK(SdlGfxRotozoom)
    ->DenseRange(0, SPRITES - 1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->DisplayAggregatesOnly();
BENCHMARK(LimitReference)
    ->DenseRange(0, SPRITES - 1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->DisplayAggregatesOnly();

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);  // a later flag of the caller still wins
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  if (!BenchSetUp()) {
    std::printf("SDL could not open a 320 x 240 16-bit display: %s\n", SDL_GetError());
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
