// The turning path of an 80 x 80 colour-keyed RGB565 sprite on a 320 x 240 16-bit display,
// swept over whole degrees 1 to 359, against SDL_gfx's rotozoomSurface and against the
// least any such path must do: write side x side pixels and blit them with a colour key.
#include <SDL/SDL.h>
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

struct Bench {
  SDL_Surface* display;
  SDL_Surface* picture;
  Screen screen;
  Sprite sprite;
  SDL_Surface* turned[LAST_DEGREE + 1];  // the target of every degree, for the limit
  SDL_Surface* scratch;                  // keyed side x side surface the limit blits
};
Bench bench;

// A disc of texture on the colour key, as a sprite picture would be.
SDL_Surface* MakePicture(Uint32 key) {
  SDL_Surface* picture =
      SDL_CreateRGBSurface(0, SPRITE_SIZE, SPRITE_SIZE, 16, 0xF800, 0x07E0, 0x001F, 0);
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

SDL_Surface* MakeKeyedSquare(Uint32 key) {
  const SDL_PixelFormat* f = bench.display->format;
  SDL_Surface* square = SDL_CreateRGBSurface(0, SIDE, SIDE, 16, f->Rmask, f->Gmask, f->Bmask, 0);
  SDL_SetColorKey(square, SDL_SRCCOLORKEY, key);
  SDL_FillRect(square, nullptr, key);
  return square;
}

// Draws every degree through the path onto a key-filled square: what shows is the target.
void CaptureTargets(Uint32 key) {
  Screen capture = {};
  Sprite sprite = bench.sprite;
  sprite.x = SIDE / 2 - SPRITE_SIZE / 2;  // puts the target's corner at (0, 0)
  sprite.y = sprite.x;
  for (int d = FIRST_DEGREE; d <= LAST_DEGREE; ++d) {
    capture.display = bench.turned[d] = MakeKeyedSquare(key);
    sprite.angle = static_cast<float>(d);
    SpriteDrawRotoZoom(&capture, &sprite);
  }
}

bool BenchSetUp() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  bench.display = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE);
  if (bench.display == nullptr) return false;
  Uint32 key = SDL_MapRGB(bench.display->format, 128, 128, 128);
  bench.picture = MakePicture(key);
  bench.screen.display = bench.display;
  bench.sprite = Sprite{0, 1, 120, 80, SPRITE_SIZE, SPRITE_SIZE, 0, 0, 1.0f, 1.0f, 0.0f, 255,
                        bench.picture};
  CaptureTargets(key);
  bench.scratch = MakeKeyedSquare(key);
  return true;
}

void SetPixelsProcessed(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * DEGREES * SIDE * SIDE);
}

void TurningPath(benchmark::State& state) {
  Sprite sprite = bench.sprite;
  for (auto _ : state) {
    for (int d = FIRST_DEGREE; d <= LAST_DEGREE; ++d) {
      sprite.angle = static_cast<float>(d);
      SpriteDrawRotoZoom(&bench.screen, &sprite);
    }
  }
  SetPixelsProcessed(state);
}

void SdlGfxRotozoom(benchmark::State& state) {
  const Sprite& sprite = bench.sprite;
  for (auto _ : state) {
    for (int d = FIRST_DEGREE; d <= LAST_DEGREE; ++d) {
      SDL_Surface* turned = rotozoomSurface(bench.picture, d, 1.0, SMOOTHING_OFF);
      SDL_Rect place = {static_cast<Sint16>(sprite.x + SPRITE_SIZE / 2 - turned->w / 2),
                        static_cast<Sint16>(sprite.y + SPRITE_SIZE / 2 - turned->h / 2), 0, 0};
      SDL_BlitSurface(turned, nullptr, bench.display, &place);
      SDL_FreeSurface(turned);
    }
  }
}

void LimitReference(benchmark::State& state) {
  const Sprite& sprite = bench.sprite;
  SDL_Surface* scratch = bench.scratch;
  for (auto _ : state) {
    for (int d = FIRST_DEGREE; d <= LAST_DEGREE; ++d) {
      memcpy(scratch->pixels, bench.turned[d]->pixels, static_cast<size_t>(SIDE) * scratch->pitch);
      SDL_Rect place = {static_cast<Sint16>(sprite.x + SPRITE_SIZE / 2 - SIDE / 2),
                        static_cast<Sint16>(sprite.y + SPRITE_SIZE / 2 - SIDE / 2), SIDE, SIDE};
      SDL_BlitSurface(scratch, nullptr, bench.display, &place);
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
      const std::string& name = run.run_name.function_name;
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
  double path = reporter.Median("TurningPath");
  double gfx = reporter.Median("SdlGfxRotozoom");
  double limit = reporter.Median("LimitReference");
  if (path <= 0.0 || gfx <= 0.0 || limit <= 0.0) return;  // some were filtered out
  std::printf("\nper sprite (median): turning path %.2f us, SDL_gfx %.2f us, limit reference %.2f us\n",
              path / DEGREES, gfx / DEGREES, limit / DEGREES);
  double faster = gfx / path;
  double perPixel = path / limit;  // both handle side x side temporary pixels per degree
  std::printf("turning path vs SDL_gfx rotozoomSurface: %.2f times faster (target: at least 10) %s\n",
              faster, faster >= 10.0 ? "met" : "MISSED");
  std::printf("turning path / limit reference per temporary pixel: %.2f (target: at most 2.0) %s\n",
              perPixel, perPixel <= 2.0 ? "met" : "MISSED");
}

}  // namespace

// Repetitions run interleaved in random order, so that a busy spell on the machine spreads
// over all three instead of falling on one.
BENCHMARK(TurningPath)->Unit(benchmark::kMicrosecond)->Repetitions(9)->DisplayAggregatesOnly();
BENCHMARK(SdlGfxRotozoom)->Unit(benchmark::kMicrosecond)->Repetitions(9)->DisplayAggregatesOnly();
BENCHMARK(LimitReference)->Unit(benchmark::kMicrosecond)->Repetitions(9)->DisplayAggregatesOnly();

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
